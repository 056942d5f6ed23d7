#include "Figura.h"

#include "FileSicuro.h"
#include "Motivo.h"
#include "Piattaforma.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <memory>

namespace {
constexpr qint64 kLimiteByte = qint64(Figura::kLimiteMegabyte) * 1024 * 1024;
constexpr qint64 kLimitePixel = qint64(Figura::kLimiteMegapixel) * 1024 * 1024;
const QString kNonImmagine = QStringLiteral("Il file non contiene un'immagine in formato Jpeg, Bitmap o Png.");
const QString kDanneggiata = QStringLiteral("L'immagine è danneggiata o incompleta.");
const QString kInterrotta = QStringLiteral("La lettura dell'immagine è stata interrotta.");

QString troppoGrande(QSize dimensione) {
    return QStringLiteral("L'immagine è troppo grande (%1 x %2 pixel).")
        .arg(dimensione.width())
        .arg(dimensione.height());
}

// What a JPEG's segments tell before any decoding: its scans, and what a progressive decode must hold.
struct StrutturaJpeg {
    int scansioni = 0;
    bool progressiva = false;
    qint64 byteCoefficienti = 0; // a progressive decode keeps every coefficient of the picture, 2 bytes each
};

StrutturaJpeg struttura(const QByteArray &jpeg) {
    StrutturaJpeg s;
    const auto *b = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return s;
    qsizetype i = 2;
    while (i + 1 < n) {
        if (b[i] != 0xFF || b[i + 1] == 0xFF) { // stray or fill bytes between segments
            ++i;
            continue;
        }
        const uchar marcatore = b[i + 1];
        if (marcatore == 0xD9)
            break;
        if (marcatore == 0x00 || marcatore == 0x01 || (marcatore >= 0xD0 && marcatore <= 0xD7)) {
            i += 2; // markers without a length
            continue;
        }
        if (i + 3 >= n)
            break;
        const int lunghezza = (b[i + 2] << 8) | b[i + 3];
        const qsizetype corpo = i + 4;
        const bool sof =
            marcatore >= 0xC0 && marcatore <= 0xCF && marcatore != 0xC4 && marcatore != 0xC8 && marcatore != 0xCC;
        if (sof && corpo + 6 <= n) {
            s.progressiva = marcatore == 0xC2 || marcatore == 0xC6 || marcatore == 0xCA || marcatore == 0xCE;
            const qint64 altezza = (b[corpo + 1] << 8) | b[corpo + 2];
            const qint64 larghezza = (b[corpo + 3] << 8) | b[corpo + 4];
            const int componenti = b[corpo + 5];
            int hMax = 1, vMax = 1;
            for (int c = 0; c < componenti && corpo + 8 + 3 * c < n; ++c) {
                hMax = std::max(hMax, b[corpo + 7 + 3 * c] >> 4);
                vMax = std::max(vMax, b[corpo + 7 + 3 * c] & 15);
            }
            s.byteCoefficienti = 0;
            for (int c = 0; c < componenti && corpo + 8 + 3 * c < n; ++c) {
                const int h = std::max(1, b[corpo + 7 + 3 * c] >> 4), v = std::max(1, b[corpo + 7 + 3 * c] & 15);
                const qint64 blocchiX = ((larghezza * h + hMax - 1) / hMax + 7) / 8;
                const qint64 blocchiY = ((altezza * v + vMax - 1) / vMax + 7) / 8;
                s.byteCoefficienti += blocchiX * blocchiY * 64 * 2;
            }
        }
        i += 2 + lunghezza;
        if (marcatore == 0xDA) {
            ++s.scansioni;
            // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
            while (i + 1 < n) {
                const void *ff = std::memchr(b + i, 0xFF, std::size_t(n - i));
                if (!ff) {
                    i = n;
                    break;
                }
                i = static_cast<const uchar *>(ff) - b;
                if (i + 1 < n && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) && b[i + 1] != 0xFF)
                    break;
                ++i;
            }
        }
    }
    return s;
}

