#include "UnaCopia.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// This program, started with it, is one copy of a program: "--copia NAME [GO-FILE]". With a go file it says
// "pronta" and waits for the file, so that several copies start at the same instant. It prints how its start
// went; the first copy then prints "attivata" for each later start, and ends when its standard input closes.
constexpr const char *kOpzioneCopia = "--copia";

const char *testoEsito(UnaCopia::Esito esito) {
    switch (esito) {
    case UnaCopia::Esito::Prima:
        return "prima";
    case UnaCopia::Esito::GiaAvviata:
        return "gia-avviata";
    case UnaCopia::Esito::NonRisponde:
        return "non-risponde";
    }
    return "?";
}

void scrivi(const char *riga) {
    std::puts(riga);
    std::fflush(stdout);
}

int copia(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc >= 4) {
        scrivi("pronta");
        const QString via = QString::fromLocal8Bit(argv[3]);
        while (!QFileInfo::exists(via))
            QThread::msleep(1);
    }
    UnaCopia unaCopia(QString::fromLocal8Bit(argv[2]));
    const UnaCopia::Esito esito = unaCopia.avvia();
    scrivi(testoEsito(esito));
    if (esito != UnaCopia::Esito::Prima)
        return 0;
    QObject::connect(&unaCopia, &UnaCopia::attivazioneRichiesta, [] { scrivi("attivata"); });
#ifdef Q_OS_UNIX
    QSocketNotifier ingresso(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&ingresso, &QSocketNotifier::activated, &app, [&app] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
#endif
    return app.exec();
}

// One copy started by the test.
class Copia final {
public:
    explicit Copia(const QString &nome, const QString &via = {}) {
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList argomenti{QString::fromLatin1(kOpzioneCopia), nome};
        if (!via.isEmpty())
            argomenti << via;
        m_processo.start(QCoreApplication::applicationFilePath(), argomenti);
    }
    ~Copia() {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(30000);
        }
    }
    Copia(const Copia &) = delete;
    Copia &operator=(const Copia &) = delete;

    // The lines printed so far; waits up to 30 s for at least `almeno` of them.
    QList<QByteArray> righe(qsizetype almeno = 0) {
        for (;;) {
            m_uscita += m_processo.readAllStandardOutput();
            QList<QByteArray> r = m_uscita.split('\n');
            r.removeLast();
            if (r.size() >= almeno || !m_processo.waitForReadyRead(30000))
                return r;
        }
    }
    QByteArray esito() {
        const QList<QByteArray> r = righe(m_attesaPronta ? 2 : 1);
        return r.value(m_attesaPronta ? 1 : 0);
    }
    qsizetype attivazioni() {
        const QList<QByteArray> r = righe();
        return r.count("attivata");
    }
    void attendiPronta() {
        m_attesaPronta = true;
        QCOMPARE(righe(1).value(0), QByteArray("pronta"));
    }
    // A clean end: its standard input closed, as the test's own end would.
    bool chiudi() {
        m_processo.closeWriteChannel();
        return m_processo.waitForFinished(30000) && m_processo.exitStatus() == QProcess::NormalExit &&
               m_processo.exitCode() == 0;
    }
    // Ended on its own with status 0.
    bool finita() {
        return m_processo.waitForFinished(30000) && m_processo.exitStatus() == QProcess::NormalExit &&
               m_processo.exitCode() == 0;
    }
    void uccidi() {
        m_processo.kill();
        m_processo.waitForFinished(30000);
    }
    qint64 pid() const { return m_processo.processId(); }

private:
    QProcess m_processo;
    QByteArray m_uscita;
    bool m_attesaPronta = false;
};

// A later start, as a separate process, that must find `nome` answered by a running copy.
bool secondaCopiaRespinta(const QString &nome) {
    Copia seconda(nome);
    return seconda.esito() == "gia-avviata" && seconda.finita();
}

// What a copy killed with no chance to clean up leaves: its lock naming a dead process, its socket.
void lasciaCopiaUccisa(const QString &nome) {
    Copia uccisa(nome);
    QCOMPARE(uccisa.esito(), QByteArray("prima"));
    uccisa.uccidi();
    QVERIFY(QFileInfo::exists(nome));
    QVERIFY(QFileInfo::exists(nome + ".lock"));
}

