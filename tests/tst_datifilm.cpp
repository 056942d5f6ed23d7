/*
 * Drives the film data window and the batch completion window by keyboard and by signals, as a
 * person would, against a local index built from small test datasets or a local HTTP server that
 * answers in TMDb's schema. init gives every test a fresh temporary data home and fresh datasets,
 * and costruisci builds the index from them only in the tests that need one. The tests without it
 * cover the path where the archive must first be prepared. Modal windows are handled inside
 * callbacks that run while the record or list window waits. Each test then checks what reached the
 * record window, the record file and the poster files.
 */
#include "CompletaSchede.h"
#include "CostruzioneIndice.h"
#include "DatiFilm.h"
#include "DatiFilmProva.h"
#include "ElencoDVD.h"
#include "IndiceLocale.h"
#include "ServerProva.h"
#include "Supporto.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>

// The film's data window, driven as a person drives it, with an index built from small datasets of our own.
class TestDatiFilm final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void daTastieraNellaScheda();
    void spunteIniziali_data();
    void spunteIniziali();
    void preparaArchivioLocale();
    void preparazioneFallitaLasciaQuelloDiPrima();
    void escChiudeSenzaToccareLaScheda();
    void completaSchedeDallElenco();
    void completaSenzaArchivio();
    void tmdbConLocandinaFinoAllaScheda();
    void tmdbCompletaSchedeConLocandine();

private:
    // Builds the index from the datasets in m_dati at the path Fonti gives. Because XDG_DATA_HOME
    // points into m_casa, that path lies inside the test's own temporary folder.
    void costruisci();
    // m_dati holds the generated datasets and m_casa the data home. Both are replaced in init and
    // dropped in cleanup, so no index or record file carries over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dati, m_casa;
};

namespace {
// Builds a record with only title, director and year set. The defaults leave director and year
// empty, which the completion tests rely on as fields that may be filled.
SchedaDVD scheda(const QString &titolo, const QString &regista = {}, const QString &anno = {}) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, regista);
    s.setCampo(Campo::Anno, anno);
    return s;
}

// Text of the record window's line edit with that object name, used to read what the window shows
// after applying.
QString testo(TfrmDVD *w, const char *nome) {
    return controllo<QLineEdit>(w, nome)->text();
}

// The proposal's row of a field: its check and proposed value.
Qt::CheckState spunta(TfrmDatiFilm *w, Campo c) {
    // The proposal grid has one row per Campo, in enum order, so int(c) is the row; column 0
    // carries the check state.
    const QAbstractItemModel *m = controllo<QTableView>(w, "grdCampi")->model();
    return Qt::CheckState(m->index(int(c), 0).data(Qt::CheckStateRole).toInt());
}
QString proposto(TfrmDatiFilm *w, Campo c) {
    // Column 2 of the same row holds the proposed value; it is empty when nothing is proposed.
    return controllo<QTableView>(w, "grdCampi")->model()->index(int(c), 2).data().toString();
}
// The list window opened from the record window with Ctrl+L.
TfrmElencoDVD *apriElenco(TfrmDVD *dvd) {
    // The window must be active for the Ctrl+L shortcut to reach it.
    QApplication::setActiveWindow(dvd);
    QTest::keyClick(dvd, Qt::Key_L, Qt::ControlModifier);
    // Exactly one list window is expected as a child of the record window; anything else stops the
    // whole run instead of handing a null pointer to the test.
    const QList<TfrmElencoDVD *> tutte = dvd->findChildren<TfrmElencoDVD *>();
    if (tutte.size() != 1)
        qFatal("la finestra dell'elenco non si è aperta");
    // An unexposed list only warns, because the checks that follow work through the models and not
    // through painting.
    if (!QTest::qWaitForWindowExposed(tutte.first()))
        qWarning("elenco non esposto");
    return tutte.first();
}

int risultati(TfrmDatiFilm *w) {
    // The result grid has zero rows until the asynchronous search finishes, so callers poll it
    // with QTRY.
    return controllo<QTableView>(w, "grdRisultati")->model()->rowCount();
}

