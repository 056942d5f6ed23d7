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

namespace {
// JPEG and BMP from the dialog, PNG when a name is typed; other formats (vector pictures above all) may ask
// for any size and are not read.
bool formatoAmmesso(const QByteArray &formato) {
    return formato == "jpeg" || formato == "jpg" || formato == "bmp" || formato == "png";
}

const QString kNonImmagine = QStringLiteral("il file non contiene un'immagine in formato Jpeg o Bitmap.");

QString motivoLettura(const QImageReader &lettore) {
    switch (lettore.error()) {
    case QImageReader::FileNotFoundError: return QStringLiteral("il file non esiste.");
    case QImageReader::DeviceError: return QStringLiteral("il file non può essere letto.");
    case QImageReader::UnsupportedFormatError: return kNonImmagine;
    default: return QStringLiteral("l'immagine è danneggiata o incompleta.");
    }
}
} // namespace

QImage leggi(const QString &percorso, QString *errore) {
    auto fallita = [errore](const QString &motivo) {
        if (errore)
            *errore = motivo;
        return QImage();
    };
    QImageReader lettore(percorso);
    // The content decides, not the name: a BMP saved as ".jpg" is still a picture.
    lettore.setDecideFormatFromContent(true);
    lettore.setAllocationLimit(kLimiteMegabyte);
    lettore.setAutoTransform(true);
    if (!lettore.canRead())
        return fallita(motivoLettura(lettore));
    if (!formatoAmmesso(lettore.format()))
        return fallita(kNonImmagine);
    // The header tells the size: a picture too large is refused before any pixel memory is taken.
    const QSize dimensione = lettore.size();
    if (dimensione.isValid() &&
        qint64(dimensione.width()) * dimensione.height() * 4 > qint64(kLimiteMegabyte) * 1024 * 1024)
        return fallita(QStringLiteral("l'immagine è troppo grande (%1 x %2 pixel).")
                           .arg(dimensione.width())
                           .arg(dimensione.height()));
    QImage foto = lettore.read();
    if (foto.isNull())
        return fallita(motivoLettura(lettore));
    return foto;
}

bool scrivi(const QImage &foto, const QString &percorso, QString *errore) {
    const QByteArray formato = QFileInfo(percorso).suffix().toLower().toLatin1();
    if (foto.isNull() || !QImageWriter::supportedImageFormats().contains(formato == "jpeg" ? "jpg" : formato)) {
        if (errore)
            *errore = foto.isNull() ? QStringLiteral("nessuna immagine da salvare.")
                                   : QStringLiteral("il formato indicato dall'estensione del file non è supportato.");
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
