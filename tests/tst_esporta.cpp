/*
 * Tests the export window opened from the DVD record window. It covers the grid's contents,
 * headers and widths, the yes/no dialogue, edits carried into the written file, read-only columns,
 * write and read failures, status-bar hints and leaving. Each test builds an Ambiente, opens a
 * record window on generated records through apri, and runs its checks inside conEsportazione
 * while the export window is shown. Afterwards it inspects the messages the Ambiente recorded, the
 * file at the export path and the list of opened paths. For an untouched grid the expected file is
 * what the core export writes for the same collection, so window and core must agree byte for
 * byte.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "Esportazione.h"
#include "ExpDVD.h"
#include "LimiteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

#include <optional>

namespace {
// The confirmation asked before any export; every test that clicks the export button expects it as
// the first message.
const QString kDomanda = QStringLiteral("L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del "
                                        "numero di schede presenti in archivio.\r\n\r\nSi vuole esportare i dati "
                                        "adesso?");
const QString kEsportata =
    QStringLiteral("Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?");
const QString kNonEsportata = QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                                             "Accertarsi che il file di Excel non sia già aperto.");
// Opening tag of an ordinary left-aligned cell, used to find record 2's escaped title in the
// written document.
const QByteArray kCella = "<td style=\"text-align: left;\">";

// The expected confirmation carries Yes/No buttons; semplice below builds the single-Ok message
// used for the failure notice.
Messaggio domanda(const QString &t) {
    return {TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, t};
}
Messaggio semplice(const QString &t) {
    return {TipoMessaggio::Semplice, PulsantiMessaggio::Ok, t};
}

// Every field distinct: "<record>-<field number>"; the title carries markup, an attachment is never shown.
SchedaDVD film(int n) {
    // Fields 0 to 19 get "n-(c+1)", so record 2's field at index 4 reads "2-5". The title and
    // first attachment are then overwritten, so the title no longer follows that pattern.
    SchedaDVD s;
    for (int c = 0; c < 20; ++c)
        s.setCampo(campoN(c), QStringLiteral("%1-%2").arg(n).arg(c + 1));
    // Markup and an ampersand in the title let tests check escaping: record 2's title must appear
    // in the file as "&lt;b&gt;Film&lt;/b&gt; &amp; 2" while the grid shows it raw.
    s.setCampo(Campo::Titolo, QStringLiteral("<b>Film</b> & %1").arg(n));
    s.setCampo(Campo::File01, QStringLiteral("allegato%1.pdf").arg(n));
    return s;
}

QString percorsoFile() {
    return Percorsi::percorsoCollezione(QStringLiteral("Film"));
}
QString percorsoXls() {
    return Percorsi::percorsoEsportazione();
}

// An unreadable or missing file yields empty bytes, so it compares equal to an empty expectation
// instead of failing inside the helper.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE here return only from this helper; the failure is still recorded, but the
// calling test goes on.
void scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dati), dati.size());
}

// The record window bound to collection "Film" holding n records.
TfrmDVD *apri(Ambiente &amb, int schede) {
    // Records are numbered from 1, so grid row r holds film(r + 1). Blanks surround the path given
    // to apriFilm, while later checks, such as the read-failure text, use the unpadded path.
    QList<SchedaDVD> elenco;
    for (int i = 1; i <= schede; ++i)
        elenco.append(film(i));
    return apriFilm(amb, elenco, QStringLiteral("  ") + percorsoFile() + QStringLiteral(" "));
}

// Presses the record window's export button and runs the test on the export window while it is shown.
void conEsportazione(TfrmDVD *dvd, const std::function<void(TfrmExpDVD *)> &prova) {
    conFinestraDa<TfrmExpDVD>(dvd, "cmdEsporta", prova);
}

// The document's rows, header first, each as its cells' contents (escaped cells hold no '>').
QList<QList<QByteArray>> righeDi(const QByteArray &documento) {
    // Scanning starts at "<table x:str>", so anything before the table is ignored, and a document
    // without it gives no rows. A cell's content runs from the first '>' after "<td" to the next
    // "</td>", whatever its attributes. Example: "<tr><td style=\"x\">a</td><td>b</td></tr>" gives
    // one row ["a", "b"].
    QList<QList<QByteArray>> righe;
    qsizetype da = documento.indexOf("<table x:str>");
    while (da >= 0 && (da = documento.indexOf("<tr>", da)) >= 0) {
        const qsizetype fineRiga = documento.indexOf("</tr>", da);
        QList<QByteArray> celle;
        qsizetype p = da;
        // The p < fineRiga check keeps a row from taking cells of the next one; setting p to fine
        // resumes after the cell just read.
        while ((p = documento.indexOf("<td", p)) >= 0 && p < fineRiga) {
            const qsizetype inizio = documento.indexOf('>', p) + 1;
            const qsizetype fine = documento.indexOf("</td>", inizio);
            celle.append(documento.mid(inizio, fine - inizio));
            p = fine;
        }
        righe.append(celle);
        da = fineRiga;
    }
    return righe;
}

// What the core writes for the collection as it is on disk: the export of an untouched grid.
QByteArray esportazioneDelNucleo(const QString &cartella) {
    // The collection is opened fresh from disk, so edits made only in the grid never reach this
    // reference. It is written to riferimento.xls in the given folder rather than the export path,
    // and a thrown ErroreCinarca gives empty bytes.
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    const QString uscita = QDir(cartella).filePath(QStringLiteral("riferimento.xls"));
    try {
        Esportazione::esportaArchivio(a, uscita);
    } catch (const ErroreCinarca &) {
        return {};
    }
    return leggiFile(uscita);
}
} // namespace

// Slots ending in _data feed the same-named test with rows; m_lavoro is a scratch folder for
// reference exports, kept for the whole run.
class TestEsporta final : public QObject {
    Q_OBJECT
private slots:
    void griglia_data();
    void griglia();
    void intestazioniELarghezze();
    void risposte_data();
    void risposte();
    void collezioneVuota();
    void cellaScritta_data();
    void cellaScritta();
    void colonneDiSolaLettura();
    void esportazioneFallita_data();
    void esportazioneFallita();
    void letturaFallita_data();
    void letturaFallita();
    void barraDiStato();
    void esci();

private:
    QTemporaryDir m_lavoro;
};

// An empty collection still shows 10 blank rows; otherwise one row per record.
void TestEsporta::griglia_data() {
    QTest::addColumn<int>("schede");
    QTest::addColumn<int>("righe");
    QTest::newRow("empty collection: 10 blank rows") << 0 << 10;
    QTest::newRow("1 record") << 1 << 1;
    QTest::newRow("3 records") << 3 << 3;
}

// Column 0 holds the 1-based row number, blank when the collection is empty. Columns 1 to 20 hold
// the fields in Esportazione::kColonne order, and only columns 10 and up are editable.
void TestEsporta::griglia() {
    QFETCH(int, schede);
    QFETCH(int, righe);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, schede);
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        const QAbstractItemModel *m = controllo<QTableView>(w, "grdRecords")->model();
        QCOMPARE(m->rowCount(), righe);
        // 21 columns: the number column plus the 20 exported fields.
        QCOMPARE(m->columnCount(), 21);
        for (int r = 0; r < righe; ++r) {
            QCOMPARE(controllo<QTableView>(w, "grdRecords")->rowHeight(r), 21);
            QCOMPARE(m->index(r, 0).data().toString(), schede ? QString::number(r + 1) : QString());
            const SchedaDVD atteso = schede ? film(r + 1) : SchedaDVD();
            for (int c = 1; c < 21; ++c)
                QCOMPARE(m->index(r, c).data().toString(), atteso.campo(Esportazione::kColonne[c - 1].campo));
            for (int c = 0; c < 21; ++c)
                QCOMPARE(bool(m->flags(m->index(r, c)) & Qt::ItemIsEditable), c >= 10);
        }
        QVERIFY(controllo<QTableView>(w, "grdRecords")->alternatingRowColors());
        // The grid shows the title with its markup as plain text; escaping happens only when the
        // file is written.
        QCOMPARE(m->index(0, 1).data().toString(), schede ? QStringLiteral("<b>Film</b> & 1") : QString());
    });
    // Opening and filling the window shows no message.
    QVERIFY(amb.messaggi().isEmpty());
}

// The first header is the number column's; the other 20 follow the exported fields. Widths are
// those that columnWidth reports.
void TestEsporta::intestazioniELarghezze() {
    const struct {
        const char *intestazione;
        int larghezza;
    } colonne[] = {
        {"N.", 60},
        {"Titolo DVD", 300},
        {"Regista", 250},
        {"Nazione", 250},
        {"Anno produzione", 180},
        {"Protagonista", 250},
        {"Cast", 300},
        {"Genere", 250},
        {"Distribuzione", 250},
        {"Lingua originale", 250},
        {"Titolo originale", 300},
        {"Altre lingue", 300},
        {"Collana", 250},
        {"Sottotitoli", 300},
        {"Posizione su scaffale", 250},
        {"Codice su etichetta", 180},
        {"Premi e riconoscimenti", 250},
        {"Durata", 200},
        {"Prezzo", 150},
        {"Giudizio", 300},
        {"Note", 300},
    };
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 1);
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        // Fixed sizes for the window, its container and the grid.
        QCOMPARE(w->size(), QSize(862, 560));
        QCOMPARE(w->panContainer()->size(), QSize(837, 533));
        QCOMPARE(controllo<QTableView>(w, "grdRecords")->size(), QSize(821, 409));
        for (int c = 0; c < 21; ++c) {
            QCOMPARE(controllo<QTableView>(w, "grdRecords")->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromUtf8(colonne[c].intestazione));
            QCOMPARE(controllo<QTableView>(w, "grdRecords")->columnWidth(c), colonne[c].larghezza);
        }
    });
}

// Answers are consumed in order: the first answers kDomanda, the second the question asked after a
// successful write. After a No, only one question is ever shown.
void TestEsporta::risposte_data() {
    QTest::addColumn<QList<Risposta>>("risposte");
    QTest::addColumn<bool>("scritto");
    QTest::addColumn<bool>("aperto");
    QTest::newRow("No: nothing happens") << QList<Risposta>{Risposta::No} << false << false;
    QTest::newRow("Yes, then No: written, not opened") << QList<Risposta>{Risposta::Si, Risposta::No} << true << false;
    QTest::newRow("Yes, Yes: written and opened") << QList<Risposta>{Risposta::Si, Risposta::Si} << true << true;
}

void TestEsporta::risposte() {
    QFETCH(QList<Risposta>, risposte);
    QFETCH(bool, scritto);
    QFETCH(bool, aperto);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 3);
    // A pre-existing file makes a refused export visible, since the file must then still read
    // "vecchio".
    scriviFile(percorsoXls(), "vecchio");
    amb.risposte = risposte;
    conEsportazione(
        dvd, [&](TfrmExpDVD *w) { QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton); });
    QList<Messaggio> attesi{domanda(kDomanda)};
    if (scritto)
        attesi.append(domanda(kEsportata));
    QCOMPARE(amb.messaggi(), attesi);
    QCOMPARE(amb.inattese, 0);
    // An untouched grid exports exactly what the core writes for the collection.
    QCOMPARE(leggiFile(percorsoXls()), scritto ? esportazioneDelNucleo(m_lavoro.path()) : QByteArray("vecchio"));
    // amb.cartella() is joined to the file name without a separator, so it ends with one. The
    // opened path is wrapped in double quotes.
    QCOMPARE(amb.aperture,
             aperto ? QStringList{u'"' + amb.cartella() + QStringLiteral("Collezione_DVD.xls") + u'"'} : QStringList());
}

void TestEsporta::collezioneVuota() {
    // Header and 10 rows of 20 empty cells; what is typed in a blank row goes out too.
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 0);
    // The second export reuses the same record window, so the answers are scripted again.
    amb.risposte = {Risposta::Si, Risposta::No};
    conEsportazione(
        dvd, [&](TfrmExpDVD *w) { QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton); });
    QCOMPARE(leggiFile(percorsoXls()), leggiFile(QStringLiteral(CINARCA_TEST_DATA "/esportazione_vuota.xls")));

    amb.risposte = {Risposta::Si, Risposta::No};
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        controllo<QTableView>(w, "grdRecords")
            ->model()
            ->setData(controllo<QTableView>(w, "grdRecords")->model()->index(9, 20), QStringLiteral("ultima"));
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton);
    });
    const QList<QList<QByteArray>> righe = righeDi(leggiFile(percorsoXls()));
    // 11 rows are the header plus 10 blank rows. File row 10, column 19 is grid row 9, column 20:
    // the header shifts rows by one and the number column is not written.
    QCOMPARE(righe.size(), 11);
    QCOMPARE(righe[10][19], QByteArray("ultima"));
    QCOMPARE(righe[9][19], QByteArray());
}

// The column is the grid's; the file column is one less. Blanks are trimmed, markup and ampersands
// are escaped, and ò is written as the single code-page byte 0xF2 rather than UTF-8.
void TestEsporta::cellaScritta_data() {
    QTest::addColumn<int>("colonna");
    QTest::addColumn<QString>("digitato");
    QTest::addColumn<QByteArray>("scritto");
    QTest::newRow("Note, blanks around") << 20 << QStringLiteral("  Da rivedere  ") << QByteArray("Da rivedere");
    QTest::newRow("markup shown as typed") << 10 << QStringLiteral("<b>") << QByteArray("&lt;b&gt;");
    QTest::newRow("ampersand") << 19 << QStringLiteral("a & b") << QByteArray("a &amp; b");
    QTest::newRow("accent in the code page") << 12 << QStringLiteral("Però") << QByteArray("Per\xF2");
    QTest::newRow("emptied") << 15 << QString() << QByteArray();
}

// Row 1 (record 2) is edited through F2: everything is selected, deleted and then retyped. The
// export button is clicked while the editor is still open.
void TestEsporta::cellaScritta() {
    QFETCH(int, colonna);
    QFETCH(QString, digitato);
    QFETCH(QByteArray, scritto);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 3);
    const QByteArray collezione = leggiFile(percorsoFile());
    amb.risposte = {Risposta::Si, Risposta::No};
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        QTableView *g = controllo<QTableView>(w, "grdRecords");
        g->setFocus();
        g->setCurrentIndex(g->model()->index(1, colonna));
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(g->currentIndex()));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        digita(editor, digitato);
        // Pressed while the cell is still being typed into: what is typed counts.
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton);
        // After the click the model holds the text exactly as typed, blanks included; trimming
        // happens only in the file.
        QCOMPARE(g->model()->index(1, colonna).data().toString(), digitato);
    });
    const QByteArray documento = leggiFile(percorsoXls());
    const QList<QList<QByteArray>> righe = righeDi(documento);
    QCOMPARE(righe.size(), 4);
    // File row 2 is grid row 1, since the header takes row 0.
    QCOMPARE(righe[2][colonna - 1], scritto);
    // Only that cell differs from the collection's own export; the collection itself is untouched.
    const QList<QList<QByteArray>> nucleo = righeDi(esportazioneDelNucleo(m_lavoro.path()));
    // Every other cell must match the core's export of the unchanged collection.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 20; ++c)
            if (r != 2 || c != colonna - 1)
                QCOMPARE(righe[r][c], nucleo[r][c]);
    // Record 2's untouched title is still written escaped inside an ordinary cell.
    QVERIFY(documento.contains(kCella + "&lt;b&gt;Film&lt;/b&gt; &amp; 2</td>"));
    // Grid edits go only to the export; the collection file keeps its bytes.
    QCOMPARE(leggiFile(percorsoFile()), collezione);
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{domanda(kDomanda), domanda(kEsportata)}));
}

// F2 and typing on columns 0, 1 and 9 open no editor and leave the number or the field value
// unchanged.
void TestEsporta::colonneDiSolaLettura() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 2);
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        QTableView *g = controllo<QTableView>(w, "grdRecords");
        g->setFocus();
        for (int c : {0, 1, 9}) {
            g->setCurrentIndex(g->model()->index(0, c));
            QTest::keyClick(g, Qt::Key_F2);
            QTest::keyClicks(g, "xyz");
            QVERIFY(!g->indexWidget(g->currentIndex()));
            QCOMPARE(g->model()->index(0, c).data().toString(),
                     c == 0 ? QStringLiteral("1") : film(1).campo(Esportazione::kColonne[c - 1].campo));
        }
    });
}

// Each case makes the write fail a different way; the window must report it and leave the target
// as it was.
void TestEsporta::esportazioneFallita_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("a folder in place of the file") << QStringLiteral("cartella");
    QTest::newRow("disk full: the old file stays whole") << QStringLiteral("pieno");
    // Links arrive with a restored archive or a copied folder: the export never writes through one.
    QTest::newRow("a link to the collection") << QStringLiteral("collezione");
    QTest::newRow("a link to a file outside the folder") << QStringLiteral("fuori");
}

// The "pieno" case needs a file-size limit, and it is skipped where LimiteFile reports none.
void TestEsporta::esportazioneFallita() {
    QFETCH(QString, caso);
    if (caso == QStringLiteral("pieno") && !LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 300);
    // A file in the parent folder, named after the Ambiente's folder, so it lies outside that
    // folder.
    const QString fuori = amb.cartella() + QStringLiteral("../fuori-") + QFileInfo(amb.cartella()).dir().dirName();
    if (caso == QStringLiteral("cartella"))
        QVERIFY(QDir().mkpath(percorsoXls()));
    else if (caso == QStringLiteral("collezione"))
        QVERIFY(QFile::link(percorsoFile(), percorsoXls()));
    else if (caso == QStringLiteral("fuori"))
        QVERIFY(QFile::link(fuori, percorsoXls()));
    else
        scriviFile(percorsoXls(), "vecchio");
    if (caso == QStringLiteral("fuori"))
        scriviFile(fuori, "vecchio");
    const QByteArray collezione = leggiFile(percorsoFile());
    // The listing includes hidden entries, so any leftover temporary file from the failed write
    // would change it.
    const QStringList prima = QDir(amb.cartella()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    amb.risposte = {Risposta::Si, Risposta::Si};
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        // For "pieno", the 64 * 1024 limit lives in the optional until the callback returns, so it
        // applies only to the click.
        std::optional<LimiteFile> limite;
        if (caso == QStringLiteral("pieno"))
            limite.emplace(64 * 1024);
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton);
    });
    // The failure message, no second question, nothing opened; the old file or folder as it was.
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{domanda(kDomanda), semplice(kNonEsportata)}));
    QVERIFY(amb.aperture.isEmpty());
    if (caso == QStringLiteral("cartella"))
        QVERIFY(QFileInfo(percorsoXls()).isDir());
    else
        QCOMPARE(leggiFile(percorsoXls()), caso == QStringLiteral("collezione") ? collezione : QByteArray("vecchio"));
    if (caso == QStringLiteral("collezione") || caso == QStringLiteral("fuori"))
        QVERIFY(QFileInfo(percorsoXls()).isSymLink());
    QCOMPARE(leggiFile(percorsoFile()), collezione);
    QCOMPARE(QDir(amb.cartella()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
    if (caso == QStringLiteral("fuori"))
        QVERIFY(QFile::remove(fuori));
}

// The collection is replaced by a folder either before the window opens or while it is showing.
void TestEsporta::letturaFallita_data() {
    QTest::addColumn<bool>("primaDiAprire"); // the collection replaced before the window opens, else while open
    QTest::newRow("a folder in place of the collection, before the window opens") << true;
    QTest::newRow("a folder in place of the collection, while the window is open") << false;
}

// A collection that cannot be read says why, shows no row, and exports nothing: the file would tell an empty
// collection. The old file stays.
void TestEsporta::letturaFallita() {
    QFETCH(bool, primaDiAprire);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 3);
    scriviFile(percorsoXls(), "vecchio");
    // Deleting the collection and making a folder at its path makes reading fail with "è una
    // cartella".
    const auto sostituisci = [] {
        QVERIFY(QFile::remove(percorsoFile()));
        QVERIFY(QDir().mkpath(percorsoFile()));
    };
    if (primaDiAprire)
        sostituisci();
    // The error names the unpadded collection path and offers Ok and Cancel; one Ok is scripted
    // for each time it is shown.
    const Messaggio nonLetta{TipoMessaggio::Errore, PulsantiMessaggio::OkAnnulla,
                             QStringLiteral("Attenzione: non è stato possibile leggere la collezione.\r\n\r\n"
                                            "apertura: ") +
                                 percorsoFile() + QStringLiteral(": è una cartella")};
    amb.risposte = {Risposta::Ok, Risposta::Ok};
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        QTableView *g = controllo<QTableView>(w, "grdRecords");
        if (!primaDiAprire) {
            // Before the replacement the grid shows the 3 records.
            QCOMPARE(g->model()->rowCount(), 3);
            sostituisci();
            // What a change of the collection does.
            w->subRiempiGriglia(percorsoFile());
        }
        QCOMPARE(amb.messaggi(), QList<Messaggio>{nonLetta});
        // After the failed read the grid is empty, not filled with blank rows.
        QCOMPARE(g->model()->rowCount(), 0);
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdEsporta"), Qt::LeftButton);
    });
    // Said again at the export, with no question before it.
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{nonLetta, nonLetta}));
    // Nothing was exported, so the old file stays and nothing is opened.
    QCOMPARE(leggiFile(percorsoXls()), QByteArray("vecchio"));
    QVERIFY(amb.aperture.isEmpty());
}

// Hovering each button shows its hint in panInfo. Moving onto the container, the grid's viewport
// or the bare window must clear the hint.
void TestEsporta::barraDiStato() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 3);
    // The offscreen pointer lands on the first window under it: the record window must not be there.
    dvd->move(3000, 3000);
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        QCOMPARE(controllo<QLabel>(w, "panInfo")->text(), QStringLiteral("Esportazione archivio in Microsoft Excel."));
        const struct {
            PulsanteFigura *pulsante;
            const char *testo;
        } pulsanti[] = {
            {controllo<PulsanteFigura>(w, "cmdEsporta"), "Esporta l'archivio in formato Microsoft Excel."},
            {controllo<PulsanteFigura>(w, "cmdGuida"), "Visualizza la pagina della guida sensibile al contesto."},
            {controllo<PulsanteFigura>(w, "cmdEsci"), "Esci da questo ambiente di lavoro."},
        };
        // Exactly three image buttons, all listed below.
        QCOMPARE(w->findChildren<PulsanteFigura *>().size(), 3);
        for (const auto &p : pulsanti) {
            QCOMPARE(p.pulsante->cursor().shape(), Qt::PointingHandCursor);
            for (QWidget *sfondo : {static_cast<QWidget *>(w->panContainer()),
                                    controllo<QTableView>(w, "grdRecords")->viewport(), static_cast<QWidget *>(w)}) {
                // Two moves to different points make sure the button gets a move event, wherever
                // the pointer was left.
                QTest::mouseMove(p.pulsante, QPoint(5, 5));
                QTest::mouseMove(p.pulsante, QPoint(6, 6));
                QCOMPARE(controllo<QLabel>(w, "panInfo")->text(), QString::fromUtf8(p.testo));
                // On the container, the point lies just inside shpInfo's corner; on the window it
                // is (3, 3); on the grid's viewport it is (30, 30).
                const QPoint punto = sfondo == w->panContainer()
                                         ? controllo<QWidget>(w, "shpInfo")->geometry().topLeft() + QPoint(3, 3)
                                     : sfondo == w ? QPoint(3, 3)
                                                   : QPoint(30, 30);
                QTest::mouseMove(sfondo, punto);
                QVERIFY2(controllo<QLabel>(w, "panInfo")->text().isEmpty(), qPrintable(sfondo->objectName()));
            }
        }
    });
}

// cmdUltimo moves the record window to its last record. cmdGuida leaves the export window open,
// while cmdEsci hides it.
void TestEsporta::esci() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 2);
    controllo<PulsanteFigura>(dvd, "cmdUltimo")->click();
    conEsportazione(dvd, [&](TfrmExpDVD *w) {
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdGuida"), Qt::LeftButton);
        QVERIFY(w->isVisible());
        QTest::mouseClick(controllo<QAbstractButton>(w, "cmdEsci"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(amb.messaggi().isEmpty());
    QVERIFY(dvd->isVisible());
    // Leaving the export window keeps the record window on record 2.
    QCOMPARE(controllo<QLabel>(dvd, "lblPosizione")->text(), QStringLiteral("2"));
    // No export was requested, so no file exists at the export path.
    QVERIFY(!QFile::exists(percorsoXls()));
}

// QTEST_MAIN builds the application object that the widgets under test need.
QTEST_MAIN(TestEsporta)
#include "tst_esporta.moc"