// An answer of the API as the test data holds it.
QByteArray datoTmdb(const char *nome) {
    QFile f(QStringLiteral(CINARCA_TEST_DATA "/tmdb/") + QLatin1String(nome));
    // A missing file yields an empty array, so the local server would still answer 200 but with an
    // empty body.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A poster of one colour in that format.
QByteArray figuraDiProva(const QColor &colore, const char *formato) {
    // The 120×180 size is checked again after the poster has been converted to JPEG.
    QImage figura(120, 180, QImage::Format_RGB32);
    figura.fill(colore);
    QBuffer dati;
    dati.open(QIODevice::WriteOnly);
    // The format name picks the encoder, so the same helper gives either JPEG or PNG bytes.
    figura.save(&dati, formato);
    return dati.data();
}

// TMDb pointed at the test's local server, with a key, for the length of a test.
class TmdbLocale final {
public:
    explicit TmdbLocale(const ServerProva &server) {
        // The API base ends in "/3" and the image base in "/img/w500", matching the paths the
        // server callbacks test, such as "/3/search/movie" and "/img/w500/vitabella.jpg".
        qputenv("CINARCA_TMDB_KEY", "0123456789abcdef0123456789abcdef");
        qputenv("CINARCA_TMDB_API", (server.base() + QStringLiteral("/3")).toLatin1());
        qputenv("CINARCA_TMDB_IMMAGINI", (server.base() + QStringLiteral("/img/w500")).toLatin1());
    }
    ~TmdbLocale() {
        // Unsetting the variables on destruction keeps TMDb unconfigured for the tests that
        // follow; copying is deleted so the variables are unset exactly once.
        qunsetenv("CINARCA_TMDB_KEY");
        qunsetenv("CINARCA_TMDB_API");
        qunsetenv("CINARCA_TMDB_IMMAGINI");
    }
    TmdbLocale(const TmdbLocale &) = delete;
    TmdbLocale &operator=(const TmdbLocale &) = delete;
};
} // namespace

void TestDatiFilm::init() {
    // The index lives in the user's data folder: a fresh one per test.
    m_casa = std::make_unique<QTemporaryDir>();
    // Set before anything asks for the index path, so that Fonti::percorsoIndice() resolves inside
    // this temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_casa->path()));
    m_dati = std::make_unique<QTemporaryDir>();
    // Writes the small datasets, including title.basics.tsv.gz, which preparaArchivioLocale picks
    // in the file dialog.
    DatiFilmProva::scriviDati(m_dati->path());
}

void TestDatiFilm::cleanup() {
    // Deleting the temporary folders removes the index, the datasets and any record or poster
    // files written into the data home.
    m_dati.reset();
    m_casa.reset();
}

void TestDatiFilm::costruisci() {
    Fonti::costruisciIndice(m_dati->path(), Fonti::percorsoIndice());
}

