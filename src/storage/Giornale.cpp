/*
 * Keeps a collection's changes recoverable across a kill or power cut: before a deletion, an
 * append or a replacement changes the files, a short text journal describing it is written beside
 * the collection with FileSicuro and its folder brought to disk; when the change is complete the
 * journal is removed. recupera reads a leftover journal and, from the collection's size and record
 * hashes, either undoes the operation, completes it, or sets the journal aside if the file no
 * longer matches. Poster renumbering for deletions is done and undone here as well, each step
 * inferred from which files are on disk. A mutex-guarded warning list and an optional probe hook
 * are the only shared state.
 */
#include "Giornale.h"

#include "Cestino.h"
#include "Errori.h"
#include "FileSicuro.h"
#include "Motivo.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace Giornale {

namespace {

// Hook called by sonda at named points (each poster rename passes "locandina"); while empty, sonda
// does nothing.
std::function<void(const char *)> g_sonda;
// Guards g_avvisi, which mettiDaParte fills and prendiAvvisi empties.
std::mutex g_guardiaAvvisi;
QStringList g_avvisi;

// First line of every journal; leggi refuses any file whose first line differs.
constexpr const char *kIntestazione = "cinarca-giornale 1";
// The three values of the "operazione" line, one per kind of operation leggi can return.
constexpr const char *kEliminazione = "eliminazione";
constexpr const char *kAccodamento = "accodamento";
constexpr const char *kSostituzione = "sostituzione";
// Far above any real journal (a deletion of a million records writes about 170 KB, a restore of a million
// posters about 150 MB), and bounded.
constexpr qint64 kMassimo = 512 * 1024 * 1024;

// Built from UTF-16 so the library, not the local 8-bit encoding, produces the system's form of
// the path.
std::filesystem::path nativo(const QString &percorso) {
    return std::filesystem::path(percorso.toStdU16String());
}

using Nome = std::filesystem::path::string_type;

// Back to a QString for messages: the wide form with native separators on Windows, elsewhere the
// raw bytes decoded as Qt decodes file names.
QString testo(const std::filesystem::path &percorso) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QString::fromStdWString(percorso.native()));
#else
    return QFile::decodeName(QByteArray::fromStdString(percorso.native()));
#endif
}

// The posters' paths in the system's own form, from the prefix converted once: a deletion names two hundred
// thousand of them.
class Locandine final {
public:
    // The prefix is converted once here; each call below only appends ASCII characters to a copy
    // of it.
    explicit Locandine(const Eliminazione &e) : m_prefisso(nativo(e.prefisso).native()), m_posizione(e.posizione) {}
    // For k = 42 this is the prefix followed by "42.jpg", the same name percorsoLocandina builds.
    std::filesystem::path operator()(qint64 k) const {
        Nome nome = m_prefisso;
        for (const char c : std::to_string(k) + ".jpg")
            nome.push_back(static_cast<Nome::value_type>(c));
        return std::filesystem::path(std::move(nome));
    }
    // Where the deleted record's poster waits until the shorter collection is in place.
    std::filesystem::path accantonata() const {
        // For position 7 this is the prefix followed by "7.jpg.eliminata".
        std::filesystem::path p = (*this)(m_posizione);
        p += ".eliminata";
        return p;
    }

private:
    Nome m_prefisso;
    qint64 m_posizione;
};

// A link counts as there even when it leads nowhere: it is moved like any poster.
bool presenteSulDisco(const std::filesystem::path &percorso) {
    std::error_code errore;
    // symlink_status does not follow a link; on an error the status is unknown, so the path counts
    // as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(percorso, errore));
}

// Renames with the library's replace-on-rename behaviour; on failure the reason goes into motivo
// as "path: reason" and false is returned.
bool rinomina(const std::filesystem::path &da, const std::filesystem::path &a, QString *motivo) {
    std::error_code errore;
    std::filesystem::rename(da, a, errore);
    if (errore && motivo)
        *motivo = testo(da) + QStringLiteral(": ") + Motivo::diErrore(errore.value());
    return !errore;
}

QString cartellaDi(const QString &percorso) {
    return QFileInfo(percorso).absolutePath();
}

// Brings the folder's entries (renames, creations, removals) to disk; a failure throws
// ErroreAccesso with "cosa: folder: reason".
void sincronizza(const QString &cartella, const QString &cosa) {
    QString motivo;
    if (!Piattaforma::scriviCartellaSuDisco(cartella, &motivo))
        throw ErroreAccesso(
            (cosa + QStringLiteral(": ") + QDir::toNativeSeparators(cartella) + QStringLiteral(": ") + motivo)
                .toStdString());
}

