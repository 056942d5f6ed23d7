#pragma once

#include "Errori.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One interface for every source of film data (the local index of the public datasets today, an online one
// tomorrow). A window or a batch holds a Fonte and asks it two things: the films that answer a text, and the
// proposed values of one of them. Both calls are synchronous and may be made from any thread, also from several
// at once: a source keeps no state a call changes. Failures are thrown as ErroreFonte (what() in Italian).
namespace Fonti {

// Every failure of a source: a missing or damaged index, a folder of datasets that cannot be read, a network
// error. what() is the Italian message for the person.
class ErroreFonte : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// The local index has not been built yet (or was removed): the window offers to prepare it.
class ErroreIndiceMancante final : public ErroreFonte {
public:
    using ErroreFonte::ErroreFonte;
};

// A build stopped by its cancel flag; the previous index is untouched.
class ErroreAnnullato final : public ErroreFonte {
public:
    using ErroreFonte::ErroreFonte;
};

// One film that answers a search, with what a results list shows of it.
struct Candidato {
    QString fonte;     // the source's name, as Fonte::nome()
    QString id;        // the source's own key, for dettagli(): "tt0068646"
    QString titolo;    // the Italian title where the source has one, else the title
    QString originale; // the original title
    int anno = 0;      // 0: unknown
    QStringList registi;
    QString genere; // in Italian, ", " between several (Mappatura::genereItaliano)
    QString tipo;   // the kind, in Italian: "Film", "Film TV", "Video"
    // How well the text matched: 0 the whole title, 1 every word, 2 the last word as the start of a word.
    int corrispondenza = 2;
};

// The values a source proposes for the record's fields, as text before the store rule (Mappatura::applica
// passes them through it). Only the fields the source knows are present.
struct Proposta {
    QString fonte;
    QString id;
    QMap<Campo, QString> valori;
    QByteArray locandina; // the poster's bytes where the source has one (the local index has none)
};

class Fonte {
public:
    virtual ~Fonte() = default;
    // A short name of the source for the person and the tool's output ("filmdb").
    virtual QString nome() const = 0;
    // Up to 20 films whose titles answer the text (optionally of that year; 0 for any), best first.
    virtual QList<Candidato> cerca(const QString &testo, int anno = 0) const = 0;
    // The proposal for one film by the id a Candidato carried; ErroreFonte for an unknown id.
    virtual Proposta dettagli(const QString &id) const = 0;
};

inline constexpr int kMassimoCandidati = 20;

// The user's setting that keeps the source last chosen ("filmdb", "tmdb"), shared by the windows that offer one.
inline constexpr char kImpostazioneFonte[] = "datifilm/fonte";

} // namespace Fonti
