/*
 * Exercises the attachments window opened from a record window of the Film collection. It checks
 * the three file and description slots, the open-file dialog, copying chosen files into the
 * attachments folder, and what is handed back to the record. Each test opens the record window
 * with apri, which shows record 1 and writes the given labels into its slots. The checks run
 * inside conAllegati, whose body receives the attachments window that the record's cmdFile click
 * opens. Dialoghi supplies the paths returned by the file dialog and amb.risposte the answers to
 * confirmations. Afterwards the tests compare the recorded messages, the folder listing from
 * contenuto, and the bytes on disk.
 */
#include "Supporto.h"

#include "AllegaCartella.h"
#include "Allegati.h"
#include "Archivio.h"
#include "LimiteFile.h"
#include "OpenURL.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Compared whole, including its CRLF line breaks, so any change in wording must be repeated here.
const QString kSovrascrivi =
    QStringLiteral("Attenzione: nella cartella dei documenti allegati è presente un file con lo stesso nome.\r\n\r\n"
                   "Si vuole sovrascrivere il file esistente?");
const QString kCopiaFallita =
    QStringLiteral("Attenzione: non è stato possibile copiare il file nella cartella dei documenti allegati.");

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent directories first, so writing into the attachments folder also creates
// that folder. Returns true only when every byte was written.
bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// Plain concatenation, so cartellaAllegati() must end with a separator; nomiOstili checks this by
// comparing against a parent path with '/' appended.
QString allegato(const QString &nome) {
    return Percorsi::cartellaAllegati() + nome;
}