void TestDatiFilm::daTastieraNellaScheda() {
    costruisci();
    Ambiente amb;
    // A single record titled "padrino", lower case, so the test can tell whether the title gets
    // replaced.
    TfrmDVD *dvd = apriFilm(amb, {scheda(QStringLiteral("padrino"))});
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    int aperte = 0;
    {
        // The callback runs for the modal window that opens inside this block; the count proves
        // after the block that the data window came up exactly once.
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmDatiFilm *>(f);
            QVERIFY(w);
            ++aperte;
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // Prefilled from the record's title; the results come as soon as the search has run.
            QCOMPARE(controllo<QLineEdit>(w, "txtCerca")->text(), QStringLiteral("padrino"));
            // The test datasets hold one match for "padrino".
            QTRY_COMPARE(risultati(w), 1);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "txtCerca"));
            // Enter goes to the results, Enter there chooses.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "grdRisultati"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Apply becomes enabled only once the chosen film's proposal is filled, which happens
            // asynchronously.
            QTRY_VERIFY(controllo<QPushButton>(w, "btnApplica")->isEnabled());
            // The record's own title is kept unless the person says otherwise: Space on its row checks it.
            QCOMPARE(spunta(w, Campo::Titolo), Qt::Unchecked);
            QCOMPARE(proposto(w, Campo::Titolo), QStringLiteral("Il padrino"));
            QCOMPARE(spunta(w, Campo::Regista), Qt::Checked);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "grdCampi"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(spunta(w, Campo::Titolo), Qt::Checked);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "btnApplica"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!w->isVisible());
        });
        // Ctrl+D opens the data window while the Modali scope is still alive, so the callback
        // handles it.
        QTest::keyClick(dvd, Qt::Key_D, Qt::ControlModifier);
    }
    QCOMPARE(aperte, 1);
    // Every field listed here comes from the dataset's entry; Title changed only because Space
    // checked its row.
    QCOMPARE(testo(dvd, "txtTitolo"), QStringLiteral("Il padrino"));
    QCOMPARE(testo(dvd, "txtRegista"), QStringLiteral("Francis Ford Coppola"));
    QCOMPARE(testo(dvd, "txtAnno"), QStringLiteral("1972"));
    QCOMPARE(testo(dvd, "txtProtagonista"), QStringLiteral("Marlon Brando"));
    QCOMPARE(testo(dvd, "txtCast"), QStringLiteral("Diane Keaton, Al Pacino"));
    QCOMPARE(testo(dvd, "txtGenere"), QStringLiteral("Poliziesco, Drammatico"));
    QCOMPARE(testo(dvd, "txtDurata"), QStringLiteral("175 min."));
    QCOMPARE(testo(dvd, "txtOriginale"), QStringLiteral("The Godfather"));
    // Nothing is written until the person saves.
    ArchivioDVD a;
    // Before saving, the file on disk still holds the old title even though the window shows the
    // new one.
    a.apriInLettura(percorsoFilm());
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::Titolo), QStringLiteral("padrino"));
    a.subChiudiArchivio();
    controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
    // Saving produces a message; the list is cleared once it has been seen.
    QVERIFY(!amb.messaggi().isEmpty());
    amb.messaggi().clear();
    a.apriInLettura(percorsoFilm());
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::Regista), QStringLiteral("Francis Ford Coppola"));
}

void TestDatiFilm::spunteIniziali_data() {
    QTest::addColumn<QString>("regista");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<bool>("registaSpuntato");
    QTest::addColumn<bool>("annoProposto");
    // Columns: the record's director and year, whether Director starts checked, and whether a year
    // is proposed at all.
    QTest::newRow("campi vuoti spuntati") << QString() << QString() << true << true;
    QTest::newRow("campi pieni non spuntati") << QStringLiteral("Coppola") << QStringLiteral("1971") << false << true;
    // A value the record already holds is not proposed again.
    QTest::newRow("valore uguale non proposto") << QString() << QStringLiteral("1972") << true << false;
}

