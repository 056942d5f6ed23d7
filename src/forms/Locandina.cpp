#include "Locandina.h"

#include "FileSicuro.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr qint64 kLimiteByte = qint64(Locandina::kLimiteMegabyte) * 1024 * 1024;
const QString kNonImmagine = QStringLiteral("Il file non contiene un'immagine in formato Jpeg o Bitmap.");

// JPEG and BMP from the dialog, PNG when a name is typed; other formats (vector pictures above all) may ask
// for any size and are not read.
bool formatoAmmesso(const QByteArray &formato) {
    return formato == "jpeg" || formato == "jpg" || formato == "bmp" || formato == "png";
}

QString motivoLettura(const QImageReader &lettore) {
    switch (lettore.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("Il file non esiste.");
    case QImageReader::DeviceError:
        return QStringLiteral("Il file non può essere letto.");
    case QImageReader::UnsupportedFormatError:
        return kNonImmagine;
    default:
        return QStringLiteral("L'immagine è danneggiata o incompleta.");
    }
}

bool fallita(QString *errore, const QString &motivo) {
    if (errore)
        *errore = motivo;
    return false;
}

QString troppoGrande(QSize dimensione) {
    return QStringLiteral("L'immagine è troppo grande (%1 x %2 pixel).")
        .arg(dimensione.width())
        .arg(dimensione.height());
}

// A picture file read into memory, its header checked: a format we read, a size we can hold.
struct FileImmagine {
    QByteArray dati;
    QByteArray formato;
    QSize dimensione; // as shown, after the rotation the file asks for
};

bool apri(const QString &percorso, FileImmagine *f, QString *errore) {
    QFile file(percorso);
    if (!file.exists())
        return fallita(errore, QStringLiteral("Il file non esiste."));
    if (!file.open(QIODevice::ReadOnly))
        return fallita(errore, QStringLiteral("Il file non può essere letto (") + file.errorString() + u')');
    if (file.size() > kLimiteByte)
        return fallita(errore, QStringLiteral("Il file è troppo grande."));
    f->dati = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fallita(errore, QStringLiteral("Il file non può essere letto (") + file.errorString() + u')');
    QBuffer buffer;
    buffer.setData(f->dati);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setAutoTransform(true);
    if (!lettore.canRead())
        return fallita(errore, f->dati.isEmpty() ? kNonImmagine : motivoLettura(lettore));
    if (!formatoAmmesso(lettore.format()))
        return fallita(errore, kNonImmagine);
    // The header tells the size: a picture too large is refused before any pixel memory is taken.
    QSize dimensione = lettore.size();
    if (dimensione.isValid() && qint64(dimensione.width()) * dimensione.height() * 4 > kLimiteByte)
        return fallita(errore, troppoGrande(dimensione));
    if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
        dimensione.transpose();
    f->formato = lettore.format();
    f->dimensione = dimensione;
    return true;
}

// Decodes a picture's bytes whole, or straight to a size (as shown): JPEG then decodes only the detail that
// size needs.
QImage decodifica(const QByteArray &dati, QSize dimensione = {}, QString *errore = nullptr) {
    QBuffer buffer;
    buffer.setData(dati);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setAllocationLimit(Locandina::kLimiteMegabyte);
    lettore.setAutoTransform(true);
    if (!dimensione.isEmpty()) {
        if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
            dimensione.transpose();
        lettore.setQuality(100); // smooth scaling after the decoder's own reduction
        lettore.setScaledSize(dimensione);
    }
    QImage foto = lettore.read();
    if (foto.isNull())
        fallita(errore, motivoLettura(lettore));
    return foto;
}

