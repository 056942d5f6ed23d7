#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The program's pictures, drawn in code in one style: steel-blue and deep-blue shapes, a silver disc,
// a gold accent, white lettering.
namespace Disegni {

enum class Icona { Info, Guida, Esci, Crediti };

QPixmap disco(int lato); // a DVD, the program's icon
// Disc and word mark "Cinarca 5.0": white lettering for a coloured ground, deep blue for a white one.
QPixmap logo(QSize dimensione, bool suBianco = false);
QPixmap illustrazioneCrea(int lato); // round: a new disc with a plus badge
QPixmap illustrazioneApri(int lato); // round: an open case with discs
QPixmap pulsanteLargo(QSize dimensione, const QString &testo, bool chiaro = false);
QPixmap icona(Icona tipo, int lato);
QPixmap scritta(QSize dimensione, const QString &testo, int punti, bool grassetto, const QColor &colore,
                Qt::Alignment allinea = Qt::AlignCenter);
QPixmap striscia(QSize dimensione, const QString &testo); // the web-address banner
QPixmap istruzioni(QSize dimensione, const QString &titolo, const QStringList &righe);
QPixmap mano(int lato);                   // pointing hand
QPixmap cestino(int lato);                // waste bin
QPixmap avvioSlideshow(QSize dimensione); // a disc reading "Avvio Slide Show", "Attendere..."
// Small pictures of the links.
QPixmap iconaPdf(int lato);
QPixmap iconaPosta(QSize dimensione);
QPixmap iconaWeb(QSize dimensione);

// The record window's pictures.
enum class Strumento {
    Nuovo,
    Duplica,
    Salva,
    Trova,
    Allega, // first toolbar group
    Primo,
    Indietro,
    Avanti,
    Ultimo, // record navigation
    Esporta,
    Slideshow, // summaries
    Elenco,    // the list of the whole collection
    SalvaFoto,
    CancellaFoto,
    ZoomFoto, // poster bar
    DatiFilm  // a film's data from the film database, beside the title
};
QPixmap strumento(Strumento tipo, QSize dimensione); // a toolbar or poster-bar button picture
QPixmap caricaFoto(QSize dimensione);                // folder icon beside the words "Carica foto"
QPixmap pulsanteStampa(QSize dimensione, const QString &testo, bool anteprima); // wide print / preview button
QPixmap locandinaVuota(QSize dimensione); // the placeholder of a film without poster
QPixmap didascaliaNote(QSize dimensione); // the word "Note:" in white on blue

} // namespace Disegni
