/*
 * Talks to The Movie Database over HTTP and reads its JSON. cerca builds a search URL, scarica
 * fetches it and leggiRicerca turns the results into candidates. dettagli checks the id, fetches
 * the film with its credits, lets leggiFilm fill a DatiFilm and Mappatura::proposta build the
 * Proposta, then fetches the poster without the key. The readers check every type they touch and
 * throw ErroreFonte through fuoriSchema on anything unexpected; key problems throw
 * ErroreChiaveTmdb so the window can tell them apart. scarica runs one request at a time on a
 * local event loop, with a size cap, an overall deadline and bounded retries on 429.
 */
#include "Tmdb.h"

#include "Percorsi.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Fonti {

namespace {

// Language codes as TMDb sends them, mapped to Italian names; the lookup is linear and
// case-insensitive, and an unknown code leaves the film's language empty.
constexpr std::array<std::pair<const char *, const char *>, 40> kLingue = {{
    {"it", "italiano"},   {"en", "inglese"},     {"fr", "francese"},   {"de", "tedesco"},     {"es", "spagnolo"},
    {"pt", "portoghese"}, {"ja", "giapponese"},  {"zh", "cinese"},     {"cn", "cantonese"},   {"ko", "coreano"},
    {"ru", "russo"},      {"sv", "svedese"},     {"da", "danese"},     {"no", "norvegese"},   {"nb", "norvegese"},
    {"fi", "finlandese"}, {"nl", "olandese"},    {"pl", "polacco"},    {"cs", "ceco"},        {"sk", "slovacco"},
    {"hu", "ungherese"},  {"ro", "rumeno"},      {"bg", "bulgaro"},    {"el", "greco"},       {"tr", "turco"},
    {"ar", "arabo"},      {"he", "ebraico"},     {"fa", "persiano"},   {"hi", "hindi"},       {"ta", "tamil"},
    {"te", "telugu"},     {"th", "thailandese"}, {"vi", "vietnamita"}, {"id", "indonesiano"}, {"uk", "ucraino"},
    {"sr", "serbo"},      {"hr", "croato"},      {"is", "islandese"},  {"ga", "irlandese"},   {"la", "latino"},
}};

// Country codes mapped to Italian names; for a code not here leggiFilm falls back to the name TMDb
// itself gives.
constexpr std::array<std::pair<const char *, const char *>, 52> kPaesi = {{
    {"IT", "Italia"},
    {"US", "Stati Uniti"},
    {"GB", "Regno Unito"},
    {"FR", "Francia"},
    {"DE", "Germania"},
    {"ES", "Spagna"},
    {"PT", "Portogallo"},
    {"JP", "Giappone"},
    {"CN", "Cina"},
    {"HK", "Hong Kong"},
    {"TW", "Taiwan"},
    {"KR", "Corea del Sud"},
    {"IN", "India"},
    {"CA", "Canada"},
    {"AU", "Australia"},
    {"NZ", "Nuova Zelanda"},
    {"IE", "Irlanda"},
    {"SE", "Svezia"},
    {"DK", "Danimarca"},
    {"NO", "Norvegia"},
    {"FI", "Finlandia"},
    {"IS", "Islanda"},
    {"NL", "Paesi Bassi"},
    {"BE", "Belgio"},
    {"LU", "Lussemburgo"},
    {"CH", "Svizzera"},
    {"AT", "Austria"},
    {"PL", "Polonia"},
    {"CZ", "Repubblica Ceca"},
    {"SK", "Slovacchia"},
    {"HU", "Ungheria"},
    {"RO", "Romania"},
    {"BG", "Bulgaria"},
    {"GR", "Grecia"},
    {"TR", "Turchia"},
    {"RU", "Russia"},
    {"SU", "Unione Sovietica"},
    {"UA", "Ucraina"},
    {"RS", "Serbia"},
    {"HR", "Croazia"},
    {"YU", "Jugoslavia"},
    {"MX", "Messico"},
    {"BR", "Brasile"},
    {"AR", "Argentina"},
    {"CL", "Cile"},
    {"IR", "Iran"},
    {"IL", "Israele"},
    {"EG", "Egitto"},
    {"ZA", "Sudafrica"},
    {"TH", "Thailandia"},
    {"MA", "Marocco"},
    {"XC", "Cecoslovacchia"},
}};

// ErroreFonte carries a std::string, so the message goes over as UTF-8.
[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreFonte(messaggio.toStdString());
}

[[noreturn]] void fuoriSchema() {
    fallisci(QStringLiteral("TMDb ha dato una risposta diversa da quella che documenta: riprovare più tardi."));
}

// A document that parses but is an array or a scalar is off-schema too.
QJsonObject oggetto(const QByteArray &json) {
    QJsonParseError errore;
    const QJsonDocument d = QJsonDocument::fromJson(json, &errore);
    if (errore.error != QJsonParseError::NoError || !d.isObject())
        fuoriSchema();
    return d.object();
}

// A text member, empty when absent or null; anything else is outside the schema.
QString testo(const QJsonObject &o, const char *chiave) {
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        fuoriSchema();
    // Trimmed, so a value of blanks only is empty for every isEmpty test that follows.
    return v.toString().trimmed();
}

QJsonArray vettore(const QJsonObject &o, const char *chiave) {
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        fuoriSchema();
    return v.toArray();
}

// "1997-12-20" gives 1997; anything else 0.
int annoDi(const QString &data) {
    // "1997-12-20" gives 1997; "199" is too short and gives 0; "0042-01-01" reads 42, outside
    // 1801..2999, and gives 0.
    if (data.size() < 4)
        return 0;
    bool ok = false;
    const int anno = data.left(4).toInt(&ok);
    return ok && anno > 1800 && anno < 3000 ? anno : 0;
}

QString idDi(const QJsonObject &o) {
    const QJsonValue v = o.value(QLatin1String("id"));
    // JSON numbers arrive as doubles: a non-number, anything below 1 or above 1e15, or a fraction
    // such as 603.5 is off-schema; 1e15 stays within the integers a double holds exactly.
    const double n = v.toDouble(-1);
    if (!v.isDouble() || n < 1 || n > 1e15 || std::floor(n) < n)
        fuoriSchema();
    return QString::number(qint64(n));
}

// Only the first bytes are compared with the two accepted signatures; decoding is left to the
// window.
bool immagine(const QByteArray &b) {
    return b.startsWith("\xFF\xD8\xFF") || b.startsWith("\x89PNG\r\n\x1A\n");
}

QString chiaveTrovata(const QSettings &s, const char *nome) {
    return s.value(QLatin1String(nome)).toString().trimmed();
}

} // namespace

