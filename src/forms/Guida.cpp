/*
 * Builds the help texts and the window that shows them. Guida::argomento picks a title and a list
 * of Italian paragraphs for each topic, and corpo joins that list into one plain text. The
 * Collezione and Scheda topics share twelve paragraphs that differ only in the fourth. Avvio puts
 * general paragraphs around the Scheda variant and writes the initial password into one of them.
 * TfrmGuida lays out its widgets once; mostraArgomento then fills in the title and text for a
 * topic. Its PDF link opens the guide file, warns with the file's path if that fails, and changes
 * colour while it is pressed.
 */
#include "Guida.h"

#include "Disegni.h"
#include "Messaggi.h"
#include "OpenURL.h"
#include "Percorsi.h"

#include <QDir>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

#ifndef CINARCA_PASSWORD_INIZIALE
#error "CINARCA_PASSWORD_INIZIALE comes from the build setting of the same name"
#endif

namespace Guida {

namespace {

// Two CRLF pairs end each paragraph's line and leave one empty line before the next one in the
// plain-text view.
const QString kSeparatore = QStringLiteral("\r\n\r\n");

// The twelve paragraphs shared by the collection windows and the record window; the fourth differs.
QStringList paragrafiCollezione(bool dallaScheda) {
    // With dallaScheda true the list is the Scheda topic's wording, which Avvio also reuses; with
    // false it is the Collezione topic's wording.
    QStringList p;
    p << QStringLiteral(
        "L'applicazione Collezione DVD ti offre un'area di lavoro con campi di testo nei quali inserisci i dati di "
        "ogni film o documentario della tua raccolta. Per creare una nuova collezione digita il suo nome completo "
        "nel campo del nome e conferma con il pulsante Crea collezione che trovi sotto di esso.");
    p << QStringLiteral(
        "Creando una collezione crei un file di archivio con estensione DVD nella cartella del programma. Ogni "
        "archivio può contenere un numero illimitato di schede, ciascuna con la foto della locandina del film o "
        "del documentario e i tuoi commenti.");
    p << QStringLiteral(
        "Un consiglio: dai alla collezione un nome il più possibile completo, con parole chiave come il genere "
        "dei film o il periodo storico a cui appartengono, così da riconoscerla senza alcun dubbio.");
    // This is the only paragraph that depends on dallaScheda. One variant sends the reader
    // straight to "Apri raccolta esistente"; the other first has them click the collections
    // illustration.
    p << (dallaScheda
              ? QStringLiteral(
                    "Dopo aver digitato il nome conferma con il pulsante Crea collezione: torni così alla finestra "
                    "iniziale del programma. Lì fai clic sulla scritta Apri raccolta esistente per vedere l'elenco di "
                    "tutte le collezioni, fai clic sul nome della collezione da compilare e premi il pulsante Apri "
                    "archivio.")
              : QStringLiteral(
                    "Dopo aver digitato il nome conferma con il pulsante Crea collezione: torni così alla finestra "
                    "iniziale del programma. Lì fai clic sull'illustrazione delle collezioni DVD e poi sul pulsante "
                    "Apri raccolta esistente per vedere l'elenco di tutte le collezioni; fai clic sul nome della "
                    "collezione da compilare e premi il pulsante Apri archivio."));
    p << QStringLiteral(
        "L'icona del cestino elimina la collezione selezionata. Usala con molta attenzione: un archivio eliminato "
        "non si può più recuperare.");
    p << QStringLiteral(
        "Le schede di una collezione si possono consultare a video o stampare su carta. Ogni scheda contiene: il "
        "titolo del DVD (film o documentario), il regista, il paese e l'anno di produzione, l'attore protagonista, "
        "gli interpreti, il genere del film, la casa di distribuzione, la lingua in cui il film o il documentario "
        "è stato girato e il titolo in quella lingua, le altre lingue selezionabili sul DVD, la serie a cui il DVD "
        "può appartenere, i sottotitoli disponibili, la posizione del DVD nello scaffale, il codice della sua "
        "etichetta di catalogo, i premi vinti da attori e produttori, la durata, il prezzo, un giudizio critico e "
        "ogni altra nota.");
    p << QStringLiteral(
        "A ogni scheda puoi abbinare la foto della locandina in formato JPEG o bitmap: salva le foto sul disco del "
        "computer e poi importale nella collezione con il pulsante Carica foto. La foto viene ridimensionata "
        "automaticamente per entrare nel riquadro di anteprima; un clic sull'icona dello zoom la mostra a tutto "
        "schermo. Ogni foto si può salvare su disco o eliminare in qualunque momento con i pulsanti dedicati.");
    p << QStringLiteral(
        "Per inserire una nuova scheda premi Nuovo, compila i campi di testo, carica la foto della locandina e "
        "premi Salva. Per creare una nuova scheda che conservi tutti i campi di testo di una già salvata premi "
        "Duplica, fai le modifiche o le aggiunte, carica la nuova locandina e premi Salva: è comodo, per esempio, "
        "per i diversi DVD di una stessa serie.");
    p << QStringLiteral(
        "La funzione Allega file abbina a ogni scheda tre file di qualunque tipo, per esempio il trailer del film "
        "in formato MP4 o una foto dell'attore protagonista.");
    p << QStringLiteral(
        "Il pulsante Trova cerca tra le schede della collezione e richiama quella desiderata con un doppio clic. "
        "Puoi usare più filtri insieme, per ottenere per esempio tutti i DVD di un regista, di un genere di film "
        "o con un certo attore.");
    p << QStringLiteral(
        "Il pulsante Slide Show mostra a tutto schermo, una dopo l'altra, tutte le foto delle locandine della "
        "collezione, una ogni sei secondi; dopo l'ultima foto ricomincia dalla prima. Un clic in qualunque punto "
        "dello schermo termina lo slide show.");
    p << QStringLiteral(
        "In qualunque momento il pulsante Anteprima mostra l'anteprima di stampa della scheda corrente e il "
        "pulsante Stampa la stampa su carta. I dati di testo di ogni collezione si possono anche esportare in un "
        "foglio di Microsoft Excel, per condividerli con chi non ha il programma.");
    // The list always has twelve entries, and the last one is the Excel export paragraph.
    // argomento's Avvio case appends a sentence to that last entry, so reordering these paragraphs
    // would attach the sentence to the wrong one.
    return p;
}

} // namespace

QString passwordIniziale() {
    // Stored trimmed and upper-cased; the login compares it that way.
    return QStringLiteral(CINARCA_PASSWORD_INIZIALE).trimmed().toUpper();
}

Testo argomento(Argomento a) {
    const QString titoloCollezione = QStringLiteral("Applicazione Collezione DVD.");
    // Every topic except Avvio returns inside the switch. Avvio, and any value outside the enum,
    // falls through to the longer text built below.
    switch (a) {
    case Argomento::Collezione:
        return {titoloCollezione, paragrafiCollezione(false)};
    case Argomento::Scheda:
        return {titoloCollezione, paragrafiCollezione(true)};
    // The export topic has its own title and three paragraphs and shares nothing with
    // paragrafiCollezione.
    case Argomento::Esportazione:
        return {
            QStringLiteral("Esportazione archivio DVD in Microsoft Excel."),
            {QStringLiteral("Il pulsante Esporta archivio esporta i dati di testo dell'archivio DVD in un foglio di "
                            "lavoro di Microsoft Excel, che puoi aprire con qualunque software che gestisca i file "
                            "XLS (per esempio Open Office, Libre Office o Microsoft Office)."),
             QStringLiteral("Nella finestra con la griglia dei dati, un clic sull'icona di Excel crea all'istante "
                            "un file XLS con le schede dell'archivio, che puoi aprire subito rispondendo sì alla "
                            "domanda che compare subito dopo."),
             QStringLiteral("A questo punto ti basta salvare il file sul tuo disco fisso con il nome che "
                            "preferisci.")}};
    case Argomento::Avvio:
        break;
    }
    // The Avvio text has twenty paragraphs: four introductory ones, the twelve shared ones, then
    // four closing ones.
    QStringList p;
    p << QStringLiteral(
        "Cinarca 5.0 ti serve a organizzare le tue collezioni di DVD in archivi di schede descrittive, con le foto "
        "delle locandine dei film, dei cartoni animati o dei documentari. Con pochi clic ritrovi qualunque film e "
        "ne aggiorni o stampi la scheda, con la sua foto.");
    p << QStringLiteral(
        "Puoi tenere quanti database vuoi per le tue collezioni. I dati inseriti nello schedario della collezione "
        "scelta si ritrovano nella schermata di ricerca, dove interroghi l'archivio secondo diversi criteri e "
        "stampi su carta i riepiloghi.");
    p << QStringLiteral(
        "La schermata iniziale porta a due aree di lavoro: la prima crea una nuova collezione, la seconda apre e "
        "compila una collezione esistente. La prima cosa da fare è premere il pulsante dell'area di lavoro che ti "
        "serve.");
    p << QStringLiteral(
        "Tutti i file di archivio si trovano nella cartella di installazione del programma: per farne una copia "
        "di sicurezza copia l'intera cartella del programma su un qualunque supporto, per esempio un disco fisso "
        "esterno o una chiavetta USB.");
    // The Scheda variant is used here, and the sentence about opening the XLS file is appended to
    // its last paragraph, which is about Excel export.
    QStringList collezione = paragrafiCollezione(true);
    collezione.last() += QStringLiteral(
        " Il foglio di Excel generato si apre con qualunque software che gestisca i file XLS (per esempio Open "
        "Office, Libre Office o Microsoft Office).");
    p << collezione;
    p << QStringLiteral(
        "Il programma si può usare anche in una rete locale, quando gli archivi vanno condivisi tra più postazioni "
        "di lavoro.");
    // %1 is filled with passwordIniziale wrapped in double quotes, so the guide quotes the same
    // trimmed, upper-cased string that function returns.
    p << QStringLiteral(
             "L'accesso al programma è protetto da una password che puoi cambiare tutte le volte che vuoi. Per il "
             "primo accesso usa la password %1, da digitare senza virgolette.")
             .arg(u'"' + passwordIniziale() + u'"');
    p << QStringLiteral(
        "Il programma funziona anche da una chiavetta USB: copia la cartella del programma sulla chiavetta e fai "
        "doppio clic sull'icona dell'applicazione per avviarlo. Copiare la cartella su un dispositivo esterno è "
        "anche il modo più rapido per fare una copia di sicurezza di tutti gli archivi.");
    p << QStringLiteral(
        "Cinarca 5.0 è lo strumento per i collezionisti di film, cartoni animati o documentari che vogliono "
        "catalogare tutti i loro DVD in modo semplice e preciso, con un database per ogni collezione, e non "
        "richiede praticamente alcun tempo di apprendimento.");
    return {QStringLiteral("Uno sguardo a Cinarca 5.0."), p};
}

// No separator goes before the first paragraph or after the last. A single paragraph comes back
// unchanged, and an empty list gives an empty string.
QString corpo(const Testo &t) {
    return t.paragrafi.join(kSeparatore);
}

} // namespace Guida

