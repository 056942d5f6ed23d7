#include "Miniature.h"

#include "Disegni.h"
#include "Figura.h"
#include "Percorsi.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Thumbnails kept in memory: several screens of the largest wall.
constexpr int kInMemoria = 600;
// Requests waiting beyond this are the oldest ones, scrolled past long ago: they are dropped and asked for again
// if they come back into view.
constexpr std::size_t kCodaMassima = 256;
} // namespace

Miniature::Miniature(const QString &nomeCollezione, QSize lato, QObject *padre)
    : QObject(padre), m_nome(nomeCollezione), m_lato(lato), m_cartella(cartella()),
      m_segnaposto(Disegni::locandinaVuota(lato)), m_fatte(kInMemoria) {
    // The GUI thread keeps a core of its own, so scrolling never waits for a decode; the others decode.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    QDir().mkpath(m_cartella);
}

Miniature::~Miniature() {
    {
        QMutexLocker blocco(&m_mutex);
        m_coda.clear();
    }
    // No worker may post to this object once it is gone.
    m_pool.waitForDone();
}

QString Miniature::cartella() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/locandine/");
}

QPixmap Miniature::miniatura(qint64 posizione) {
    if (const QPixmap *p = m_fatte.object(posizione))
        return *p;
    if (m_richieste.contains(posizione))
        return {};
    m_richieste.insert(posizione);
    bool avvia = false;
    {
        QMutexLocker blocco(&m_mutex);
        m_coda.push_back({posizione, Percorsi::percorsoFoto(m_nome, posizione), m_generazione.load()});
        while (m_coda.size() > kCodaMassima) {
            m_richieste.remove(m_coda.front().posizione);
            m_coda.pop_front();
        }
        if (m_lavoratori < m_pool.maxThreadCount()) {
            ++m_lavoratori;
            avvia = true;
        }
    }
    if (avvia)
        m_pool.start([this] { lavora(); });
    return {};
}

void Miniature::dimentica() {
    ++m_generazione;
    {
        QMutexLocker blocco(&m_mutex);
        m_coda.clear();
    }
    m_richieste.clear();
    m_fatte.clear();
}

void Miniature::lavora() {
    for (;;) {
        Richiesta r;
        {
            QMutexLocker blocco(&m_mutex);
            if (m_coda.empty()) {
                --m_lavoratori;
                return;
            }
            // The latest request is what the wall shows now.
            r = std::move(m_coda.back());
            m_coda.pop_back();
        }
        if (r.generazione != m_generazione.load())
            continue;
        QString daConservare;
        const QImage immagine = prepara(r, &daConservare);
        QMetaObject::invokeMethod(
            this, [this, r, immagine] { consegna(r.posizione, r.generazione, immagine); }, Qt::QueuedConnection);
        // Written once the wall has it. The cache is a convenience: a file that cannot be written is made again
        // next time.
        if (!daConservare.isEmpty())
            Figura(immagine).salva(daConservare);
    }
}

QImage Miniature::prepara(const Richiesta &r, QString *daConservare) const {
    const QFileInfo poster(r.percorso);
    if (!poster.isFile())
        return {};
    // The time of the last change of the file's entry as well as of its bytes: a deletion renames each poster
    // after it onto the path before, and two posters of one size may have been written in the same millisecond.
    const QByteArray chiave = (r.percorso + u'|' + QString::number(poster.size()) + u'|' +
                               QString::number(poster.lastModified().toMSecsSinceEpoch()) + u'|' +
                               QString::number(poster.metadataChangeTime().toMSecsSinceEpoch()) + u'|' +
                               QString::number(m_lato.width()) + u'x' + QString::number(m_lato.height()))
                                  .toUtf8();
    const QString file = m_cartella +
                         QString::fromLatin1(QCryptographicHash::hash(chiave, QCryptographicHash::Sha1).toHex()) +
                         QStringLiteral(".jpg");
    if (QFileInfo::exists(file)) {
        const QImage fatta = Figura::leggi(file).intera();
        if (!fatta.isNull())
            return fatta;
    }
    const QImage immagine = Figura::leggi(r.percorso).entro(m_lato);
    if (!immagine.isNull())
        *daConservare = file;
    return immagine;
}

void Miniature::consegna(qint64 posizione, int generazione, const QImage &immagine) {
    if (generazione != m_generazione.load())
        return;
    m_richieste.remove(posizione);
    m_fatte.insert(posizione, new QPixmap(immagine.isNull() ? m_segnaposto : QPixmap::fromImage(immagine)));
    emit pronta(posizione);
}