// Bersaglio::Giornale is the only kind FileSicuro lets onto a *.dvd.giornale; its ErroreScrittura
// becomes ErroreAccesso, and the folder is synced afterwards so the journal's name is on disk
// before the collection is touched.
void scriviTesto(const QString &percorsoCollezione, const QByteArray &testo) {
    const QString g = percorso(percorsoCollezione);
    try {
        FileSicuro::scriviIntero(g, testo, FileSicuro::Bersaglio::Giornale);
    } catch (const ErroreScrittura &e) {
        throw ErroreAccesso((QStringLiteral("giornale: ") + QDir::toNativeSeparators(g) + QStringLiteral(": ") +
                             QString::fromUtf8(e.what()))
                                .toStdString());
    }
    sincronizza(cartellaDi(g), QStringLiteral("giornale"));
}

// Every parse failure ends here, so recupera stops with an error instead of acting on a half-read
// journal.
[[noreturn]] void illeggibile(const QString &g, const char *perche) {
    throw ErroreAccesso((QStringLiteral("giornale di un'operazione interrotta illeggibile: ") +
                         QDir::toNativeSeparators(g) + QStringLiteral(": ") + QString::fromUtf8(perche))
                            .toStdString());
}

using Operazione = std::variant<Eliminazione, Accodamento, Sostituzione>;

// "size first last" with "-" for a missing hash, since an empty field would break leggi's split on
// single spaces.
QByteArray scriviImpronta(const Impronta &i) {
    const auto h = [](const QByteArray &b) { return b.isEmpty() ? QByteArray("-") : b; };
    return QByteArray::number(i.dimensione) + ' ' + h(i.prima) + ' ' + h(i.ultima);
}

// A name as the system's bytes in Base64, so spaces and newlines in it can never split a line; "-"
// stands for empty and leggi maps it back.
QByteArray codifica(const QString &nome) {
    return nome.isEmpty() ? QByteArray("-") : QFile::encodeName(nome).toBase64();
}

QByteArray codificaByte(const QByteArray &b) {
    return b.isEmpty() ? QByteArray("-") : b.toBase64();
}

// Indexed by Sostituzione::Stato: leggi converts a state back by its position here, so the order
// must match the enum.
const char *const kStati[] = {"preparazione", "aperta", "confermata", "annullata"};

// Rewritten whole at each change of state; the length, record count and fingerprint are written
// only when lunghezza is at least 0, and each move carries its three paths in Base64 plus 1 or 0
// for whether a target existed before it.
QByteArray testoSostituzione(const Sostituzione &s) {
    QByteArray t = QByteArray(kIntestazione) + "\noperazione " + kSostituzione;
    t += "\nstato " + QByteArray(kStati[int(s.stato)]);
    t += "\nappoggio " + codifica(s.appoggio);
    if (s.lunghezza >= 0) {
        t += "\nlunghezza " + QByteArray::number(s.lunghezza) + "\nschede " + QByteArray::number(s.schede);
        if (s.impronta.registrata())
            t += "\nimpronta " + scriviImpronta(s.impronta);
    }
    for (const Spostamento &m : s.spostamenti)
        t += "\nsposta " + codificaByte(m.nuovo) + ' ' + codificaByte(m.bersaglio) + ' ' + codificaByte(m.accantonato) +
             (m.cera ? " 1" : " 0");
    return t + "\nfine\n";
}

