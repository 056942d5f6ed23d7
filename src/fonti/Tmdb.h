#pragma once

#include "Fonte.h"
#include "Mappatura.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// The online source: The Movie Database (TMDb), API version 3, in Italian (it-IT). A search by title (and year),
// then the film with its credits in one request, and its poster. Each call is synchronous and makes its own
// requests in the calling thread (the windows call it from a worker thread, never from the GUI thread), one at
// a time, each with a timeout and a size limit. What is sent: the typed title and year, the language and the
// person's key; nothing else.
namespace Fonti {

// No key, or the key refused (401): the window offers to enter one.
class ErroreChiaveTmdb final : public ErroreFonte {
public:
    using ErroreFonte::ErroreFonte;
};

struct ConfigTmdb {
    static constexpr const char *kApiPredefinita = "https://api.themoviedb.org/3";
    static constexpr const char *kImmaginiPredefinite = "https://image.tmdb.org/t/p/w500";
    QString api = QString::fromLatin1(kApiPredefinita);
    QString immagini = QString::fromLatin1(kImmaginiPredefinite); // the base a poster's path is appended to
    // An API key (32 hexadecimal digits, sent as api_key) or a read-access token (sent as a bearer token).
    QString chiave;
    std::chrono::milliseconds attesa{10000};
    qint64 massimoByte = qint64(10) * 1024 * 1024; // of an answer or a poster
    int tentativi429 = 3;                          // "too many requests": waits as told, then tries again
    std::chrono::seconds massimaPausa{30};         // the longest Retry-After waited for

    // From the user's settings ([tmdb] chiave, api, immagini), the environment overriding each:
    // CINARCA_TMDB_KEY, CINARCA_TMDB_API, CINARCA_TMDB_IMMAGINI.
    static ConfigTmdb dalleImpostazioni();
    // Kept in the user's settings file, never anywhere else.
    static void salvaChiave(const QString &chiave);
};

class FonteTmdb final : public Fonte {
public:
    explicit FonteTmdb(ConfigTmdb config) : m_config(std::move(config)) {}
    QString nome() const override { return QStringLiteral("tmdb"); }
    QList<Candidato> cerca(const QString &testo, int anno = 0) const override;
    // With the poster's bytes when the film has one (checked to be a picture by its signature; the window's
    // picture reader decodes it with its limits).
    Proposta dettagli(const QString &id) const override;

    // The readers of the answers, apart for the tests and the fuzzer: anything not in the documented schema is
    // ErroreFonte, never a crash.
    static QList<Candidato> leggiRicerca(const QByteArray &json);
    // The poster's path ("/abc.jpg"), empty for none, in *locandina.
    static Mappatura::DatiFilm leggiFilm(const QByteArray &json, QString *locandina);
    // The Italian names of a language (ISO 639-1) and of a country (ISO 3166-1); empty for one not in the tables.
    static QString linguaItaliana(const QString &codice);
    static QString paeseItaliano(const QString &codice);

private:
    QByteArray scarica(const QString &indirizzo, bool conChiave) const;

    ConfigTmdb m_config;
};

} // namespace Fonti