// The files of the attachments folder, temporary ones included.
QStringList contenuto() {
    // Directories count as well, so a leftover temporary file or folder shows up; names are sorted
    // so they can be compared with a sorted list.
    return QDir(Percorsi::cartellaAllegati())
        .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The record window bound to collection "Film" holding one record with the given attachment labels.
// A control of an attachment slot (0 to 2), named with the slot's number: btnSfoglia01 ...
template <class T = QAbstractButton> T *parte(const QWidget *a, const char *nome, int n) {
    // The slot number plus one is padded to two digits: slot 0 gives btnApri01, slot 2 gives
    // btnApri03.
    return controllo<T>(
        a, qPrintable(QString::fromLatin1(nome) + QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'))));
}

TfrmDVD *apri(Ambiente &amb, const QStringList &etichette = {}) {
    TfrmDVD *w = apriFilm(amb, filmNumerati(1));
    // cmdPrimo shows the first record before its attachments are read.
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    // Given slot by slot (file, description), kept in record order (three files, three descriptions).
    TestiAllegati testi = w->allegati();
    for (int i = 0; i < etichette.size() && i < 6; ++i)
        testi[std::size_t(i / 2 + (i % 2) * 3)] = etichette[i];
    w->impostaAllegati(testi);
    return w;
}

// Opens the attachments window with the record window's button and lets the body drive it.
void conAllegati(TfrmDVD *w, const std::function<void(TfrmAllegaCartella *)> &corpo) {
    bool visto = false;
    {
        // The callback checks that it received the attachments window, marks it seen and runs the
        // body on it.
        Modali pilota([&](FinestraBase *f) {
            auto *a = qobject_cast<TfrmAllegaCartella *>(f);
            QVERIFY(a);
            visto = true;
            corpo(a);
        });
        // The driver object lives only around this click, so it covers the window this click
        // opens.
        QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdFile"), Qt::LeftButton);
    }
    // The body must have run, and no attachments window may remain as a child of the record
    // window.
    QVERIFY(visto);
    QVERIFY(w->findChildren<TfrmAllegaCartella *>().isEmpty());
}

// The next control that Tab reaches.
QWidget *successivo(QWidget *w) {
    // The walk skips widgets that take no Tab focus or are hidden within the window, and returns
    // null once it comes back to the start.
    for (QWidget *n = w->nextInFocusChain(); n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(w->window()))
            return n;
    return nullptr;
}

QList<bool> abilitati(const TfrmAllegaCartella *a) {
    // The Apri buttons' states, in slot order 1 to 3.
    return {parte(a, "btnApri", 0)->isEnabled(), parte(a, "btnApri", 1)->isEnabled(),
            parte(a, "btnApri", 2)->isEnabled()};
}
} // namespace

class TestAllegati final : public QObject {
    Q_OBJECT
private slots:
    void apertura();
    void apriAbilitato_data();
    void apriAbilitato();
    void sfoglia_data();
    void sfoglia();
    void stessoFile_data();
    void stessoFile();
    void dialogoAnnullato();
    void cancellaNome();
    void applicaERipulisce();
    void applicaSoloPerLaScheda();
    void annulla();
    void nomiOstili_data();
    void nomiOstili();
    void copiaFallita_data();
    void copiaFallita();
    void nomiNonConservabili_data();
    void nomiNonConservabili();
    void destinazioneCollegata();
    void sorgenteNonNormale();
};

void TestAllegati::apertura() {
    Ambiente amb;
    // Padded labels, a slot with a description but no file, and a slot with a file but no
    // description.
    TfrmDVD *w = apri(amb, {QStringLiteral(" trailer.mp4 "), QStringLiteral("  Il trailer  "), QString(),
                            QStringLiteral("senza file"), QStringLiteral("foto.jpg"), QString()});
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        QCOMPARE(a->parentWidget(), w);
        QVERIFY(a->isVisible());
        // The memory label reads dvd when the window is opened by the record window;
        // applicaSoloPerLaScheda expects something else otherwise.
        QCOMPARE(controllo<QLabel>(a, "lblMemory")->text(), QStringLiteral("dvd"));
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("trailer.mp4"));
        QCOMPARE(controllo<QLineEdit>(a, "txtDesc01")->text(), QStringLiteral("Il trailer"));
        QCOMPARE(controllo<QLineEdit>(a, "txtFile02")->text(), QString());
        QCOMPARE(controllo<QLineEdit>(a, "txtDesc02")->text(), QStringLiteral("senza file"));
        QCOMPARE(controllo<QLineEdit>(a, "txtFile03")->text(), QStringLiteral("foto.jpg"));
        // Apri is enabled only for slots that have a file name.
        QCOMPARE(abilitati(a), (QList<bool>{true, false, true}));
        for (int n = 0; n < 3; ++n) {
            QVERIFY(parte<QLineEdit>(a, "txtFile", n)->isReadOnly());
            QVERIFY(!parte<QLineEdit>(a, "txtDesc", n)->isReadOnly());
            QCOMPARE(parte(a, "btnSfoglia", n)->text(), QStringLiteral("Sfoglia..."));
            QCOMPARE(parte(a, "btnApri", n)->text(), QStringLiteral("Apri"));
        }
        QCOMPARE(controllo<QAbstractButton>(a, "btnApplica")->text(), QStringLiteral("Applica e chiudi"));
        QCOMPARE(controllo<QAbstractButton>(a, "btnAnnulla")->text(), QStringLiteral("Annulla"));
        QCOMPARE(controllo<QLineEdit>(a, "txtFile02")->accessibleName(), QStringLiteral("Nome 2° file allegato"));
        QCOMPARE(controllo<QLineEdit>(a, "txtDesc03")->accessibleName(),
                 QStringLiteral("Descrizione 3° file allegato"));
        // Tab goes slot by slot, then to the two buttons.
        QWidget *atteso[] = {controllo<QLineEdit>(a, "txtFile01"),
                             parte(a, "imgCancella", 0),
                             parte(a, "btnSfoglia", 0),
                             parte(a, "btnApri", 0),
                             controllo<QLineEdit>(a, "txtDesc01"),
                             controllo<QLineEdit>(a, "txtFile02")};
        // Checks five Tab steps from slot 1's file field into slot 2, then from the last
        // description to the two buttons.
        for (int i = 0; i + 1 < 6; ++i)
            QCOMPARE(successivo(atteso[i]), atteso[i + 1]);
        QCOMPARE(successivo(controllo<QLineEdit>(a, "txtDesc03")), controllo<QAbstractButton>(a, "btnApplica"));
        QCOMPARE(successivo(controllo<QAbstractButton>(a, "btnApplica")), controllo<QAbstractButton>(a, "btnAnnulla"));
    });
    QVERIFY(amb.messaggi().isEmpty());
}