// The drawn copy of a picture held whole: a large poster is first thinned out quickly, then smoothed.
QImage ridotta(const QImage &foto, QSize dimensione) {
    if (foto.size() == dimensione)
        return foto;
    if (foto.width() > 4 * dimensione.width() && foto.height() > 4 * dimensione.height())
        return foto.scaled(dimensione * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .scaled(dimensione, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return foto.scaled(dimensione, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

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
    m_jpeg.clear();
    m_foto = foto;
    m_dimensione = foto.size();
    m_disegno = QPixmap();
    update();
}

bool VistaLocandina::caricaFile(const QString &percorso, QString *errore) {
    FileImmagine f;
    if (!apri(percorso, &f, errore))
        return false;
    if (f.formato != "jpeg" || f.dimensione.isEmpty()) {
        const QImage foto = decodifica(f.dati, {}, errore);
        if (foto.isNull())
            return false;
        setFoto(foto);
        return true;
    }
    // Decoding the drawn copy now also proves the file readable.
    QSize disegno = adatta(f.dimensione, size()).size();
    if (disegno.isEmpty())
        disegno = f.dimensione.scaled(64, 64, Qt::KeepAspectRatio).expandedTo({1, 1});
    const QImage copia = decodifica(f.dati, disegno, errore);
    if (copia.isNull())
        return false;
    m_jpeg = f.dati;
    m_foto = QImage();
    m_dimensione = f.dimensione;
    m_disegno = QPixmap::fromImage(copia);
    update();
    return true;
}

void VistaLocandina::copiaDa(const VistaLocandina &altra) {
    m_jpeg = altra.m_jpeg;
    m_foto = altra.m_foto;
    m_dimensione = altra.m_dimensione;
    m_disegno = QPixmap();
    update();
}

QImage VistaLocandina::foto() const {
    if (m_foto.isNull() && !m_jpeg.isEmpty())
        m_foto = decodifica(m_jpeg);
    return m_foto;
}

QImage VistaLocandina::fotoEntro(QSize massima) const {
    if (!m_foto.isNull() || m_jpeg.isEmpty())
        return m_foto;
    QSize dimensione = m_dimensione;
    if (dimensione.width() > massima.width() || dimensione.height() > massima.height())
        dimensione = dimensione.scaled(massima, Qt::KeepAspectRatio).expandedTo({1, 1});
    return decodifica(m_jpeg, dimensione == m_dimensione ? QSize() : dimensione);
}

bool VistaLocandina::salvaFile(const QString &percorso, QString *errore) const {
    const QString estensione = QFileInfo(percorso).suffix().toLower();
    // The file's own bytes: nothing is lost to a new encoding, and nothing needs decoding.
    if (!m_jpeg.isEmpty() && (estensione == QLatin1String("jpg") || estensione == QLatin1String("jpeg")))
        return FileSicuro::scriviIntero(percorso, m_jpeg, errore);
    return Locandina::scrivi(foto(), percorso, errore);
}

void VistaLocandina::resizeEvent(QResizeEvent *) {
    m_disegno = QPixmap();
}

void VistaLocandina::paintEvent(QPaintEvent *) {
    if (m_dimensione.isEmpty())
        return;
    const QRect r = rettangoloDisegno();
    // Scaling a large poster is slow: do it once per picture and size, not at every paint.
    if (m_disegno.isNull() || m_disegno.size() != r.size())
        m_disegno = QPixmap::fromImage(m_foto.isNull() ? decodifica(m_jpeg, r.size()) : ridotta(m_foto, r.size()));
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
    FileImmagine f;
    if (!apri(percorso, &f, errore))
        return {};
    return decodifica(f.dati, {}, errore);
}

bool scrivi(const QImage &foto, const QString &percorso, QString *errore) {
    const QByteArray formato = QFileInfo(percorso).suffix().toLower().toLatin1();
    if (foto.isNull() || !QImageWriter::supportedImageFormats().contains(formato == "jpeg" ? "jpg" : formato)) {
        if (errore)
            *errore = foto.isNull() ? QStringLiteral("Nessuna immagine da salvare.")
                                    : QStringLiteral("Il formato indicato dall'estensione del file non è supportato.");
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