#ifdef Q_OS_UNIX
// A socket file nobody listens on, as a crash of any program leaves it.
bool lasciaPresaMorta(const QString &nome) {
    const QByteArray percorso = QFile::encodeName(nome);
    sockaddr_un indirizzo{};
    indirizzo.sun_family = AF_UNIX;
    if (size_t(percorso.size()) >= sizeof indirizzo.sun_path)
        return false;
    std::memcpy(indirizzo.sun_path, percorso.constData(), size_t(percorso.size()));
    const int presa = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (presa < 0)
        return false;
    const bool legata = ::bind(presa, reinterpret_cast<const sockaddr *>(&indirizzo), sizeof indirizzo) == 0;
    ::close(presa);
    return legata && QFileInfo::exists(nome);
}
#endif

} // namespace

class TestUnaCopia final : public QObject {
    Q_OBJECT
private slots:
    void avvio_data();
    void avvio();
    void gara_data();
    void gara();
    void connessioneEstranea_data();
    void connessioneEstranea();
    void finestraPortataAvanti_data();
    void finestraPortataAvanti();
    void programma();
};

void TestUnaCopia::avvio_data() {
    // What is there when this process starts, whether it becomes the one copy, and whether a copy already
    // running is asked to come forward.
    QTest::addColumn<QString>("prima");
    QTest::addColumn<int>("esito");
    QTest::newRow("nothing") << "niente" << int(UnaCopia::Esito::Prima);
    QTest::newRow("a copy running") << "copia viva" << int(UnaCopia::Esito::GiaAvviata);
    QTest::newRow("a copy killed: its lock and socket left") << "copia uccisa" << int(UnaCopia::Esito::Prima);
    QTest::newRow("a copy closed normally") << "copia chiusa" << int(UnaCopia::Esito::Prima);
#ifdef Q_OS_UNIX
    QTest::newRow("a dead socket file, no lock") << "presa morta" << int(UnaCopia::Esito::Prima);
#endif
    QTest::newRow("a plain file where the socket goes") << "file" << int(UnaCopia::Esito::Prima);
    // Its lock held by a live process that never listens: after a few seconds of trying, the start gives up.
    QTest::newRow("a live copy that does not answer") << "blocco vivo" << int(UnaCopia::Esito::NonRisponde);
}

void TestUnaCopia::avvio() {
    QFETCH(QString, prima);
    QFETCH(int, esito);
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString nome = cartella.filePath("s");

    std::unique_ptr<Copia> viva;
    QLockFile bloccoVivo(nome + ".lock");
    if (prima == "copia viva") {
        viva = std::make_unique<Copia>(nome);
        QCOMPARE(viva->esito(), QByteArray("prima"));
    } else if (prima == "copia uccisa") {
        lasciaCopiaUccisa(nome);
        if (QTest::currentTestFailed())
            return;
    } else if (prima == "copia chiusa") {
        Copia chiusa(nome);
        QCOMPARE(chiusa.esito(), QByteArray("prima"));
        QVERIFY(chiusa.chiudi());
        // Nothing of it is left behind.
        QVERIFY(!QFileInfo::exists(nome));
        QVERIFY(!QFileInfo::exists(nome + ".lock"));
#ifdef Q_OS_UNIX
    } else if (prima == "presa morta") {
        QVERIFY(lasciaPresaMorta(nome));
#endif
    } else if (prima == "blocco vivo") {
        QVERIFY(bloccoVivo.tryLock());
    } else if (prima == "file") {
        QFile file(nome);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("resto"), 5);
    }

    {
        UnaCopia questa(nome);
        QSignalSpy richieste(&questa, &UnaCopia::attivazioneRichiesta);
        QCOMPARE(int(questa.avvia()), esito);
        if (viva) {
            QTRY_COMPARE_WITH_TIMEOUT(viva->attivazioni(), 1, 30000);
        } else if (esito == int(UnaCopia::Esito::Prima)) {
            // This is the one copy now: a second process is sent back, and this one is asked forward.
            QVERIFY(secondaCopiaRespinta(nome));
            QTRY_COMPARE_WITH_TIMEOUT(richieste.count(), 1, 30000);
        }
    }
    // A start that found another copy leaves it working; the one copy's end leaves nothing behind.
    if (viva) {
        QVERIFY(secondaCopiaRespinta(nome));
        QTRY_COMPARE_WITH_TIMEOUT(viva->attivazioni(), 2, 30000);
        QVERIFY(viva->chiudi());
    }
    // A start that gave up leaves the live holder's lock alone.
    QCOMPARE(QFileInfo::exists(nome + ".lock"), bloccoVivo.isLocked());
    bloccoVivo.unlock();
    QVERIFY(!QFileInfo::exists(nome));
    QVERIFY(!QFileInfo::exists(nome + ".lock"));
}

void TestUnaCopia::gara_data() {
    QTest::addColumn<bool>("resti");
    QTest::newRow("clean start") << false;
    QTest::newRow("over a killed copy's lock and socket") << true;
}

