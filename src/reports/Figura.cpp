#include "Figura.h"

#include "FileSicuro.h"
#include "Motivo.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {
constexpr qint64 kLimiteByte = qint64(Figura::kLimiteMegabyte) * 1024 * 1024;
const QString kNonImmagine = QStringLiteral("Il file non contiene un'immagine in formato Jpeg, Bitmap o Png.");
const QString kDanneggiata = QStringLiteral("L'immagine è danneggiata o incompleta.");

// Formats that may ask for any size (vector pictures above all) are not read.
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
        return kDanneggiata;
    }
}

void imposta(QString *errore, const QString &motivo) {
    if (errore)
        *errore = motivo;
}

// Decodes a picture's bytes whole, or straight to a size (as shown): JPEG then decodes only the detail that
// size needs.
QImage decodifica(const QByteArray &dati, QSize dimensione, QString *errore) {
    QBuffer buffer;
    buffer.setData(dati);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setAllocationLimit(Figura::kLimiteMegabyte);
    lettore.setAutoTransform(true);
    if (!dimensione.isEmpty()) {
        if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
            dimensione.transpose();
        lettore.setQuality(100); // smooth scaling after the decoder's own reduction
        lettore.setScaledSize(dimensione);
    }
    QImage foto = lettore.read();
    if (foto.isNull())
        imposta(errore, motivoLettura(lettore));
    return foto;
}

// A picture held decoded, at another size: a large one is first thinned out quickly, then smoothed.
QImage ridotta(const QImage &foto, QSize dimensione) {
    if (foto.size() == dimensione)
        return foto;
    if (foto.width() > 4 * dimensione.width() && foto.height() > 4 * dimensione.height())
        return foto.scaled(dimensione * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .scaled(dimensione, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return foto.scaled(dimensione, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

Figura::Figura(const QImage &immagine) : m_dimensione(immagine.size()), m_immagine(immagine) {}

Figura Figura::leggi(const QString &percorso, QString *errore) {
    QFile file(percorso);
    if (!file.exists()) {
        imposta(errore, QStringLiteral("Il file non esiste."));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        imposta(errore, QStringLiteral("Il file non può essere letto (") + Motivo::italiano(file.errorString()) +
                            QStringLiteral(")."));
        return {};
    }
    if (file.size() > kLimiteByte) {
        imposta(errore, QStringLiteral("Il file è troppo grande."));
        return {};
    }
    const QByteArray dati = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        imposta(errore, QStringLiteral("Il file non può essere letto (") + Motivo::italiano(file.errorString()) +
                            QStringLiteral(")."));
        return {};
    }
    QBuffer buffer;
    buffer.setData(dati);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setAutoTransform(true);
    if (dati.isEmpty() || !lettore.canRead()) {
        imposta(errore, dati.isEmpty() ? kNonImmagine : motivoLettura(lettore));
        return {};
    }
    const QByteArray formato = lettore.format();
    if (!formatoAmmesso(formato)) {
        imposta(errore, kNonImmagine);
        return {};
    }
    // The header tells the size: a picture too large is refused before any pixel memory is taken.
    QSize dimensione = lettore.size();
    if (dimensione.isValid() && qint64(dimensione.width()) * dimensione.height() * 4 > kLimiteByte) {
        imposta(errore, QStringLiteral("L'immagine è troppo grande (%1 x %2 pixel).")
                            .arg(dimensione.width())
                            .arg(dimensione.height()));
        return {};
    }
    if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
        dimensione.transpose();
    Figura f;
    if ((formato == "jpeg" || formato == "jpg") && !dimensione.isEmpty()) {
        f.m_jpeg = dati;
        f.m_dimensione = dimensione;
        return f;
    }
    const QImage intera = decodifica(dati, {}, errore);
    if (intera.isNull())
        return {};
    return Figura(intera);
}

QImage Figura::intera(QString *errore) const {
    if (!m_immagine.isNull() || m_jpeg.isEmpty())
        return m_immagine;
    return decodifica(m_jpeg, {}, errore);
}

QImage Figura::entro(QSize massima, QString *errore) const {
    if (!m_immagine.isNull() || m_jpeg.isEmpty())
        return m_immagine;
    QSize dimensione = m_dimensione;
    if (dimensione.width() > massima.width() || dimensione.height() > massima.height())
        dimensione = dimensione.scaled(massima, Qt::KeepAspectRatio).expandedTo({1, 1});
    return decodifica(m_jpeg, dimensione == m_dimensione ? QSize() : dimensione, errore);
}

QImage Figura::aDimensione(QSize dimensione, QString *errore) const {
    if (isNull() || dimensione.isEmpty())
        return {};
    if (!m_immagine.isNull())
        return ridotta(m_immagine, dimensione);
    return decodifica(m_jpeg, dimensione == m_dimensione ? QSize() : dimensione, errore);
}

bool Figura::salva(const QString &percorso, QString *errore) const {
    const QByteArray formato = QFileInfo(percorso).suffix().toLower().toLatin1();
    // The file's own bytes: nothing is lost to a new encoding, and nothing needs decoding.
    if (!m_jpeg.isEmpty() && (formato == "jpg" || formato == "jpeg"))
        return FileSicuro::scriviIntero(percorso, m_jpeg, errore);
    const QImage foto = intera();
    if (foto.isNull() || !QImageWriter::supportedImageFormats().contains(formato == "jpeg" ? "jpg" : formato)) {
        imposta(errore, foto.isNull()
                            ? QStringLiteral("Nessuna immagine da salvare.")
                            : QStringLiteral("Il formato indicato dall'estensione del file non è supportato."));
        return false;
    }
    QByteArray dati;
    QBuffer buffer(&dati);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter scrittore(&buffer, formato);
    // Posters are re-encoded at every save: a high quality keeps them faithful after many saves.
    scrittore.setQuality(95);
    if (!scrittore.write(foto)) {
        imposta(errore, scrittore.errorString());
        return false;
    }
    return FileSicuro::scriviIntero(percorso, dati, errore);
}