void TestAllegati::apriAbilitato_data() {
    QTest::addColumn<QStringList>("nomi");
    // The slot whose Sfoglia is pressed; -1 presses none, leaving the initial state.
    QTest::addColumn<int>("slot"); // where a file is chosen; -1 none
    QTest::addColumn<QList<bool>>("attesi");
    QTest::newRow("tutti vuoti") << QStringList{"", "", ""} << -1 << QList<bool>{false, false, false};
    QTest::newRow("solo spazi") << QStringList{"   ", "\t", ""} << -1 << QList<bool>{false, false, false};
    // Any non-blank name enables Apri, even with blanks around it.
    QTest::newRow("tutti pieni") << QStringList{"a", "b.pdf", " c "} << -1 << QList<bool>{true, true, true};
    QTest::newRow("scelto nel secondo") << QStringList{"", "", ""} << 1 << QList<bool>{false, true, false};
}

void TestAllegati::apriAbilitato() {
    QFETCH(QStringList, nomi);
    QFETCH(int, slot);
    QFETCH(QList<bool>, attesi);
    Ambiente amb;
    // Names go only into file positions; descriptions are left empty.
    TfrmDVD *w = apri(amb, {nomi[0], QString(), nomi[1], QString(), nomi[2], QString()});
    const QString sorgente = amb.cartella() + QStringLiteral("origine/film.mkv");
    QVERIFY(scriviFile(sorgente, "film"));
    Dialoghi d;
    // The path the file dialog returns, used only by the row that presses Sfoglia.
    d.risposte = {sorgente};
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        if (slot >= 0)
            QTest::mouseClick(parte(a, "btnSfoglia", slot), Qt::LeftButton);
        QCOMPARE(abilitati(a), attesi);
    });
}

void TestAllegati::sfoglia_data() {
    // esistente plants a file with the same name in the folder; risposta answers the overwrite
    // question; atteso is the content found afterwards.
    QTest::addColumn<bool>("esistente");
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<QByteArray>("atteso");
    QTest::newRow("nuovo") << false << Risposta::No << QByteArray("nuovo contenuto");
    QTest::newRow("esistente, sì") << true << Risposta::Si << QByteArray("nuovo contenuto");
    QTest::newRow("esistente, no") << true << Risposta::No << QByteArray("vecchio");
}

void TestAllegati::sfoglia() {
    QFETCH(bool, esistente);
    QFETCH(Risposta, risposta);
    QFETCH(QByteArray, atteso);
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("prima.pdf")});
    // With the folder missing, the first choice creates it.
    QVERIFY(!QFileInfo::exists(Percorsi::cartellaAllegati()));
    if (esistente)
        QVERIFY(scriviFile(allegato(QStringLiteral("trailer.mp4")), "vecchio"));
    const QString sorgente = amb.cartella() + QStringLiteral("origine/trailer.mp4");
    QVERIFY(scriviFile(sorgente, "nuovo contenuto"));
    Dialoghi d;
    d.risposte = {sorgente};
    amb.risposte = {risposta};
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("trailer.mp4"));
        // Choosing a file enables Apri at once, before anything is applied.
        QVERIFY(parte(a, "btnApri", 0)->isEnabled());
        controllo<QAbstractButton>(a, "btnApplica")->click();
    });
    // Exactly one dialog is requested, an open dialog with this title and a pipe-separated filter.
    QCOMPARE(d.richieste.size(), 1);
    QCOMPARE(d.richieste[0].tipo, DialogoFile::Tipo::Apri);
    QCOMPARE(d.richieste[0].titolo, QStringLiteral("Selezionare il file da allegare:"));
    QCOMPARE(d.richieste[0].filtro, QStringLiteral("Tutti i file (*.*)|*.*"));
    // filtroQt turns the pair form into Qt's form, and *.* becomes *.
    QCOMPARE(filtroQt(d.richieste[0].filtro), QStringLiteral("Tutti i file (*)"));
    const QList<Messaggio> domanda{{TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, kSovrascrivi}};
    // The overwrite question is asked only when a file of that name already existed.
    QCOMPARE(amb.messaggi(), esistente ? domanda : QList<Messaggio>{});
    QCOMPARE(leggiFile(allegato(QStringLiteral("trailer.mp4"))), atteso);
    // Only the one file remains, with no temporary file left beside it.
    QCOMPARE(contenuto(), QStringList{QStringLiteral("trailer.mp4")});
    // The source file is left unchanged.
    QCOMPARE(leggiFile(sorgente), QByteArray("nuovo contenuto"));
    // After applying, the record window's label shows the copied name.
    QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), QStringLiteral("trailer.mp4"));
}

