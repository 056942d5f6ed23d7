#include "FileSicuro.h"

#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// QTemporaryFile opens only buffered from outside; the write must see the system's own count.
class Temporaneo final : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool apriSenzaBuffer() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

constexpr int kLettereCasuali = 6;

// "<name>.XXXXXX.cinarca-tmp": a name, a dot, six letters or digits, our ending.
bool restoTemporaneo(const QString &nome) {
    const QString fine = QLatin1String(FileSicuro::kSuffissoTemporaneo);
    const qsizetype coda = 1 + kLettereCasuali + fine.size();
    if (nome.size() <= coda || !nome.endsWith(fine) || nome[nome.size() - coda] != u'.')
        return false;
    for (qsizetype i = nome.size() - coda + 1; i < nome.size() - fine.size(); ++i) {
        const char16_t c = nome[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// The part of a target's name its temporary name keeps: whole characters, at most so many bytes that the
// temporary name stays within the system's limit.
QString prefissoTemporaneo(const QString &nome) {
    const qsizetype massimo = FileSicuro::kMassimoByteNome - FileSicuro::kByteCodaTemporanea;
    qsizetype byte = 0;
    qsizetype i = 0;
    while (i < nome.size()) {
        const qsizetype passo = nome[i].isHighSurrogate() && i + 1 < nome.size() ? 2 : 1;
        const qsizetype peso = FileSicuro::byteNome(nome.mid(i, passo));
        if (byte + peso > massimo)
            break;
        byte += peso;
        i += passo;
    }
    return nome.left(i);
}

// The reason a file call just failed: Qt's when it gave one, else the system's.
QString motivoDi(const QFileDevice &file, int numero) {
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QStringLiteral("Unknown error") ? Motivo::diErrore(numero)
                                                                         : Motivo::italiano(motivo);
}

} // namespace

QString FileSicuro::motivoRifiuto(Bersaglio tipo) {
    using B = Bersaglio;
    QString cosa;
    switch (tipo) {
    case B::Collezione:
        cosa = QStringLiteral("una collezione");
        break;
    case B::Giornale:
        cosa = QStringLiteral("il giornale di un'operazione su una collezione");
        break;
    case B::Blocco:
        cosa = QStringLiteral("il blocco di una collezione in uso");
        break;
    case B::Locandina:
        cosa = QStringLiteral("un file della cartella delle locandine");
        break;
    case B::Allegato:
        cosa = QStringLiteral("un file della cartella dei documenti allegati");
        break;
    case B::Cestino:
        cosa = QStringLiteral("il cestino di una collezione");
        break;
    case B::ArchivioPassword:
        cosa = QStringLiteral("l'archivio delle password");
        break;
    case B::Programma:
        return QStringLiteral("è un file del programma stesso: non viene sostituito");
    case B::Guida:
        return QStringLiteral("è la guida del programma: non viene sostituita");
    case B::File:
        break;
    }
    return QStringLiteral("è un file di dati del programma (%1): non viene sostituito").arg(cosa);
}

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
    if (destinazione.isSymLink())
        return fallisci(QStringLiteral("è un collegamento simbolico: per sicurezza non si scrive attraverso un "
                                       "collegamento, che porterebbe la scrittura su un altro file"));
    if (destinazione.exists() && !destinazione.isFile())
        return fallisci(destinazione.isDir() ? QStringLiteral("è una cartella")
                                             : QStringLiteral("non è un file normale (un dispositivo o un canale): "
                                                              "si scrive solo su un file normale o su un nome nuovo"));
    if (destinazione.exists() && !destinazione.isWritable())
        return fallisci(QStringLiteral("il file esistente è in sola lettura"));
    m_destinazione = destinazione.absoluteFilePath();
    const QFileInfo vera(m_destinazione);
    if (!vera.absoluteDir().exists())
        return fallisci(QStringLiteral("cartella inesistente: ") + QDir::toNativeSeparators(vera.absolutePath()));
    const Bersaglio tipo = tipoDelProgramma(m_destinazione);
    if (tipo != Bersaglio::File && tipo != m_bersaglio)
        return fallisci(motivoRifiuto(tipo));
    auto temporaneo = std::make_unique<Temporaneo>(vera.absolutePath() + u'/' + nomeTemporaneo(vera.fileName()));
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

namespace {
constexpr qint64 kPassoVersoDisco = 8 << 20;
} // namespace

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
        m_scritti += scritti;
    }
    // A long file is handed to the disk as it grows, without waiting: the wait for the disk at the end is then
    // for the last piece only, not for the whole file after all the work.
    if (m_scritti - m_avviati >= kPassoVersoDisco && m_temporaneo->flush()) {
        Piattaforma::avviaVersoDisco(*m_temporaneo, m_avviati, m_scritti - m_avviati);
        m_avviati = m_scritti;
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
    const QString temporaneo = m_temporaneo->fileName();
    m_temporaneo->close();
    // A link put in the target's place since apri() is replaced itself: a rename never writes through one.
    std::error_code errore;
    std::filesystem::rename(std::filesystem::path(temporaneo.toStdU16String()),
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
    const QString prima = prefissoTemporaneo(vera.fileName()) + u'.';
    const QString dopo = QLatin1String(kSuffissoTemporaneo);
    QDir cartella = vera.absoluteDir();
    for (const QFileInfo &voce : cartella.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString nome = voce.fileName();
        if (nome.size() == prima.size() + kLettereCasuali + dopo.size() && nome.startsWith(prima) &&
            restoTemporaneo(nome) && !voce.isSymLink() && voce.lastModified().toUTC() <= m_inizio)
            cartella.remove(nome);
    }
}

QString FileSicuro::nomeTemporaneo(const QString &nome) {
    return prefissoTemporaneo(nome) + QStringLiteral(".XXXXXX") + QLatin1String(kSuffissoTemporaneo);
}

qsizetype FileSicuro::byteNome(const QString &nome) {
    return QFile::encodeName(nome).size();
}

FileSicuro::Bersaglio FileSicuro::tipoDelProgramma(const QString &percorso) {
    const QFileInfo info(percorso);
    const QString nome = info.fileName();
    const QString cartella = info.absolutePath();
    const auto finisce = [&](const char *coda) { return nome.endsWith(QLatin1String(coda), Qt::CaseInsensitive); };
    const auto chiamato = [&](const QString &altro) { return nome.compare(altro, Qt::CaseInsensitive) == 0; };
    // Folders compared by identity: a linked folder that leads to the program folder is the program folder.
    const QString programma = Percorsi::cartellaProgramma();
    const bool nelProgramma = Piattaforma::stessoFile(cartella, programma);
    if (nelProgramma) {
        if (finisce(".dvd"))
            return Bersaglio::Collezione;
        if (finisce(".dvd.giornale"))
            return Bersaglio::Giornale;
        if (finisce(".dvd.cestino"))
            return Bersaglio::Cestino;
        if (finisce(".dvd.lock") || finisce(".dvd.lock.rmlock"))
            return Bersaglio::Blocco;
        if (chiamato(QFileInfo(Percorsi::percorsoPassword()).fileName()))
            return Bersaglio::ArchivioPassword;
    }
    const QString eseguibili = Percorsi::cartellaEseguibili();
    if (nelProgramma || (!eseguibili.isEmpty() && Piattaforma::stessoFile(cartella, eseguibili))) {
        for (const QString &e : Percorsi::nomiEseguibili())
            if (chiamato(e))
                return Bersaglio::Programma;
        if (chiamato(QFileInfo(Percorsi::percorsoGuida()).fileName()))
            return Bersaglio::Guida;
    }
    // Where the poster or attachments folder leads back to the program folder, the program folder's rules hold.
    if (!nelProgramma)
        for (const auto &[sotto, tipo] : {std::pair{Percorsi::cartellaFoto(), Bersaglio::Locandina},
                                          std::pair{Percorsi::cartellaAllegati(), Bersaglio::Allegato},
                                          std::pair{Percorsi::cartellaCestino(), Bersaglio::Cestino}})
            if (Piattaforma::stessoFile(cartella, sotto))
                return tipo;
    return Bersaglio::File;
}

QByteArray FileSicuro::leggiIntero(const QString &percorso, qint64 limite) {
    QFile file(percorso);
    QString motivo;
    if (!Piattaforma::apriFileNormale(file, &motivo))
        throw ErroreLettura(motivo.toStdString());
    const std::string troppo =
        QStringLiteral("file troppo grande (oltre %1 byte): non viene letto").arg(limite).toStdString();
    if (file.size() > limite)
        throw ErroreLettura(troppo);
    // Bounded also if it grows meanwhile.
    QByteArray letti = file.read(limite + 1);
    if (file.error() != QFileDevice::NoError)
        throw ErroreLettura(Motivo::italiano(file.errorString()).toStdString());
    if (letti.size() > limite)
        throw ErroreLettura(troppo);
    return letti;
}

int FileSicuro::rimuoviAbbandonati(const QString &cartella, qint64 eta, QStringList *rimossi) {
    QDir dir(cartella);
    const QDateTime soglia = QDateTime::currentDateTimeUtc().addSecs(-eta);
    int quanti = 0;
    // Names first: a poster folder may hold a hundred thousand files, and only ours need a look at their times.
    QDirIterator voci(cartella, {QStringLiteral("*") + QLatin1String(kSuffissoTemporaneo)},
                      QDir::Files | QDir::Hidden | QDir::System);
    while (voci.hasNext()) {
        voci.next();
        const QFileInfo voce = voci.fileInfo();
        // A file changed within the last minute may be a live writer's, about to be renamed.
        if (!restoTemporaneo(voce.fileName()) || voce.isSymLink() || !voce.isFile() ||
            voce.lastModified().toUTC() > soglia)
            continue;
        if (dir.remove(voce.fileName())) {
            ++quanti;
            if (rimossi)
                rimossi->append(voce.fileName());
        }
    }
    return quanti;
}

void FileSicuro::scriviIntero(const QString &percorso, const QByteArray &dati, Bersaglio bersaglio) {
    FileSicuro f(percorso, bersaglio);
    if (!(f.apri() && f.scrivi(dati) && f.conferma()))
        throw ErroreScrittura(f.errore().toStdString());
}
