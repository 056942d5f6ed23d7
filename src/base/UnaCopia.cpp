#include "UnaCopia.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Each wait of a start on the running copy: connecting, handing over the token.
constexpr int kAttesaMs = 2000;
// How long a start keeps trying while the lock's holder does not answer: it may be between taking the lock and
// listening, or closing its socket on its way out.
constexpr int kAttesaTotaleMs = 5000;
constexpr int kPausaMs = 50;
// How long the running copy gives a connection to deliver the token, and how many it serves at once; any
// more are dropped on arrival, so nothing a connecting process does holds memory or the window.
constexpr int kAttesaLetturaMs = 2000;
constexpr int kMassimoConnessioni = 16;

QString percorsoBlocco(const QString &nome) {
    // A bare name (a Windows pipe) gets its lock in the user's temporary folder, where Unix puts such sockets.
    return QDir::isAbsolutePath(nome) ? nome + QStringLiteral(".lock")
                                      : QDir(QDir::tempPath()).filePath(nome + QStringLiteral(".lock"));
}

bool finestraDelProgramma(const QWidget *w) {
    return w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
}

} // namespace

UnaCopia::UnaCopia(QString nome, QObject *parent)
    : QObject(parent), m_nome(std::move(nome)), m_blocco(percorsoBlocco(m_nome)) {
    // Only a dead holder frees the lock: a copy open for days keeps it.
    m_blocco.setStaleLockTime(0);
    // A start arriving while this copy closes waits for the lock instead of talking to a copy that will not
    // show anything any more.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UnaCopia::chiudiServer);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &UnaCopia::ricordaFinestra);
}

UnaCopia::~UnaCopia() {
    // The socket goes before the lock: whoever takes the lock next finds no live server behind it.
    chiudiServer();
    m_blocco.unlock();
}

QString UnaCopia::nomePredefinito() {
#ifdef Q_OS_WIN
    // Pipe names are shared by every session on the machine; the user's name keeps each user's copy apart.
    return QStringLiteral("cinarca-copia-") + qEnvironmentVariable("USERNAME");
#else
    // The runtime folder belongs to the user alone (mode 0700), so no other user can reach or block the socket.
    const QString cartella = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!cartella.isEmpty())
        return cartella + QStringLiteral("/cinarca-copia");
#ifdef Q_OS_UNIX
    return QDir::tempPath() + QStringLiteral("/cinarca-copia-") + QString::number(::getuid());
#else
    return QDir::tempPath() + QStringLiteral("/cinarca-copia");
#endif
#endif
}

QByteArray UnaCopia::segnale() {
    return QByteArrayLiteral("cinarca: avanti\n");
}

UnaCopia::Esito UnaCopia::avvia() {
    Q_ASSERT(!m_server && !m_blocco.isLocked());
    const QDeadlineTimer scadenza(kAttesaTotaleMs);
    for (;;) {
        if (m_blocco.tryLock(0)) {
            // A server answering behind a free lock is a copy whose lock file was removed under it: it stays the
            // one copy.
            if (invia()) {
                m_blocco.unlock();
                return Esito::GiaAvviata;
            }
            if (!ascolta()) {
                // Without a socket later starts could not reach this copy; they start as copies of their own
                // rather than wait on one that never answers.
                m_blocco.unlock();
            }
            return Esito::Prima;
        }
        if (m_blocco.error() != QLockFile::LockFailedError) {
            // No lock can be made here (the folder is not writable): the socket alone decides, as best it can.
            qWarning("Cinarca: impossibile creare il file di blocco %s (errore %d)",
                     qUtf8Printable(percorsoBlocco(m_nome)), int(m_blocco.error()));
            if (invia())
                return Esito::GiaAvviata;
            ascolta();
            return Esito::Prima;
        }
        // A live copy holds the lock.
        if (invia())
            return Esito::GiaAvviata;
        if (scadenza.hasExpired())
            return Esito::NonRisponde;
        QThread::msleep(kPausaMs);
    }
}