void TestAllegati::stessoFile_data() {
    QTest::addColumn<Risposta>("risposta");
    QTest::newRow("sì") << Risposta::Si;
    QTest::newRow("no") << Risposta::No;
}

// A file chosen from the attachments folder itself stays whole whatever the answer.
void TestAllegati::stessoFile() {
    QFETCH(Risposta, risposta);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    // About 300 kB with a distinct prefix, so a truncated or partly overwritten copy would differ.
    QByteArray dati(300000, 'x');
    dati.prepend("inizio");
    QVERIFY(scriviFile(allegato(QStringLiteral("foto attore.jpg")), dati));
    Dialoghi d;
    d.risposte = {allegato(QStringLiteral("foto attore.jpg"))};
    amb.risposte = {risposta};
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 2)->click();
        QCOMPARE(controllo<QLineEdit>(a, "txtFile03")->text(), QStringLiteral("foto attore.jpg"));
    });
    // The name already exists in the folder, so the overwrite question is asked even though source
    // and target are the same file.
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{{TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, kSovrascrivi}}));
    QCOMPARE(leggiFile(allegato(QStringLiteral("foto attore.jpg"))), dati);
    // No temporary file is left beside the kept one.
    QCOMPARE(contenuto(), QStringList{QStringLiteral("foto attore.jpg")});
}

void TestAllegati::dialogoAnnullato() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("vecchio.pdf"), QStringLiteral("Descrizione")});
    // No answers are queued; the expected state is that of both dialogs returning nothing.
    Dialoghi d;
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        parte(a, "btnSfoglia", 1)->click();
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("vecchio.pdf"));
        QCOMPARE(controllo<QLineEdit>(a, "txtFile02")->text(), QString());
        // Both slots keep what they had: slot 1 keeps its file and Apri, slot 2 stays empty.
        QCOMPARE(abilitati(a), (QList<bool>{true, false, false}));
    });
    QCOMPARE(d.richieste.size(), 2);
    QVERIFY(amb.messaggi().isEmpty());
    // Nothing was copied, so the attachments folder was never created.
    QVERIFY(!QFileInfo::exists(Percorsi::cartellaAllegati()));
}

void TestAllegati::cancellaNome() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("trailer.mp4"), QStringLiteral("Il trailer")});
    QVERIFY(scriviFile(allegato(QStringLiteral("trailer.mp4")), "video"));
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        // imgCancella empties only the file name, not the description.
        QTest::mouseClick(parte(a, "imgCancella", 0), Qt::LeftButton);
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QString());
        QVERIFY(!parte(a, "btnApri", 0)->isEnabled());
        QCOMPARE(controllo<QLineEdit>(a, "txtDesc01")->text(), QStringLiteral("Il trailer"));
        controllo<QAbstractButton>(a, "btnApplica")->click();
    });
    QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), QString());
    QCOMPARE(controllo<QLabel>(w, "lblDesc01")->text(), QStringLiteral("Il trailer"));
    // Clearing the name does not delete the file from the folder.
    QCOMPARE(leggiFile(allegato(QStringLiteral("trailer.mp4"))), QByteArray("video"));
}

