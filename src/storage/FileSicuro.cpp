#include "FileSicuro.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace {

// QTemporaryFile opens only buffered from outside; the write must see the system's own count.
class Temporaneo final : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool apriSenzaBuffer() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

constexpr int kLettereCasuali = 6;

// The reason a file call just failed: Qt's when it gave one, else the system's.
QString motivoDi(const QFileDevice &file, int numero) {
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QStringLiteral("Unknown error") ? Motivo::diErrore(numero)
                                                                         : Motivo::italiano(motivo);
}

} // namespace

FileSicuro::~FileSicuro() = default;

bool FileSicuro::fallisci(const QString &motivo) {
    if (!m_fallito)
        m_errore = motivo;
    m_fallito = true;
    m_temporaneo.reset(); // removes the temporary file, named or not
    return false;
}

bool FileSicuro::apri() {
    m_inizio = QDateTime::currentDateTimeUtc();
    const QFileInfo destinazione(m_percorso);
    if (destinazione.exists() && !destinazione.isFile())
        return fallisci(destinazione.isDir() ? QStringLiteral("è una cartella")
                                             : QStringLiteral("non è un file normale (un dispositivo o un canale): "
                                                              "si scrive solo su un file normale o su un nome nuovo"));
    if (destinazione.exists() && !destinazione.isWritable())
        return fallisci(QStringLiteral("il file esistente è in sola lettura"));
    // Through a link to the file it leads to, so that the link stays a link.
    m_destinazione = destinazione.exists() ? destinazione.canonicalFilePath() : destinazione.absoluteFilePath();
    const QFileInfo vera(m_destinazione);
    if (!vera.absoluteDir().exists())
        return fallisci(QStringLiteral("cartella inesistente: ") + QDir::toNativeSeparators(vera.absolutePath()));
    // A long name is shortened in the temporary one, which must stay within the system's limit.
    auto temporaneo = std::make_unique<Temporaneo>(vera.absolutePath() + u'/' + vera.fileName().left(180) +
                                                   QStringLiteral(".XXXXXX") + QLatin1String(kSuffissoTemporaneo));
    if (!temporaneo->apriSenzaBuffer()) {
        const int numero = errno;
        return fallisci(motivoDi(*temporaneo, numero));
    }
    // The old file's permissions carry over; a new file is readable by all and writable by its owner.
    temporaneo->setPermissions(vera.exists() ? vera.permissions()
                                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    m_temporaneo = std::move(temporaneo);
    return true;
}

bool FileSicuro::scrivi(const char *dati, qint64 quanti) {
    if (m_fallito || !m_temporaneo)
        return fallisci(QStringLiteral("file non aperto"));
    while (quanti > 0) {
        const qint64 scritti = m_temporaneo->write(dati, quanti);
        if (scritti <= 0) {
            const int numero = errno;
            return fallisci(scritti == 0 ? QStringLiteral("scrittura incompleta") : motivoDi(*m_temporaneo, numero));
        }
        dati += scritti;
        quanti -= scritti;
    }
    return true;
}

bool FileSicuro::sincronizza() {
    if (m_fallito || !m_temporaneo)
        return fallisci(QStringLiteral("file non aperto"));
    QString motivo;
    return Piattaforma::scriviSuDisco(*m_temporaneo, &motivo) || fallisci(motivo);
}

bool FileSicuro::conferma() {
    if (m_fallito || !m_temporaneo)
        return fallisci(QStringLiteral("file non aperto"));
    QString motivo;
    if (!Piattaforma::scriviSuDisco(*m_temporaneo, &motivo))
        return fallisci(motivo);
    // Asking for the name gives a nameless file its name; closed before the rename, as some systems require.
    const QString nomeTemporaneo = m_temporaneo->fileName();
    m_temporaneo->close();
    std::error_code errore;
    std::filesystem::rename(std::filesystem::path(nomeTemporaneo.toStdU16String()),
                            std::filesystem::path(m_destinazione.toStdU16String()), errore);
    if (errore)
        return fallisci(Motivo::diErrore(errore.value()));
    m_temporaneo->setAutoRemove(false);
    m_temporaneo.reset();
    rimuoviResti();
    return true;
}

void FileSicuro::rimuoviResti() const {
    // Left by a writer of this target killed between naming its temporary file and the rename. Only files
    // older than this write: one a writer running beside it has just named is its own to rename.
    const QFileInfo vera(m_destinazione);
    const QString prima = vera.fileName().left(180) + u'.';
    const QString dopo = QLatin1String(kSuffissoTemporaneo);
    QDir cartella = vera.absoluteDir();
    for (const QFileInfo &voce : cartella.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString nome = voce.fileName();
        if (nome.size() == prima.size() + kLettereCasuali + dopo.size() && nome.startsWith(prima) &&
            nome.endsWith(dopo) && voce.lastModified().toUTC() <= m_inizio)
            cartella.remove(nome);
    }
}

bool FileSicuro::scriviIntero(const QString &percorso, const QByteArray &dati, QString *errore) {
    FileSicuro f(percorso);
    const bool ok = f.apri() && f.scrivi(dati) && f.conferma();
    if (!ok && errore)
        *errore = f.errore();
    return ok;
}