bool UnaCopia::invia() const {
    QLocalSocket presa;
    presa.connectToServer(m_nome, QIODevice::WriteOnly);
    if (!presa.waitForConnected(kAttesaMs))
        return false;
    const QByteArray testo = segnale();
    if (presa.write(testo) != testo.size())
        return false;
    while (presa.bytesToWrite() > 0)
        if (!presa.waitForBytesWritten(kAttesaMs))
            return false;
    presa.disconnectFromServer();
    return true;
}

bool UnaCopia::ascolta() {
    // Called with the lock held, or with no lock possible at all: any socket left here is a dead copy's.
    QLocalServer::removeServer(m_nome);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &UnaCopia::nuovaConnessione);
    if (m_server->listen(m_nome))
        return true;
    qWarning("Cinarca: impossibile attendere altri avvii su %s: %s", qUtf8Printable(m_nome),
             qUtf8Printable(m_server->errorString()));
    delete m_server;
    m_server = nullptr;
    return false;
}

void UnaCopia::chiudiServer() {
    if (m_server)
        m_server->close();
}

void UnaCopia::nuovaConnessione() {
    while (QLocalSocket *presa = m_server->nextPendingConnection()) {
        if (m_connessioni >= kMassimoConnessioni) {
            presa->abort();
            presa->deleteLater();
            continue;
        }
        ++m_connessioni;
        // Qt's own buffer holds no more than the token either.
        presa->setReadBufferSize(segnale().size());
        struct Lettura {
            QByteArray ricevuto;
            bool chiusa = false;
        };
        auto lettura = std::make_shared<Lettura>();
        const auto chiudi = [this, presa, lettura] {
            if (lettura->chiusa)
                return;
            lettura->chiusa = true;
            --m_connessioni;
            presa->abort();
            presa->deleteLater();
        };
        const auto leggi = [this, presa, lettura, chiudi] {
            if (lettura->chiusa)
                return;
            const QByteArray atteso = segnale();
            lettura->ricevuto += presa->read(atteso.size() - lettura->ricevuto.size());
            if (!atteso.startsWith(lettura->ricevuto)) {
                chiudi();
            } else if (lettura->ricevuto.size() == atteso.size()) {
                chiudi();
                emit attivazioneRichiesta();
            }
        };
        connect(presa, &QLocalSocket::readyRead, this, leggi);
        // What came before the end is still read: a start sends the token and closes at once.
        connect(presa, &QLocalSocket::disconnected, this, [leggi, chiudi] {
            leggi();
            chiudi();
        });
        QTimer::singleShot(kAttesaLetturaMs, presa, chiudi);
        // Data that came with the connection may already be waiting.
        if (presa->bytesAvailable() > 0)
            leggi();
    }
}

void UnaCopia::ricordaFinestra(QWindow *finestra) {
    if (!finestra)
        return;
    const QWidgetList finestre = QApplication::topLevelWidgets();
    for (QWidget *w : finestre) {
        if (w->windowHandle() == finestra && finestraDelProgramma(w)) {
            m_ultima = w;
            return;
        }
    }
}

QWidget *UnaCopia::finestraDaMostrare() const {
    if (QWidget *modale = QApplication::activeModalWidget(); modale && modale->isVisible())
        return modale;
    if (m_ultima && m_ultima->isVisible())
        return m_ultima;
    const QWidgetList finestre = QApplication::topLevelWidgets();
    for (QWidget *w : finestre)
        if (w->isVisible() && finestraDelProgramma(w))
            return w;
    return nullptr;
}

void UnaCopia::portaAvanti() {
    QWidget *finestra = finestraDaMostrare();
    if (!finestra)
        return;
    // A dialog comes back with the minimized window it belongs to.
    for (QWidget *w = finestra; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    finestra->show();
    finestra->raise();
    finestra->activateWindow();
}