ConfigTmdb ConfigTmdb::dalleImpostazioni() {
    ConfigTmdb c;
    QSettings s = Percorsi::impostazioniUtente();
    s.beginGroup(QStringLiteral("tmdb"));
    // The setting is read first and the environment second, so the environment wins; an empty
    // value in either leaves what was there, the built-in default at first.
    const auto prendi = [&](QString &campo, const char *nome, const char *ambiente) {
        if (const QString v = chiaveTrovata(s, nome); !v.isEmpty())
            campo = v;
        if (const QString v = qEnvironmentVariable(ambiente).trimmed(); !v.isEmpty())
            campo = v;
    };
    prendi(c.chiave, "chiave", "CINARCA_TMDB_KEY");
    prendi(c.api, "api", "CINARCA_TMDB_API");
    prendi(c.immagini, "immagini", "CINARCA_TMDB_IMMAGINI");
    // Trailing slashes go because paths such as "/search/movie" are appended to it.
    while (c.api.endsWith(u'/'))
        c.api.chop(1);
    return c;
}

void ConfigTmdb::salvaChiave(const QString &chiave) {
    QSettings s = Percorsi::impostazioniUtente();
    s.setValue(QStringLiteral("tmdb/chiave"), chiave.trimmed());
    // sync before status, so a failed write is reported now instead of being lost.
    s.sync();
    if (s.status() != QSettings::NoError)
        fallisci(QStringLiteral("Impossibile salvare la chiave TMDb nelle impostazioni."));
}