// Applying writes the trimmed edits into the record window's labels; the collection file follows only with
// the next save.
void TestAllegati::applicaERipulisce() {
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    // The source name has blanks on both sides; the slot and the copy both use the trimmed name.
    const QString sorgente = amb.cartella() + QStringLiteral("origine/ intervista.ogg ");
    QVERIFY(scriviFile(sorgente, "audio"));
    Dialoghi d;
    d.risposte = {sorgente};
    bool chiusa = false;
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 1)->click();
        controllo<QLineEdit>(a, "txtDesc02")->setFocus();
        digita(controllo<QLineEdit>(a, "txtDesc02"), QStringLiteral("  Intervista al regista  "));
        controllo<QAbstractButton>(a, "btnApplica")->click();
        chiusa = !a->isVisible();
    });
    QVERIFY(chiusa);
    QCOMPARE(controllo<QLabel>(w, "lblFile02")->text(), QStringLiteral("intervista.ogg"));
    QCOMPARE(controllo<QLabel>(w, "lblDesc02")->text(), QStringLiteral("Intervista al regista"));
    QCOMPARE(leggiFile(allegato(QStringLiteral("intervista.ogg"))), QByteArray("audio"));
    {
        // Before the save, the collection file still has no description for slot 2.
        ArchivioDVD a;
        a.subApriArchivio(Percorsi::percorsoCollezione(QStringLiteral("Film")));
        QCOMPARE(a.subLeggiScheda(1).campo(Campo::Desc02), QString());
    }
    // Saving writes the applied slot into the collection, after an information message.
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{{TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla,
                                QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in "
                                               "archivio.")}}));
    ArchivioDVD a;
    a.subApriArchivio(Percorsi::percorsoCollezione(QStringLiteral("Film")));
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::File02), QStringLiteral("intervista.ogg"));
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::Desc02), QStringLiteral("Intervista al regista"));
}

void TestAllegati::applicaSoloPerLaScheda() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("a.pdf"), QStringLiteral("A")});
    // Opened by anyone but the record window, "Applica" neither closes nor hands anything back.
    {
        // Built directly with Chiamante::Avvio on the stack, so it is destroyed at the end of this
        // block.
        TfrmAllegaCartella a(w, Chiamante::Avvio, w->allegati());
        QVERIFY(controllo<QLabel>(&a, "lblMemory")->text() != QStringLiteral("dvd"));
        a.mostra();
        controllo<QLineEdit>(&a, "txtDesc01")->setText(QStringLiteral("Cambiata"));
        controllo<QAbstractButton>(&a, "btnApplica")->click();
        QVERIFY(a.isVisible());
        // Apply hands nothing back, and the record's label keeps its old description.
        QVERIFY(!a.applicati());
    }
    QCOMPARE(controllo<QLabel>(w, "lblDesc01")->text(), QStringLiteral("A"));
    // Opened normally from the record window, the same edit is applied and the window closes.
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        controllo<QLineEdit>(a, "txtDesc01")->setText(QStringLiteral("Cambiata"));
        controllo<QAbstractButton>(a, "btnApplica")->click();
        QVERIFY(!a->isVisible());
    });
    QCOMPARE(controllo<QLabel>(w, "lblDesc01")->text(), QStringLiteral("Cambiata"));
}

void TestAllegati::annulla() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("a.pdf"), QStringLiteral("A")});
    const QString sorgente = amb.cartella() + QStringLiteral("origine/b.pdf");
    QVERIFY(scriviFile(sorgente, "b"));
    Dialoghi d;
    d.risposte = {sorgente};
    bool chiusa = false;
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        controllo<QLineEdit>(a, "txtDesc01")->setText(QStringLiteral("B"));
        // Cancel closes the window without handing back the edits.
        QTest::mouseClick(controllo<QAbstractButton>(a, "btnAnnulla"), Qt::LeftButton);
        chiusa = !a->isVisible();
    });
    QVERIFY(chiusa);
    QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), QStringLiteral("a.pdf"));
    QCOMPARE(controllo<QLabel>(w, "lblDesc01")->text(), QStringLiteral("A"));
    // The copy made by Sfoglia stays in the folder even though the choice was cancelled.
    QCOMPARE(leggiFile(allegato(QStringLiteral("b.pdf"))), QByteArray("b"));
}

