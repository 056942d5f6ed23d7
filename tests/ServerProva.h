#pragma once
// A small HTTP server on the loopback for the tests of the online source: it answers each request with what the
// test's handler says (status, headers, body, a delay), and keeps every request it saw. It runs in the thread
// that made it: a source called from that thread waits in an event loop that serves it.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

struct RispostaProva {
    int stato = 200;
    QByteArray corpo;
    QList<std::pair<QByteArray, QByteArray>> intestazioni;
    int ritardoMs = 0;
};

struct RichiestaProva {
    QByteArray percorso;                       // with the query
    QMap<QByteArray, QByteArray> intestazioni; // names in lower case
};

class ServerProva final : public QTcpServer {
public:
    std::function<RispostaProva(const RichiestaProva &)> risponde;
    QList<RichiestaProva> richieste;

    ServerProva() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { leggi(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void leggi(QTcpSocket *s) {
        QByteArray &dati = m_dati[s];
        dati += s->readAll();
        const qsizetype fine = dati.indexOf("\r\n\r\n");
        if (fine < 0)
            return;
        const QList<QByteArray> righe = dati.left(fine).split('\n');
        m_dati.remove(s);
        RichiestaProva r;
        const QList<QByteArray> prima = righe.value(0).trimmed().split(' ');
        r.percorso = prima.value(1);
        for (qsizetype i = 1; i < righe.size(); ++i) {
            const qsizetype due = righe[i].indexOf(':');
            if (due > 0)
                r.intestazioni.insert(righe[i].left(due).trimmed().toLower(), righe[i].mid(due + 1).trimmed());
        }
        richieste.append(r);
        const RispostaProva a = risponde ? risponde(r) : RispostaProva{404, {}, {}, 0};
        const auto invia = [s, a] {
            QByteArray t = "HTTP/1.1 " + QByteArray::number(a.stato) +
                           " X\r\nContent-Length: " + QByteArray::number(a.corpo.size()) + "\r\nConnection: close\r\n";
            for (const auto &[nome, valore] : a.intestazioni)
                t += nome + ": " + valore + "\r\n";
            s->write(t + "\r\n" + a.corpo);
            s->disconnectFromHost();
        };
        if (a.ritardoMs > 0)
            QTimer::singleShot(a.ritardoMs, s, invia);
        else
            invia();
    }
    QMap<QTcpSocket *, QByteArray> m_dati;
};
