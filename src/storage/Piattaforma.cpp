/*
 * Gathers the operating-system calls behind Piattaforma.h: forcing writes to disk, telling files
 * apart by identity, opening and listing only regular files, reading the start of many records at
 * once, and handing the process over to a sibling program. Most functions have a Windows branch
 * built on Qt or Win32 and a POSIX branch working on raw descriptors. Failures come back as
 * Italian text through Motivo, from errno or from a Qt error string. The only shared state is
 * leggiTeste's per-thread scratch buffer.
 */
#include "Piattaforma.h"

#include "Motivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <filesystem>

#ifdef Q_OS_WIN
#include <QProcess>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Piattaforma {

bool scriviSuDisco(QFileDevice &file, QString *errore) {
    const int descrittore = file.handle();
    // handle() is negative when the file is not open; that case skips the flush and reports "file
    // non aperto" below.
    bool ok = descrittore >= 0;
    QString motivo;
#ifdef Q_OS_WIN
    if (ok) {
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descrittore));
        ok = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
        if (!ok)
            motivo = Motivo::italiano(qt_error_string());
    }
#else
    if (ok) {
        int esito;
        // fsync interrupted by a signal is simply repeated; any other failure keeps its errno for
        // the message.
        do
            esito = ::fsync(descrittore);
        while (esito != 0 && errno == EINTR);
        ok = esito == 0;
        if (!ok)
            motivo = Motivo::diErrore(errno);
    }
#endif
    if (!ok && errore)
        *errore = descrittore < 0 ? QStringLiteral("file non aperto") : motivo;
    return ok;
}

void avviaVersoDisco(QFileDevice &file, qint64 da, qint64 quanti) {
#ifdef Q_OS_LINUX
    const int descrittore = file.handle();
    // Only a hint: its result is ignored, and the later scriviSuDisco still does the waiting and
    // the reporting.
    if (descrittore >= 0)
        ::sync_file_range(descrittore, off_t(da), off_t(quanti), SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
    Q_UNUSED(da);
    Q_UNUSED(quanti);
#endif
}

#ifndef Q_OS_WIN
namespace {
// fsync of what a path names, opened read-only (enough on this system for a file as for a folder).
bool sincronizza(const char *percorso, int modo, QString *errore) {
    // O_DIRECTORY, passed by scriviCartellaSuDisco, makes the open fail when the path is not a
    // folder.
    const int descrittore = ::open(percorso, O_RDONLY | O_CLOEXEC | modo);
    int esito = descrittore >= 0 ? 0 : -1;
    // esito stays 0 only while fsync keeps being interrupted; success leaves the loop with 0, any
    // other error with -1.
    while (esito == 0 && ::fsync(descrittore) != 0)
        esito = errno == EINTR ? 0 : -1;
    // errno is saved before close, which could overwrite it.
    const int numero = errno;
    if (descrittore >= 0)
        ::close(descrittore);
    if (esito != 0 && errore)
        *errore = Motivo::diErrore(numero);
    return esito == 0;
}
} // namespace
#endif

bool scriviCartellaSuDisco(const QString &cartella, QString *errore) {
#ifdef Q_OS_WIN
    Q_UNUSED(cartella);
    Q_UNUSED(errore);
    return true;
#else
    return sincronizza(QFile::encodeName(cartella).constData(), O_DIRECTORY, errore);
#endif
}

bool scriviFileSuDisco(const std::filesystem::path &percorso, QString *errore) {
#ifdef Q_OS_WIN
    // ExistingOnly keeps a missing path from being created just to be flushed.
    QFile file(QString::fromStdWString(percorso.native()));
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        if (errore)
            *errore = Motivo::italiano(file.errorString());
        return false;
    }
    return scriviSuDisco(file, errore);
#else
    // The path's own bytes are passed, so a name that is not valid text still reaches its file.
    return sincronizza(percorso.c_str(), 0, errore);
#endif
}

void ignoraLimiteDimensione() {
#ifdef SIGXFSZ
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool stessoFile(const QString &a, const QString &b) {
    // By identity, not by name: a link or a second mount of the folder is the same file.
    std::error_code errore;
    // The error_code form returns false when either path cannot be resolved, instead of throwing.
    return std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                       std::filesystem::path(b.toStdU16String()), errore);
}

