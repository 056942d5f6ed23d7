#include "Locandina.h"

#include "FileSicuro.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>

VistaLocandina::VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria) : QWidget(padre) {
    setObjectName(nome);
    setGeometry(geometria);
    setMouseTracking(true);
}

QRect VistaLocandina::adatta(QSize foto, QSize riquadro) {
    if (foto.isEmpty() || riquadro.isEmpty())
        return {};
    const double rapporto =
        std::max(double(foto.width()) / riquadro.width(), double(foto.height()) / riquadro.height());
    QSize disegno = foto;
    if (rapporto >= 1.0)
        disegno = QSize(std::max(1, int(std::lround(foto.width() / rapporto))),
                        std::max(1, int(std::lround(foto.height() / rapporto))));
    const QPoint angolo((riquadro.width() - disegno.width()) / 2, (riquadro.height() - disegno.height()) / 2);
    return {angolo, disegno};
}

void VistaLocandina::setFoto(const QImage &foto) {
    m_foto = foto;
    m_disegno = QPixmap();
    update();
}

void VistaLocandina::resizeEvent(QResizeEvent *) {
    m_disegno = QPixmap();
}

void VistaLocandina::paintEvent(QPaintEvent *) {
    if (m_foto.isNull())
        return;
    const QRect r = rettangoloDisegno();
    // Scaling a large poster is slow: do it once per picture and size, not at every paint.
    if (m_disegno.isNull() || m_disegno.size() != r.size())
        m_disegno = QPixmap::fromImage(r.size() == m_foto.size()
                                           ? m_foto
                                           : m_foto.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPainter p(this);
    p.drawPixmap(r.topLeft(), m_disegno);
}

void VistaLocandina::mouseMoveEvent(QMouseEvent *e) {
    QWidget::mouseMoveEvent(e);
    emit passaggio();
}

void VistaLocandina::mouseReleaseEvent(QMouseEvent *e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit clic();
}

namespace Locandina {

QImage leggi(const QString &percorso, QString *errore) {
    QImageReader lettore(percorso);
    lettore.setAllocationLimit(kLimiteMegabyte);
    lettore.setAutoTransform(true);
    QImage foto = lettore.read();
    if (foto.isNull() && errore)
        *errore = lettore.errorString();
    return foto;
}

bool scrivi(const QImage &foto, const QString &percorso, QString *errore) {
    const QByteArray formato = QFileInfo(percorso).suffix().toLower().toLatin1();
    if (foto.isNull() || !QImageWriter::supportedImageFormats().contains(formato == "jpeg" ? "jpg" : formato)) {
        if (errore)
            *errore = foto.isNull() ? QStringLiteral("immagine vuota") : QStringLiteral("formato non supportato");
        return false;
    }
    QByteArray dati;
    QBuffer buffer(&dati);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter scrittore(&buffer, formato);
    // Posters are re-encoded at every save: a high quality keeps them faithful after many saves.
    scrittore.setQuality(95);
    if (!scrittore.write(foto)) {
        if (errore)
            *errore = scrittore.errorString();
        return false;
    }
    return FileSicuro::scriviIntero(percorso, dati, errore);
}

} // namespace Locandina
