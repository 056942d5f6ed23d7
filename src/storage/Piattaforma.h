#pragma once

#include <filesystem>

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QList>
#include <QString>

// The few calls that differ between operating systems; nothing else in the program names one.
namespace Piattaforma {

// Returns once the bytes written to the open file are on the disk itself, not only in the system's cache.
// On failure, false and the system's reason in errore.
bool scriviSuDisco(QFileDevice &file, QString *errore = nullptr);
// Asks the system to start writing those bytes of the file to the disk, without waiting for them; where it
// cannot be asked, nothing. A later scriviSuDisco still waits for all of them and reports any failure.
void avviaVersoDisco(QFileDevice &file, qint64 da, qint64 quanti);
// The same for a folder's entries (names created, renamed or removed in it). Where the system has no such
// call it returns true: its file system keeps them itself.
bool scriviCartellaSuDisco(const QString &cartella, QString *errore = nullptr);
// The same for a file named by the system's own path, which need not be valid text.
bool scriviFileSuDisco(const std::filesystem::path &percorso, QString *errore = nullptr);

// A write past the process's file-size limit then fails with an error the caller reports, instead of
// the system ending the process with nothing said.
void ignoraLimiteDimensione();

// True when both paths lead (through any links) to the same file on the same disk.
bool stessoFile(const QString &a, const QString &b);
// The file's number on its disk (changes when another file is renamed over the name), with its change time in
// nanoseconds: what tells a file changed or replaced since it was last looked at. Zeros when it is not there.
struct IdentitaFile {
    quint64 disco = 0, numero = 0;
    qint64 dimensione = -1, modifica = 0;
    bool operator==(const IdentitaFile &) const = default;
};
IdentitaFile identitaFile(const QString &percorso);
// True when the path still leads to the file that is open (it was not replaced by a rename since).
bool stessoFileAperto(QFileDevice &file, const QString &percorso);

// Opens a file for reading only if it is a regular file (after following links), without waiting: a named
// pipe, a device or a socket is refused at once, never read (a pipe's open would wait for a writer for
// ever, /dev/zero never ends). The check is made on the file opened, so a swap after a look at the name
// cannot slip one in. False, with the Italian reason, otherwise.
bool apriFileNormale(QFile &file, QString *errore = nullptr);

// The names in a folder exactly as the system stores them: on some systems a name need not be valid
// text, and such a file must still be listed. Only regular files (after following links) are returned.
// False when the folder cannot be read.
bool nomiDiFileNormali(const QString &cartella, QList<QByteArray> *nomi);

// Reads `quante` records of `passo` bytes each from the open file, starting at byte `inizio`, and keeps the
// first `utili` bytes of each in dest, one after the other. The rest of each record is read into a small
// scratch buffer that stays in the processor's cache: a scan that needs only the start of each record moves
// a tenth of the memory. Returns the number of whole records read, fewer only at the end of the file, or -1
// with the system's reason in errore. At most kTesteMassime records per call.
inline constexpr qint64 kTesteMassime = 128;
qint64 leggiTeste(QFileDevice &file, qint64 inizio, qint64 quante, int passo, int utili, char *dest,
                  QString *errore = nullptr);

// Runs the program of that name in this program's folder, in this one's place, with this one's arguments
// (argv[1] on, exactly as received). Where the system can, the process becomes that program and the call
// never returns; elsewhere it waits for it and returns its exit status. -1 with the reason in errore when it
// cannot be started.
int eseguiAccanto(const QString &nome, int argc, char *argv[], QString *errore = nullptr);

} // namespace Piattaforma
