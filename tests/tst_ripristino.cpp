// A restore over an existing collection is all or nothing, posters included: kill -9 at any instant leaves the
// collection before or after, never neither, and nothing of the restore behind; an operation cut short on the
// collection is settled before the restore replaces it, never replayed onto the restored file.
#include "Archivio.h"
#include "CopiaSicurezza.h"
#include "Giornale.h"
#include "Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kOpzioneRipristina = "--ripristina"; // ZIP FOLDER

bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// A collection "Film" of `quante` records titled "<marca> k", each with the poster "<marca> k", in `cartella`.
QByteArray prepara(const QString &cartella, const QString &marca, int quante) {
    QDir(cartella).removeRecursively();
    QDir().mkpath(cartella + QStringLiteral("/Collezione_DVD"));
    QByteArray dati;
    for (int k = 1; k <= quante; ++k) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("%1 %2").arg(marca).arg(k));
        s.setCampo(Campo::Regista, QStringLiteral("regista"));
        dati.append(s.dati(), kDimensioneScheda);
        scriviFile(cartella + QStringLiteral("/Collezione_DVD/Film_Foto_%1.jpg").arg(k),
                   (marca + u' ' + QString::number(k)).toUtf8());
    }
    scriviFile(cartella + QStringLiteral("/Film.dvd"), dati);
    return dati;
}

// The collection as a person would find it: its records and every poster by position.
struct Stato {
    QByteArray schede;
    QList<QByteArray> locandine;
    bool operator==(const Stato &) const = default;
};

Stato stato(const QString &cartella, int posizioni) {
    Stato s{leggiFile(cartella + QStringLiteral("/Film.dvd")), {}};
    for (int k = 1; k <= posizioni; ++k) {
        const QString foto = cartella + QStringLiteral("/Collezione_DVD/Film_Foto_%1.jpg").arg(k);
        s.locandine.append(QFileInfo::exists(foto) ? leggiFile(foto) : QByteArray());
    }
    return s;
}

// What a restore may leave once settled: nothing but the collection, its lock and the set-aside ".bak" files.
QStringList resti(const QString &cartella) {
    QStringList r;
    for (const QString &nome : QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (nome != QLatin1String("Film.dvd") && nome != QLatin1String("Film.dvd.lock") &&
            nome != QLatin1String("Collezione_DVD") && !nome.endsWith(QLatin1String(".bak")))
            r << nome;
    return r;
}

} // namespace

class TestRipristino final : public QObject {
    Q_OBJECT
private slots:
    void ripristinoUccisoACaso();
    void giornaleInSospesoSistematoPrima();

private:
    QTemporaryDir m_dir;
};

void TestRipristino::ripristinoUccisoACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // The backup: 700 records with their posters; the collection it replaces: 500 others with theirs.
    constexpr int nuove = 700, vecchie = 500;
    const QString sorgente = m_dir.filePath(QStringLiteral("sorgente"));
    const QString cartella = m_dir.filePath(QStringLiteral("programma"));
    const QString zip = m_dir.filePath(QStringLiteral("copia.zip"));
    prepara(sorgente, QStringLiteral("nuova"), nuove);
    Percorsi::impostaCartellaProgramma(sorgente + u'/');
    CopiaSicurezza::salva(sorgente + QStringLiteral("/Film.dvd"), zip);
    const Stato dopo = stato(sorgente, nuove);
    const QStringList argomenti = {QString::fromLatin1(kOpzioneRipristina), zip, cartella};
    prepara(cartella, QStringLiteral("vecchia"), vecchie);
    QElapsedTimer tempo;
    tempo.start();
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), argomenti), 0);
    const qint64 intero = std::max<qint64>(tempo.nsecsElapsed() / 1000, 1000);
    QCOMPARE(stato(cartella, nuove), dopo);

    auto *caso = QRandomGenerator::global();
    int primaContate = 0, dopoContate = 0, aMeta = 0;
    for (int giro = 1; giro <= 22; ++giro) {
        prepara(cartella, QStringLiteral("vecchia"), vecchie);
        const Stato prima = stato(cartella, nuove);
        QProcess figlio;
        figlio.start(QCoreApplication::applicationFilePath(), argomenti);
        QVERIFY(figlio.waitForStarted());
        if (giro % 2) {
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero)));
        } else {
            // Among the moves: once the journal is there, a short random wait.
            QElapsedTimer attesa;
            attesa.start();
            const QString giornale = Giornale::percorso(cartella + QStringLiteral("/Film.dvd"));
            while (!QFileInfo::exists(giornale) && attesa.nsecsElapsed() / 1000 < 3 * intero)
                ;
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero + 1)));
        }
        figlio.kill();
        QVERIFY(figlio.waitForFinished(30000));
        aMeta += QFileInfo::exists(Giornale::percorso(cartella + QStringLiteral("/Film.dvd")));
        // The next look at the folder, as the program's list of collections or any tool command makes.
        QStringList avvisi;
        ArchivioDVD::recuperaCartella(cartella, &avvisi);
        QCOMPARE(avvisi, QStringList());
        const Stato ora = stato(cartella, nuove);
        QVERIFY2(ora == prima || ora == dopo, qPrintable(QStringLiteral("run %1: a mixed state").arg(giro)));
        QCOMPARE(resti(cartella), QStringList());
        // Before, nothing was set aside; after, the old collection and its posters are kept aside.
        const QStringList bak = QDir(cartella).entryList({QStringLiteral("*.bak")}) +
                                QDir(cartella + QStringLiteral("/Collezione_DVD")).entryList({QStringLiteral("*.bak")});
        QCOMPARE(bak.size(), ora == prima ? 0 : vecchie + 1);
        ++(ora == prima ? primaContate : dopoContate);
    }
    qInfo("22 kills: %d before, %d after; %d cut short among the moves", primaContate, dopoContate, aMeta);
}

