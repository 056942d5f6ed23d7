#pragma once

#include "Figura.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;
class QTimer;
template <typename T> class QFutureWatcher;

// A picture read and decoded on a worker thread, delivered on the thread that asked: a poster whose decode is
// slow can never freeze a window. One piece of work at a time: a new one abandons the one before, and so does
// the end of this object. Work not done within the time allowed is abandoned too and reported as such.
// Abandoned work is told to stop (the decoder's input ends, so it finishes soon) and whatever it still
// delivers is dropped; nothing ever waits for it.
class LetturaFigura final : public QObject {
    Q_OBJECT
public:
    // The time allowed for a read and decode, in ms.
    static constexpr int kTempoMassimo = 2000;

    // The size to decode to, from the picture's own size; called on the worker thread.
    using Misura = std::function<QSize(QSize)>;

    explicit LetturaFigura(QObject *padre = nullptr);
    ~LetturaFigura() override;

    // Reads the picture file (Figura::leggi) and decodes it to the size `misura` gives.
    void leggi(const QString &percorso, Misura misura);
    // Decodes a picture already read to that size (Figura::aDimensione).
    void decodifica(const Figura &figura, QSize dimensione);
    void abbandona();
    bool inCorso() const { return m_osservatore != nullptr; }

    // Where tests stand in, the same way as for the windows' seams (Cuciture, in the base library this one does
    // not see): the time allowed (0 for kTempoMassimo), and a call made on the worker thread before each piece
    // of work (to hold it back).
    struct Cuciture {
        int tempoMassimo = 0;
        std::function<void()> primaDelLavoro;
    };
    // Keeps the set in force, lets its holder change it, and puts the kept set back when it goes.
    class Guardia final {
    public:
        Guardia();
        ~Guardia();
        Guardia(const Guardia &) = delete;
        Guardia &operator=(const Guardia &) = delete;
        void impostaTempoMassimo(int ms);
        void impostaPrimaDelLavoro(std::function<void()> prima);

    private:
        Cuciture m_prima;
    };
    // The threads the work runs on.
    static QThreadPool *lavoratori();

signals:
    // The picture read (or the one given) and its decoded copy.
    void pronta(const Figura &figura, const QImage &disegno);
    // In Italian; `scaduta` when the time allowed ran out.
    void fallita(const QString &motivo, bool scaduta);

public:
    struct Esito {
        Figura figura;
        QImage disegno;
        QString motivo;
    };

private:
    void avvia(std::function<Esito(const Figura::Interruzione &)> lavoro);
    void consegna();
    void scaduta();

    std::shared_ptr<Figura::Interruzione> m_interruzione;
    QFutureWatcher<Esito> *m_osservatore = nullptr;
    QTimer *m_scadenza;
};
