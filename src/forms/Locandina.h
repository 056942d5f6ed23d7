#pragma once

#include "Figura.h"

class LetturaFigura;

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A poster shown in its box by the fit rule: scaled down keeping its proportions until it touches the box,
// never enlarged, centred on whole pixels. Display only: reading, decoding and writing belong to Figura.
// Only a copy of the drawn size is cached for painting, and the full resolution once it was asked for.
// A JPEG is decoded off the GUI thread (LetturaFigura), within a time limit: while a copy of a new size is on its
// way the old one is drawn stretched, so the window never waits for a decoder.
class VistaLocandina final : public QWidget {
    Q_OBJECT
public:
    VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria);
    void setFoto(const QImage &foto);
    void setFigura(const Figura &figura);
    const Figura &figura() const { return m_figura; }
    // Reads a picture file as the poster, on a worker thread: the view keeps what it shows until the picture is
    // decoded to its drawn size (caricata), or stays as it is (nonCaricata, with the reason) when the file is
    // missing, damaged, not a picture, too large or too slow to decode. A new load, a picture set here and the
    // view's end abandon a load under way.
    void carica(const QString &percorso);
    bool inCaricamento() const;
    // The same, waiting for it: for callers without a window to keep responsive (tools, tests). False (the
    // view unchanged) on failure, with the reason in *errore.
    bool caricaFile(const QString &percorso, QString *errore = nullptr);
    // Shows the same poster as another view, sharing its data; its drawn copy stands in until one of this
    // view's size is decoded.
    void copiaDa(const VistaLocandina &altra);
    void setAnteprima(const QPixmap &disegno) { m_disegno = disegno; }
    // Changes with every picture set or loaded: a window tells by it whether the poster shown is still the one
    // it knows.
    quint64 versione() const { return m_versione; }
    const QPixmap &disegno() const { return m_disegno; }
    // The poster at full resolution; null when there is none or its pixels cannot be decoded.
    QImage foto() const;
    // The poster no larger than that size (kept in proportion); see Figura::entro.
    QImage fotoEntro(QSize massima) const { return m_figura.entro(massima); }
    QSize dimensioneFoto() const { return m_figura.dimensione(); }
    // Writes the poster in the format of the name's extension, through a temporary file and a rename.
    bool salvaFile(const QString &percorso, QString *errore = nullptr,
                   FileSicuro::Bersaglio bersaglio = FileSicuro::Bersaglio::File) const {
        return m_figura.salva(percorso, errore, bersaglio);
    }

    // Where the picture is drawn, in the widget's coordinates.
    QRect rettangoloDisegno() const { return adatta(m_figura.dimensione(), size()); }
    static QRect adatta(QSize foto, QSize riquadro);

signals:
    void passaggio();
    void clic();
    void caricata();
    // In Italian; `scaduta` when the decode took longer than allowed.
    void nonCaricata(const QString &motivo, bool scaduta);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Device pixels of a size in points, on the screen the view is on.
    QSize fisica(QSize logica) const;
    void mostraDecodificata(const Figura &figura, const QImage &disegno);
    Figura m_figura;
    mutable QImage m_intera; // full resolution, once asked for
    QPixmap m_disegno;
    LetturaFigura *m_carico;    // a file being read
    LetturaFigura *m_ridisegno; // the picture held, decoded to a new drawn size
    QSize m_chiesto;            // the drawn size last asked of m_ridisegno: a failure is not asked again
    quint64 m_versione = 0;
};