void TestAllegati::nomiOstili_data() {
    QTest::addColumn<QString>("nome");
    // The expected bare name; an empty value means no open is expected at all.
    QTest::addColumn<QString>("aperto"); // the bare name opened in the attachments folder; empty: nothing
    QTest::newRow("semplice") << " trailer ufficiale.mp4 "
                              << "trailer ufficiale.mp4";
    // Both kinds of separator and drive prefixes are stripped down to the last component.
    QTest::newRow("../x") << "../x"
                          << "x";
    QTest::newRow("../../unins000.dll") << "../../unins000.dll"
                                        << "unins000.dll";
    QTest::newRow("/etc/passwd") << "/etc/passwd"
                                 << "passwd";
    QTest::newRow("..\\x") << "..\\x"
                           << "x";
    QTest::newRow("C:\\Windows\\win.ini") << "C:\\Windows\\win.ini"
                                          << "win.ini";
    // A name whose last component is empty, .. or a blank-padded .. opens nothing.
    QTest::newRow("..") << ".."
                        << "";
    QTest::newRow("cartella/") << "cartella/"
                               << "";
    QTest::newRow("a/ ..") << "a/ .."
                           << "";
}

// A name read from a record is reduced to its bare file name: nothing opens outside the attachments folder.
void TestAllegati::nomiOstili() {
    QFETCH(QString, nome);
    QFETCH(QString, aperto);
    Ambiente amb;
    TfrmDVD *w = apri(amb, {nome});
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        // Every row has a non-blank name, so Apri is enabled; what it opens is checked afterwards.
        QVERIFY(parte(a, "btnApri", 0)->isEnabled());
        QTest::mouseClick(parte(a, "btnApri", 0), Qt::LeftButton);
    });
    // Each opened target is recorded in double quotes: the folder path followed by the bare name.
    const QStringList attese =
        aperto.isEmpty() ? QStringList{} : QStringList{u'"' + Percorsi::cartellaAllegati() + aperto + u'"'};
    QCOMPARE(amb.aperture, attese);
    // Turned back into a local file through TMisc::urlDi, each opened path must have the
    // attachments folder as its parent.
    for (const QString &c : amb.aperture)
        QCOMPARE(QFileInfo(TMisc::urlDi(c).toLocalFile()).absolutePath() + u'/', Percorsi::cartellaAllegati());
    QVERIFY(amb.messaggi().isEmpty());
}

void TestAllegati::copiaFallita_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("cartella al posto del file") << "cartella";
    QTest::newRow("file al posto della cartella") << "file";
    QTest::newRow("disco pieno su un file esistente") << "pieno";
}

// A copy that fails says so with the system's reason, keeps whatever was in the folder and gives the slot its
// former name back.
void TestAllegati::copiaFallita() {
    QFETCH(QString, caso);
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("prima.pdf")});
    const QString sorgente = amb.cartella() + QStringLiteral("origine/trailer.mp4");
    QVERIFY(scriviFile(sorgente, QByteArray(200000, 'n')));
    Dialoghi d;
    d.risposte = {sorgente};
    QList<Messaggio> domande;
    if (caso == QLatin1String("cartella")) {
        // A directory stands where the target file would go, and the overwrite is confirmed.
        QVERIFY(QDir().mkpath(allegato(QStringLiteral("trailer.mp4"))));
        amb.risposte = {Risposta::Si};
        domande.append({TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, kSovrascrivi});
    } else if (caso == QLatin1String("file")) {
        // A plain file with the name Documenti_Allegati in the test directory makes the copy fail;
        // no overwrite question is asked.
        QVERIFY(scriviFile(amb.cartella() + QStringLiteral("Documenti_Allegati"), "non una cartella"));
    } else {
        // The full-disk case needs a file size limit, per the skip message.
        if (!LimiteFile::disponibile())
            QSKIP("no file size limit on this system");
        QVERIFY(scriviFile(allegato(QStringLiteral("trailer.mp4")), "vecchio"));
        amb.risposte = {Risposta::Si};
        domande.append({TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, kSovrascrivi});
    }
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        if (caso == QLatin1String("pieno")) {
            // The limit holds only while Sfoglia runs; the 200000-byte source is larger than 1000,
            // so the copy fails, and the existing vecchio must survive.
            LimiteFile limite(1000);
            parte(a, "btnSfoglia", 0)->click();
        } else {
            parte(a, "btnSfoglia", 0)->click();
        }
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("prima.pdf"));
    });
    // The expected questions come first, then exactly one error message.
    QCOMPARE(amb.messaggi().size(), domande.size() + 1);
    QCOMPARE(amb.messaggi().mid(0, domande.size()), domande);
    const Messaggio &errore = amb.messaggi().last();
    QCOMPARE(errore.tipo, TipoMessaggio::Errore);
    QVERIFY2(errore.testo.startsWith(kCopiaFallita + QStringLiteral("\r\n\r\n")), qPrintable(errore.testo));
    // The fixed text plus CRLF CRLF is four characters longer than kCopiaFallita; requiring more
    // than six extra means at least three characters of the system's reason follow.
    QVERIFY2(errore.testo.size() > kCopiaFallita.size() + 6, qPrintable(errore.testo));
    if (caso == QLatin1String("pieno")) {
        // On the full disk the old file keeps its content and no partial or temporary file is
        // left.
        QCOMPARE(leggiFile(allegato(QStringLiteral("trailer.mp4"))), QByteArray("vecchio"));
        QCOMPARE(contenuto(), QStringList{QStringLiteral("trailer.mp4")});
    }
    // The record's label is unchanged as well.
    QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), QStringLiteral("prima.pdf"));
}

