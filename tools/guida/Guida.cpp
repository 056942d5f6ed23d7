// Writes the user guide: chapters built from the help topics, with pictures of the windows drawn offscreen
// over a sample collection, a table of contents and numbered pages.
#include "Guida.h"
#include "ApriDVD.h"
#include "Archivio.h"
#include "Avvio.h"
#include "Caratteri.h"
#include "Collezione.h"
#include "CreaDVD.h"
#include "Cuciture.h"
#include "DVD.h"
#include "Disegni.h"
#include "ElencoDVD.h"
#include "FileSicuro.h"
#include "Flusso.h"
#include "ImportaDVD.h"
#include "Info.h"
#include "Percorsi.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// A chapter of the guide. Its title appears both in the contents table and in the numbered heading
// that componi writes. Its HTML body may have its picture widths rewritten by inScala.
struct Capitolo {
    QString titolo;
    QString html;
};

// Every piece of plain text put into the HTML goes through here, so characters such as < and &
// show as text rather than as markup.
QString esc(const QString &s) {
    return s.toHtmlEscaped();
}

// Each string becomes one escaped paragraph. An empty string, which a failed Paragrafi lookup
// returns, gives an empty paragraph, but in that case the guide is never written.
QString paragrafi(const QStringList &p) {
    QString h;
    for (const QString &s : p)
        h += QStringLiteral("<p>") + esc(s) + QStringLiteral("</p>");
    return h;
}

// An ordered list, so the text layout numbers the items 1, 2, 3 from the HTML itself.
QString elenco(const QStringList &voci) {
    QString h = QStringLiteral("<ol>");
    for (const QString &v : voci)
        h += QStringLiteral("<li>") + esc(v) + QStringLiteral("</li>");
    return h + QStringLiteral("</ol>");
}

QString figura(const QString &nome, const QString &didascalia, int larghezza = 600) {
    return QStringLiteral("<p align=\"center\"><img src=\"figura://%1\" width=\"%2\"><br><i>%3</i></p>")
        .arg(nome)
        .arg(larghezza)
        .arg(esc(didascalia));
}

// A window drawn as it appears on a 1016 x 713 screen area, without ever reaching a screen.
QImage disegna(QWidget *w, QSize dimensione = {}) {
    // WA_DontShowOnScreen is set before show(), so the widget is laid out and painted as if shown,
    // yet no window appears. With a size, showNormal() undoes a maximized or full-screen state
    // before the geometry is set; without one, the widget keeps the size it chose. processEvents()
    // lets pending layout and paint events run, so grab() captures the settled window.
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    if (dimensione.isValid()) {
        w->showNormal();
        w->setGeometry(QRect(QPoint(0, 0), dimensione));
    }
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

// Draws a 400 × 600 poster for the sample record. It has a vertical gradient from a lighter to a
// darker shade of the colour and a translucent white disc of radius 150 centred at (200, 250). The
// title is in white 44-pixel bold serif, wrapped and centred in the box from 20 to 380 across and
// 420 to 560 down.
QImage locandina(const QString &titolo, const QColor &colore) {
    QImage im(400, 600, QImage::Format_RGB32);
    QPainter g(&im);
    QLinearGradient sf(0, 0, 0, 600);
    sf.setColorAt(0, colore.lighter(140));
    sf.setColorAt(1, colore.darker(220));
    g.fillRect(im.rect(), sf);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 60));
    g.drawEllipse(QPointF(200, 250), 150, 150);
    g.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(44);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(20, 420, 360, 140), Qt::AlignCenter | Qt::TextWordWrap, titolo);
    return im;
}

// Appends one record with the five given fields. Every sample record also gets the same country
// and note, so the pictured record window shows those fields filled as well.
void sala(ArchivioDVD &a, const QString &titolo, const QString &regista, const QString &anno, const QString &genere,
          const QString &attore) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, regista);
    s.setCampo(Campo::Anno, anno);
    s.setCampo(Campo::Genere, genere);
    s.setCampo(Campo::Protagonista, attore);
    s.setCampo(Campo::Nazione, QStringLiteral("Italia"));
    s.setCampo(Campo::Note, QStringLiteral("Edizione restaurata, due dischi."));
    a.subAccodaScheda(s);
}

// The paragraphs of a help topic, each taken by the words it opens with rather than by its place, so that a
// topic gaining a paragraph leaves the guide as it was. Words that open no paragraph, or more than one, are
// noted in `mancanti`, and the guide is then not written: a reworded help text stops the build instead of
// printing the wrong paragraph.
class Paragrafi final {
public:
    // The object keeps a reference to mancanti, so that list must outlive it; in main it is
    // declared before A, B and C. The topic's text is read once, here.
    Paragrafi(Guida::Argomento argomento, QStringList &mancanti)
        : m_testo(Guida::argomento(argomento)), m_mancanti(mancanti) {}
    QString titolo() const { return m_testo.titolo; }
    // Every paragraph is scanned, not just the first match, so a prefix that now opens two
    // paragraphs is caught as well as one that opens none. In either case a note such as "X" in
    // "T" (2 paragrafi) is added and an empty string is returned. With exactly one match, that
    // paragraph comes back whole.
    QString operator()(QStringView inizio) const {
        QStringList trovati;
        for (const QString &p : m_testo.paragrafi)
            if (p.startsWith(inizio))
                trovati.append(p);
        if (trovati.size() != 1) {
            m_mancanti.append(QStringLiteral("\"%1\" in \"%2\" (%3 paragrafi)")
                                  .arg(inizio.toString(), m_testo.titolo)
                                  .arg(trovati.size()));
            return QString();
        }
        return trovati.first();
    }

private:
    Guida::Testo m_testo;
    QStringList &m_mancanti;
};

} // namespace