// Places every widget at fixed coordinates on panContainer. Until mostraArgomento runs, the title
// shows a placeholder and the text area is empty.
TfrmGuida::TfrmGuida(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmGuida"), QStringLiteral(" Guida all'utilizzo del software"), {670, 572},
                   Presentazione::Fissa, {642, 540}, Colori::claWhite, QColor(0xBF, 0xD8, 0xEF), proprietario) {
    QWidget *p = panContainer();
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {8, 6, 625, 89}, Colori::claWhite, QColor(),
                               QColor(0xF5, 0xDE, 0xB3));
    imgLogo = new Immagine(p, QStringLiteral("imgLogo"), {27, 16, 587, 69}, Disegni::logo({587, 69}, true));
    lblTitolo = etichetta(p, QStringLiteral("lblTitolo"), QStringLiteral("Argomento della guida."), {8, 104, 625, 28},
                          carattere(QStringLiteral("Arial"), 16, true), QColor(0xDC, 0x14, 0x3C));
    // Sizes the label to its text. mostraArgomento repeats this because topic titles differ in
    // length.
    lblTitolo->adjustSize();
    txtGuida = new QPlainTextEdit(p);
    txtGuida->setObjectName(QStringLiteral("txtGuida"));
    txtGuida->setGeometry(8, 138, 625, 350);
    txtGuida->setFont(carattere(QStringLiteral("Verdana"), 12, true));
    // The help is read-only and wraps at the widget's width, so long paragraphs wrap instead of
    // scrolling sideways.
    txtGuida->setReadOnly(true);
    txtGuida->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtGuida->setAccessibleName(QStringLiteral("Testo della guida"));
    imgPDF = new PulsanteFigura(p, QStringLiteral("imgPDF"), {8, 500, 27, 27}, Disegni::iconaPdf(27),
                                QStringLiteral("Guida PDF"), QStringLiteral("Apre la guida completa in formato PDF."));
    lnkWeb =
        new Collegamento(p, QStringLiteral("lnkWeb"), QStringLiteral("Visualizza guida in formato PDF"), {40, 500});
    lnkWeb->accoppia(imgPDF);
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {513, 498, 120, 32});
    btnChiudi->setFont(carattere(QStringLiteral("Verdana"), 10));
    btnChiudi->setCursor(Qt::PointingHandCursor);

    // A click on the link opens the PDF guide. premuto and rilasciato only recolour the link while
    // the mouse is held on it.
    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmGuida::btnChiudiClick);
    connect(lnkWeb, &QAbstractButton::clicked, this, &TfrmGuida::lnkWebClick);
    connect(lnkWeb, &Collegamento::premuto, this, &TfrmGuida::lnkWebMouseDown);
    connect(lnkWeb, &Collegamento::rilasciato, this, &TfrmGuida::lnkWebMouseUp);
}

