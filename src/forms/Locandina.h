#pragma once

#include "Figura.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A poster shown in its box by the fit rule: scaled down keeping its proportions until it touches the box,
// never enlarged, centred on whole pixels. Display only: reading, decoding and writing belong to Figura.
// Only a copy of the drawn size is cached for painting, and the full resolution once it was asked for.
class VistaLocandina final : public QWidget {
    Q_OBJECT
public:
    VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria);
    void setFoto(const QImage &foto);
    void setFigura(const Figura &figura);
    const Figura &figura() const { return m_figura; }
    // Reads a picture file as the poster; false (the view unchanged) when it is missing, damaged, not a
    // picture or too large, with the reason in *errore.
    bool caricaFile(const QString &percorso, QString *errore = nullptr);
    // Shows the same poster as another view, sharing its data.
    void copiaDa(const VistaLocandina &altra) { setFigura(altra.m_figura); }
    // The poster at full resolution; null when there is none or its pixels cannot be decoded.
    QImage foto() const;
    // The poster no larger than that size (kept in proportion); see Figura::entro.
    QImage fotoEntro(QSize massima) const { return m_figura.entro(massima); }
    QSize dimensioneFoto() const { return m_figura.dimensione(); }
    // Writes the poster in the format of the name's extension, through a temporary file and a rename.
    bool salvaFile(const QString &percorso, QString *errore = nullptr) const {
        return m_figura.salva(percorso, errore);
    }

    // Where the picture is drawn, in the widget's coordinates.
    QRect rettangoloDisegno() const { return adatta(m_figura.dimensione(), size()); }
    static QRect adatta(QSize foto, QSize riquadro);

signals:
    void passaggio();
    void clic();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Device pixels of a size in points, on the screen the view is on.
    QSize fisica(QSize logica) const;
    Figura m_figura;
    mutable QImage m_intera; // full resolution, once asked for
    QPixmap m_disegno;
};