QString FonteTmdb::linguaItaliana(const QString &codice) {
    for (const auto &[c, nome] : kLingue)
        if (codice.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(nome);
    return {};
}

QString FonteTmdb::paeseItaliano(const QString &codice) {
    for (const auto &[c, nome] : kPaesi)
        if (codice.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(nome);
    return {};
}

// results must be an array of objects; entries are read in order, those with no title at all are
// skipped and at most kMassimoCandidati are kept. A bad id throws even on an entry that would be
// skipped.
QList<Candidato> FonteTmdb::leggiRicerca(const QByteArray &json) {
    const QJsonObject radice = oggetto(json);
    if (!radice.value(QLatin1String("results")).isArray())
        fuoriSchema();
    QList<Candidato> candidati;
    for (const QJsonValue &v : radice.value(QLatin1String("results")).toArray()) {
        if (!v.isObject())
            fuoriSchema();
        const QJsonObject o = v.toObject();
        Candidato c;
        c.fonte = QStringLiteral("tmdb");
        c.id = idDi(o);
        c.titolo = testo(o, "title");
        c.originale = testo(o, "original_title");
        // A film with no localized title is listed under its original one.
        if (c.titolo.isEmpty())
            c.titolo = c.originale;
        c.anno = annoDi(testo(o, "release_date"));
        c.tipo = QStringLiteral("Film");
        if (c.titolo.isEmpty())
            continue;
        candidati.append(c);
        if (candidati.size() == kMassimoCandidati)
            break;
    }
    return candidati;
}

Mappatura::DatiFilm FonteTmdb::leggiFilm(const QByteArray &json, QString *locandina) {
    const QJsonObject o = oggetto(json);
    Mappatura::DatiFilm f;
    f.fonte = QStringLiteral("tmdb");
    f.id = idDi(o);
    f.titolo = testo(o, "title");
    // The request asks for language it-IT, so the title returned is taken as the Italian one.
    f.titoloItaliano = f.titolo;
    f.originale = testo(o, "original_title");
    f.anno = annoDi(testo(o, "release_date"));
    const QJsonValue durata = o.value(QLatin1String("runtime"));
    // A runtime between 0 and 10000 exclusive counts, truncated (118.7 gives 118); zero, negative,
    // huge or null leaves 0; a value of another JSON type is off-schema.
    if (durata.isDouble() && durata.toDouble() > 0 && durata.toDouble() < 10000)
        f.durata = int(durata.toDouble());
    else if (!durata.isUndefined() && !durata.isNull() && !durata.isDouble())
        fuoriSchema();
    // Shared by genres and companies: every element must be an object, and one without a name is
    // skipped.
    const auto nomi = [](const QJsonArray &a, const char *chiave) {
        QStringList n;
        for (const QJsonValue &v : a) {
            if (!v.isObject())
                fuoriSchema();
            if (const QString t = testo(v.toObject(), chiave); !t.isEmpty())
                n.append(t);
        }
        return n;
    };
    f.generi = nomi(vettore(o, "genres"), "name");
    for (const QJsonValue &v : vettore(o, "production_countries")) {
        if (!v.isObject())
            fuoriSchema();
        // Two entries that map to the same name are kept once.
        const QString italiano = paeseItaliano(testo(v.toObject(), "iso_3166_1"));
        const QString nome = italiano.isEmpty() ? testo(v.toObject(), "name") : italiano;
        if (!nome.isEmpty() && !f.nazioni.contains(nome))
            f.nazioni.append(nome);
    }
    const QString lingua = testo(o, "original_language");
    f.lingua = linguaItaliana(lingua);
    const QStringList case_ = nomi(vettore(o, "production_companies"), "name");
    // Only the first company becomes the distributor.
    if (!case_.isEmpty())
        f.distribuzione = case_.first();
    f.trama = testo(o, "overview");
    const QJsonValue crediti = o.value(QLatin1String("credits"));
    if (crediti.isObject()) {
        for (const QJsonValue &v : vettore(crediti.toObject(), "crew")) {
            if (!v.isObject())
                fuoriSchema();
            // Only crew whose job is exactly "Director"; a name listed twice keeps its first
            // place.
            if (testo(v.toObject(), "job") == QLatin1String("Director"))
                if (const QString n = testo(v.toObject(), "name"); !n.isEmpty() && !f.registi.contains(n))
                    f.registi.append(n);
        }
        // In billing order; the order the array has where "order" is missing.
        QList<std::pair<double, QString>> attori;
        for (const QJsonValue &v : vettore(crediti.toObject(), "cast")) {
            if (!v.isObject())
                fuoriSchema();
            const QString n = testo(v.toObject(), "name");
            if (!n.isEmpty())
                attori.append({v.toObject().value(QLatin1String("order")).toDouble(1e9), n});
        }
        std::stable_sort(attori.begin(), attori.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[ordine, n] : std::as_const(attori))
            f.attori.append(n);
    } else if (!crediti.isUndefined() && !crediti.isNull()) {
        fuoriSchema();
    }
    if (locandina) {
        // The path is appended to the image base URL, so only a slash followed by up to 200
        // letters, digits, '_', '.' or '-' is kept; anything else means no poster.
        static const QRegularExpression kPercorso(QStringLiteral("^/[A-Za-z0-9_.-]{1,200}$"));
        const QString p = testo(o, "poster_path");
        *locandina = kPercorso.match(p).hasMatch() ? p : QString();
    }
    return f;
}

// With conChiave, 32 hexadecimal digits are sent as the api_key query item and any other key as a
// bearer token; without it (the poster) no key goes out at all.
QByteArray FonteTmdb::scarica(const QString &indirizzo, bool conChiave) const {
    QUrl url(indirizzo);
    const QString chiave = m_config.chiave.trimmed();
    static const QRegularExpression kChiaveApi(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const bool chiaveApi = kChiaveApi.match(chiave).hasMatch();
    if (conChiave) {
        if (chiave.isEmpty())
            throw ErroreChiaveTmdb(
                QStringLiteral("Per cercare su TMDb serve una chiave: inserirla con «Chiave TMDb...» "
                               "(si ottiene gratis registrandosi su themoviedb.org).")
                    .toStdString());
        if (chiaveApi) {
            QUrlQuery q(url);
            q.addQueryItem(QStringLiteral("api_key"), chiave);
            url.setQuery(q);
        }
    }
    // The loop repeats only after a 429; every other outcome returns or throws.
    for (int tentativo = 0;; ++tentativo) {
        QNetworkAccessManager rete;
        QNetworkRequest richiesta(url);
        // This timeout restarts with every byte received, hence the separate guard below.
        richiesta.setTransferTimeout(int(m_config.attesa.count()));
        richiesta.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        richiesta.setRawHeader("Accept", conChiave ? "application/json" : "image/*");
        if (conChiave && !chiaveApi)
            richiesta.setRawHeader("Authorization", "Bearer " + chiave.toUtf8());
        QNetworkReply *risposta = rete.get(richiesta);
        QByteArray dati;
        bool troppo = false, scaduta = false;
        QEventLoop ciclo;
        QTimer guardia;
        guardia.setSingleShot(true);
        // Beyond the transfer timeout, which a trickling server resets with every byte: the whole answer in time.
        QObject::connect(&guardia, &QTimer::timeout, risposta, [&] {
            scaduta = true;
            risposta->abort();
        });
        QObject::connect(risposta, &QNetworkReply::readyRead, risposta, [&] {
            // Asks for at most enough bytes to reach massimoByte + 1, so going one byte over is
            // seen without reading the rest: with 10 MiB already in, the next read asks for 1
            // byte.
            dati += risposta->read(m_config.massimoByte + 1 - dati.size());
            if (dati.size() > m_config.massimoByte) {
                troppo = true;
                risposta->abort();
            }
        });
        QObject::connect(risposta, &QNetworkReply::finished, &ciclo, &QEventLoop::quit);
        // The whole answer gets three times attesa: 30 seconds with the default 10.
        guardia.start(m_config.attesa * 3);
        // A reply already finished has sent finished before the connection existed; entering the
        // loop would then only end at the guard.
        if (!risposta->isFinished())
            ciclo.exec();
        // Bytes still buffered when finished arrives are read here, under the same cap.
        if (!troppo && risposta->error() == QNetworkReply::NoError)
            dati += risposta->read(m_config.massimoByte + 1 - dati.size());
        const int stato = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError errore = risposta->error();
        const QByteArray dopo = risposta->rawHeader("Retry-After");
        // Everything needed is read from the reply before it is handed to deleteLater.
        risposta->deleteLater();
        if (troppo || dati.size() > m_config.massimoByte)
            fallisci(QStringLiteral("La risposta di TMDb supera i %1 MB: lasciata stare.")
                         .arg(m_config.massimoByte / (1024 * 1024)));
        // The guard's abort surfaces as OperationCanceledError, so it counts as a timeout; an
        // abort for size was already handled just above.
        if (scaduta || errore == QNetworkReply::TimeoutError || errore == QNetworkReply::OperationCanceledError)
            fallisci(QStringLiteral("TMDb non ha risposto entro %1 secondi: riprovare più tardi.")
                         .arg(m_config.attesa.count() / 1000));
        if (stato == 401)
            throw ErroreChiaveTmdb(
                QStringLiteral("TMDb ha rifiutato la chiave: controllarla con «Chiave TMDb...».").toStdString());
        // Up to tentativi429 retries (with the default 3, four requests in all), each after
        // Retry-After seconds clamped to 1..massimaPausa: "120" waits 30, a missing or non-numeric
        // value waits 1.
        if (stato == 429) {
            if (tentativo >= m_config.tentativi429)
                fallisci(QStringLiteral("TMDb ha ricevuto troppe richieste: riprovare fra qualche secondo."));
            bool ok = false;
            const qint64 secondi = dopo.trimmed().toLongLong(&ok);
            const qint64 pausa = std::clamp<qint64>(ok ? secondi : 1, 1, m_config.massimaPausa.count());
            // Sleeps in the calling thread, which is why these calls must not run on the GUI
            // thread.
            QThread::sleep(static_cast<unsigned long>(pausa));
            continue;
        }
        if (stato == 404)
            fallisci(QStringLiteral("TMDb non conosce questo film."));
        // Status 0 with an error means no HTTP answer came at all.
        if (stato >= 400 || (stato == 0 && errore != QNetworkReply::NoError)) {
            if (stato >= 500 || stato >= 400)
                fallisci(QStringLiteral("TMDb ha risposto con un errore (%1): riprovare più tardi.").arg(stato));
            // The system's words may name the address, and with it the key: only ours.
            fallisci(QStringLiteral("Impossibile raggiungere TMDb: controllare la connessione a Internet."));
        }
        return dati;
    }
}

// The text is simplified first; an empty one returns no candidates without any request.
// corrispondenza is 0 when the title or original title equals the typed text case-folded ("il
// padrino" against "Il Padrino") and 1 otherwise.
QList<Candidato> FonteTmdb::cerca(const QString &testo, int anno) const {
    const QString t = testo.simplified();
    if (t.isEmpty())
        return {};
    QUrl url(m_config.api + QStringLiteral("/search/movie"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("query"), t);
    q.addQueryItem(QStringLiteral("language"), QStringLiteral("it-IT"));
    q.addQueryItem(QStringLiteral("include_adult"), QStringLiteral("false"));
    if (anno > 0)
        q.addQueryItem(QStringLiteral("year"), QString::number(anno));
    url.setQuery(q);
    QList<Candidato> candidati = leggiRicerca(scarica(url.toString(QUrl::FullyEncoded), true));
    const QString piegato = t.toCaseFolded();
    for (Candidato &c : candidati)
        c.corrispondenza = c.titolo.toCaseFolded() == piegato || c.originale.toCaseFolded() == piegato ? 0 : 1;
    return candidati;
}

Proposta FonteTmdb::dettagli(const QString &id) const {
    bool ok = false;
    // The id must be a positive integer written the canonical way: "603" passes, while "0603",
    // "+603" or " 603" fail because their number prints back differently. Only the first 40
    // characters go into the message.
    if (id.toLongLong(&ok) < 1 || !ok || id != QString::number(id.toLongLong()))
        fallisci(QStringLiteral("Film TMDb sconosciuto: %1.").arg(id.left(40)));
    // After the check the id is digits only, so it can go straight into the path.
    QUrl url(m_config.api + QStringLiteral("/movie/") + id);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("language"), QStringLiteral("it-IT"));
    q.addQueryItem(QStringLiteral("append_to_response"), QStringLiteral("credits"));
    url.setQuery(q);
    QString locandina;
    const Mappatura::DatiFilm film = leggiFilm(scarica(url.toString(QUrl::FullyEncoded), true), &locandina);
    Proposta p = Mappatura::proposta(film);
    // A key error while fetching the poster is passed on; any other ErroreFonte only costs the
    // poster, and bytes without a picture signature are dropped too.
    if (!locandina.isEmpty()) {
        try {
            const QByteArray byte = scarica(m_config.immagini + locandina, false);
            if (immagine(byte))
                p.locandina = byte;
        } catch (const ErroreChiaveTmdb &) {
            throw;
        } catch (const ErroreFonte &) {
            // The details stand without their poster.
        }
    }
    return p;
}

} // namespace Fonti
