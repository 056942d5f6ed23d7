#pragma once

#include "Errori.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A collection in one zip: its file, its posters and the attachments its records name, with a manifest of
// names, sizes and SHA-256 checksums. A restore checks every checksum before it puts anything in place.
namespace CopiaSicurezza {

class ErroreCopia : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// The restore would overwrite a collection of that name and was not asked to: the caller may ask the person.
class CollezioneEsistente final : public ErroreCopia {
public:
    CollezioneEsistente(const QString &messaggio, const QString &nome)
        : ErroreCopia(messaggio.toStdString()), m_nome(nome) {}
    const QString &nome() const { return m_nome; }

private:
    QString m_nome;
};

inline constexpr const char *kManifesto = "manifesto-cinarca.txt";

// The manifest: a version line, "collezione<TAB>name", then one "sha256<TAB>size<TAB>entry" line per file.
// Version 1 wrote names as they are, so a name holding a tab or a newline broke it; it is still read. Version 2
// writes every name, in the manifest and as the archive's entry name alike, through codificaNome: any bytes a
// file name may hold come back exactly, and an entry's name is always valid text, short of '/' and '\'.
inline constexpr int kVersioneManifesto = 2;

// Bytes that are not plain text (control characters, bytes outside valid UTF-8) and '%', '/', '\', ':' as
// "%XX"; the rest as it is, so ordinary names read as they are.
QByteArray codificaNome(QByteArrayView nome);
// The inverse; false for a '%' not followed by two hexadecimal digits.
bool decodificaNome(QByteArrayView codificato, QByteArray *nome);

struct VoceManifesto {
    QString voce;     // the entry's name in the archive
    QString cartella; // empty for the collection, else "Collezione_DVD" or "Documenti_Allegati"
    QByteArray nome;  // the file's name on disk, exactly
    QByteArray sha;   // SHA-256, lowercase hexadecimal
    qint64 dimensione = 0;
    bool operator==(const VoceManifesto &) const = default;
};
struct Manifesto {
    int versione = kVersioneManifesto;
    QByteArray collezione; // its name on disk, without ".dvd"
    QList<VoceManifesto> voci;
};
// The entry name of a file of that folder ("" for the collection), as version 2 writes it.
QString nomeVoce(const QString &cartella, QByteArrayView nome);
// Always the current version; each entry's `voce` is made from its folder and name.
QByteArray scriviManifesto(const Manifesto &m);
// Either version. ErroreCopia, in Italian, for anything else or anything malformed, and for two entries that
// would land on the same file.
Manifesto leggiManifesto(const QByteArray &testo);

struct Esito {
    QString nome; // of the collection
    qint64 schede = 0;
    qint64 locandine = 0;
    qint64 allegati = 0;
    qint64 cestino = 0; // entries of the bin
    QStringList avvisi; // attachments named but missing, attachments kept as they were ...
    QString spostata;   // where an overwritten collection was moved
};

// Bytes written so far; false cancels.
using Avanzamento = std::function<bool(qint64)>;

// Posters and attachments are looked for in the program folder (Percorsi). Whole records only: a tail shorter
// than a record is left out, said in the warnings; a record that fails the checks of `check` (Verifica) is
// refused, as the restore would refuse the copy. Never written onto one of the program's own files nor onto
// the collection's journal or lock (FileSicuro). The manifest is read back before the copy is finished: a copy
// whose manifest would not give back its entries is never written.
Esito salva(const QString &percorsoCollezione, const QString &zip, const Avanzamento &avanzamento = {});

// Restores into `cartella` (the program folder layout: the collection file, Collezione_DVD/,
// Documenti_Allegati/) under `nuovoNome`, or the name it was saved under. Every checksum is verified, and the
// collection must be whole records that pass the checks of `check`, before anything is moved. An existing
// collection of that name is refused unless `sostituisci`, and then moved aside (renamed with a time stamp).
// Every poster already there under the restored name is moved aside the same way, on either path: none may
// stand for a film it does not show. An attachment already there with other content is kept and reported.
Esito ripristina(const QString &zip, const QString &cartella, const QString &nuovoNome = {}, bool sostituisci = false);

} // namespace CopiaSicurezza