void TestDatiFilm::spunteIniziali() {
    QFETCH(QString, regista);
    QFETCH(QString, anno);
    QFETCH(bool, registaSpuntato);
    QFETCH(bool, annoProposto);
    costruisci();
    Ambiente amb;
    TestiScheda testi;
    testi[std::size_t(Campo::Titolo)] = QStringLiteral("Il padrino");
    testi[std::size_t(Campo::Regista)] = regista;
    testi[std::size_t(Campo::Anno)] = anno;
    // Built directly from field texts with no parent, bypassing the record window; the title
    // drives the search.
    TfrmDatiFilm w(nullptr, testi);
    w.show();
    // A year the record holds narrows the search: 1971 finds nothing, and the search goes on without it.
    if (anno == QLatin1String("1971")) {
        QTRY_VERIFY(controllo<QLabel>(&w, "lblStato")->text().startsWith(QStringLiteral("Nessun film trovato")));
        controllo<QLineEdit>(&w, "txtAnno")->clear();
    }
    QTRY_COMPARE(risultati(&w), 1);
    auto *griglia = controllo<QTableView>(&w, "grdRisultati");
    // Emitting activated chooses row 0, just as Enter on the grid did in daTastieraNellaScheda.
    emit griglia->activated(griglia->model()->index(0, 0));
    QTRY_COMPARE(proposto(&w, Campo::Regista), QStringLiteral("Francis Ford Coppola"));
    QCOMPARE(spunta(&w, Campo::Regista), registaSpuntato ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(proposto(&w, Campo::Anno).isEmpty(), !annoProposto);
    // A field with nothing proposed has no check box at all.
    QCOMPARE(proposto(&w, Campo::Prezzo), QString());
    QVERIFY(!controllo<QTableView>(&w, "grdCampi")
                 ->model()
                 ->index(int(Campo::Prezzo), 0)
                 .data(Qt::CheckStateRole)
                 .isValid());
}

void TestDatiFilm::preparaArchivioLocale() {
    Ambiente amb;
    TestiScheda testi;
    // Only the original title is set, so the search text must fall back to it.
    testi[std::size_t(Campo::Originale)] = QStringLiteral("Amélie");
    TfrmDatiFilm w(nullptr, testi);
    w.show();
    // No index yet: the window says how to make one, and the original title stands in for the missing title.
    QVERIFY(controllo<QLabel>(&w, "lblStato")->text().contains(QStringLiteral("Prepara archivio locale")));
    QCOMPARE(controllo<QLineEdit>(&w, "txtCerca")->text(), QStringLiteral("Amélie"));
    Dialoghi dialoghi;
    // The queued path is the answer the file chooser gets when Prepare asks for the basics
    // dataset.
    dialoghi.risposte << m_dati->filePath(QStringLiteral("title.basics.tsv.gz"));
    QSignalSpy finita(&w, &TfrmDatiFilm::preparazioneFinita);
    controllo<QPushButton>(&w, "btnPrepara")->click();
    // The build runs asynchronously; preparazioneFinita fires once when it ends.
    QTRY_COMPARE(finita.count(), 1);
    // The datasets' bad lines are reported once the archive is ready.
    QCOMPARE(amb.messaggi().size(), 1);
    QVERIFY2(amb.messaggi()[0].testo.startsWith(QStringLiteral("Archivio locale preparato: ")),
             qPrintable(amb.messaggi()[0].testo));
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
    amb.messaggi().clear();
    QTRY_COMPARE(risultati(&w), 1);
    // Column 1 of the results holds the title found for the original title's search.
    QCOMPARE(controllo<QTableView>(&w, "grdRisultati")->model()->index(0, 1).data().toString(),
             QStringLiteral("Le fabuleux destin d'Amélie Poulain"));
    QVERIFY(QFileInfo::exists(Fonti::percorsoIndice()));
}

void TestDatiFilm::preparazioneFallitaLasciaQuelloDiPrima() {
    costruisci();
    QFile indice(Fonti::percorsoIndice());
    QVERIFY(indice.open(QIODevice::ReadOnly));
    // Snapshot of the working index, compared byte for byte after the failed build.
    const QByteArray prima = indice.readAll();
    indice.close();
    // Not a gzip stream: the build fails as a whole.
    QTemporaryDir rotti;
    QFile basics(rotti.filePath(QStringLiteral("title.basics.tsv.gz")));
    QVERIFY(basics.open(QIODevice::WriteOnly));
    // Plain text under a .gz name, so decompressing it fails.
    QVERIFY(basics.write("tconst\ttitleType\nnon compresso\n") > 0);
    basics.close();
    Ambiente amb;
    // Queued answer for the error message the failed build shows.
    amb.risposte << Risposta::Ok;
    TfrmDatiFilm w(nullptr, TestiScheda{});
    w.show();
    Dialoghi dialoghi;
    dialoghi.risposte << basics.fileName();
    QSignalSpy finita(&w, &TfrmDatiFilm::preparazioneFinita);
    controllo<QPushButton>(&w, "btnPrepara")->click();
    QTRY_COMPARE(finita.count(), 1);
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi()[0].testo.startsWith(QStringLiteral("Non è stato possibile preparare l'archivio locale")));
    QVERIFY(indice.open(QIODevice::ReadOnly));
    // The failed build left the previous index exactly as it was.
    QCOMPARE(indice.readAll(), prima);
}