// Parses the text scriviTesto wrote back into one of the three operations, checking every field
// before returning.
Operazione leggi(const QString &g) {
    if (!QFileInfo(g).isFile())
        illeggibile(g, "non è un file normale");
    QFile file(g);
    if (!file.open(QIODevice::ReadOnly))
        illeggibile(g, Motivo::italiano(file.errorString()).toUtf8().constData());
    // Reads one byte past the limit, so an oversized file is found without reading it all.
    const QByteArray testo = file.read(kMassimo + 1);
    if (testo.size() > kMassimo)
        illeggibile(g, "troppo grande");
    // A complete journal ends "fine\n", so the split leaves "fine" second to last and an empty
    // last piece: "cinarca-giornale 1\noperazione accodamento\nfine\n" gives four pieces.
    const QList<QByteArray> righe = testo.split('\n');
    if (righe.size() < 3 || righe.first() != kIntestazione || righe.value(righe.size() - 2) != "fine" ||
        !righe.last().isEmpty())
        illeggibile(g, "incompleto");
    // Strict decoding: any character outside Base64 makes the journal unreadable rather than
    // silently dropping it.
    const auto base64 = [&](const QByteArray &b) {
        const auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            illeggibile(g, "Base64 non valido");
        return *r;
    };
    const auto nome = [&](const QByteArray &b) { return b == "-" ? QString() : QFile::decodeName(base64(b)); };
    const auto byte = [&](const QByteArray &b) { return b == "-" ? QByteArray() : base64(b); };
    // Three space-separated fields with a non-negative size; the hashes are kept as the hex text
    // improntaDi produces.
    const auto impronta = [&](const QByteArray &valore) {
        const QList<QByteArray> parti = valore.split(' ');
        bool ok = parti.size() == 3;
        Impronta i;
        i.dimensione = ok ? parti[0].toLongLong(&ok) : -1;
        if (!ok || i.dimensione < 0)
            illeggibile(g, "impronta non valida");
        i.prima = parti[1] == "-" ? QByteArray() : parti[1];
        i.ultima = parti[2] == "-" ? QByteArray() : parti[2];
        return i;
    };
    QByteArray operazione, prefisso, locandine, stato;
    // -1 marks a number the journal did not give; cestino 0 means no bin entry.
    qint64 lunghezza = -1, schede = -1, posizione = -1, cestino = 0;
    QString nomeCollezione;
    Impronta prima, dopo;
    Sostituzione s;
    // Walks the lines between the header and "fine"; unknown keys are skipped, and a line with no
    // space is a key with an empty value.
    for (qsizetype i = 1; i + 2 < righe.size(); ++i) {
        const QByteArray &riga = righe[i];
        const qsizetype spazio = riga.indexOf(' ');
        const QByteArray chiave = riga.left(spazio), valore = spazio < 0 ? QByteArray() : riga.mid(spazio + 1);
        bool ok = true;
        if (chiave == "operazione")
            operazione = valore;
        else if (chiave == "lunghezza")
            lunghezza = valore.toLongLong(&ok);
        else if (chiave == "schede")
            schede = valore.toLongLong(&ok);
        else if (chiave == "posizione")
            posizione = valore.toLongLong(&ok);
        else if (chiave == "prefisso")
            prefisso = valore;
        else if (chiave == "locandine")
            locandine = valore;
        else if (chiave == "impronta")
            prima = impronta(valore);
        else if (chiave == "dopo")
            dopo = impronta(valore);
        else if (chiave == "stato")
            stato = valore;
        else if (chiave == "cestino") {
            // "count base64-name" with a count of at least 1; the name is UTF-8, as scrivi encodes
            // it.
            const QList<QByteArray> parti = valore.split(' ');
            cestino = parti.size() == 2 ? parti[0].toLongLong(&ok) : 0;
            if (parti.size() != 2 || cestino < 1)
                illeggibile(g, "voce del cestino non valida");
            nomeCollezione = QString::fromUtf8(base64(parti[1]));
        } else if (chiave == "appoggio")
            s.appoggio = nome(valore);
        else if (chiave == "sposta") {
            // Four fields with the last exactly 0 or 1; a move without a target would leave
            // recuperaSostituzione nothing to rename onto.
            const QList<QByteArray> parti = valore.split(' ');
            if (parti.size() != 4 || (parti[3] != "0" && parti[3] != "1"))
                illeggibile(g, "spostamento non valido");
            s.spostamenti.append({byte(parti[0]), byte(parti[1]), byte(parti[2]), parti[3] == "1"});
            if (s.spostamenti.last().bersaglio.isEmpty())
                illeggibile(g, "spostamento senza destinazione");
        }
        // Only the toLongLong calls clear ok.
        if (!ok)
            illeggibile(g, "numero non valido");
    }
    // A replacement needs a known state and a staging folder; its length is optional, but when
    // given it must be whole records with at least one record counted, and an absent count is
    // stored as 0.
    if (operazione == kSostituzione) {
        const auto *stato0 =
            std::find_if(std::begin(kStati), std::end(kStati), [&](const char *n) { return stato == n; });
        if (stato0 == std::end(kStati) || s.appoggio.isEmpty())
            illeggibile(g, "stato non valido");
        s.stato = Sostituzione::Stato(stato0 - std::begin(kStati));
        if (lunghezza >= 0 && (lunghezza % kDimensioneScheda != 0 || schede < 1))
            illeggibile(g, "valori fuori misura");
        s.lunghezza = lunghezza;
        s.schede = std::max<qint64>(schede, 0);
        s.impronta = prima;
        return s;
    }
    // An append needs its original length in whole records and the number of records appended, at
    // least 1.
    if (operazione == kAccodamento) {
        if (lunghezza < 0 || lunghezza % kDimensioneScheda != 0 || schede < 1)
            illeggibile(g, "valori fuori misura");
        return Accodamento{lunghezza, schede, prima};
    }
    if (operazione != kEliminazione)
        illeggibile(g, "operazione sconosciuta");
    // An aggregate in the struct's field order; a missing prefix or bitmap decodes from an empty
    // value to empty and fails the checks below.
    Eliminazione e{lunghezza, schede,  posizione,     QFile::decodeName(base64(prefisso)), base64(locandine), prima,
                   dopo,      cestino, nomeCollezione};
    // The position must lie in 1..schede, the length must be exactly schede records, and the
    // bitmap one bit per record rounded up: ten records need two bytes.
    if (e.schede < 1 || e.posizione < 1 || e.posizione > e.schede || e.prefisso.isEmpty() ||
        e.lunghezza / kDimensioneScheda != e.schede || e.presenti.size() != (e.schede + 7) / 8)
        illeggibile(g, "valori fuori misura");
    return e;
}

