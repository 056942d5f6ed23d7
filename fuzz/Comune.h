#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: a private scratch folder (in memory where the system has one) and a stop
// that libFuzzer and the corpus replay both report as a failure with the input that caused it.
namespace Fuzz {

inline QString cartella()
{
    // Removed when the process ends normally; a crash leaves it for a look.
    static const QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                               : QDir::tempPath()) +
                                   QStringLiteral("/cinarca-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz: no scratch folder\n");
        std::abort();
    }
    return dir.path();
}

inline QString scriviFile(const QString &nome, const uint8_t *dati, size_t quanti)
{
    const QString percorso = cartella() + u'/' + nome;
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(dati), qint64(quanti)) != qint64(quanti) || !file.flush()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(percorso));
        std::abort();
    }
    return percorso;
}

[[noreturn]] inline void falso(const char *che)
{
    std::fprintf(stderr, "fuzz: property broken: %s\n", che);
    std::abort();
}

} // namespace Fuzz

#define FUZZ_VERO(cond) ((cond) ? void() : Fuzz::falso(#cond))