void TestUnaCopia::gara() {
    // Several starts at the same instant end with exactly one copy, which every other start reaches. A few
    // rounds, since the starts interleave differently each time.
    QFETCH(bool, resti);
    for (int giro = 0; giro < 5; ++giro) {
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        const QString nome = cartella.filePath("s");
        const QString via = cartella.filePath("via");
        if (resti)
            lasciaCopiaUccisa(nome);
        if (QTest::currentTestFailed())
            return;
        constexpr int kCopie = 6;
        std::vector<std::unique_ptr<Copia>> copie;
        for (int i = 0; i < kCopie; ++i)
            copie.push_back(std::make_unique<Copia>(nome, via));
        for (const auto &c : copie)
            c->attendiPronta();
        if (QTest::currentTestFailed())
            return;
        QFile file(via);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        Copia *prima = nullptr;
        for (const auto &c : copie) {
            const QByteArray esito = c->esito();
            if (esito == "prima") {
                QVERIFY2(!prima, "two copies became the first");
                prima = c.get();
            } else {
                QCOMPARE(esito, QByteArray("gia-avviata"));
                QVERIFY(c->finita());
            }
        }
        QVERIFY(prima);
        QTRY_COMPARE_WITH_TIMEOUT(prima->attivazioni(), kCopie - 1, 30000);
        QVERIFY(prima->chiudi());
        QVERIFY(!QFileInfo::exists(nome));
    }
}

void TestUnaCopia::connessioneEstranea_data() {
    // What a connecting process sends, in pieces; whether it brings the window forward; whether the running copy
    // drops it as soon as it has read it (else only after its wait, as a connection that goes silent). Whatever
    // it is, the running copy reads no more than the token and keeps answering real starts meanwhile.
    QTest::addColumn<QList<QByteArray>>("pezzi");
    QTest::addColumn<bool>("attiva");
    QTest::addColumn<bool>("scartataSubito");
    const QByteArray segnale = UnaCopia::segnale();
    QTest::newRow("the token") << QList<QByteArray>{segnale} << true << true;
    QTest::newRow("the token in two pieces") << QList<QByteArray>{segnale.left(5), segnale.mid(5)} << true << true;
    QTest::newRow("one MiB of junk") << QList<QByteArray>{QByteArray(1024 * 1024, 'x')} << false << true;
    QTest::newRow("junk, then the token") << QList<QByteArray>{"x", segnale} << false << true;
    QTest::newRow("a wrong token of the same length")
        << QList<QByteArray>{QByteArray(segnale.size(), 'c')} << false << true;
    QTest::newRow("half the token, then silence") << QList<QByteArray>{segnale.left(5)} << false << false;
    QTest::newRow("nothing at all") << QList<QByteArray>{} << false << false;
}

void TestUnaCopia::connessioneEstranea() {
    QFETCH(QList<QByteArray>, pezzi);
    QFETCH(bool, attiva);
    QFETCH(bool, scartataSubito);
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString nome = cartella.filePath("s");
    UnaCopia questa(nome);
    QCOMPARE(questa.avvia(), UnaCopia::Esito::Prima);
    QSignalSpy richieste(&questa, &UnaCopia::attivazioneRichiesta);

    QLocalSocket estranea;
    estranea.connectToServer(nome);
    QVERIFY(estranea.waitForConnected(30000));
    for (const QByteArray &pezzo : pezzi) {
        estranea.write(pezzo);
        // Each piece on its own: the running copy sees it before the next.
        QTRY_COMPARE_WITH_TIMEOUT(estranea.bytesToWrite(), 0, 30000);
        QTest::qWait(50);
    }
    if (scartataSubito) {
        QTRY_COMPARE_WITH_TIMEOUT(estranea.state(), QLocalSocket::UnconnectedState, 30000);
        QCOMPARE(richieste.count(), attiva ? 1 : 0);
    }
    // A real start is served, while a silent connection is still open.
    QVERIFY(secondaCopiaRespinta(nome));
    const int attese = attiva ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(richieste.count(), attese, 30000);
    // The running copy ends a silent connection itself.
    QTRY_COMPARE_WITH_TIMEOUT(estranea.state(), QLocalSocket::UnconnectedState, 30000);
    QCOMPARE(richieste.count(), attese);
}