void TestRipristino::giornaleInSospesoSistematoPrima() {
    // A deletion killed after moving every poster up, then a restore over that collection: the deletion is
    // undone first, the restored collection comes with its own posters, and nothing is replayed onto it later.
    const QString sorgente = m_dir.filePath(QStringLiteral("sorgente2"));
    const QString cartella = m_dir.filePath(QStringLiteral("programma2"));
    const QString zip = m_dir.filePath(QStringLiteral("copia2.zip"));
    prepara(sorgente, QStringLiteral("nuova"), 6);
    Percorsi::impostaCartellaProgramma(sorgente + u'/');
    CopiaSicurezza::salva(sorgente + QStringLiteral("/Film.dvd"), zip);
    const Stato attesa = stato(sorgente, 8);

    prepara(cartella, QStringLiteral("vecchia"), 8);
    const QString collezione = cartella + QStringLiteral("/Film.dvd");
    Percorsi::impostaCartellaProgramma(cartella + u'/');
    Giornale::Eliminazione e{8 * kDimensioneScheda,
                             8,
                             2,
                             Percorsi::cartellaFoto() + QStringLiteral("Film_Foto_"),
                             {},
                             Giornale::improntaDi(collezione, 8),
                             {},
                             0,
                             {}};
    e.presenti = Giornale::locandinePresenti(e.prefisso, 8);
    e.dopo = e.prima;
    e.dopo.dimensione = 7 * kDimensioneScheda;
    Giornale::scrivi(collezione, e);
    Giornale::spostaLocandine(e);

    const CopiaSicurezza::Esito esito = CopiaSicurezza::ripristina(zip, cartella, {}, true);
    QCOMPARE(esito.schede, 6);
    QCOMPARE(stato(cartella, 8), attesa);
    ArchivioDVD a;
    a.subApriArchivio(collezione);
    QCOMPARE(a.subContaSchede(), 6);
    QCOMPARE(stato(cartella, 8), attesa);
    QCOMPARE(resti(cartella), QStringList());
    QCOMPARE(Giornale::prendiAvvisi(), QStringList());
    // The old collection kept aside whole, its deletion undone: poster k is film k's.
    const QStringList bak = QDir(cartella).entryList({QStringLiteral("Film.dvd.*.bak")});
    QCOMPARE(bak.size(), 1);
    QCOMPARE(leggiFile(cartella + u'/' + bak[0]).size(), 8 * kDimensioneScheda);
    const QStringList fotoBak =
        QDir(cartella + QStringLiteral("/Collezione_DVD")).entryList({QStringLiteral("Film_Foto_2.jpg.*.bak")});
    QCOMPARE(fotoBak.size(), 1);
    QCOMPARE(leggiFile(cartella + QStringLiteral("/Collezione_DVD/") + fotoBak[0]), "vecchia 2");
}

int main(int argc, char *argv[]) {
    if (argc == 4 && std::strcmp(argv[1], kOpzioneRipristina) == 0) {
        QCoreApplication app(argc, argv);
        try {
            CopiaSicurezza::ripristina(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), {}, true);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestRipristino prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_ripristino.moc"