void TestDatiFilm::escChiudeSenzaToccareLaScheda() {
    costruisci();
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, {scheda(QStringLiteral("padrino"))});
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    // Opens the data window through btnDatiFilm and runs the callback while it is up.
    conFinestraDa<TfrmDatiFilm>(dvd, "btnDatiFilm", [](TfrmDatiFilm *w) {
        QTRY_COMPARE(risultati(w), 1);
        auto *griglia = controllo<QTableView>(w, "grdRisultati");
        emit griglia->activated(griglia->model()->index(0, 0));
        QTRY_VERIFY(controllo<QPushButton>(w, "btnApplica")->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        // applicati() stays false after Escape, even though a proposal was ready to apply.
        QVERIFY(!w->applicati());
    });
    QCOMPARE(testo(dvd, "txtTitolo"), QStringLiteral("padrino"));
    // The record window still shows the original title and an empty director.
    QCOMPARE(testo(dvd, "txtRegista"), QString());
}

void TestDatiFilm::completaSchedeDallElenco() {
    // Two of four rows selected in the list: only those are searched; the one found is completed (its empty
    // fields), the one not found stays; the record window and the list show the new values.
    costruisci();
    Ambiente amb;
    // Row 0 lacks a director and has a year, row 2 has no match, and row 3 already has a director;
    // rows 0 and 2 are selected below.
    TfrmDVD *dvd = apriFilm(amb, {scheda(QStringLiteral("Il padrino"), {}, QStringLiteral("1972")),
                                  scheda(QStringLiteral("Amelie")), scheda(QStringLiteral("Zorro")),
                                  scheda(QStringLiteral("Il padrino"), QStringLiteral("Sergio Leone"))});
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    // File snapshot before completion, used to prove that only record 1 changes.
    const QByteArray prima = DatiFilmProva::leggi(percorsoFilm());
    TfrmElencoDVD *elenco = apriElenco(dvd);
    auto *tabella = controllo<QTableView>(elenco, "grdSchede");
    QItemSelectionModel *sel = tabella->selectionModel();
    // ClearAndSelect and then Select leaves exactly two selected rows.
    sel->select(tabella->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sel->select(tabella->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int aperte = 0;
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmCompletaSchede *>(f);
            QVERIFY(w);
            ++aperte;
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY(controllo<QLabel>(w, "lblSpiega")->text().contains(QStringLiteral("le 2 schede selezionate")));
            auto *revisione = controllo<QTableView>(w, "grdRevisione");
            QTRY_COMPARE(revisione->model()->rowCount(), 2);
            const QAbstractItemModel *m = revisione->model();
            // Column 0 holds the record number with the row's check, column 2 the film found, and
            // column 3 the match score.
            QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("1"));
            QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Il padrino (1972) - Francis Ford Coppola"));
            QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("90%"));
            QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("nessun film trovato"));
            // A row with no match has no check box to tick.
            QVERIFY(!m->index(1, 0).data(Qt::CheckStateRole).isValid());
            // Keyboard only: the review has the focus, Space unchecks and checks, Tab reaches the option and the
            // button, Enter completes.
            QCOMPARE(QApplication::focusWidget(), revisione);
            QTest::keyClick(revisione, Qt::Key_Space);
            QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            // With nothing checked, Completa is disabled; checking the row again enables it.
            QVERIFY(!controllo<QPushButton>(w, "btnCompleta")->isEnabled());
            QTest::keyClick(revisione, Qt::Key_Space);
            QVERIFY(controllo<QPushButton>(w, "btnCompleta")->isEnabled());
            QTest::keyClick(revisione, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "chkTutti"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "cmbFonte"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controllo<QWidget>(w, "btnCompleta"));
            // Queued answer for the summary message shown after completion.
            amb.risposte << Risposta::Ok;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!w->isVisible());
            QCOMPARE(w->completate(), 1);
        });
        controllo<QPushButton>(elenco, "btnCompleta")->click();
    }
    QCOMPARE(aperte, 1);
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
    QVERIFY2(amb.messaggi()[0].testo.startsWith(QStringLiteral("È stata completata 1 scheda.")),
             qPrintable(amb.messaggi()[0].testo));
    amb.messaggi().clear();
    const QByteArray dopo = DatiFilmProva::leggi(percorsoFilm());
    // Records have a fixed size of kDimensioneScheda bytes; same length, with every byte after the
    // first record unchanged, means only record 1 was rewritten.
    QCOMPARE(dopo.size(), prima.size());
    QCOMPARE(dopo.mid(kDimensioneScheda), prima.mid(kDimensioneScheda));
    const SchedaDVD prima1 = SchedaDVD::daByte(dopo.constData());
    QCOMPARE(prima1.campo(Campo::Regista), QStringLiteral("Francis Ford Coppola"));
    // The title kept its value, since completion fills only empty fields.
    QCOMPARE(prima1.campo(Campo::Titolo), QStringLiteral("Il padrino"));
    // The record window showed record 1, untouched: it shows the new values; the list too.
    QTRY_COMPARE(testo(dvd, "txtRegista"), QStringLiteral("Francis Ford Coppola"));
    // Polled because the list reloads after the write; the file must settle to the same bytes.
    QTRY_VERIFY(DatiFilmProva::leggi(percorsoFilm()) == dopo);

    // With one row, every row the list shows; Escape during the review leaves everything as it was.
    sel->select(tabella->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmCompletaSchede *>(f);
            QVERIFY(w);
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY(controllo<QLabel>(w, "lblSpiega")->text().contains(QStringLiteral("tutte le 4 schede")));
            QTRY_COMPARE(controllo<QTableView>(w, "grdRevisione")->model()->rowCount(), 4);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
            // Escape reports zero completions, and the file matches its state after the first run.
            QCOMPARE(w->completate(), 0);
        });
        controllo<QPushButton>(elenco, "btnCompleta")->click();
    }
    QCOMPARE(DatiFilmProva::leggi(percorsoFilm()), dopo);
}

