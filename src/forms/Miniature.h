#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <deque>

// The posters of a collection as thumbnails of one size, for the poster wall. Decoding happens on worker
// threads, straight to the size shown; every thumbnail made is also kept as a file in the user's cache folder,
// named by the poster's path, size and times, so the next opening reads the small file instead. The wall asks
// for what it paints: the latest requests first, so what is on screen comes before what was scrolled past.
class Miniature final : public QObject {
    Q_OBJECT
public:
    Miniature(const QString &nomeCollezione, QSize lato, QObject *padre = nullptr);
    ~Miniature() override;

    // The thumbnail of the record at that position; a null pixmap while it is being made (pronta follows).
    QPixmap miniatura(qint64 posizione);
    // The picture standing for a record without a poster, or one still on its way.
    const QPixmap &segnaposto() const { return m_segnaposto; }
    QSize lato() const { return m_lato; }
    // Every thumbnail is made again: positions moved (a deletion) or a poster changed (a save).
    void dimentica();
    // Thumbnails asked for and not yet made.
    int inAttesa() const { return int(m_richieste.size()); }

    // The folder of the thumbnail files.
    static QString cartella();

signals:
    void pronta(qint64 posizione);

private:
    struct Richiesta {
        qint64 posizione;
        QString percorso;
        int generazione;
    };
    void lavora();
    void consegna(qint64 posizione, int generazione, const QImage &immagine);
    // The thumbnail, from the cache or decoded; in *daConservare the cache file to write it to, if it must be.
    QImage prepara(const Richiesta &r, QString *daConservare) const;

    QString m_nome;
    QSize m_lato;
    QString m_cartella;
    QPixmap m_segnaposto;
    QCache<qint64, QPixmap> m_fatte;
    QSet<qint64> m_richieste; // GUI thread only

    QMutex m_mutex; // guards m_coda and m_lavoratori
    std::deque<Richiesta> m_coda;
    int m_lavoratori = 0;
    std::atomic<int> m_generazione{0};
    QThreadPool m_pool;
};