IdentitaFile identitaFile(const QString &percorso) {
    IdentitaFile i;
#ifdef Q_OS_WIN
    const QFileInfo info(percorso);
    if (info.exists()) {
        i.dimensione = info.size();
        // Windows has no disk and file number here, so identity rests on size and time;
        // milliseconds become nanoseconds (1500 ms gives 1500000000).
        i.modifica = info.lastModified().toMSecsSinceEpoch() * 1000000;
    }
#else
    struct stat s {};
    if (::stat(QFile::encodeName(percorso).constData(), &s) == 0) {
        i.disco = quint64(s.st_dev);
        i.numero = quint64(s.st_ino);
        i.dimensione = qint64(s.st_size);
        i.modifica = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    }
#endif
    return i;
}

bool stessoFileAperto(QFileDevice &file, const QString &percorso) {
#ifdef Q_OS_WIN
    // An open file cannot be renamed over here.
    Q_UNUSED(file);
    Q_UNUSED(percorso);
    return true;
#else
    struct stat aperto {};
    struct stat nome {};
    // Compares device and inode of the open descriptor with what the name leads to now; a closed
    // file or a failing stat gives false.
    return file.handle() >= 0 && ::fstat(file.handle(), &aperto) == 0 &&
           ::stat(QFile::encodeName(percorso).constData(), &nome) == 0 && aperto.st_dev == nome.st_dev &&
           aperto.st_ino == nome.st_ino;
#endif
}