// The QApplication is created before any widget or painter. A wrong argument count returns 2 and
// every other failure returns 1. Nothing is written to disk until every picture, every chapter and
// the PDF exist.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: cinarca-guida FILE.pdf\n");
        return 2;
    }
    // The output path is decoded from the command line's local 8-bit encoding.
    const QString uscita = QString::fromLocal8Bit(argv[1]);
    sostituisciCaratteri();

    // A sample program folder with one collection of three films, the first with its poster.
    QTemporaryDir cartella;
    // Every file the windows read lives in this temporary folder, which QTemporaryDir removes when
    // main returns. impostaCartellaProgramma makes Percorsi build its paths under it.
    if (!cartella.isValid())
        return 1;
    Percorsi::impostaCartellaProgramma(cartella.path());
    const QString nome = QStringLiteral("Classici del cinema italiano");
    {
        // The block ends the archive object's life before the collection file is copied.
        ArchivioDVD a;
        a.subApriArchivio(Percorsi::percorsoCollezione(nome));
        sala(a, QStringLiteral("La strada"), QStringLiteral("Federico Fellini"), QStringLiteral("1954"),
             QStringLiteral("Drammatico"), QStringLiteral("Giulietta Masina"));
        sala(a, QStringLiteral("Ladri di biciclette"), QStringLiteral("Vittorio De Sica"), QStringLiteral("1948"),
             QStringLiteral("Drammatico"), QStringLiteral("Lamberto Maggiorani"));
        sala(a, QStringLiteral("Il sorpasso"), QStringLiteral("Dino Risi"), QStringLiteral("1962"),
             QStringLiteral("Commedia"), QStringLiteral("Vittorio Gassman"));
    }
    // A second collection, a byte copy of the first under another name, so the opening window
    // lists more than one.
    if (!QFile::copy(Percorsi::percorsoCollezione(nome),
                     Percorsi::percorsoCollezione(QStringLiteral("Documentari di natura"))))
        return 1;
    // The photo folder is made first. Then the same generated poster is saved as JPEG under the
    // first collection's name for the indices 0, 1 and 2.
    QDir().mkpath(Percorsi::cartellaFoto());
    for (int p = 0; p <= 2; ++p)
        locandina(QStringLiteral("La strada"), QColor(0x8B, 0x45, 0x13)).save(Percorsi::percorsoFoto(nome, p), "JPG");

    Flusso f;
    // The windows' own buttons, found by name as a person finds them by sight.
    const auto pulsante = [](QWidget *w, const char *oggetto) {
        return w->findChild<QAbstractButton *>(QLatin1String(oggetto));
    };
    QTextDocument doc;
    const auto aggiungi = [&](const QString &n, const QImage &im) {
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("figura://") + n), im);
    };
    // The size each main window is drawn at. Windows drawn without a size keep their own.
    const QSize schermo(1016, 713);
    aggiungi(QStringLiteral("avvio"), disegna(f.avvio(), schermo));
    // The name is typed into the creation window's field before that window is drawn for its
    // picture.
    f.creaDVD()
        ->findChild<QLineEdit *>(QStringLiteral("txtFile"))
        ->setText(QStringLiteral("Classici del cinema italiano"));
    aggiungi(QStringLiteral("crea"), disegna(f.creaDVD(), schermo));
    // The opening window is drawn while both sample collections exist, so its list shows two.
    aggiungi(QStringLiteral("apri"), disegna(f.apriDVD(), schermo));
    // The record window is opened on the sample collection and drawn once at screen size to lay it
    // out. The button click then changes its contents, and the grab below takes it without showing
    // it again.
    f.dvd()->apriCollezione(Percorsi::percorsoCollezione(nome), nome);
    disegna(f.dvd(), schermo);
    // The first film on screen, as after a click on the first-record button.
    pulsante(f.dvd(), "cmdPrimo")->click();
    // processEvents lets the window repaint after the click before it is grabbed. The grab is
    // taken directly, not through disegna, so the window keeps the geometry from the earlier draw.
    QCoreApplication::processEvents();
    aggiungi(QStringLiteral("scheda"), f.dvd()->grab().toImage());
    {
        Collezione collezione(Percorsi::percorsoCollezione(nome), nome);
        // The list window works over its own Collezione, and a load failure stops the program with
        // 1. It is drawn 300 units high, and both objects end with the block.
        TfrmElencoDVD elenco(nullptr, collezione);
        if (!elenco.carica())
            return 1;
        aggiungi(QStringLiteral("elenco"), disegna(&elenco, QSize(1016, 300)));
    }
    {
        // A small list of films saved as CSV, chosen by typing its path.
        const QString csv = cartella.filePath(QStringLiteral("I miei film.csv"));
        // The CSV uses semicolons and a header row of field names. A failed open or write stops
        // the program with 1.
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("Titolo;Regista;Anno;Genere;Durata\n"
                       "Roma citt\xc3\xa0 aperta;Roberto Rossellini;1945;Drammatico;100\n"
                       "Il gattopardo;Luchino Visconti;1963;Storico;187\n"
                       "La dolce vita;Federico Fellini;1960;Drammatico;174\n"
                       "Umberto D.;Vittorio De Sica;1952;Drammatico;89\n") < 0)
            return 1;
        file.close();
        TfrmImportaDVD importa(nullptr, nome);
        // The window is shown offscreen first, so it exists and is laid out before a path is
        // typed. Return is sent straight to the path field, as a person pressing Invio there.
        // processEvents then lets whatever the key sets off run before the grab.
        disegna(&importa);
        auto *percorso = importa.findChild<QLineEdit *>(QStringLiteral("txtFile"));
        percorso->setText(QDir::toNativeSeparators(csv));
        QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(percorso, &invio);
        QCoreApplication::processEvents();
        aggiungi(QStringLiteral("importa"), importa.grab().toImage());
    }
    {
        // Both windows are children of the start window, and both end with the block.
        TfrmGuida g(f.avvio(), Guida::Argomento::Scheda);
        aggiungi(QStringLiteral("guida"), disegna(&g));
        TfrmInfo i(f.avvio());
        aggiungi(QStringLiteral("info"), disegna(&i));
    }
    // The modal windows of the record window, drawn while they are shown.
    QString quale;
    {
        // Within this block, the Guardia's modale hook receives each modal window the record
        // window opens, and processEvents lets it paint before the grab. The two clicks open the
        // search and export windows in turn.
        Cuciture::Guardia cuciture;
        cuciture->modale = [&](QWidget *w) {
            QCoreApplication::processEvents();
            aggiungi(quale, w->grab().toImage());
        };
        quale = QStringLiteral("trova");
        pulsante(f.dvd(), "cmdTrova")->click();
        quale = QStringLiteral("esporta");
        pulsante(f.dvd(), "cmdEsporta")->click();
    }

    using Guida::Argomento;
    // mancanti gathers every failed lookup from A, B and C, so one run reports them all. D's
    // paragraphs are used whole, without lookups.
    QStringList mancanti;
    const Paragrafi A(Argomento::Avvio, mancanti);
    const Paragrafi B(Argomento::Collezione, mancanti);
    const Paragrafi C(Argomento::Scheda, mancanti);
    const Guida::Testo D = Guida::argomento(Argomento::Esportazione);

    QList<Capitolo> capitoli;
    // The order of these appends is the order of the guide and of its contents table. Within a
    // chapter, paragraphs follow the order of these lists, not their order in the topic.
    capitoli.append({A.titolo(), paragrafi({A(u"Cinarca 5.0 ti serve"), A(u"Puoi tenere quanti database"),
                                            A(u"Il programma si può usare anche in una rete locale"),
                                            A(u"Cinarca 5.0 è lo strumento")})});
    // Written text and topic paragraphs mix freely: QStringLiteral text goes through paragrafi and
    // esc just like a looked-up paragraph. The picture named avvio must be one registered by
    // aggiungi.
    capitoli.append(
        {QStringLiteral("Primi passi"),
         paragrafi({QStringLiteral("Avvia il programma con un doppio clic sulla sua icona, oppure scegli Cinarca "
                                   "dal menu delle applicazioni del desktop. Si apre la finestra di accesso."),
                    A(u"L'accesso al programma è protetto"),
                    QStringLiteral("Superato l'accesso compare la schermata iniziale, da cui parte ogni lavoro.")}) +
             figura(QStringLiteral("avvio"), QStringLiteral("La schermata iniziale.")) +
             paragrafi({A(u"La schermata iniziale porta"),
                        QStringLiteral("In alto a sinistra l'icona delle informazioni mostra i dati del programma "
                                       "e l'indirizzo di posta elettronica dell'autore; in alto a destra l'icona "
                                       "della guida apre la guida in linea di questa schermata; in basso a "
                                       "destra l'icona di uscita chiude il programma.")})});
    // Paragraphs from topic B around the creation window's picture, crea.
    capitoli.append(
        {QStringLiteral("Creare una collezione"),
         paragrafi({B(u"L'applicazione Collezione DVD ti offre"), B(u"Creando una collezione"), B(u"Un consiglio")}) +
             figura(QStringLiteral("crea"), QStringLiteral("La finestra di creazione di una collezione.")) +
             paragrafi({B(u"Dopo aver digitato il nome")})});
    // The chapter opens with the picture apri. The backup and restore paragraphs are written here,
    // not taken from a topic.
    capitoli.append({QStringLiteral("Aprire ed eliminare una collezione"),
                     figura(QStringLiteral("apri"), QStringLiteral("L'elenco delle collezioni.")) +
                         paragrafi({QStringLiteral("La finestra di apertura elenca tutte le collezioni presenti "
                                                   "nella cartella del programma. La prima è già selezionata: scegli "
                                                   "quella che vuoi con un clic o con i tasti freccia e premi Apri "
                                                   "archivio."),
                                    B(u"L'icona del cestino"),
                                    QStringLiteral("Per mettere al sicuro una collezione selezionala e premi il "
                                                   "pulsante Salva copia di sicurezza, la scatola con la freccia "
                                                   "verde: la collezione, le sue locandine e i suoi allegati finiscono "
                                                   "in un solo file zip, da tenere su un altro disco. Il pulsante "
                                                   "Ripristina copia, la freccia blu, rimette la collezione al suo "
                                                   "posto dopo aver verificato ogni file della copia; se esiste già "
                                                   "una collezione con lo stesso nome puoi sostituirla (quella attuale "
                                                   "viene messa da parte, non eliminata) oppure ripristinare la copia "
                                                   "con un altro nome."),
                                    QStringLiteral("Se hai già un elenco dei tuoi film, premi Importa schede nella "
                                                   "schermata iniziale (o Ctrl+I nella scheda): il capitolo Importare "
                                                   "schede spiega come.")})});
    // C's title heads this chapter. The subheading is raw HTML, not escaped, and the numbered
    // steps are built with elenco.
    capitoli.append(
        {C.titolo(),
         paragrafi({C(u"Le schede di una collezione")}) +
             figura(QStringLiteral("scheda"), QStringLiteral("La finestra della scheda.")) +
             paragrafi({C(u"A ogni scheda puoi abbinare"), C(u"Per inserire una nuova scheda")}) +
             QStringLiteral("<h3>Un esempio: la scheda di un film con la sua locandina</h3>") +
             elenco({QStringLiteral("Apri la collezione e premi Nuovo: i campi si svuotano."),
                     QStringLiteral("Scrivi il titolo, per esempio La strada, e il regista, Federico Fellini: sono "
                                    "i due dati che ogni scheda deve avere. Premi Invio per passare al campo "
                                    "successivo."),
                     QStringLiteral("Compila gli altri campi che ti interessano: paese, anno, genere, interpreti, "
                                    "posizione nello scaffale."),
                     QStringLiteral("Premi Carica foto e scegli il file JPEG della locandina salvato sul disco."),
                     QStringLiteral("Premi Salva: un messaggio conferma che la scheda è entrata in archivio.")}) +
             paragrafi({C(u"La funzione Allega file"),
                        QStringLiteral("Per eliminare il film mostrato premi il cestino accanto a Titolo DVD, oppure "
                                       "Ctrl+Canc; Cinarca chiede conferma (Invio risponde No). La scheda e la sua "
                                       "locandina vanno nel cestino della collezione, e Ctrl+Z subito dopo le rimette "
                                       "in fondo alla collezione. Ctrl+S salva la scheda come il pulsante Salva, "
                                       "Ctrl+G porta alla scheda di un numero.")})});
    // The list window's picture, elenco, sits between the text paragraphs. The h3 subheading uses
    // the stylesheet's blue.
    capitoli.append(
        {QStringLiteral("L'elenco delle schede"),
         paragrafi({QStringLiteral("Il pulsante Elenco della barra della scheda (o Ctrl+L) mostra tutte le schede "
                                   "della collezione in una tabella, oppure come una parete di locandine: i pulsanti "
                                   "Tabella e Locandine passano dall'una all'altra. Un doppio clic o Invio porta "
                                   "alla scheda del film; Esc chiude l'elenco.")}) +
             figura(QStringLiteral("elenco"), QStringLiteral("L'elenco delle schede.")) +
             paragrafi({QStringLiteral("La casella Filtra tiene solo i film che contengono il testo digitato in un "
                                       "campo qualsiasi, senza distinguere maiuscole e accenti; mentre scrivi, le "
                                       "frecce su e giù scorrono le schede rimaste e Invio apre quella scelta."),
                        QStringLiteral("Per ordinare fai clic sull'intestazione di una colonna (un secondo clic "
                                       "inverte l'ordine), oppure scegli la colonna in Ordina per (Alt+O dalla "
                                       "tastiera). I titoli si ordinano senza l'articolo iniziale, anno e durata come "
                                       "numeri. Con il tasto destro sull'intestazione, o Maiuscole+F10, scegli quali "
                                       "colonne mostrare. Home e Fine portano alla prima e all'ultima scheda."),
                        QStringLiteral("Elimina scheda (o Canc) sposta nel cestino la scheda selezionata, dopo la "
                                       "conferma; le schede successive salgono di una posizione, ciascuna con la "
                                       "propria locandina. Completa schede... riempie le schede dall'archivio locale "
                                       "dei film (capitolo seguente).")}) +
             QStringLiteral("<h3>Il cestino</h3>") +
             paragrafi({QStringLiteral("Ogni scheda eliminata, con la sua locandina, va nel cestino della collezione. "
                                       "Schede eliminate... nell'elenco mostra il cestino, dalla scheda eliminata per "
                                       "ultima, con il regista e la data dell'eliminazione: Ripristina (o Invio) "
                                       "rimette la scheda scelta in fondo alla collezione, con la sua locandina; "
                                       "Svuota cestino... elimina definitivamente tutto, dopo la conferma."),
                        QStringLiteral("Il cestino tiene le ultime 500 schede eliminate e al massimo 200 MB di "
                                       "locandine: oltre, le più vecchie lasciano il posto alle nuove. La finestra "
                                       "dice quante schede contiene e quanto spazio occupano. Il cestino fa parte "
                                       "della copia di sicurezza della collezione e torna con essa.")})});
    // The formats are a bullet list built by hand, with each item escaped through esc. The picture
    // importa is the window grabbed after the typed path.
    capitoli.append(
        {QStringLiteral("Importare schede"),
         paragrafi({QStringLiteral("Se hai già un elenco dei tuoi film, premi Importa schede nella schermata "
                                   "iniziale (o Ctrl+I nella scheda). Scegli il file con Scegli... oppure scrivi o "
                                   "incolla il suo percorso e premi Invio: Cinarca riconosce il formato, mostra le "
                                   "prime righe come verranno salvate e, per ogni colonna, il campo della scheda in "
                                   "cui andrà. Cambia il campo di una colonna con il suo menu a tendina, o scegli "
                                   "Nessuno per lasciarla fuori. Tab passa da un controllo all'altro; nelle tabelle "
                                   "ci si muove con le frecce.")}) +
             figura(QStringLiteral("importa"), QStringLiteral("La finestra di importazione.")) +
             QStringLiteral("<h3>I formati</h3>") + QStringLiteral("<ul>") + QStringLiteral("<li>") +
             esc(QStringLiteral("CSV (.csv, .tsv, .txt): un foglio salvato come testo, con il punto e virgola, la "
                                "virgola o la tabulazione fra le colonne e i nomi delle colonne nella prima riga. "
                                "Ogni colonna può andare in un campo qualsiasi; le colonne dai nomi noti (Titolo, "
                                "Regista, Anno...) trovano da sole il loro campo.")) +
             QStringLiteral("</li><li>") +
             esc(QStringLiteral("Esportazione per Excel (.xls, .htm): il file che Cinarca stesso scrive con Esporta, "
                                "con tutti i campi della scheda; serve a riportare le schede in un'altra "
                                "collezione.")) +
             QStringLiteral("</li><li>") +
             esc(QStringLiteral("Tellico (.tc), collezioni di video: titolo, titolo originale, registi, nazionalità, "
                                "anno, generi, durata, supporto, lingue, sottotitoli, studi, interpreti, giudizio, "
                                "commenti e la copertina, che diventa la locandina. I campi che la scheda non ha "
                                "restano fuori, e il riepilogo li nomina.")) +
             QStringLiteral("</li><li>") +
             esc(QStringLiteral("GCstar (.gcs), collezioni di film: titolo, titolo originale, regista, paese, anno, "
                                "genere, durata, interpreti, commenti e l'immagine, che diventa la locandina.")) +
             QStringLiteral("</li></ul>") + QStringLiteral("<h3>Film già presenti</h3>") +
             paragrafi({QStringLiteral("Un film con lo stesso titolo, regista e anno di una scheda della collezione è "
                                       "un doppione; lo sono anche le righe dello stesso film ripetute nel file. Con "
                                       "la spunta Unisci le righe ripetute e salta i film già presenti, le righe "
                                       "ripetute diventano una scheda sola (resta la più completa, e i campi che le "
                                       "mancano si prendono dall'altra) e i film già presenti restano fuori, senza "
                                       "domande; senza la spunta, Importa dice quante sono le une e gli altri e "
                                       "chiede che cosa farne: Sì unisce e salta, No importa ogni riga, Annulla non "
                                       "importa niente. La scheda che è già nella collezione non viene mai cambiata."),
                        QStringLiteral("L'importazione è tutto o niente: se si interrompe a metà, la collezione resta "
                                       "com'era. Alla fine un riepilogo dice quante schede sono entrate, quante "
                                       "righe sono state unite, quante saltate, con il titolo di ciascuna, e che cosa "
                                       "è stato lasciato fuori.")})});
    // A chapter of text only, so inScala finds no width in it, and any scale the shrink loop sets
    // for it changes nothing.
    capitoli.append(
        {QStringLiteral("Dati dei film da un archivio locale"),
         paragrafi({QStringLiteral("Invece di scrivere a mano regista, interpreti, genere e durata, Cinarca può "
                                   "prenderli da un archivio di film tenuto nel tuo computer, senza bisogno di "
                                   "Internet dopo averlo preparato."),
                    QStringLiteral("L'archivio si prepara una volta dai file dei dati dei film che IMDb pubblica "
                                   "gratuitamente per uso personale e non commerciale (IMDb Non-Commercial "
                                   "Datasets, descritti in developer.imdb.com e scaricabili da "
                                   "datasets.imdbws.com). Salva in una stessa cartella questi sei file, senza "
                                   "decomprimerli: title.basics.tsv.gz, title.akas.tsv.gz, title.crew.tsv.gz, "
                                   "title.principals.tsv.gz, name.basics.tsv.gz e title.ratings.tsv.gz. Servono "
                                   "almeno i titoli (title.basics); senza gli altri l'archivio avrà meno dati."),
                    QStringLiteral("Apri una scheda e premi Ctrl+D, oppure il pulsante con la pellicola e la lente "
                                   "accanto a "
                                   "Titolo DVD: si apre la finestra Dati del film. Premi Prepara archivio locale... "
                                   "e scegli il file title.basics.tsv.gz nella cartella dove hai salvato i file. La "
                                   "preparazione legge tutti i file e richiede all'incirca il doppio del tempo "
                                   "che servirebbe per decomprimerli, di solito qualche minuto; intanto la "
                                   "finestra mostra la fase e le righe lette, e Interrompi la ferma lasciando "
                                   "l'archivio di prima. Il risultato è un solo file nella cartella dei dati del "
                                   "tuo utente; i file scaricati poi si possono cancellare. Dell'archivio fanno "
                                   "parte i film, i film per la TV e i video; non le serie TV, gli episodi e i "
                                   "cortometraggi.")}) +
             QStringLiteral("<h3>Riempire una scheda</h3>") +
             elenco({QStringLiteral("Nella scheda scrivi il titolo (e, se lo sai, l'anno) e premi Ctrl+D."),
                     QStringLiteral("La finestra Dati del film cerca già mentre scrivi, senza distinguere maiuscole "
                                    "e accenti e anche con l'inizio dell'ultima parola: frecce e Invio scelgono il "
                                    "film fra quelli trovati."),
                     QStringLiteral("La tabella mostra per ogni campo il valore della scheda e quello proposto: i "
                                    "campi vuoti sono già spuntati, quelli già compilati no. La barra spaziatrice "
                                    "cambia la spunta."),
                     QStringLiteral("Applica copia i valori spuntati nella scheda; niente è scritto finché non "
                                    "premi Salva.")}) +
             QStringLiteral("<h3>Dati e locandina da TMDb, in rete</h3>") +
             paragrafi({QStringLiteral("Con una connessione a Internet la finestra Dati del film può cercare anche "
                                       "su The Movie Database (TMDb), che dà in italiano titolo, trama, generi, "
                                       "paesi di produzione e lingua originale, e la locandina. Scegli TMDb (in "
                                       "rete) in Fonte (Alt+F)."),
                        QStringLiteral("Serve una chiave personale e gratuita: registrati su themoviedb.org, apri "
                                       "le impostazioni del tuo account, sezione API, e chiedi una chiave per uso "
                                       "personale. Premi Chiave TMDb... e incolla la chiave API (v3) oppure il token "
                                       "di accesso in lettura: resta nelle impostazioni del tuo utente, la finestra "
                                       "ne mostra solo le ultime quattro cifre."),
                        QStringLiteral("A TMDb vanno soltanto il titolo e l'anno che scrivi, la lingua italiana e la "
                                       "chiave; nient'altro della collezione. Ogni richiesta aspetta al massimo "
                                       "dieci secondi e mai più di 10 MB; se TMDb chiede di rallentare, Cinarca "
                                       "aspetta il tempo indicato e riprova."),
                        QStringLiteral("La trama va in Note e la prima casa di produzione in Distribuzione solo se "
                                       "quei campi sono vuoti. La locandina proposta compare accanto ai campi: con "
                                       "la spunta Usa la locandina, Applica la mette nella scheda come farebbe "
                                       "Carica foto, e Salva la scrive.")}) +
             QStringLiteral("<h3>Completare molte schede insieme</h3>") +
             paragrafi({QStringLiteral("Nell'elenco delle schede (Ctrl+L) seleziona le schede da completare, con "
                                       "Ctrl o Maiuscole e un clic, oppure restringile con la casella Filtra, e "
                                       "premi Completa schede...: con una sola riga selezionata si completano tutte "
                                       "le schede mostrate."),
                        QStringLiteral("Per ogni scheda Cinarca cerca il film che risponde meglio a titolo, anno e "
                                       "regista e ne mostra la fiducia, da 0 a 100%: il titolo intero uguale, lo "
                                       "stesso anno e un regista in comune la alzano; due film che nulla distingue la "
                                       "abbassano. Sono spuntate le proposte con fiducia almeno del 70%; controlla "
                                       "le altre e spunta quelle giuste con la barra spaziatrice."),
                        QStringLiteral("Completa riempie i campi vuoti delle schede spuntate (con Sostituisci anche "
                                       "i campi già compilati, ogni campo che il film propone) e le scrive tutte "
                                       "insieme: se il computer si spegne a metà, la collezione resta com'era prima. "
                                       "Una scheda che un altro programma ha cambiato nel frattempo viene lasciata "
                                       "com'è, e il riepilogo lo dice."),
                        QStringLiteral("In Fonte (Alt+F) puoi scegliere l'archivio locale o TMDb. Con TMDb la "
                                       "spunta Aggiungi le locandine porta anche la locandina di ogni film alle "
                                       "schede che non ne hanno (con Sostituisci anche i campi già compilati, "
                                       "anche a quelle che ne hanno una); schede e locandine sono scritte insieme. "
                                       "I dati dei film arrivano dalla rete mentre la finestra resta libera: "
                                       "Annulla li ferma senza scrivere niente.")})});
    // The search window's picture, captured by the modal hook, is shown 480 wide.
    capitoli.append({QStringLiteral("Cercare un film"),
                     paragrafi({C(u"Il pulsante Trova")}) +
                         figura(QStringLiteral("trova"), QStringLiteral("La finestra di ricerca."), 480) +
                         paragrafi({QStringLiteral("Dalla finestra di ricerca il pulsante Stampa produce il riepilogo "
                                                   "dei film trovati."),
                                    C(u"Il pulsante Slide Show")})});
    // Two paragraphs, one of them from topic C.
    capitoli.append({QStringLiteral("Stampare le schede"),
                     paragrafi({C(u"In qualunque momento il pulsante Anteprima"),
                                QStringLiteral("Se nel computer non è installata una stampante, la stampa "
                                               "viene salvata in un file PDF che puoi stampare altrove.")})});
    // D's title and all of its paragraphs in order. A paragraph added to that topic appears here
    // with no change to this code, unlike A, B and C.
    capitoli.append({D.titolo, paragrafi(D.paragrafi) + figura(QStringLiteral("esporta"),
                                                               QStringLiteral("La finestra di esportazione."), 480)});
    // Paragraphs from topic A, plus one written here.
    capitoli.append({QStringLiteral("Copie di sicurezza e chiavetta USB"),
                     paragrafi({A(u"Tutti i file di archivio"), A(u"Il programma funziona anche da una chiavetta USB"),
                                QStringLiteral("Chiudi il programma prima di copiare la cartella, così tutti gli "
                                               "archivi sono completi.")})});
    // inScala leaves the table's width="100%" alone. Its pattern needs a closing quote right after
    // the digits, and here a % sign follows them.
    capitoli.append(
        {QStringLiteral("Tasti di scelta rapida"),
         paragrafi({QStringLiteral("Ogni comando si raggiunge anche dalla tastiera. Questi sono i tasti di ogni "
                                   "finestra:")}) +
             QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">") +
             QStringLiteral("<tr><th>Finestra</th><th>Tasti</th><th>Che cosa fanno</th></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Ctrl+S</b></td><td>Salva la scheda</td></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Ctrl+L</b></td><td>Apre l'elenco delle schede</td></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Ctrl+G</b></td><td>Va alla scheda di un numero</td></tr>") +
             QStringLiteral(
                 "<tr><td>Scheda</td><td><b>Ctrl+D</b></td><td>Dati del film dall'archivio locale</td></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Ctrl+I</b></td><td>Importa schede</td></tr>") +
             QStringLiteral(
                 "<tr><td>Scheda</td><td><b>Ctrl+Canc</b></td><td>Elimina la scheda mostrata (nel cestino)</td></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Ctrl+Z</b></td><td>Subito dopo un'eliminazione, rimette la "
                            "scheda</td></tr>") +
             QStringLiteral("<tr><td>Scheda</td><td><b>Invio</b></td><td>Passa al campo successivo</td></tr>") +
             QStringLiteral(
                 "<tr><td>Elenco</td><td><b>Alt+O</b></td><td>Sceglie la colonna secondo cui ordinare</td></tr>") +
             QStringLiteral(
                 "<tr><td>Elenco</td><td><b>Maiuscole+F10</b></td><td>Sceglie le colonne da mostrare</td></tr>") +
             QStringLiteral(
                 "<tr><td>Elenco</td><td><b>Canc</b></td><td>Elimina la scheda selezionata (nel cestino)</td></tr>") +
             QStringLiteral("<tr><td>Elenco</td><td><b>Invio</b></td><td>Apre la scheda del film</td></tr>") +
             QStringLiteral("<tr><td>Elenco</td><td><b>Home, Fine</b></td><td>Prima e ultima scheda</td></tr>") +
             QStringLiteral(
                 "<tr><td>Elenco</td><td><b>Ctrl o Maiuscole e clic</b></td><td>Seleziona più schede</td></tr>") +
             QStringLiteral(
                 "<tr><td>Schede eliminate</td><td><b>Invio</b></td><td>Ripristina la scheda scelta</td></tr>") +
             QStringLiteral("<tr><td>Anteprima di stampa</td><td><b>Ctrl+P</b></td><td>Stampa</td></tr>") +
             QStringLiteral("<tr><td>Anteprima di stampa</td><td><b>Ctrl+più, Ctrl+meno</b></td><td>Zoom</td></tr>") +
             QStringLiteral(
                 "<tr><td>Ogni finestra secondaria</td><td><b>Esc</b></td><td>Chiude la finestra</td></tr>") +
             QStringLiteral("<tr><td>Ogni finestra</td><td><b>Tab, Maiuscole+Tab</b></td><td>Passa da un controllo "
                            "all'altro</td></tr>") +
             QStringLiteral("<tr><td>Ogni finestra</td><td><b>Invio, barra spaziatrice</b></td><td>Preme il pulsante "
                            "che ha lo stato attivo</td></tr>") +
             QStringLiteral("</table>")});
    // Two pictures in one chapter, 420 and 300 wide.
    capitoli.append(
        {QStringLiteral("Guida in linea e informazioni"),
         paragrafi({QStringLiteral("Ogni finestra principale ha un pulsante di guida che apre la spiegazione di quella "
                                   "finestra; dalla guida in linea il collegamento Visualizza guida in formato PDF "
                                   "apre questo manuale.")}) +
             figura(QStringLiteral("guida"), QStringLiteral("La guida in linea."), 420) +
             figura(QStringLiteral("info"), QStringLiteral("Le informazioni sul programma."), 300)});

    // Checked only after every chapter is built, so all failed prefixes are listed together. The
    // program stops with 1 before any file is written.
    if (!mancanti.isEmpty()) {
        for (const QString &m : std::as_const(mancanti))
            std::fprintf(stderr, "cinarca-guida: nessun paragrafo della guida in linea, o più d'uno, comincia con %s\n",
                         qUtf8Printable(m));
        return 1;
    }

    // The whole file is made in memory, then written at once; page geometry in the document's own units: an
    // A4 page at 96 dots per inch.
    QBuffer memoria;
    // QPdfWriter writes into this buffer; the file on disk is written only by scrivi at the end.
    memoria.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&memoria);
    pdf.setTitle(QStringLiteral("Cinarca 5.0 - Guida all'utilizzo del software"));
    pdf.setCreator(QStringLiteral("Cinarca 5.0"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Margins in millimetres: 18 on the left, top and right, and 22 at the bottom.
    pdf.setPageMargins(QMarginsF(18, 18, 18, 22), QPageLayout::Millimeter);
    pdf.setResolution(300);
    // paintRectPixels(300) is the printable area at 300 dpi, and dividing by 300/96 gives the
    // document's units. A4 is 210 × 297 mm, which is 174 × 257 mm after the margins, or about 2055
    // × 3035 device pixels. That makes about 658 × 971 units, less the 30 units kept below each
    // page for the footer: about 658 × 941.
    const QRectF area = pdf.pageLayout().paintRectPixels(300);
    const qreal scala = 300.0 / 96.0;
    const QSizeF pagina(area.width() / scala, area.height() / scala - 30);
    // Each page of the QTextDocument is one PDF page's text area, so doc.pageCount() is the PDF's
    // page count.
    doc.setPageSize(pagina);
    // The base font is also the footer's, which sets a pixel size of its own.
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(10.5);
    doc.setDefaultFont(base);
    // Chapter headings are h1 and subheadings h3, both in the same blue. The indice class sizes
    // the contents table.
    doc.setDefaultStyleSheet(
        QStringLiteral("h1 { color: #1F4E79; font-size: 20pt; } h3 { color: #1F4E79; } p { line-height: 130%; } "
                       ".indice { font-size: 12pt; }"));

    // Each chapter's pictures at a scale of their own, so that a chapter does not end with a few lines alone on
    // a page of their own.
    QList<qreal> scale(capitoli.size(), 1.0);
    // inScala rewrites every width="N" in a chapter's HTML to N times s, rounded: 600 at 0.87
    // becomes 522, and 480 becomes 418. Text between and after the matches is copied unchanged.
    const QRegularExpression larghezza(QStringLiteral("width=\"(\\d+)\""));
    const auto inScala = [&](const QString &html, qreal s) {
        QString fuori;
        qsizetype da = 0;
        for (auto it = larghezza.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            fuori += html.mid(da, m.capturedStart() - da) +
                     QStringLiteral("width=\"%1\"").arg(qRound(m.captured(1).toInt() * s));
            da = m.capturedEnd();
        }
        return fuori + html.mid(da);
    };
    // componi builds the whole guide from scratch: a cover with the logo, the contents, then each
    // chapter after a page break with its heading numbered "N. title". pagine.value(i) gives 0 for
    // a missing entry, so a call with an empty list prints 0 for every page.
    const auto componi = [&](const QList<int> &pagine) {
        QString h = QStringLiteral("<div align=\"center\"><br><br><br><br><br><img src=\"figura://logo\" width=\"560\">"
                                   "<h1 style=\"font-size:28pt\">Guida all'utilizzo del software</h1>"
                                   "<p>Manuale dell'utente</p></div>");
        h += QStringLiteral("<h1 style=\"page-break-before: always\">Indice</h1><table class=\"indice\" width=\"100%\" "
                            "cellpadding=\"4\">");
        // One row per chapter: its number, its escaped title and its page taken from pagine.
        for (int i = 0; i < capitoli.size(); ++i)
            h += QStringLiteral("<tr><td>%1. %2</td><td align=\"right\">%3</td></tr>")
                     .arg(i + 1)
                     .arg(esc(capitoli[i].titolo))
                     .arg(pagine.value(i));
        h += QStringLiteral("</table>");
        // Every chapter heading starts a new page, and its body is the chapter's HTML at that
        // chapter's own scale.
        for (int i = 0; i < capitoli.size(); ++i)
            h += QStringLiteral("<h1 style=\"page-break-before: always\">%1. %2</h1>")
                     .arg(i + 1)
                     .arg(esc(capitoli[i].titolo)) +
                 inScala(capitoli[i].html, scale[i]);
        // setHtml replaces the whole document, so every round of the scale loop lays out the guide
        // afresh.
        doc.setHtml(h);
    };
    // The logo is drawn at 1120 × 132 and shown 560 wide on the cover.
    aggiungi(QStringLiteral("logo"), Disegni::logo({1120, 132}, true).toImage());
    // Where each chapter starts and ends in the laid-out document, in the document's units.
    struct Estensione {
        // The top of the chapter's heading block and the bottom of its last block, measured in
        // document units from the top of the first page.
        qreal inizio = 0;
        qreal fine = 0;
    };
    // Only level-1 headings containing ". " open a chapter; the cover's and the contents' headings
    // have none, and the count stops at the number of chapters. Each later block, tables and
    // picture paragraphs included, moves the current chapter's end down. Blocks before the first
    // chapter are ignored because the list is still empty.
    const auto misura = [&] {
        QList<Estensione> e;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QRectF r = doc.documentLayout()->blockBoundingRect(b);
            if (b.blockFormat().headingLevel() == 1 && b.text().contains(QStringLiteral(". ")) &&
                e.size() < capitoli.size())
                e.append({r.top(), r.bottom()});
            else if (!e.isEmpty())
                e.last().fine = r.bottom();
        }
        return e;
    };
    // A chapter whose last page would hold less than a quarter of a page shrinks its pictures a step at a
    // time, down to 60 %, while that gains it a page.
    constexpr qreal kPocoPieno = 0.25;
    // Runs at most four rounds, each laying out the guide with the current scales and measuring
    // it. A scale goes 1, 0.87, about 0.757 and about 0.658; since that is still above 0.65, a
    // fourth shrink can take it to about 0.573. The loop stops early once a round changes nothing.
    for (int giro = 0; giro < 4; ++giro) {
        componi({});
        const QList<Estensione> e = misura();
        bool cambiato = false;
        for (int i = 0; i < e.size(); ++i) {
            // resto is the fraction of the chapter's last page in use. A chapter ending at 2.1
            // page heights has resto 0.1, which is under 0.25, so its pictures shrink if it
            // started on an earlier page. A chapter that starts and ends on the same page is never
            // shrunk.
            const qreal resto = e[i].fine / pagina.height() - std::floor(e[i].fine / pagina.height());
            const bool piuPagine = std::floor(e[i].fine / pagina.height()) > std::floor(e[i].inizio / pagina.height());
            if (piuPagine && resto < kPocoPieno && scale[i] > 0.65) {
                scale[i] *= 0.87;
                cambiato = true;
            }
        }
        if (!cambiato)
            break;
    }
    // The final layout with the settled scales, measured once more to give each chapter's first
    // page.
    componi({});
    // The chapters' pages, read from the laid-out document; the contents page keeps its size with the numbers.
    QList<int> pagine;
    // int() drops the fraction and pages count from 1 with the cover as page 1. A chapter starting
    // exactly 3.0 page heights down, at the top of the fourth page, is therefore numbered 4.
    for (const Estensione &e : misura())
        pagine << int(e.inizio / pagina.height()) + 1;
    componi(pagine);

    // Every page is drawn from the one laid-out document. The painter is scaled to document units,
    // shifted up by n page heights and clipped to that page's slice, so only page n's part of the
    // layout reaches PDF page n.
    QPainter g(&pdf);
    const int totale = doc.pageCount();
    // totale counts the cover and contents too, so the footer's numbers match a PDF viewer's page
    // numbers.
    for (int n = 0; n < totale; ++n) {
        // The writer starts with one page open, so a new page is begun only before each later
        // page.
        if (n > 0)
            pdf.newPage();
        g.save();
        g.scale(scala, scala);
        g.translate(0, -n * pagina.height());
        const QRectF vista(0, n * pagina.height(), pagina.width(), pagina.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = vista;
        g.setClipRect(vista);
        doc.documentLayout()->draw(&g, ctx);
        g.restore();
        // The cover, page 0, gets no footer. Every other page gets a rule 8 units below the text
        // area and a 20-unit line with the title on the left and "Pagina n di totale" on the
        // right, all inside the 30 units kept below each page.
        if (n > 0) {
            g.save();
            g.scale(scala, scala);
            // In the document's units: the painter is scaled to them.
            QFont piede = base;
            // 11 units in the scaled painter, about 34 device pixels at 300 dpi.
            piede.setPixelSize(11);
            g.setFont(piede);
            g.setPen(QColor(0x55, 0x55, 0x55));
            g.drawLine(QPointF(0, pagina.height() + 8), QPointF(pagina.width(), pagina.height() + 8));
            g.drawText(QRectF(0, pagina.height() + 10, pagina.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Cinarca 5.0 - Guida all'utilizzo del software"));
            g.drawText(QRectF(0, pagina.height() + 10, pagina.width(), 20), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Pagina %1 di %2").arg(n + 1).arg(totale));
            g.restore();
        }
    }
    // end() finishes the PDF in the buffer. If it returns false, the program stops with 1 before
    // any file is written.
    if (!g.end()) {
        std::fprintf(stderr, "cinarca-guida: PDF non generato\n");
        return 1;
    }
    // Whole files or nothing, an earlier one intact on failure: the icons first, the guide last, as the build
    // takes the guide's date for the whole step.
    const auto scrivi = [](const QString &percorso, const QByteArray &dati) {
        try {
            FileSicuro::scriviIntero(percorso, dati, FileSicuro::Bersaglio::Guida);
            return true;
        } catch (const ErroreScrittura &e) {
            std::fprintf(stderr, "cinarca-guida: impossibile scrivere %s: %s\n", qUtf8Printable(percorso), e.what());
            return false;
        }
    };
    // The program's icon in the sizes the desktop's menus ask for, beside the guide.
    const QString icone = QFileInfo(uscita).absolutePath() + QStringLiteral("/icone/");
    QDir().mkpath(icone);
    // Each size is drawn by Disegni::disco, encoded to PNG in memory and written as
    // cinarca-48.png, cinarca-128.png and cinarca-256.png. A failed encode or write stops the
    // program with 1 and leaves the guide unwritten.
    for (int lato : {48, 128, 256}) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!Disegni::disco(lato).save(&png, "PNG")) {
            std::fprintf(stderr, "cinarca-guida: icona %d non generata\n", lato);
            return 1;
        }
        if (!scrivi(icone + QStringLiteral("cinarca-%1.png").arg(lato), png.data()))
            return 1;
    }
    // The guide itself is written last, from the buffer, and its result decides the exit status.
    return scrivi(uscita, memoria.data()) ? 0 : 1;
}
