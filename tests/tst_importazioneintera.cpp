// An import brings its records and their posters in together or not at all: a kill at any instant, a poster that
// cannot be written, and the collection is the one before or the one after, every poster with its own film.
#include "Archivio.h"
#include "Giornale.h"
#include "Importazione.h"
#include "Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Importazione;

namespace {

constexpr const char *kNome = "Film";
// Run with this, the test program is the importing process: FOLDER INPUT.
constexpr const char *kOpzioneImporta = "--importa";
// The films already there, each with its poster, and a poster left from earlier at a position the import fills.
constexpr int kPrima = 50;
constexpr int kStantia = kPrima + 2;
const QByteArray kVecchia = QByteArrayLiteral("\xFF\xD8\xFF\xE0 locandina di nessuno");

QString collezione() {
    return Percorsi::percorsoCollezione(QString::fromLatin1(kNome));
}

QString locandina(qint64 k) {
    return Percorsi::percorsoFoto(QString::fromLatin1(kNome), k);
}

QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

// A picture whose bytes name its film, so a poster shows whose it is.
QByteArray figura(const QString &titolo) {
    return QByteArrayLiteral("\xFF\xD8\xFF\xE0") + titolo.toUtf8();
}

QString titoloDi(const QByteArray &collezione, qint64 k) {
    return SchedaDVD::daByte(collezione.constData() + (k - 1) * kDimensioneScheda).campo(Campo::Titolo);
}

// A fresh program folder: kPrima films "film k" with their posters, and the stale poster at kStantia. Returns the
// collection's bytes.
QByteArray prepara() {
    QDir(Percorsi::cartellaProgramma()).removeRecursively();
    QDir().mkpath(Percorsi::cartellaFoto());
    QByteArray dati;
    for (int k = 1; k <= kPrima; ++k) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("film %1").arg(k));
        dati.append(s.dati(), kDimensioneScheda);
        scriviFile(locandina(k), figura(QStringLiteral("film %1").arg(k)));
    }
    scriviFile(locandina(kStantia), kVecchia);
    scriviFile(collezione(), dati);
    return dati;
}