void TestDatiFilm::completaSenzaArchivio() {
    // No archive yet: the window says how to prepare it, and "Completa" stays off.
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, {scheda(QStringLiteral("Il padrino"))});
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    TfrmElencoDVD *elenco = apriElenco(dvd);
    bool vista = false;
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmCompletaSchede *>(f);
            QVERIFY(w);
            vista = true;
            // costruisci is not called, so there is no archive to search.
            QVERIFY(controllo<QLabel>(w, "lblStato")->text().contains(QStringLiteral("Prepara archivio locale")));
            QVERIFY(!controllo<QPushButton>(w, "btnCompleta")->isEnabled());
            w->close();
        });
        controllo<QPushButton>(elenco, "btnCompleta")->click();
    }
    QVERIFY(vista);
}

void TestDatiFilm::tmdbConLocandinaFinoAllaScheda() {
    // TMDb chosen in the window, against a local server in the API's schema: the Italian plot, the countries and
    // the poster proposed; applied and saved, the poster is the record's poster file.
    const QByteArray jpeg = figuraDiProva(QColor(0x8B, 0x45, 0x13), "JPG");
    ServerProva server;
    bool trattieni = true;
    // While trattieni is true the search answer is held back by a delay, so the test can act
    // during the wait.
    server.risponde = [&](const RichiestaProva &r) {
        if (r.percorso.startsWith("/3/search/movie"))
            return RispostaProva{200, datoTmdb("ricerca.json"), {}, trattieni ? 1200 : 0};
        if (r.percorso.startsWith("/3/movie/637"))
            return RispostaProva{200, datoTmdb("film.json"), {}, 0};
        if (r.percorso == "/img/w500/vitabella.jpg")
            return RispostaProva{200, jpeg, {}, 0};
        // Any other path gets 404, so unexpected requests show up as failures.
        return RispostaProva{404, {}, {}, 0};
    };
    const TmdbLocale tmdb(server);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, {scheda(QStringLiteral("vita è bella"))});
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    conFinestraDa<TfrmDatiFilm>(dvd, "btnDatiFilm", [&](TfrmDatiFilm *w) {
        auto *fonte = controllo<QComboBox>(w, "cmbFonte");
        fonte->setFocus();
        // The local archive is entry 0; Down selects the next entry, whose data is "tmdb".
        QTest::keyClick(fonte, Qt::Key_Down);
        QCOMPARE(fonte->currentData().toString(), QStringLiteral("tmdb"));
        // The key shows masked.
        const QString stato = controllo<QLabel>(w, "lblStato")->text();
        // Only the tail of the key appears in the status, and its leading digits never do.
        QVERIFY2(stato.contains(QStringLiteral("…cdef")) && !stato.contains(QStringLiteral("0123456789")),
                 qPrintable(stato));
        // While the answer is held, the window answers: a keystroke is handled at once.
        auto *anno = controllo<QLineEdit>(w, "txtAnno");
        // Backspace in the year field is handled while the search is still held; no results have
        // arrived yet.
        QTest::keyClick(anno, Qt::Key_Backspace);
        QVERIFY(risultati(w) == 0);
        // Later requests are answered at once; the 10000 timeout leaves room for the held one.
        trattieni = false;
        // The search answer in ricerca.json yields two results.
        QTRY_COMPARE_WITH_TIMEOUT(risultati(w), 2, 10000);
        auto *griglia = controllo<QTableView>(w, "grdRisultati");
        emit griglia->activated(griglia->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(proposto(w, Campo::Nazione), QStringLiteral("Italia"), 10000);
        QVERIFY(proposto(w, Campo::Note).startsWith(QStringLiteral("Arezzo, 1939.")));
        QCOMPARE(proposto(w, Campo::Lingua), QStringLiteral("italiano"));
        auto *usa = controllo<QCheckBox>(w, "chkLocandina");
        QVERIFY(usa->isEnabled());
        // Use poster starts checked because the record has no poster file yet.
        QVERIFY(usa->isChecked()); // the record has no poster yet
        QVERIFY(!controllo<QLabel>(w, "imgLocandina")->pixmap().isNull());
        controllo<QPushButton>(w, "btnApplica")->click();
        // Back to the local archive for the next tests.
        fonte->setCurrentIndex(0);
    });
    QCOMPARE(testo(dvd, "txtNazione"), QStringLiteral("Italia"));
    QVERIFY(testo(dvd, "txtNote").startsWith(QStringLiteral("Arezzo")));
    // The poster comes through the poster view, and the save writes it as the record's poster.
    auto *vista = controllo<QWidget>(dvd, "imgFoto");
    // The poster reaches the record window's picture view before saving.
    QTRY_VERIFY(!vista->grab().toImage().isNull());
    QApplication::setActiveWindow(dvd);
    // A short pause after activating, before Ctrl+S goes to the title field.
    QTest::qWait(200);
    QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_S, Qt::ControlModifier);
    amb.messaggi().clear();
    QFile poster(Percorsi::percorsoFoto(QStringLiteral("Film"), 1));
    QVERIFY(poster.open(QIODevice::ReadOnly));
    // The bytes on disk equal the served JPEG.
    QCOMPARE(poster.readAll(), jpeg);
}