bool apriFileNormale(QFile &file, QString *errore) {
    // Closes whatever got opened, so a refused file is never left open.
    const auto rifiuta = [&](const QString &motivo) {
        if (file.isOpen())
            file.close();
        if (errore)
            *errore = motivo;
        return false;
    };
    const QString kNonNormale =
        QStringLiteral("non è un file normale (un dispositivo, un canale o una cartella): non viene letto");
#ifdef Q_OS_WIN
    // No open here waits for a writer; the look at the name is the check.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return rifiuta(kNonNormale);
    if (!file.open(QIODevice::ReadOnly))
        return rifiuta(Motivo::italiano(file.errorString()));
    return true;
#else
    int descrittore;
    // O_NONBLOCK lets a pipe with no writer open at once, O_NOCTTY keeps a terminal from becoming
    // the controlling one; interrupted opens are retried.
    do
        descrittore =
            ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (descrittore < 0 && errno == EINTR);
    if (descrittore < 0)
        return rifiuta(Motivo::diErrore(errno));
    struct stat info {};
    if (::fstat(descrittore, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descrittore);
        return rifiuta(kNonNormale);
    }
    // A regular file never waits; reads then behave as usual.
    ::fcntl(descrittore, F_SETFL, ::fcntl(descrittore, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands the descriptor to QFile; only when that fails is it closed here.
    if (!file.open(descrittore, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descrittore);
        return rifiuta(Motivo::italiano(file.errorString()));
    }
    return true;
#endif
}

bool nomiDiFileNormali(const QString &cartella, QList<QByteArray> *nomi) {
    nomi->clear();
#ifdef Q_OS_WIN
    const QDir dir(cartella);
    if (!dir.exists())
        return false;
    // QDir::Files leaves out folders; Hidden keeps hidden files; names arrive as UTF-8 of Qt's
    // text.
    for (const QString &nome : dir.entryList(QDir::Files | QDir::Hidden))
        nomi->append(nome.toUtf8());
    return true;
#else
    const QByteArray percorso = QFile::encodeName(cartella);
    DIR *d = ::opendir(percorso.constData());
    if (!d)
        return false;
    // stat follows links, so a link to a regular file is listed, while "." and "..", folders and
    // broken links are dropped.
    while (const dirent *voce = ::readdir(d)) {
        const QByteArray nome(voce->d_name);
        struct stat info {};
        if (::stat((percorso + '/' + nome).constData(), &info) == 0 && S_ISREG(info.st_mode))
            nomi->append(nome);
    }
    ::closedir(d);
    return true;
#endif
}

qint64 leggiTeste(QFileDevice &file, qint64 inizio, qint64 quante, int passo, int utili, char *dest, QString *errore) {
    // The cap also bounds pezzi below, two slices per record.
    quante = std::min(quante, kTesteMassime);
    if (quante <= 0)
        return 0;
#ifdef Q_OS_WIN
    // One record at a time through the file's own reads.
    QByteArray scheda(passo, Qt::Uninitialized);
    for (qint64 k = 0; k < quante; ++k) {
        if (!file.seek(inizio + k * passo)) {
            if (errore)
                *errore = Motivo::italiano(file.errorString());
            return -1;
        }
        const qint64 letti = file.read(scheda.data(), passo);
        if (letti < 0) {
            if (errore)
                *errore = Motivo::italiano(file.errorString());
            return -1;
        }
        // A short read means the file ended inside record k: only the k whole ones before it
        // count.
        if (letti < passo)
            return k;
        std::memcpy(dest + k * utili, scheda.constData(), std::size_t(utili));
    }
    return quante;
#else
    const int descrittore = file.handle();
    if (descrittore < 0) {
        if (errore)
            *errore = Motivo::italiano(file.errorString());
        return -1;
    }
    // Every record's tail lands in the same scratch bytes.
    static thread_local std::array<char, 8192> scarto;
    const int coda = passo - utili;
    // A tail longer than the scratch buffer, or utili above passo, fails at once with no message.
    if (coda < 0 || coda > int(scarto.size()))
        return -1;
    std::array<iovec, 2 * kTesteMassime> pezzi;
    qint64 fatte = 0;
    while (fatte < quante) {
        int n = 0;
        // Rebuilt on each round from the first record not yet whole. Example: quante 3, passo 100,
        // utili 10 gives coda 90 and six slices: 10 bytes to dest, 90 to scarto, three times.
        for (qint64 k = fatte; k < quante; ++k) {
            pezzi[n++] = {dest + k * utili, std::size_t(utili)};
            if (coda > 0)
                pezzi[n++] = {scarto.data(), std::size_t(coda)};
        }
        // preadv reads at an explicit offset and leaves the file's position unchanged.
        const ssize_t letti = ::preadv(descrittore, pezzi.data(), n, off_t(inizio + fatte * passo));
        if (letti < 0) {
            if (errno == EINTR)
                continue;
            if (errore)
                *errore = Motivo::diErrore(errno);
            return -1;
        }
        // A record cut by the end of the file does not count; a short read elsewhere goes on from the first
        // record not whole.
        const qint64 intere = qint64(letti) / passo;
        fatte += intere;
        if (letti == 0 || intere == 0)
            break;
    }
    return fatte;
#endif
}

int eseguiAccanto(const QString &nome, int argc, char *argv[], QString *errore) {
#ifdef Q_OS_WIN
    QProcess programma;
    // Forwarded channels let the child share this program's console input and output.
    programma.setProcessChannelMode(QProcess::ForwardedChannels);
    programma.setInputChannelMode(QProcess::ForwardedInputChannel);
    // mid(1) drops the program's own name; the rest pass unchanged.
    programma.start(QCoreApplication::applicationDirPath() + u'/' + nome + QStringLiteral(".exe"),
                    QCoreApplication::arguments().mid(1));
    // Waits without limit; a failed start or a crash gives -1 with Qt's reason.
    if (!programma.waitForFinished(-1) || programma.exitStatus() != QProcess::NormalExit) {
        if (errore)
            *errore = Motivo::italiano(programma.errorString());
        return -1;
    }
    return programma.exitCode();
#else
    // The folder this program was started from, as the system knows it, never the command line's word for it.
    const QByteArray percorso = QFile::encodeName(QCoreApplication::applicationDirPath() + u'/' + nome);
    std::vector<char *> argomenti(argv, argv + argc);
    // Only argv[0] changes, to the full path; the vector holds copies of the pointers, so argv
    // itself is untouched.
    argomenti[0] = const_cast<char *>(percorso.constData());
    // execv needs the argument list to end with a null pointer.
    argomenti.push_back(nullptr);
    // Output still buffered in stdio would be lost when the process image is replaced.
    std::fflush(nullptr);
    ::execv(percorso.constData(), argomenti.data());
    // execv returns only on failure, with errno set.
    if (errore)
        *errore = Motivo::diErrore(errno);
    return -1;
#endif
}

} // namespace Piattaforma
