#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A poster shown in its box by the fit rule: scaled down keeping its proportions until it touches the box,
// never enlarged, centred on whole pixels. The picture is kept whole at its own resolution; only a copy
// of the drawn size is cached for painting.
class VistaLocandina final : public QWidget {
    Q_OBJECT
public:
    VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria);
    void setFoto(const QImage &foto);
    const QImage &foto() const { return m_foto; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect rettangoloDisegno() const { return adatta(m_foto.size(), size()); }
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
    QImage m_foto;
    QPixmap m_disegno;
};

namespace Locandina {
// Largest picture decoded, in bytes of decoded pixels: a 6000 x 9000 poster fits, a decompression bomb not.
inline constexpr int kLimiteMegabyte = 256;
// Reads a picture file; a null image when it is missing, damaged, not a picture or too large.
QImage leggi(const QString &percorso, QString *errore = nullptr);
// Writes the picture in the format of the name's extension (JPEG at a faithful quality for ".jpg") through
// a temporary file and a rename: the old file survives any failure.
bool scrivi(const QImage &foto, const QString &percorso, QString *errore = nullptr);
} // namespace Locandina
