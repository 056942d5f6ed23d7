#pragma once

#include "Errori.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Zip archives through libarchive: extraction with bounds against hostile archives, and a stored (not
// compressed: posters are JPEG already) archive written whole through FileSicuro.
namespace Zip {

// A zip that cannot be read, is hostile or could not be written; what() is the Italian message.
class ErroreZip final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

struct Limiti {
    qint64 totale = 16LL * 1024 * 1024 * 1024; // bytes extracted in all
    qint64 rapporto = 200;                     // extracted bytes per byte of archive, beyond the first MiB
    qint64 voci = 1000000;
};

// Extracts every entry below `cartella` (which exists). Refuses absolute names, "..", links and devices, and
// stops before the bytes written pass the limits, or an entry's bytes what its header declares. Returns the names
// extracted ('/'-separated).
QStringList estrai(const QString &zip, const QString &cartella, const Limiti &limiti = {});

struct Estratta {
    QString nome; // inside the archive
    QString file; // where its bytes are now
};
// Like estrai, but each file entry is written to `cartella`/0, 1, 2 ... in archive order, whatever its name, and
// folder entries make nothing: no name need make a valid or short enough file name here, the caller maps names
// to files. The same names are refused.
QList<Estratta> estraiNumerate(const QString &zip, const QString &cartella, const Limiti &limiti = {});

struct Voce {
    QString nome;     // inside the archive, '/'-separated
    QString percorso; // the file on disk
    // Instead of a file: bytes made when the entry is written, after the ones before it (a manifest of them).
    // May throw: nothing is written then.
    std::function<QByteArray()> contenuto;
    // At most so many bytes of the file, its first; -1 for all.
    qint64 lunghezza = -1;
};
// Called with the bytes written so far; false cancels.
using Avanzamento = std::function<bool(qint64)>;
// Writes the entries (stored) to `zip` through a temporary file: the old file stays until the new one is
// whole. A cancel or a failure throws and leaves nothing behind. `dopoOgni` sees each entry's bytes, e.g. for a
// checksum.
void scrivi(const QString &zip, const QList<Voce> &voci, const Avanzamento &avanzamento = {},
            const std::function<void(const Voce &, const QByteArray &pezzo)> &dopoOgni = {});

// True for a name safe to extract: relative, no "..", no backslash, no drive.
bool nomeSicuro(const QString &nome);

} // namespace Zip