// A GCstar list in `cartella` of films "importato 1".."importato N", film k naming the picture p/k.jpg, which
// holds `immagine(k)` (null: no file).
QString ingresso(const QString &cartella, int quante, const std::function<QByteArray(int)> &immagine) {
    QDir().mkpath(cartella + QStringLiteral("/p"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCfilms\" items=\"" +
                     QByteArray::number(quante) + "\" version=\"1.7.3\">\n";
    for (int k = 1; k <= quante; ++k) {
        xml += " <item id=\"" + QByteArray::number(k) + "\" title=\"importato " + QByteArray::number(k) +
               "\" image=\"p/" + QByteArray::number(k) + ".jpg\">\n </item>\n";
        const QByteArray dati = immagine(k);
        if (!dati.isNull())
            scriviFile(cartella + QStringLiteral("/p/%1.jpg").arg(k), dati);
    }
    scriviFile(cartella + QStringLiteral("/film.gcs"), xml + "</collection>\n");
    return cartella + QStringLiteral("/film.gcs");
}

// Every file of the poster folder with its bytes.
QMap<QString, QByteArray> locandine() {
    QMap<QString, QByteArray> m;
    const QDir d(Percorsi::cartellaFoto());
    for (const QString &nome : d.entryList(QDir::Files | QDir::Hidden))
        m.insert(nome, leggiFile(d.filePath(nome)));
    return m;
}

// The posters of the collection before (the stale one still there) or after an import of `quante` films.
QMap<QString, QByteArray> attese(bool dopo, int quante) {
    QMap<QString, QByteArray> m;
    for (int k = 1; k <= kPrima; ++k)
        m.insert(QFileInfo(locandina(k)).fileName(), figura(QStringLiteral("film %1").arg(k)));
    if (!dopo)
        m.insert(QFileInfo(locandina(kStantia)).fileName(), kVecchia);
    for (int j = 1; dopo && j <= quante; ++j)
        m.insert(QFileInfo(locandina(kPrima + j)).fileName(), figura(QStringLiteral("importato %1").arg(j)));
    return m;
}

// The first poster that differs from what was expected, or empty.
QString differenza(const QMap<QString, QByteArray> &ora, const QMap<QString, QByteArray> &attese) {
    for (auto i = attese.cbegin(); i != attese.cend(); ++i)
        if (ora.value(i.key(), "<assente>") != i.value())
            return i.key() + QStringLiteral(": ") + QString::fromLatin1(ora.value(i.key(), "<assente>").toHex());
    for (auto i = ora.cbegin(); i != ora.cend(); ++i)
        if (!attese.contains(i.key()))
            return i.key() + QStringLiteral(" in più");
    return {};
}

// What an operation may leave in the program folder besides the collection: nothing (journal, staging folder).
QStringList resti() {
    QStringList r;
    for (const QString &nome :
         QDir(Percorsi::cartellaProgramma()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (nome != QLatin1String("Collezione_DVD") && nome != QLatin1String("Film.dvd") &&
            nome != QLatin1String("Film.dvd.lock"))
            r << nome;
    return r;
}

} // namespace

class TestImportazioneIntera final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void locandineConLeLoroSchede();
    void locandinaNonScritta_data();
    void locandinaNonScritta();
    void uccisaACaso();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestImportazioneIntera::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Percorsi::impostaCartellaProgramma(m_dir->filePath(QStringLiteral("programma/")));
}

void TestImportazioneIntera::locandineConLeLoroSchede() {
    // A picture the input names but that is missing or is no picture is the input's fault: the film comes in
    // without it, with a warning. A poster left at a new position from earlier never shows on a new film.
    const QByteArray prima = prepara();
    const QString fonte = ingresso(m_dir->filePath(QStringLiteral("fonte")), 4, [](int k) {
        if (k == 2)
            return QByteArray();
        if (k == 3)
            return QByteArray("solo testo");
        return figura(QStringLiteral("importato %1").arg(k));
    });
    const Resoconto r = importa(fonte, collezione());
    QCOMPARE(r.importate, 4);
    QCOMPARE(r.primaPosizione, kPrima + 1);
    QCOMPARE(r.locandine, 2);
    const QString avvisi = r.avvisi.join(u'\n');
    QVERIFY2(avvisi.contains(QStringLiteral("«p/2.jpg» non trovata")), qPrintable(avvisi));
    QVERIFY2(avvisi.contains(QStringLiteral("scheda %1 non importata (3.jpg): non è un'immagine").arg(kPrima + 3)),
             qPrintable(avvisi));
    const QByteArray ora = leggiFile(collezione());
    QVERIFY(ora.startsWith(prima));
    QCOMPARE(ora.size(), prima.size() + 4 * kDimensioneScheda);
    QCOMPARE(titoloDi(ora, kStantia), QStringLiteral("importato 2"));
    QMap<QString, QByteArray> previste = attese(false, 0);
    previste.remove(QFileInfo(locandina(kStantia)).fileName());
    previste.insert(QFileInfo(locandina(kPrima + 1)).fileName(), figura(QStringLiteral("importato 1")));
    previste.insert(QFileInfo(locandina(kPrima + 4)).fileName(), figura(QStringLiteral("importato 4")));
    QCOMPARE(differenza(locandine(), previste), QString());
    QCOMPARE(resti(), QStringList());
}

void TestImportazioneIntera::locandinaNonScritta_data() {
    QTest::addColumn<QString>("ostacolo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("a folder where the poster goes") << "cartella"
                                                    << "è una cartella";
#ifdef Q_OS_UNIX
    // As a full disk does, the system refuses the picture's bytes part-way.
    QTest::newRow("a picture past the file-size limit") << "limite"
                                                        << "troppo grande";
#endif
}

void TestImportazioneIntera::locandinaNonScritta() {
    // A poster that cannot be written fails the whole import: no record, no poster, the stale one still there.
    QFETCH(QString, ostacolo);
    QFETCH(QString, motivo);
    const QByteArray prima = prepara();
    constexpr qint64 kLimite = 256 * 1024;
    const QString fonte = ingresso(m_dir->filePath(QStringLiteral("fonte")), 4, [](int k) {
        return k == 3 ? figura(QStringLiteral("grande")) + QByteArray(kLimite + 4096, 'x')
                      : figura(QStringLiteral("importato %1").arg(k));
    });
    if (ostacolo == QLatin1String("cartella"))
        QVERIFY(QDir().mkpath(locandina(kPrima + 3)));
    const QMap<QString, QByteArray> locandinePrima = locandine();
    QString messaggio;
    {
#ifdef Q_OS_UNIX
        rlimit vecchio{};
        getrlimit(RLIMIT_FSIZE, &vecchio);
        const auto segnale = std::signal(SIGXFSZ, SIG_IGN);
        if (ostacolo == QLatin1String("limite")) {
            rlimit limite = vecchio;
            limite.rlim_cur = kLimite;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
        }
#endif
        try {
            importa(fonte, collezione());
        } catch (const ErroreImportazione &e) {
            messaggio = QString::fromUtf8(e.what());
        }
#ifdef Q_OS_UNIX
        setrlimit(RLIMIT_FSIZE, &vecchio);
        std::signal(SIGXFSZ, segnale);
#endif
    }
    QVERIFY2(messaggio.startsWith(QStringLiteral("Importazione non riuscita, nessuna scheda è stata aggiunta")),
             qPrintable(messaggio));
    QVERIFY2(messaggio.contains(motivo), qPrintable(messaggio));
    QCOMPARE(leggiFile(collezione()), prima);
    QCOMPARE(differenza(locandine(), locandinePrima), QString());
    QCOMPARE(resti(), QStringList());
}

void TestImportazioneIntera::uccisaACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // kill -9 at random instants of an import of 3,000 films, each with its poster, into a collection with films
    // and posters of its own: the next open finds the collection before, the stale poster still there, or after,
    // every new poster with its film; no journal, no staging folder.
    constexpr int quante = 3000, giri = 24;
    // What a kill leaves does not depend on the disk, and a folder in memory, where there is one, keeps twenty
    // runs short: on a disk, every run that is undone removes up to 3,000 posters already written through.
    const QString memoria = QStringLiteral("/dev/shm");
    QTemporaryDir cartella(QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable()
                               ? memoria + QStringLiteral("/tst_importazioneintera-XXXXXX")
                               : m_dir->filePath(QStringLiteral("uccisa")));
    QVERIFY(cartella.isValid());
    Percorsi::impostaCartellaProgramma(cartella.filePath(QStringLiteral("programma/")));
    const QString fonte = ingresso(cartella.filePath(QStringLiteral("fonte")), quante,
                                   [](int k) { return figura(QStringLiteral("importato %1").arg(k)); });
    const QStringList argomenti = {QString::fromLatin1(kOpzioneImporta), Percorsi::cartellaProgramma(), fonte};
    // A killed import leaves its temporary file of records where the test can see it go.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    QVERIFY(QDir().mkpath(cartella.filePath(QStringLiteral("tmp"))));
    ambiente.insert(QStringLiteral("TMPDIR"), cartella.filePath(QStringLiteral("tmp")));
    auto *caso = QRandomGenerator::global();
    const auto verifica = [&](const QByteArray &vecchie, int giro) -> bool {
        const QByteArray ora = leggiFile(collezione());
        const bool dopo = ora.size() > vecchie.size();
        [&] {
            QVERIFY2(ora.startsWith(vecchie), qPrintable(QString::number(giro)));
            QCOMPARE(ora.size(), vecchie.size() + (dopo ? quante * kDimensioneScheda : 0));
            for (int j = 1; dopo && j <= quante; ++j)
                QCOMPARE(titoloDi(ora, kPrima + j), QStringLiteral("importato %1").arg(j));
            QCOMPARE(differenza(locandine(), attese(dopo, quante)), QString());
            QCOMPARE(resti(), QStringList());
        }();
        return dopo;
    };

    // One whole run: how long the import takes, and how long from its first poster in place to its end.
    QByteArray vecchie = prepara();
    QElapsedTimer tempo;
    tempo.start();
    QProcess figlio;
    figlio.setProcessEnvironment(ambiente);
    figlio.start(QCoreApplication::applicationFilePath(), argomenti);
    qint64 primaMossa = -1;
    while (!figlio.waitForFinished(1))
        if (primaMossa < 0 && QFileInfo::exists(locandina(kPrima + 1)))
            primaMossa = tempo.nsecsElapsed() / 1000;
    QCOMPARE(figlio.exitCode(), 0);
    const qint64 intero = std::max<qint64>(tempo.nsecsElapsed() / 1000, 1000);
    const qint64 mosse = std::max<qint64>(intero - std::max<qint64>(primaMossa, 0), 1000);
    QVERIFY(verifica(vecchie, 0));
    if (QTest::currentTestFailed())
        return;

    int prima = 0, dopo = 0;
    QMap<QByteArray, int> stati;
    for (int giro = 1; giro <= giri; ++giro) {
        vecchie = prepara();
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(QCoreApplication::applicationFilePath(), argomenti);
        QVERIFY(p.waitForStarted());
        if (giro % 3 == 0) {
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero)));
        } else {
            // Among the moves: once the first poster is in place, a short random wait.
            QElapsedTimer attesa;
            attesa.start();
            while (!QFileInfo::exists(locandina(kPrima + 1)) && attesa.nsecsElapsed() / 1000 < 3 * intero &&
                   p.state() == QProcess::Running)
                QThread::usleep(200);
            QThread::usleep(static_cast<unsigned long>(caso->bounded(mosse)));
        }
        p.kill();
        QVERIFY(p.waitForFinished(30000));
        // Where the kill fell: while the posters were copied, among the moves, or after the change was made.
        const QByteArray giornale = leggiFile(Giornale::percorso(collezione()));
        for (const char *stato : {"preparazione", "aperta", "confermata"})
            if (giornale.contains(QByteArray("\nstato ") + stato + '\n'))
                ++stati[stato];
        {
            // The next open settles what the kill left.
            ArchivioDVD a;
            a.apriInLettura(collezione());
        }
        ++(verifica(vecchie, giro) ? dopo : prima);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(prima + dopo, giri);
    qInfo("%d kills: %d before, %d after; the next open settled %d left while copying, %d among the moves, %d "
          "after them",
          giri, prima, dopo, stati.value("preparazione"), stati.value("aperta"), stati.value("confermata"));
}

namespace {

int importatore(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    Percorsi::impostaCartellaProgramma(QString::fromLocal8Bit(argv[2]));
    try {
        importa(QString::fromLocal8Bit(argv[3]), collezione());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 4 && std::strcmp(argv[1], kOpzioneImporta) == 0)
        return importatore(argc, argv);
    QCoreApplication app(argc, argv);
    TestImportazioneIntera prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_importazioneintera.moc"
