/*
 * Runs a picture read or decode on a pool of threads kept for this and hands the outcome back
 * through signals on the object's own thread. avvia abandons any earlier job, makes a fresh stop
 * flag and a promise whose future a QFutureWatcher observes, queues the job, and arms the
 * single-shot timer. When the watcher finishes, consegna delivers the result; when the timer fires
 * first, scaduta abandons the job. abbandona raises the flag and deletes the watcher, so a late
 * result reaches no one. The test seams are shared with the worker threads under one mutex, and
 * Guardia puts them back when it goes.
 */
#include "LetturaFigura.h"

#include <QFutureWatcher>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

namespace {
// Read on the worker threads too.
QMutex g_mutexCuciture;
// The test seams in force. Reads and writes go through g_mutexCuciture, because avvia reads them
// while a Guardia on another thread may be changing them.
LetturaFigura::Cuciture g_cuciture;

// Returns a copy, so the caller can use it after the lock is released.
LetturaFigura::Cuciture cucitureInVigore() {
    QMutexLocker blocco(&g_mutexCuciture);
    return g_cuciture;
}

// Zero or a negative value falls back to the constant: -1 gives 2000 ms.
int tempoMassimo() {
    const int tempo = cucitureInVigore().tempoMassimo;
    return tempo > 0 ? tempo : LetturaFigura::kTempoMassimo;
}

// Threads of their own: a decode given up on never holds back other work of the program, and the pool's end
// at exit waits only for decodes that were told to stop.
Q_GLOBAL_STATIC_WITH_ARGS(QThreadPool, g_lavoratori, (nullptr))
} // namespace

LetturaFigura::LetturaFigura(QObject *padre) : QObject(padre), m_scadenza(new QTimer(this)) {
    m_scadenza->setSingleShot(true);
    connect(m_scadenza, &QTimer::timeout, this, &LetturaFigura::scaduta);
}

LetturaFigura::~LetturaFigura() {
    abbandona();
}

QThreadPool *LetturaFigura::lavoratori() {
    QThreadPool *pool = g_lavoratori();
    // A few abandoned decodes may still be ending while a new one starts.
    if (pool->maxThreadCount() < 4)
        pool->setMaxThreadCount(4);
    return pool;
}

// Copies the set in force at construction; the destructor restores that copy, so nested guards
// unwind in reverse order.
LetturaFigura::Guardia::Guardia() : m_prima(cucitureInVigore()) {}

void LetturaFigura::Guardia::impostaTempoMassimo(int ms) {
    QMutexLocker blocco(&g_mutexCuciture);
    g_cuciture.tempoMassimo = ms;
}

void LetturaFigura::Guardia::impostaPrimaDelLavoro(std::function<void()> prima) {
    QMutexLocker blocco(&g_mutexCuciture);
    g_cuciture.primaDelLavoro = std::move(prima);
}

LetturaFigura::Guardia::~Guardia() {
    QMutexLocker blocco(&g_mutexCuciture);
    g_cuciture = std::move(m_prima);
}

// misura runs on the worker with the picture's own size. If the decode fails, figura is cleared,
// so no picture travels with the reason.
void LetturaFigura::leggi(const QString &percorso, Misura misura) {
    avvia([percorso, misura](const Figura::Interruzione &interruzione) {
        Esito e;
        e.figura = Figura::leggi(percorso, &e.motivo, &interruzione);
        if (e.figura.isNull())
            return e;
        e.disegno = e.figura.aDimensione(misura(e.figura.dimensione()), &e.motivo, &interruzione);
        if (e.disegno.isNull())
            e.figura = Figura();
        return e;
    });
}

// The lambda holds its own Figura, so the job does not depend on the caller's object staying
// alive.
void LetturaFigura::decodifica(const Figura &figura, QSize dimensione) {
    avvia([figura, dimensione](const Figura::Interruzione &interruzione) {
        Esito e;
        e.figura = figura;
        e.disegno = figura.aDimensione(dimensione, &e.motivo, &interruzione);
        return e;
    });
}

// abbandona runs first, so the old watcher is gone before the new one is stored. The flag is held
// by a shared_ptr, so the worker keeps it alive after this object drops it.
void LetturaFigura::avvia(std::function<Esito(const Figura::Interruzione &)> lavoro) {
    abbandona();
    m_interruzione = std::make_shared<Figura::Interruzione>(false);
    auto promessa = std::make_shared<QPromise<Esito>>();
    m_osservatore = new QFutureWatcher<Esito>(this);
    connect(m_osservatore, &QFutureWatcherBase::finished, this, &LetturaFigura::consegna);
    m_osservatore->setFuture(promessa->future());
    std::function<void()> prima = cucitureInVigore().primaDelLavoro;
    // prima is copied here on the calling thread, so the worker never reads the seams. The flag is
    // checked after prima, so work held back and then abandoned is skipped. A result is always
    // added, even an empty one.
    lavoratori()->start([promessa, interruzione = m_interruzione, lavoro = std::move(lavoro), prima] {
        promessa->start();
        if (prima)
            prima();
        Esito e;
        if (!interruzione->load())
            e = lavoro(*interruzione);
        promessa->addResult(std::move(e));
        promessa->finish();
    });
    // The timer starts once the job is queued, so time spent waiting for a free thread counts
    // against the limit.
    m_scadenza->start(tempoMassimo());
}

// Stopping the timer first keeps scaduta from firing for work already given up.
void LetturaFigura::abbandona() {
    m_scadenza->stop();
    if (m_interruzione)
        m_interruzione->store(true);
    m_interruzione.reset();
    // Its result, should it still come, has nobody to go to.
    delete m_osservatore;
    m_osservatore = nullptr;
}

// The sender check drops a finished signal from a watcher that is no longer current. The watcher
// is freed with deleteLater because its own signal is still running. A future with no result gives
// an empty Esito, which is reported with the generic reason.
void LetturaFigura::consegna() {
    QFutureWatcher<Esito> *osservatore = m_osservatore;
    if (!osservatore || sender() != osservatore)
        return;
    m_scadenza->stop();
    m_interruzione.reset();
    m_osservatore = nullptr;
    osservatore->deleteLater();
    const Esito e = osservatore->future().resultCount() > 0 ? osservatore->result() : Esito{};
    // Idle again before anyone hears of it: a receiver may start the next piece of work.
    if (!e.disegno.isNull())
        emit pronta(e.figura, e.disegno);
    else
        emit fallita(e.motivo.isEmpty() ? QStringLiteral("L'immagine non può essere letta.") : e.motivo, false);
}

// The guard ignores a timeout when no job is running. The message shows whole seconds when it can:
// 2000 gives "2 secondi", 1500 gives "1500 millisecondi".
void LetturaFigura::scaduta() {
    if (!m_osservatore)
        return;
    abbandona();
    const int tempo = tempoMassimo();
    emit fallita(QStringLiteral("La decodifica dell'immagine richiede più di %1: è stata abbandonata.")
                     .arg(tempo % 1000 == 0 ? QStringLiteral("%1 secondi").arg(tempo / 1000)
                                            : QStringLiteral("%1 millisecondi").arg(tempo)),
                 true);
}