// A journal of another file (a collection restored or copied over the one it was written for) would undo or
// redo its operation on the wrong records: it is set aside, never replayed, and the person is told.
void mettiDaParte(const QString &percorsoCollezione, const QString &g) {
    // The millisecond timestamp keeps two set-aside journals of the same collection from taking
    // one name.
    const QString altrove =
        g + QStringLiteral(".scartato-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString motivo;
    // Once renamed the journal no longer sits at its own name, so later opens neither replay nor
    // stop on it.
    if (!rinomina(nativo(g), nativo(altrove), &motivo))
        throw ErroreAccesso((QStringLiteral("il giornale di un'operazione interrotta non corrisponde alla "
                                            "collezione e non si può mettere da parte: ") +
                             motivo)
                                .toStdString());
    sincronizza(cartellaDi(g), QStringLiteral("giornale"));
    // Queued under the mutex until prendiAvvisi hands it out.
    const std::lock_guard chiave(g_guardiaAvvisi);
    g_avvisi.append(QStringLiteral("Il giornale di un'operazione interrotta non corrisponde più alla collezione %1 "
                                   "(che nel frattempo è stata sostituita): non è stato applicato ed è stato messo da "
                                   "parte in %2. La collezione non è stata toccata.")
                        .arg(QDir::toNativeSeparators(percorsoCollezione), QDir::toNativeSeparators(altrove)));
}

// The identity the file in place has now, measured as the journal measured it.
bool corrisponde(const QString &percorsoCollezione, const Impronta &attesa) {
    // A journal written without a fingerprint has nothing to compare, so it always matches.
    if (!attesa.registrata())
        return true;
    // Hashes record 1 and the last record of the count the journal saw, then compares only the
    // hashes; callers check the size themselves.
    const Impronta ora = improntaDi(percorsoCollezione, attesa.dimensione / kDimensioneScheda);
    return ora.prima == attesa.prima && ora.ultima == attesa.ultima;
}

// The staging path as stored is resolved against the collection's folder; empty stays empty so
// rimuoviAppoggio skips it.
QString assoluto(const QString &cartella, const QString &relativo) {
    return relativo.isEmpty() ? QString() : QDir(cartella).absoluteFilePath(relativo);
}

} // namespace

// Bits go least significant first: record 10 is bit 1 of byte 1; any k outside 1..schede reads as
// absent.
bool Eliminazione::presente(qint64 k) const {
    return k >= 1 && k <= schede && (static_cast<unsigned char>(presenti[(k - 1) / 8]) >> ((k - 1) % 8)) & 1;
}

QString percorso(const QString &percorsoCollezione) {
    return QFileInfo(percorsoCollezione).absoluteFilePath() + QStringLiteral(".giornale");
}

// A link, even a broken one, counts as a journal, so leggi then refuses it as not a regular file.
bool esiste(const QString &percorsoGiornale) {
    return presenteSulDisco(nativo(percorsoGiornale));
}

// The absolute form of a path as stored in a move: UTF-8 of the wide form on Windows, elsewhere
// the raw bytes, or the path as given if making it absolute fails; percorsoDi reverses it.
QByteArray byteDi(const std::filesystem::path &percorso) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(std::filesystem::absolute(percorso).native()).toUtf8();
#else
    std::error_code errore;
    const std::filesystem::path assoluto = std::filesystem::absolute(percorso, errore);
    return QByteArray::fromStdString((errore ? percorso : assoluto).native());
