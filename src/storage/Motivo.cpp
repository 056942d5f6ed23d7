/*
 * Turns the failure reasons of the C library and of Qt's file classes into Italian through one
 * lookup table, built on first use from two lists: error numbers with their English wording, and
 * Qt's own messages. `italiano()` looks up the exact text, then recognises one QSaveFile message
 * that has a file name inside it, and otherwise returns the text unchanged. `diErrore()` looks the
 * number up in the list first, and falls back on the library's `strerror` text passed through
 * `italiano()`.
 */
#include "Motivo.h"

#include <QHash>

#include <cerrno>
#include <cstring>

namespace Motivo {

namespace {

// One error number with two keys for its Italian reason: the English text and whatever `strerror`
// gives on this system, which may be localised.
struct Voce {
    int numero;
    const char *inglese; // as the C library and Qt print it in English
    const char *italiano;
};

// The errors a person meets with files, folders, disks and memory.
constexpr Voce kVoci[] = {
    {EPERM, "Operation not permitted", "operazione non permessa"},
    {ENOENT, "No such file or directory", "file o cartella inesistente"},
    {EIO, "Input/output error", "errore di lettura o scrittura sul dispositivo"},
    {ENXIO, "No such device or address", "dispositivo inesistente"},
    {EBADF, "Bad file descriptor", "file non aperto correttamente"},
    {EAGAIN, "Resource temporarily unavailable", "risorsa momentaneamente non disponibile"},
    {ENOMEM, "Cannot allocate memory", "memoria insufficiente"},
    {EACCES, "Permission denied", "permesso negato"},
    {EBUSY, "Device or resource busy", "dispositivo o risorsa occupati"},
    {EEXIST, "File exists", "il file esiste già"},
    {EXDEV, "Invalid cross-device link", "spostamento tra dischi diversi non possibile"},
    {ENODEV, "No such device", "dispositivo inesistente"},
    {ENOTDIR, "Not a directory", "una parte del percorso non è una cartella"},
    {EISDIR, "Is a directory", "è una cartella"},
    {EINVAL, "Invalid argument", "argomento non valido"},
    {ENFILE, "Too many open files in system", "troppi file aperti nel sistema"},
    {EMFILE, "Too many open files", "troppi file aperti"},
    {ETXTBSY, "Text file busy", "file in uso"},
    {EFBIG, "File too large", "file troppo grande"},
    {ENOSPC, "No space left on device", "spazio esaurito sul disco"},
    {ESPIPE, "Illegal seek", "posizionamento non possibile su questo file"},
    {EROFS, "Read-only file system", "disco in sola lettura"},
    {EPIPE, "Broken pipe", "canale di uscita chiuso"},
    {ENAMETOOLONG, "File name too long", "nome del file troppo lungo"},
    {ENOTEMPTY, "Directory not empty", "cartella non vuota"},
    {ELOOP, "Too many levels of symbolic links", "troppi collegamenti simbolici"},
#ifdef EDQUOT
    {EDQUOT, "Disk quota exceeded", "quota del disco esaurita"},
#endif
#ifdef ESTALE
    {ESTALE, "Stale file handle", "file remoto non più valido"},
#endif
    {ETIMEDOUT, "Connection timed out", "tempo di attesa scaduto"},
};

// Qt's own texts for the failures of its file classes.
constexpr std::pair<const char *, const char *> kQt[] = {
    {"file to open is a directory", "il file da aprire è una cartella"},
    {"Writing canceled by application", "scrittura annullata"},
    {"Unknown error", "errore sconosciuto"},
    {"unknown error", "errore sconosciuto"},
    {"No file engine available", "file non accessibile"},
    {"std::bad_alloc", "memoria insufficiente"},
};

// A function-local static, so the table is built once, on the first call, and C++ makes that first
// build thread-safe; inserting an existing key replaces its value.
const QHash<QString, QString> &tabella() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const Voce &v : kVoci) {
            h.insert(QString::fromLatin1(v.inglese), QString::fromUtf8(v.italiano));
            // The C library's own wording, whatever its language and version.
            h.insert(QString::fromLocal8Bit(std::strerror(v.numero)), QString::fromUtf8(v.italiano));
        }
        // Qt's texts go in after the error numbers' texts, so on an equal key, such as a library's
        // "Unknown error", Qt's translation is the one kept.
        for (const auto &[inglese, italiano] : kQt)
            h.insert(QString::fromLatin1(inglese), QString::fromUtf8(italiano));
        return h;
    }();
    return t;
}

} // namespace

// Exact match first; then the QSaveFile pattern, where "Existing file /d/a.dvd is not writable"
// drops its 14-byte head and 16-byte tail to keep "/d/a.dvd" in the Italian sentence.
QString italiano(const QString &motivo) {
    if (const auto it = tabella().constFind(motivo); it != tabella().constEnd())
        return *it;
    // QSaveFile: "Existing file %1 is not writable".
    static const QString prima = QStringLiteral("Existing file "), dopo = QStringLiteral(" is not writable");
    if (motivo.startsWith(prima) && motivo.endsWith(dopo))
        return QStringLiteral("il file esistente %1 non può essere scritto")
            .arg(motivo.mid(prima.size(), motivo.size() - prima.size() - dopo.size()));
    // Unknown text comes back as it is, so the person still reads the reason, even in English.
    return motivo;
}

// A number in the list gets its Italian reason without calling `strerror`; any other number goes
// through `strerror` and the table, and may come back in the system's language.
QString diErrore(int numero) {
    for (const Voce &v : kVoci)
        if (v.numero == numero)
            return QString::fromUtf8(v.italiano);
    return italiano(QString::fromLocal8Bit(std::strerror(numero)));
}

} // namespace Motivo