// Delegates to the one-argument constructor so every widget exists before mostraArgomento writes
// into it.
TfrmGuida::TfrmGuida(QWidget *proprietario, Guida::Argomento argomento) : TfrmGuida(proprietario) {
    mostraArgomento(argomento);
}

void TfrmGuida::mostraArgomento(Guida::Argomento a) {
    // The text is rebuilt on each call, so calling it again with another topic fully replaces the
    // title and body.
    const Guida::Testo t = Guida::argomento(a);
    lblTitolo->setText(t.titolo);
    lblTitolo->adjustSize();
    // setPlainText replaces the whole content and shows the paragraphs literally, with no markup
    // read from them.
    txtGuida->setPlainText(Guida::corpo(t));
}

void TfrmGuida::btnChiudiClick() {
    close();
}

void TfrmGuida::lnkWebClick() {
    // The link returns to dark blue before the open attempt, the same colour lnkWebMouseUp sets.
    lnkWeb->setColore(Colori::claDarkblue);
    // The guide path goes to TMisc::Open wrapped in double quotes. If Open returns false, the
    // warning shows the same path with native separators so the file can be found by hand.
    if (!TMisc::Open(u'"' + Percorsi::percorsoGuida() + u'"'))
        subAvvisa(QStringLiteral("Attenzione: non è stato possibile aprire la guida in formato PDF. Sul computer "
                                 "potrebbe mancare un programma per leggere i file PDF.\r\n\r\nLa guida si trova "
                                 "in: ") +
                      QDir::toNativeSeparators(Percorsi::percorsoGuida()),
                  this);
}

// Orange marks the link while the mouse button is held down on it.
void TfrmGuida::lnkWebMouseDown() {
    lnkWeb->setColore(Colori::claOrange);
}

void TfrmGuida::lnkWebMouseUp() {
    lnkWeb->setColore(Colori::claDarkblue);
}