#endif
}

std::filesystem::path percorsoDi(const QByteArray &byte) {
#ifdef Q_OS_WIN
    return std::filesystem::path(QString::fromUtf8(byte).toStdWString());
#else
    return std::filesystem::path(byte.toStdString());
#endif
}

// Size plus SHA-1 hex of the first record and of record `schede`; with schede 3 the hashes cover
// bytes [0, one record) and [two records, three records).
Impronta improntaDi(const QString &percorsoCollezione, qint64 schede) {
    Impronta i;
    QFile file(percorsoCollezione);
    if (!file.open(QIODevice::ReadOnly)) {
        // An absent file holds no record, as an empty one: records appended to a new collection create it.
        i.dimensione = 0;
        return i;
    }
    i.dimensione = file.size();
    const auto somma = [&](qint64 n) {
        QByteArray scheda(kDimensioneScheda, Qt::Uninitialized);
        // A record that cannot be read whole (n below 1, past the end) yields an empty hash, which
        // then matches only an empty one.
        if (n < 1 || !file.seek((n - 1) * kDimensioneScheda) ||
            file.read(scheda.data(), kDimensioneScheda) != kDimensioneScheda)
            return QByteArray();
        return QCryptographicHash::hash(scheda, QCryptographicHash::Sha1).toHex();
    };
    // Passing 0 when schede is 0 makes the first hash empty too.
    i.prima = somma(schede >= 1 ? 1 : 0);
    i.ultima = somma(schede);
    return i;
}

// Both fingerprints or neither are written, since recupera compares prima for an undo and dopo for
// a completion; the bin name is UTF-8 in Base64, as leggi decodes it.
void scrivi(const QString &percorsoCollezione, const Eliminazione &e) {
    QByteArray t = QByteArray(kIntestazione) + "\noperazione " + kEliminazione;
    t += "\nlunghezza " + QByteArray::number(e.lunghezza) + "\nschede " + QByteArray::number(e.schede);
    t += "\nposizione " + QByteArray::number(e.posizione);
    t += "\nprefisso " + QFile::encodeName(e.prefisso).toBase64();
    t += "\nlocandine " + e.presenti.toBase64();
    if (e.prima.registrata() && e.dopo.registrata())
        t += "\nimpronta " + scriviImpronta(e.prima) + "\ndopo " + scriviImpronta(e.dopo);
    if (e.cestino > 0)
        t += "\ncestino " + QByteArray::number(e.cestino) + ' ' + e.nomeCollezione.toUtf8().toBase64();
    t += "\nfine\n";
    scriviTesto(percorsoCollezione, t);
}

void scrivi(const QString &percorsoCollezione, const Accodamento &a) {
    QByteArray t = QByteArray(kIntestazione) + "\noperazione " + kAccodamento;
    t += "\nlunghezza " + QByteArray::number(a.lunghezza) + "\nschede " + QByteArray::number(a.schede);
    if (a.impronta.registrata())
        t += "\nimpronta " + scriviImpronta(a.impronta);
    t += "\nfine\n";
    scriviTesto(percorsoCollezione, t);
}

void scrivi(const QString &percorsoCollezione, const Sostituzione &s) {
    scriviTesto(percorsoCollezione, testoSostituzione(s));
}

QString percorsoAppoggio(const QString &percorsoCollezione) {
    return QFileInfo(percorsoCollezione).absoluteFilePath() + QStringLiteral(".cinarca-appoggio");
}

// Each warning is handed out once: the list is swapped for an empty one under the mutex.
QStringList prendiAvvisi() {
    const std::lock_guard chiave(g_guardiaAvvisi);
    return std::exchange(g_avvisi, {});
}

// Removing a journal that is already gone is no error for std::filesystem::remove, so this can run
// twice.
void rimuovi(const QString &percorsoCollezione) {
    const QString g = percorso(percorsoCollezione);
    std::error_code errore;
    std::filesystem::remove(nativo(g), errore);
    if (errore)
        throw ErroreAccesso((QStringLiteral("giornale: ") + QDir::toNativeSeparators(g) + QStringLiteral(": ") +
                             Motivo::diErrore(errore.value()))
                                .toStdString());
    // A journal that came back after a power cut would undo a write already reported as done.
    sincronizza(cartellaDi(g), QStringLiteral("giornale"));
}

