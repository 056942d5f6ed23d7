/*
 * Turns film data from a source into the catalogue's field values and writes them into a record
 * within each field's byte capacity. proposta() builds a Proposta from DatiFilm, translating
 * genres, joining lists with unisciNomi() and shortening the plot with tramaPerNote(), each sized
 * with byteMemorizzati() against info(campo).capacita. applica() then writes a Proposta into a
 * SchedaDVD, passing each value through memorizza(), which transliterates what the encoding cannot
 * hold, cuts what still overflows and collects warnings.
 */
#include "Mappatura.h"

#include "Catalogo.h"
#include "Testo.h"

#include <array>
#include <utility>

namespace Fonti::Mappatura {

namespace {

// The datasets' genre names and the words an Italian catalogue uses for them.
constexpr std::array<std::pair<const char *, const char *>, 22> kGeneri = {{
    {"Drama", "Drammatico"},     {"Comedy", "Commedia"},          {"Crime", "Poliziesco"},
    {"Action", "Azione"},        {"Adventure", "Avventura"},      {"Animation", "Animazione"},
    {"Biography", "Biografico"}, {"Documentary", "Documentario"}, {"Family", "Famiglia"},
    {"Fantasy", "Fantastico"},   {"Film-Noir", "Noir"},           {"History", "Storico"},
    {"Horror", "Horror"},        {"Music", "Musicale"},           {"Musical", "Musical"},
    {"Mystery", "Giallo"},       {"Romance", "Sentimentale"},     {"Sci-Fi", "Fantascienza"},
    {"Sport", "Sportivo"},       {"Thriller", "Thriller"},        {"War", "Guerra"},
    {"Western", "Western"},
}};

// The size a value takes once stored: trimmed, transliterated and encoded in CP-1252, like
// memorizza() before its length check.
qsizetype byteMemorizzati(const QString &testo) {
    return Testo::aCp1252(Testo::traslittera(Testo::subTrim(testo))).size();
}

} // namespace

// Case-insensitive match on the trimmed name; a name not in the table is returned trimmed and
// untranslated.
QString genereItaliano(const QString &genere) {
    const QString g = genere.trimmed();
    for (const auto &[inglese, italiano] : kGeneri)
        if (g.compare(QLatin1String(inglese), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(italiano);
    return g;
}

QString generiItaliani(const QStringList &generi) {
    QStringList it;
    for (const QString &g : generi)
        if (!g.trimmed().isEmpty())
            it.append(genereItaliano(g));
    return unisciNomi(it, Campo::Genere);
}

// The first non-blank name is always kept, even past the capacity, where memorizza() cuts it
// later; each further name is added after ", " only while the whole still fits, and the first that
// does not fit ends the list, so a shorter later name is not tried. Example with capacity 20: a
// 10-byte and a 5-byte name make 17 bytes with the separator; a further 11-byte name would make
// 30, so the result stays at 17.
QString unisciNomi(const QStringList &nomi, Campo campo) {
    QString unito;
    for (const QString &grezzo : nomi) {
        const QString nome = grezzo.trimmed();
        if (nome.isEmpty())
            continue;
        if (unito.isEmpty()) {
            unito = nome;
            continue;
        }
        const QString prova = unito + QStringLiteral(", ") + nome;
        if (byteMemorizzati(prova) > info(campo).capacita)
            break;
        unito = prova;
    }
    return unito;
}

Proposta proposta(const DatiFilm &film) {
    Proposta p;
    p.fonte = film.fonte;
    p.id = film.id;
    // Stores only non-blank values, trimmed, so a field with nothing gets no key.
    auto metti = [&p](Campo c, const QString &valore) {
        if (!valore.trimmed().isEmpty())
            p.valori.insert(c, valore.trimmed());
    };
    metti(Campo::Titolo, film.titoloItaliano.trimmed().isEmpty() ? film.titolo : film.titoloItaliano);
    // The original title falls back to the primary title.
    metti(Campo::Originale, film.originale.trimmed().isEmpty() ? film.titolo : film.originale);
    if (film.anno > 0)
        metti(Campo::Anno, QString::number(film.anno));
    metti(Campo::Regista, unisciNomi(film.registi, Campo::Regista));
    QStringList attori;
    for (const QString &a : film.attori)
        if (!a.trimmed().isEmpty())
            attori.append(a.trimmed());
    // The first non-blank actor is the lead; the rest go to the cast, joined within its capacity.
    if (!attori.isEmpty()) {
        metti(Campo::Protagonista, attori.first());
        metti(Campo::Cast, unisciNomi(attori.mid(1), Campo::Cast));
    }
    metti(Campo::Genere, generiItaliani(film.generi));
    if (film.durata > 0)
        metti(Campo::Durata, QStringLiteral("%1 min.").arg(film.durata));
    metti(Campo::Nazione, unisciNomi(film.nazioni, Campo::Nazione));
    metti(Campo::Lingua, film.lingua);
    metti(Campo::Distribuzione, film.distribuzione);
    metti(Campo::Note, tramaPerNote(film.trama));
    return p;
}

// Returns the plot whole when it fits; otherwise the longest run of whole sentences, a sentence
// ending at '.', '!' or '?' followed by a space; failing that, whole words followed by "...", or
// "..." alone when even the first word does not fit.
QString tramaPerNote(const QString &trama) {
    const QString t = trama.simplified();
    const qsizetype capacita = info(Campo::Note).capacita;
    if (byteMemorizzati(t) <= capacita)
        return t;
    // The longest run of whole sentences that fits.
    qsizetype fine = -1;
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        const QChar c = t[i];
        if ((c == u'.' || c == u'!' || c == u'?') && t[i + 1] == u' ') {
            // Prefixes only grow, so the first sentence end that does not fit ends the search.
            if (byteMemorizzati(t.left(i + 1)) > capacita)
                break;
            fine = i + 1;
        }
    }
    // fine is at least 1 once a sentence end fitted; -1 means none did.
    if (fine > 0)
        return t.left(fine);
    QString parole;
    for (const QString &p : t.split(u' ')) {
        const QString prova = parole.isEmpty() ? p : parole + u' ' + p;
        if (byteMemorizzati(prova + QStringLiteral("...")) > capacita)
            break;
        parole = prova;
    }
    return parole + QStringLiteral("...");
}

// These two fields are written only when empty, whatever the mode.
bool soloSeVuoto(Campo campo) {
    return campo == Campo::Distribuzione || campo == Campo::Note;
}

// CP-1252 uses one byte per character, so cutting the bytes cuts whole characters. Warnings show
// at most 60 characters of each value.
Memorizzato memorizza(Campo campo, const QString &valore) {
    Memorizzato m;
    QString t = Testo::subTrim(valore);
    if (!Testo::rappresentabile(t)) {
        const QString prima = t;
        t = Testo::traslittera(t);
        m.traslitterato = true;
        m.avvisi.append(QStringLiteral("Nel campo %1 «%2» diventa «%3».")
                            .arg(Catalogo::nomeNeiMessaggi(campo), prima.left(60), t.left(60)));
    }
    QByteArray byte = Testo::aCp1252(t);
    if (byte.size() > info(campo).capacita) {
        m.tagliato = true;
        m.avvisi.append(QStringLiteral("Il campo %1 è stato tagliato a %2 caratteri.")
                            .arg(Catalogo::nomeNeiMessaggi(campo))
                            .arg(info(campo).capacita));
        byte.truncate(info(campo).capacita);
    }
    // Read back as the record will: decoded and trimmed.
    m.testo = Testo::subTrim(Testo::daCp1252(byte));
    return m;
}

Applicato applica(const Proposta &proposta, SchedaDVD &scheda, Riempimento modo) {
    Applicato esito;
    for (auto it = proposta.valori.cbegin(); it != proposta.valori.cend(); ++it) {
        const Campo c = it.key();
        if (it.value().trimmed().isEmpty())
            continue;
        // A field that already has text is skipped when the mode is SoloVuoti or the field is one
        // soloSeVuoto() names.
        if ((modo == Riempimento::SoloVuoti || soloSeVuoto(c)) && !scheda.campo(c).isEmpty())
            continue;
        const Memorizzato m = memorizza(c, it.value());
        scheda.setCampo(c, m.testo);
        esito.campi.append(c);
        // Each bool adds 0 or 1 to the totals.
        esito.traslitterati += m.traslitterato;
        esito.tagliati += m.tagliato;
        esito.avvisi += m.avvisi;
    }
    return esito;
}

} // namespace Fonti::Mappatura