void TestAllegati::nomiNonConservabili_data() {
    // scelto is the chosen file's name; it goes at the end of the source path.
    QTest::addColumn<QString>("scelto");
    QTest::addColumn<QString>("gia");        // a file already in the folder under that name, or empty
    QTest::addColumn<QString>("conservato"); // the name the slot gets; "~" at its end: a shortened name with a hash
    // 240 bytes: the name fits the field; its temporary name once did not fit 255 bytes.
    QTest::newRow("in the code page, kept") << "šuro €.txt"
                                            << ""
                                            << "šuro €.txt";
    // Each è is two bytes in UTF-8, so this name is 120 characters plus .txt, 244 bytes.
    QTest::newRow("120 x è") << QString(120, u'è') + QStringLiteral(".txt") << ""
                             << QString(120, u'è') + QStringLiteral(".txt");
    // 248 letters plus .pdf make 252 characters, above the 250 the field holds, so a shortened
    // name with a hash is expected.
    QTest::newRow("longer than the field") << QString(248, u'a') + QStringLiteral(".pdf") << ""
                                           << "~";
    // A letter outside the code page is replaced by its plain near form.
    QTest::newRow("letter outside the code page") << "śuro.txt"
                                                  << ""
                                                  << "suro.txt";
    // The near form already names another file, so the hashed form is used instead of overwriting
    // it.
    QTest::newRow("near form taken by another file") << "śuro.txt"
                                                     << "suro.txt"
                                                     << "~";
    // No near form exists, so only the hashed form remains.
    QTest::newRow("no near form") << "电影.txt"
                                  << ""
                                  << "~";
}

// The record always names its file: a name the field cannot hold exactly is kept under one it can, and the
// copy is made under that name.
void TestAllegati::nomiNonConservabili() {
    QFETCH(QString, scelto);
    QFETCH(QString, gia);
    QFETCH(QString, conservato);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    if (!gia.isEmpty())
        QVERIFY(scriviFile(allegato(gia), "altro file"));
    const QString sorgente = amb.cartella() + QStringLiteral("origine/") + scelto;
    QVERIFY(scriviFile(sorgente, "contenuto scelto"));
    Dialoghi d;
    d.risposte = {sorgente};
    QString nome;
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        nome = controllo<QLineEdit>(a, "txtFile01")->text();
        controllo<QAbstractButton>(a, "btnApplica")->click();
    });
    if (conservato == QLatin1String("~")) {
        // The shortened form has one tilde, no tilde before it, then eight lowercase hex digits
        // and the original extension.
        QVERIFY2(QRegularExpression(QStringLiteral("^[^~]*~[0-9a-f]{8}\\.(txt|pdf)$")).match(nome).hasMatch(),
                 qPrintable(nome));
        // The same file chosen again finds its own copy.
        QCOMPARE(Allegati::nomeConservato(scelto, Percorsi::cartellaAllegati()), nome);
    } else {
        QCOMPARE(nome, conservato);
    }
    // At most 250 characters, and at most 255 bytes once encoded for the file system.
    QVERIFY(nome.size() <= 250);
    QVERIFY(QFile::encodeName(nome).size() <= 255);
    // A round trip through a record field shows the field keeps the name exactly.
    SchedaDVD s;
    s.setCampo(Campo::File01, nome);
    QCOMPARE(s.campo(Campo::File01), nome);
    QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), nome);
    QCOMPARE(leggiFile(allegato(nome)), QByteArray("contenuto scelto"));
    // A file already in the folder keeps its own content.
    if (!gia.isEmpty())
        QCOMPARE(leggiFile(allegato(gia)), QByteArray("altro file"));
    // The folder then holds exactly the kept copy and any file planted beforehand.
    QStringList attesi{nome};
    if (!gia.isEmpty())
        attesi.append(gia);
    attesi.sort();
    QCOMPARE(contenuto(), attesi);
    // Told once, when the name had to change.
    if (nome == scelto) {
        QVERIFY(amb.messaggi().isEmpty());
    } else {
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
        // The message names the kept name between « and ».
        QVERIFY2(amb.messaggi()[0].testo.contains(u'«' + nome + u'»'), qPrintable(amb.messaggi()[0].testo));
    }
}