// A picture's bytes for the decoder, given a few kilobytes at a time so that a decode given up by its caller
// finds its input at an end and stops.
class BytesInterrompibili final : public QIODevice {
public:
    BytesInterrompibili(const QByteArray &dati, const Figura::Interruzione *interruzione)
        : m_dati(dati), m_interruzione(interruzione) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_dati.size(); }

protected:
    qint64 readData(char *dove, qint64 quanti) override {
        if (m_interruzione->load(std::memory_order_relaxed))
            return -1;
        const qint64 da = pos();
        const qint64 n = std::min(quanti, qint64(m_dati.size()) - da);
        if (n <= 0)
            return 0;
        std::memcpy(dove, m_dati.constData() + da, std::size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_dati;
    const Figura::Interruzione *m_interruzione;
};

bool interrotta(const Figura::Interruzione *interruzione) {
    return interruzione && interruzione->load(std::memory_order_relaxed);
}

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

// The file written whole; false with the Italian reason, the result a picture's save gives.
bool scriviFile(const QString &percorso, const QByteArray &dati, QString *errore, FileSicuro::Bersaglio bersaglio) {
    try {
        FileSicuro::scriviIntero(percorso, dati, bersaglio);
        return true;
    } catch (const ErroreScrittura &e) {
        imposta(errore, QString::fromUtf8(e.what()));
        return false;
    }
}

// Decodes a picture's bytes whole, or straight to a size (as shown): JPEG then decodes only the detail that
// size needs.
QImage decodifica(const QByteArray &dati, QSize dimensione, QString *errore,
                  const Figura::Interruzione *interruzione = nullptr) {
    // Whole bytes at once when nobody may give up waiting: the decoder then reads them in place.
    QBuffer buffer;
    std::unique_ptr<QIODevice> aPezzi;
    if (interruzione) {
        aPezzi = std::make_unique<BytesInterrompibili>(dati, interruzione);
    } else {
        buffer.setData(dati);
        buffer.open(QIODevice::ReadOnly);
    }
    QImageReader lettore(aPezzi ? aPezzi.get() : static_cast<QIODevice *>(&buffer));
    lettore.setAllocationLimit(Figura::kLimiteMegabyte);
    lettore.setAutoTransform(true);
    if (!dimensione.isEmpty()) {
        if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
            dimensione.transpose();
        lettore.setQuality(100); // smooth scaling after the decoder's own reduction
        lettore.setScaledSize(dimensione);
    }
    const QSize uscita = dimensione.isEmpty() ? lettore.size() : dimensione;
    if (uscita.isValid() && qint64(uscita.width()) * uscita.height() * 4 > kLimiteByte) {
        imposta(errore, troppoGrande(lettore.size()));
        return {};
    }
    QImage foto = lettore.read();
    if (interrotta(interruzione)) {
        imposta(errore, kInterrotta);
        return {};
    }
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

Figura Figura::leggi(const QString &percorso, QString *errore, const Interruzione *interruzione) {
    QFile file(percorso);
    if (!QFileInfo::exists(percorso)) {
        imposta(errore, QStringLiteral("Il file non esiste."));
        return {};
    }
    QString motivo;
    if (!Piattaforma::apriFileNormale(file, &motivo)) {
        // Either "not a regular file ..." or the system's reason for an open that failed.
        imposta(errore, motivo.startsWith(QLatin1String("non "))
                            ? QStringLiteral("Il file ") + motivo + u'.'
                            : QStringLiteral("Il file non può essere letto (") + motivo + QStringLiteral(")."));
        return {};
    }
    // A regular file: its size is known, and no more than that is read even if it grows meanwhile.
    const qint64 dimensioneFile = file.size();
    if (dimensioneFile > kLimiteByte) {
        imposta(errore, QStringLiteral("Il file è troppo grande."));
        return {};
    }
    const QByteArray dati = file.read(dimensioneFile);
    if (file.error() != QFileDevice::NoError) {
        imposta(errore, QStringLiteral("Il file non può essere letto (") + Motivo::italiano(file.errorString()) +
                            QStringLiteral(")."));
        return {};
    }
    file.close();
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
    const bool jpeg = formato == "jpeg" || formato == "jpg";
    QSize dimensione = lettore.size();
    if (jpeg) {
        // Held as its bytes and decoded to the size shown, a JPEG may be larger than a picture held whole; what
        // the decoder must walk or keep is bounded instead, and checked before it starts.
        const StrutturaJpeg s = struttura(dati);
        if (s.scansioni > kMassimoScansioni) {
            imposta(errore, QStringLiteral("L'immagine Jpeg è divisa in %1 passate progressive (se ne accettano al "
                                           "massimo %2): la sua decodifica richiederebbe troppo tempo.")
                                .arg(s.scansioni)
                                .arg(kMassimoScansioni));
            return {};
        }
        if (dimensione.isValid() && (qint64(dimensione.width()) * dimensione.height() > kLimitePixel ||
                                     (s.progressiva && s.byteCoefficienti > kLimiteByte))) {
            imposta(errore, troppoGrande(dimensione));
            return {};
        }
    } else if (dimensione.isValid() && qint64(dimensione.width()) * dimensione.height() * 4 > kLimiteByte) {
        // The header tells the size: a picture too large is refused before any pixel memory is taken.
        imposta(errore, troppoGrande(dimensione));
        return {};
    }
    if (lettore.transformation() & QImageIOHandler::TransformationRotate90)
        dimensione.transpose();
    Figura f;
    if (jpeg && !dimensione.isEmpty()) {
        f.m_jpeg = dati;
        f.m_dimensione = dimensione;
        return f;
    }
    const QImage intera = decodifica(dati, {}, errore, interruzione);
    if (intera.isNull())
        return {};
    return Figura(intera);
}

QImage Figura::intera(QString *errore) const {
    if (!m_immagine.isNull() || m_jpeg.isEmpty())
        return m_immagine;
    return decodifica(m_jpeg, {}, errore);
}

QImage Figura::entro(QSize massima, QString *errore, const Interruzione *interruzione) const {
    if (!m_immagine.isNull() || m_jpeg.isEmpty())
        return m_immagine;
    QSize dimensione = m_dimensione;
    if (dimensione.width() > massima.width() || dimensione.height() > massima.height())
        dimensione = dimensione.scaled(massima, Qt::KeepAspectRatio).expandedTo({1, 1});
    return decodifica(m_jpeg, dimensione == m_dimensione ? QSize() : dimensione, errore, interruzione);
}

QImage Figura::aDimensione(QSize dimensione, QString *errore, const Interruzione *interruzione) const {
    if (isNull() || dimensione.isEmpty())
        return {};
    if (!m_immagine.isNull())
        return ridotta(m_immagine, dimensione);
    return decodifica(m_jpeg, dimensione == m_dimensione ? QSize() : dimensione, errore, interruzione);
}

QByteArray Figura::codifica(const QByteArray &formato, QString *errore) const {
    // The file's own bytes: nothing is lost to a new encoding, and nothing needs decoding.
    if (!m_jpeg.isEmpty() && (formato == "jpg" || formato == "jpeg"))
        return m_jpeg;
    const QImage foto = intera();
    if (foto.isNull() || !QImageWriter::supportedImageFormats().contains(formato == "jpeg" ? "jpg" : formato)) {
        imposta(errore, foto.isNull()
                            ? QStringLiteral("Nessuna immagine da salvare.")
                            : QStringLiteral("Il formato indicato dall'estensione del file non è supportato."));
        return {};
    }
    QByteArray dati;
    QBuffer buffer(&dati);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter scrittore(&buffer, formato);
    // Posters are re-encoded at every save: a high quality keeps them faithful after many saves.
    scrittore.setQuality(95);
    if (!scrittore.write(foto)) {
        imposta(errore, scrittore.errorString());
        return {};
    }
    return dati;
}

QByteArray Figura::comeJpeg(QString *errore) const {
    return codifica("jpg", errore);
}

bool Figura::salva(const QString &percorso, QString *errore, FileSicuro::Bersaglio bersaglio) const {
    const QByteArray dati = codifica(QFileInfo(percorso).suffix().toLower().toLatin1(), errore);
    return !dati.isEmpty() && scriviFile(percorso, dati, errore, bersaglio);
}

int Figura::contaScansioni(const QByteArray &jpeg) {
    return struttura(jpeg).scansioni;
}
