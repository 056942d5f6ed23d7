#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;
class QWindow;

// One copy of the program per user. The first start holds a lock file and listens on a local socket beside it;
// a later start finds the lock taken, sends the running copy a fixed token over the socket and ends, and the
// running copy brings its window to the front. The lock, not the socket, decides which start is first: two
// starts at once end with one copy, and the socket a killed copy left behind is removed by the next start that
// takes the lock (a lock whose process is gone is taken over). A connection is read for one short token at most,
// on the event loop, and dropped after a short wait.
class UnaCopia final : public QObject {
    Q_OBJECT
public:
    enum class Esito {
        // This is the one copy; it now answers later starts.
        Prima,
        // Another copy runs and was asked to come to the front: this one ends.
        GiaAvviata,
        // Another copy holds the lock but has not answered for several seconds.
        NonRisponde,
    };

    // nome: the socket's path (on Windows a pipe name); tests give their own, so copies of theirs never meet.
    explicit UnaCopia(QString nome = nomePredefinito(), QObject *parent = nullptr);
    ~UnaCopia() override;

    Esito avvia();

    // The user's own: in the runtime folder only the user can enter.
    static QString nomePredefinito();
    // What one start sends the running copy.
    static QByteArray segnale();

    // The window a request brings forward: an open modal dialog, else the program's window the person used
    // last if it is still shown, else any shown window. None when every window is hidden.
    QWidget *finestraDaMostrare() const;
    // Shows, restores, raises and activates it.
    void portaAvanti();

signals:
    // Another start asked this copy to come to the front.
    void attivazioneRichiesta();

private:
    bool invia() const;
    bool ascolta();
    void chiudiServer();
    void nuovaConnessione();
    void ricordaFinestra(QWindow *finestra);

    QString m_nome;
    QLockFile m_blocco;
    QLocalServer *m_server = nullptr;
    int m_connessioni = 0;
    QPointer<QWidget> m_ultima;
};