namespace {

// An absent staging folder is no error for remove_all, so a repeated recovery passes here again.
void rimuoviAppoggio(const QString &appoggio) {
    if (appoggio.isEmpty())
        return;
    std::error_code errore;
    // Never follows a link: only the staging folder's own entries go.
    std::filesystem::remove_all(nativo(appoggio), errore);
    if (errore)
        throw ErroreAccesso((QStringLiteral("cartella di appoggio: ") + QDir::toNativeSeparators(appoggio) +
                             QStringLiteral(": ") + Motivo::diErrore(errore.value()))
                                .toStdString());
}

// Only shortens: an absent file or one no longer than lunghezza is left alone, and ExistingOnly
// keeps the open from creating a file; the new size is brought to disk.
void tagliaA(const QString &percorsoCollezione, qint64 lunghezza, const char *cosa) {
    if (!QFileInfo::exists(percorsoCollezione) || QFileInfo(percorsoCollezione).size() <= lunghezza)
        return;
    QFile file(percorsoCollezione);
    QString motivo;
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !file.resize(lunghezza))
        motivo = Motivo::italiano(file.errorString());
    else
        Piattaforma::scriviSuDisco(file, &motivo);
    if (!motivo.isEmpty())
        throw ErroreAccesso((QString::fromUtf8(cosa) + QStringLiteral(": ") +
                             QDir::toNativeSeparators(percorsoCollezione) + QStringLiteral(": ") + motivo)
                                .toStdString());
}

} // namespace

// Only an Aperta replacement has moves to undo; in any other state just the staging folder and the
// journal are removed.
void recuperaSostituzione(const QString &percorsoCollezione, const Sostituzione &letta) {
    Sostituzione s = letta;
    const QString cartella = cartellaDi(percorsoCollezione);
    const QString appoggio = assoluto(cartella, s.appoggio);
    if (s.stato == Sostituzione::Stato::Aperta) {
        const QString g = percorso(percorsoCollezione);
        // A collection now shorter than recorded, or with other first and last records, is not the
        // one the journal describes.
        if (s.lunghezza >= 0 &&
            (QFileInfo(percorsoCollezione).size() < s.lunghezza || !corrisponde(percorsoCollezione, s.impronta))) {
            mettiDaParte(percorsoCollezione, g);
            return;
        }
        // A set, so each folder touched is synced once; the collection's own folder is always
        // among them.
        std::set<std::filesystem::path> cartelle{nativo(cartella)};
        QString motivo;
        const auto fallita = [&] {
            throw ErroreAccesso(
                (QStringLiteral("annullamento di una sostituzione interrotta: ") + motivo).toStdString());
        };
        // Backwards, each move's state read from the files: run again after a kill, it finds the same.
        for (auto m = s.spostamenti.crbegin(); m != s.spostamenti.crend(); ++m) {
            const std::filesystem::path nuovo = percorsoDi(m->nuovo), bersaglio = percorsoDi(m->bersaglio);
            const std::filesystem::path accantonato = percorsoDi(m->accantonato);
            cartelle.insert(bersaglio.parent_path());
            // Made: the staged file gone, the target there, and an old target set aside first where there was one.
            if (!m->nuovo.isEmpty() && !presenteSulDisco(nuovo) && presenteSulDisco(bersaglio) &&
                (!m->cera || presenteSulDisco(accantonato))) {
                // Back where it came from; if that folder is gone, the new file is only removed: it was a copy.
                std::error_code errore;
                if (std::filesystem::is_directory(nuovo.parent_path(), errore)) {
                    if (!rinomina(bersaglio, nuovo, &motivo))
                        fallita();
                } else if (!std::filesystem::remove(bersaglio, errore) || errore) {
                    motivo = testo(bersaglio) + QStringLiteral(": ") + Motivo::diErrore(errore.value());
                    fallita();
                }
            }
            // The old target returns only when its place is empty, so a run after a kill that had
            // already restored it skips this.
            if (m->cera && !m->accantonato.isEmpty() && presenteSulDisco(accantonato) && !presenteSulDisco(bersaglio) &&
                !rinomina(accantonato, bersaglio, &motivo))
                fallita();
        }
        // Removes the records the interrupted import appended past the recorded length.
        if (s.lunghezza >= 0)
            tagliaA(percorsoCollezione, s.lunghezza, "annullamento di un'importazione interrotta");
        // A folder that no longer exists has nothing to sync.
        for (const std::filesystem::path &c : cartelle) {
            std::error_code errore;
            if (std::filesystem::is_directory(c, errore))
                sincronizza(testo(c), QStringLiteral("annullamento di una sostituzione"));
        }
        // Marked undone before the staging folder goes, so a kill meanwhile never reads the moves again.
        s.stato = Sostituzione::Stato::Annullata;
        scrivi(percorsoCollezione, s);
    }
    // Staging folder first, journal last: a kill between them leaves an Annullata journal, and the
    // next run repeats only these two removals.
    rimuoviAppoggio(appoggio);
    rimuovi(percorsoCollezione);
}