void TestUnaCopia::finestraPortataAvanti_data() {
    // The program's windows as the person left them, and which one a later start brings forward.
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("attesa");
    QTest::newRow("only the login window shown") << "una"
                                                 << "prima";
    QTest::newRow("two shown: the one used last") << "due, usata la prima"
                                                  << "prima";
    QTest::newRow("two shown: the other used last") << "due, usata la seconda"
                                                    << "seconda";
    QTest::newRow("the one used last hidden since") << "usata la seconda, poi nascosta"
                                                    << "prima";
    QTest::newRow("a modal question open") << "modale"
                                           << "dialogo";
    QTest::newRow("minimized") << "ridotta"
                               << "prima";
    QTest::newRow("every window hidden") << "nessuna"
                                         << "";
}

void TestUnaCopia::finestraPortataAvanti() {
    QFETCH(QString, stato);
    QFETCH(QString, attesa);
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    UnaCopia questa(cartella.filePath("s"));
    QCOMPARE(questa.avvia(), UnaCopia::Esito::Prima);

    QWidget prima, seconda;
    prima.setWindowTitle("prima");
    seconda.setWindowTitle("seconda");
    QDialog dialogo(&prima);
    dialogo.setWindowTitle("dialogo");
    const auto usa = [](QWidget &w) {
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    };
    if (stato != "nessuna") {
        prima.show();
        QVERIFY(usa(prima));
    }
    if (stato.startsWith("due") || stato.startsWith("usata")) {
        seconda.show();
        QVERIFY(usa(seconda));
        if (stato == "due, usata la prima")
            QVERIFY(usa(prima));
        if (stato.endsWith("nascosta"))
            seconda.hide();
    }
    if (stato == "modale") {
        dialogo.setWindowModality(Qt::ApplicationModal);
        dialogo.show();
        QVERIFY(usa(dialogo));
    }
    if (stato == "ridotta")
        prima.showMinimized();
    // The person turns to another program: none of the program's windows is active any more.
    QWindow altrove;
    altrove.show();
    altrove.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&altrove));
    QCOMPARE(QApplication::activeWindow(), nullptr);

    QWidget *scelta = questa.finestraDaMostrare();
    QCOMPARE(scelta ? scelta->windowTitle() : QString(), attesa);
    if (!scelta)
        return;
    QSignalSpy richieste(&questa, &UnaCopia::attivazioneRichiesta);
    connect(&questa, &UnaCopia::attivazioneRichiesta, &questa, &UnaCopia::portaAvanti);
    QVERIFY(secondaCopiaRespinta(cartella.filePath("s")));
    QTRY_COMPARE_WITH_TIMEOUT(richieste.count(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), scelta, 30000);
    QVERIFY(scelta->isVisible());
    QVERIFY(!scelta->isMinimized());
}

void TestUnaCopia::programma() {
    // The program itself: a second start ends at once with status 0 and the first keeps running; after the
    // first is killed, the next start is the one copy.
#ifndef Q_OS_UNIX
    QSKIP("the runtime folder is chosen through XDG_RUNTIME_DIR");
#else
    QTemporaryDir esecuzione;
    QVERIFY(esecuzione.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("XDG_RUNTIME_DIR", esecuzione.path());
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    const QString blocco = esecuzione.filePath("cinarca-copia.lock");
    const auto avvia = [&](QProcess &p) {
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(CINARCA_PROGRAMMA, {});
        return p.waitForStarted(30000);
    };
    // The copy whose lock it is, once it listens.
    const auto eLaCopia = [&](const QProcess &p) {
        qint64 pid = 0;
        QLockFile info(blocco);
        return info.getLockInfo(&pid, nullptr, nullptr) && pid == p.processId() &&
               QFileInfo::exists(esecuzione.filePath("cinarca-copia"));
    };
    const auto respinta = [&] {
        QProcess seconda;
        return avvia(seconda) && seconda.waitForFinished(30000) && seconda.exitStatus() == QProcess::NormalExit &&
               seconda.exitCode() == 0;
    };

    QProcess prima;
    QVERIFY(avvia(prima));
    QTRY_VERIFY_WITH_TIMEOUT(eLaCopia(prima), 30000);
    QVERIFY(respinta());
    QVERIFY(respinta());
    QCOMPARE(prima.state(), QProcess::Running);
    prima.kill();
    QVERIFY(prima.waitForFinished(30000));

    QProcess terza;
    QVERIFY(avvia(terza));
    QTRY_VERIFY_WITH_TIMEOUT(eLaCopia(terza), 30000);
    QVERIFY(respinta());
    QCOMPARE(terza.state(), QProcess::Running);
    terza.kill();
    QVERIFY(terza.waitForFinished(30000));
#endif
}

int main(int argc, char *argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], kOpzioneCopia) == 0)
        return copia(argc, argv);
    QApplication app(argc, argv);
    TestUnaCopia prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_unacopia.moc"
