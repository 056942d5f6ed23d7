#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A poster shown in its box by the fit rule: scaled down keeping its proportions until it touches the box,
// never enlarged, centred on whole pixels.
//
// The poster is kept whole at its own resolution. One read from a JPEG file is kept as the file's bytes and
// decoded straight to the size drawn, which takes a fraction of a full decode; the full-resolution pixels
// are decoded only when asked for, and a save writes the bytes back unchanged, so a poster loses nothing
// however often its record is saved. Only a copy of the drawn size is cached for painting.
class VistaLocandina final : public QWidget {
    Q_OBJECT
public:
    VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria);
    void setFoto(const QImage &foto);
    // Reads a picture file as the poster; false (the view unchanged) when it is missing, damaged, not a
    // picture or too large, with the reason in *errore.
    bool caricaFile(const QString &percorso, QString *errore = nullptr);
    // Shows the same poster as another view, sharing its data.
    void copiaDa(const VistaLocandina &altra);
    // The poster at full resolution; null when there is none or its pixels cannot be decoded.
    QImage foto() const;
    // The poster no larger than that size (kept in proportion), decoded straight to it from a JPEG file's
    // bytes; a picture held whole is returned whole. Nothing is kept: printing a huge poster costs neither
    // the time nor the memory of its full resolution.
    QImage fotoEntro(QSize massima) const;
    QSize dimensioneFoto() const { return m_dimensione; }
    // Writes the poster in the format of the name's extension, through a temporary file and a rename.
    bool salvaFile(const QString &percorso, QString *errore = nullptr) const;

    // Where the picture is drawn, in the widget's coordinates.
    QRect rettangoloDisegno() const { return adatta(m_dimensione, size()); }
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
    QByteArray m_jpeg; // the file's bytes, for a poster read from a JPEG file
    QSize m_dimensione;
    mutable QImage m_foto; // full resolution: given, or decoded from m_jpeg when first asked for
    QPixmap m_disegno;
};

namespace Locandina {
// Largest picture read, in bytes of decoded pixels and in bytes of file: a 6000 x 9000 poster fits, a
// decompression bomb not.
inline constexpr int kLimiteMegabyte = 256;
// Reads a picture file whole; a null image when it is missing, damaged, not a picture or too large.
QImage leggi(const QString &percorso, QString *errore = nullptr);
// Writes the picture in the format of the name's extension (JPEG at a faithful quality for ".jpg") through
// a temporary file and a rename: the old file survives any failure.
bool scrivi(const QImage &foto, const QString &percorso, QString *errore = nullptr);
} // namespace Locandina