// Run at open: with no journal nothing happens; with one, the operation is settled and the journal
// removed, or set aside with a warning.
void recupera(const QString &percorsoCollezione) {
    const QString g = percorso(percorsoCollezione);
    if (!esiste(g))
        return;
    const Operazione operazione = leggi(g);
    if (const auto *s = std::get_if<Sostituzione>(&operazione)) {
        recuperaSostituzione(percorsoCollezione, *s);
        return;
    }
    const QFileInfo collezione(percorsoCollezione);
    // A collection removed since has nothing left to complete or undo.
    if (!collezione.exists()) {
        rimuovi(percorsoCollezione);
        return;
    }
    const qint64 dimensione = collezione.size();
    // The size must lie between the original length and that length plus every appended record:
    // from 10 records with 3 appended, anything from 10 to 13 records' bytes fits.
    if (const auto *a = std::get_if<Accodamento>(&operazione)) {
        if (dimensione < a->lunghezza || dimensione > a->lunghezza + a->schede * kDimensioneScheda ||
            !corrisponde(percorsoCollezione, a->impronta)) {
            mettiDaParte(percorsoCollezione, g);
            return;
        }
        tagliaA(percorsoCollezione, a->lunghezza, "annullamento di un accodamento interrotto");
    } else {
        // Full size with the old fingerprint means the collection was never shortened, so the
        // posters go back; one record fewer with the new fingerprint means it was, so only the
        // set-aside poster is removed.
        const auto &e = std::get<Eliminazione>(operazione);
        if (dimensione == e.lunghezza && corrisponde(percorsoCollezione, e.prima)) {
            try {
                annullaLocandine(e);
                // The film is back in the collection: not in the bin as well.
                if (e.cestino > 0)
                    Cestino::togli(percorsoCollezione, e.nomeCollezione, e.cestino);
            } catch (const ErroreAccesso &errore) {
                throw ErroreAccesso(std::string("annullamento di un'eliminazione interrotta: ") + errore.what());
            }
        } else if (dimensione == (e.schede - 1) * kDimensioneScheda && corrisponde(percorsoCollezione, e.dopo)) {
            concludiLocandine(e);
        } else {
            mettiDaParte(percorsoCollezione, g);
            return;
        }
    }
    // Reached only after the state is undone or completed.
    rimuovi(percorsoCollezione);
}

QString percorsoLocandina(const QString &prefisso, qint64 k) {
    return prefisso + QString::number(k) + QStringLiteral(".jpg");
}

// One bit per record, set where a poster with exactly the name percorsoLocandina gives is in the
// folder; with no folder all bits stay clear.
QByteArray locandinePresenti(const QString &prefisso, qint64 schede) {
    QByteArray bit((schede + 7) / 8, '\0');
    const QFileInfo info(prefisso);
    if (!info.absoluteDir().exists())
        return bit;
    // The prefix's last part may be the start of a file name, so matching is on names beginning
    // with it and ending ".jpg".
    const Nome inizio = nativo(info.fileName()).native();
    const Nome fine = nativo(QStringLiteral(".jpg")).native();
    // One pass over the folder's names, as the system stores them, without asking about each file.
    std::error_code errore;
    for (std::filesystem::directory_iterator voce(nativo(info.absolutePath()), errore), ultima;
         !errore && voce != ultima; voce.increment(errore)) {
        const Nome nome = voce->path().filename().native();
        if (nome.size() <= inizio.size() + fine.size() || nome.compare(0, inizio.size(), inizio) != 0 ||
            nome.compare(nome.size() - fine.size(), fine.size(), fine) != 0)
            continue;
        // Exactly the name percorsoLocandina gives: digits, no leading zero.
        const auto cifre = std::basic_string_view<Nome::value_type>(nome).substr(
            inizio.size(), nome.size() - inizio.size() - fine.size());
        // At most 18 digits, so the number below cannot overflow a qint64; "07.jpg" is refused
        // since percorsoLocandina never writes a leading zero.
        if (cifre.size() > 18 || cifre.front() == '0' ||
            !std::all_of(cifre.begin(), cifre.end(), [](auto c) { return c >= '0' && c <= '9'; }))
            continue;
        qint64 k = 0;
        for (const auto c : cifre)
            k = k * 10 + (c - '0');
        if (k >= 1 && k <= schede)
            bit[(k - 1) / 8] = static_cast<char>(static_cast<unsigned char>(bit[(k - 1) / 8]) | (1u << ((k - 1) % 8)));
    }
    // A poster left out would stay where it is while its record moves.
    if (errore)
        throw ErroreAccesso((QStringLiteral("cartella delle locandine: ") +
                             QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(": ") +
                             Motivo::diErrore(errore.value()))
                                .toStdString());
    return bit;
}