// An attachment's name in the folder that is a link (as a restored archive may bring) leading to the
// collection: the copy is refused, the collection untouched.
void TestAllegati::destinazioneCollegata() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("prima.pdf")});
    const QString collezione = percorsoFilm();
    const QByteArray prima = leggiFile(collezione);
    // The collection file must exist and be non-empty for the comparison afterwards to mean
    // anything.
    QVERIFY(!prima.isEmpty());
    QVERIFY(QDir().mkpath(Percorsi::cartellaAllegati()));
    // A link at the target name pointing to the collection file.
    QVERIFY(QFile::link(collezione, allegato(QStringLiteral("trailer.mp4"))));
    const QString sorgente = amb.cartella() + QStringLiteral("origine/trailer.mp4");
    QVERIFY(scriviFile(sorgente, "nuovo contenuto"));
    Dialoghi d;
    d.risposte = {sorgente};
    // The overwrite is confirmed, so the refusal must come from the link itself.
    amb.risposte = {Risposta::Si};
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("prima.pdf"));
    });
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[0].testo, kSovrascrivi);
    QCOMPARE(amb.messaggi()[1].tipo, TipoMessaggio::Errore);
    QVERIFY2(amb.messaggi()[1].testo.contains(QStringLiteral("collegamento simbolico")),
             qPrintable(amb.messaggi()[1].testo));
    QCOMPARE(leggiFile(collezione), prima);
    // The collection bytes are unchanged and the link is left in place.
    QVERIFY(QFileInfo(allegato(QStringLiteral("trailer.mp4"))).isSymLink());
}

// A named pipe chosen as the file to attach: refused at once with the reason, instead of a window that waits
// for ever.
void TestAllegati::sorgenteNonNormale() {
#ifdef Q_OS_UNIX
    Ambiente amb;
    TfrmDVD *w = apri(amb, {QStringLiteral("prima.pdf")});
    QVERIFY(QDir().mkpath(amb.cartella() + QStringLiteral("origine")));
    const QString sorgente = amb.cartella() + QStringLiteral("origine/canale.mp4");
    // A FIFO as the source file; a read from it would wait for a writer.
    QCOMPARE(::mkfifo(QFile::encodeName(sorgente).constData(), 0600), 0);
    Dialoghi d;
    d.risposte = {sorgente};
    conAllegati(w, [&](TfrmAllegaCartella *a) {
        parte(a, "btnSfoglia", 0)->click();
        QCOMPARE(controllo<QLineEdit>(a, "txtFile01")->text(), QStringLiteral("prima.pdf"));
    });
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    QVERIFY2(amb.messaggi()[0].testo.contains(QStringLiteral("non è un file normale")),
             qPrintable(amb.messaggi()[0].testo));
    // The listing stays empty: no copy and no temporary file was started.
    QCOMPARE(contenuto(), QStringList{});
#else
    QSKIP("no named pipes in the file system here");
#endif
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestAllegati)
#include "tst_allegati.moc"
