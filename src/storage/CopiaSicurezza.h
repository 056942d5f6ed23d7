#pragma once

#include "Errori.h"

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

struct Esito {
    QString nome; // of the collection
    qint64 schede = 0;
    qint64 locandine = 0;
    qint64 allegati = 0;
    QStringList avvisi; // attachments named but missing, attachments kept as they were ...
    QString spostata;   // where an overwritten collection was moved
};

// Bytes written so far; false cancels.
using Avanzamento = std::function<bool(qint64)>;

// Posters and attachments are looked for in the program folder (Percorsi).
Esito salva(const QString &percorsoCollezione, const QString &zip, const Avanzamento &avanzamento = {});

// Restores into `cartella` (the program folder layout: the collection file, Collezione_DVD/,
// Documenti_Allegati/) under `nuovoNome`, or the name it was saved under. An existing collection of that name
// is refused unless `sostituisci`, and then moved aside first (renamed with a time stamp), its posters too.
// An attachment already there with other content is kept and reported.
Esito ripristina(const QString &zip, const QString &cartella, const QString &nuovoNome = {}, bool sostituisci = false);

} // namespace CopiaSicurezza