// Sets the deleted record's poster aside, then renames each later poster k to k-1 in ascending
// order so its place is always free: at position 3 of 5 with posters 3, 4 and 5, 3 becomes
// 3.jpg.eliminata, 4 becomes 3 and 5 becomes 4.
void spostaLocandine(const Eliminazione &e) {
    const Locandine locandina(e);
    QString motivo;
    bool ok = true, mosse = false;
    if (e.presente(e.posizione)) {
        ok = rinomina(locandina(e.posizione), locandina.accantonata(), &motivo);
        mosse = true;
        // Lets a hook set through impostaSonda act after each rename.
        sonda("locandina");
    }
    for (qint64 k = e.posizione + 1; ok && k <= e.schede; ++k) {
        if (!e.presente(k))
            continue;
        ok = rinomina(locandina(k), locandina(k - 1), &motivo);
        mosse = true;
        sonda("locandina");
    }
    // On the disk before the collection changes, so that no power cut can keep the one without the other.
    if (ok && mosse && !Piattaforma::scriviCartellaSuDisco(cartellaDi(e.prefisso), &motivo))
        ok = false;
    if (!ok) {
        try {
            annullaLocandine(e);
        } catch (const ErroreAccesso &) {
            // What cannot be put back now is left to the journal, for the next open; the failure told is the move's.
        }
        throw ErroreAccesso((QStringLiteral("spostamento delle locandine: ") + motivo).toStdString());
    }
}

// Infers from the disk how far spostaLocandine got and reverses it, so it also works after a kill.
void annullaLocandine(const Eliminazione &e) {
    const Locandine locandina(e);
    // The deleted record's poster is set aside first: while it is still in place, nothing has moved.
    if (e.presente(e.posizione) && !presenteSulDisco(locandina.accantonata()))
        return;
    // Move k, in order, fills the place k-1 left empty; those done are the ones whose place is filled.
    std::vector<qint64> fatte;
    // In the example above, with 4 already renamed to 3 but 5 not yet, place 3 is filled and place
    // 4 empty, so only move 4 is listed.
    for (qint64 k = e.posizione + 1; k <= e.schede; ++k) {
        if (!e.presente(k))
            continue;
        if (!presenteSulDisco(locandina(k - 1)))
            break;
        fatte.push_back(k);
    }
    // Backwards, so an undo cut short leaves again a state some prefix of the moves gives.
    QString motivo;
    for (auto k = fatte.rbegin(); k != fatte.rend(); ++k)
        if (!rinomina(locandina(*k - 1), locandina(*k), &motivo))
            throw ErroreAccesso(motivo.toStdString());
    // The folder is synced only if some poster moved, as in spostaLocandine.
    const bool mosse = !fatte.empty() || e.presente(e.posizione);
    const bool ok = (!e.presente(e.posizione) || rinomina(locandina.accantonata(), locandina(e.posizione), &motivo)) &&
                    (!mosse || Piattaforma::scriviCartellaSuDisco(cartellaDi(e.prefisso), &motivo));
    if (!ok)
        throw ErroreAccesso(motivo.toStdString());
}

// Completes a deletion whose shorter collection is in place: later posters were already
// renumbered, so only the set-aside one is removed, and a missing one is no error.
void concludiLocandine(const Eliminazione &e) {
    if (!e.presente(e.posizione))
        return;
    const std::filesystem::path messa = Locandine(e).accantonata();
    std::error_code errore;
    std::filesystem::remove(messa, errore);
    if (errore)
        throw ErroreAccesso((QStringLiteral("locandina eliminata: ") + testo(messa) + QStringLiteral(": ") +
                             Motivo::diErrore(errore.value()))
                                .toStdString());
}

// An empty function turns the hook off again.
void impostaSonda(std::function<void(const char *)> s) {
    g_sonda = std::move(s);
}

void sonda(const char *punto) {
    if (g_sonda)
        g_sonda(punto);
}

} // namespace Giornale