void TestDatiFilm::tmdbCompletaSchedeConLocandine() {
    // The batch with TMDb: the films' data and posters come off the GUI thread (the window answers while an
    // answer is held); a poster goes only to the record that had none, read by the picture reader (a PNG stored
    // as the JPEG a poster file holds); the record that had one keeps it.
    const QByteArray png = figuraDiProva(QColor(0x20, 0x60, 0x90), "PNG");
    QByteArray film = datoTmdb("film.json");
    // The poster path in the details now points to the PNG the server offers.
    film.replace("/vitabella.jpg", "/vitabella.png");
    ServerProva server;
    bool trattieni = true;
    server.risponde = [&](const RichiestaProva &r) {
        if (r.percorso.startsWith("/3/search/movie"))
            return RispostaProva{200, datoTmdb("ricerca.json"), {}, 0};
        if (r.percorso.startsWith("/3/movie/637"))
            return RispostaProva{200, film, {}, trattieni ? 1500 : 0};
        if (r.percorso == "/img/w500/vitabella.png")
            return RispostaProva{200, png, {}, 0};
        return RispostaProva{404, {}, {}, 0};
    };
    const TmdbLocale tmdb(server);
    Ambiente amb;
    const SchedaDVD vita =
        scheda(QStringLiteral("La vita è bella"), QStringLiteral("Roberto Benigni"), QStringLiteral("1997"));
    // Two identical records, so both get the same film data.
    TfrmDVD *dvd = apriFilm(amb, {vita, vita});
    const QByteArray vecchia = "una locandina che resta";
    {
        // Record 2 already has a poster file, which must survive the batch.
        QFile f(Percorsi::percorsoFoto(QStringLiteral("Film"), 2));
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(vecchia) == vecchia.size());
    }
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    TfrmElencoDVD *elenco = apriElenco(dvd);
    int aperte = 0;
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmCompletaSchede *>(f);
            QVERIFY(w);
            ++aperte;
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            auto *fonte = controllo<QComboBox>(w, "cmbFonte");
            // Picked by its data rather than by position, so the order of the combo does not
            // matter.
            fonte->setCurrentIndex(fonte->findData(QStringLiteral("tmdb")));
            QVERIFY(controllo<QLabel>(w, "lblSpiega")->text().contains(QStringLiteral("su TMDb")));
            auto *locandine = controllo<QCheckBox>(w, "chkLocandine");
            QVERIFY(locandine->isVisible());
            QVERIFY(locandine->isChecked());
            QVERIFY(!locandine->accessibleDescription().isEmpty());
            auto *revisione = controllo<QTableView>(w, "grdRevisione");
            QTRY_COMPARE_WITH_TIMEOUT(revisione->model()->rowCount(), 2, 10000);
            QCOMPARE(revisione->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            controllo<QPushButton>(w, "btnCompleta")->click();
            // The data held: the window answers, says what it waits for, and writes nothing yet.
            auto *stato = controllo<QLabel>(w, "lblStato");
            // While the details are held, the status says what the window waits for and Completa
            // is disabled.
            QTRY_VERIFY(stato->text().startsWith(QStringLiteral("Lettura dei dati dei film")));
            QVERIFY(!controllo<QPushButton>(w, "btnCompleta")->isEnabled());
            QVERIFY(w->isVisible());
            // Record 1 is not written during the wait: its country is still empty.
            QCOMPARE(SchedaDVD::daByte(DatiFilmProva::leggi(percorsoFilm()).constData()).campo(Campo::Nazione),
                     QString());
            amb.risposte << Risposta::Ok;
            trattieni = false;
            // The 15000 timeout covers the held answer of the details.
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
            QCOMPARE(w->completate(), 2);
            fonte->setCurrentIndex(0);
        });
        controllo<QPushButton>(elenco, "btnCompleta")->click();
    }
    QCOMPARE(aperte, 1);
    QCOMPARE(amb.messaggi().size(), 1);
    // Only one poster is added, because record 2 already had one.
    QVERIFY2(amb.messaggi()[0].testo.contains(QStringLiteral("Aggiunta 1 locandina.")),
             qPrintable(amb.messaggi()[0].testo));
    amb.messaggi().clear();
    const QByteArray dopo = DatiFilmProva::leggi(percorsoFilm());
    // Both records receive the country from film.json.
    for (int k = 0; k < 2; ++k)
        QCOMPARE(SchedaDVD::daByte(dopo.constData() + k * kDimensioneScheda).campo(Campo::Nazione),
                 QStringLiteral("Italia"));
    QFile nuova(Percorsi::percorsoFoto(QStringLiteral("Film"), 1));
    QVERIFY(nuova.open(QIODevice::ReadOnly));
    const QByteArray scritta = nuova.readAll();
    // The leading bytes and a JPG decode at 120×180 show that the served PNG was stored as JPEG.
    QVERIFY(scritta.startsWith("\xFF\xD8"));
    QImage letta;
    QVERIFY(letta.loadFromData(scritta, "JPG"));
    QCOMPARE(letta.size(), QSize(120, 180));
    QFile resta(Percorsi::percorsoFoto(QStringLiteral("Film"), 2));
    QVERIFY(resta.open(QIODevice::ReadOnly));
    // Record 2's poster file is still byte for byte what was written before.
    QCOMPARE(resta.readAll(), vecchia);
}

QTEST_MAIN(TestDatiFilm)
#include "tst_datifilm.moc"
