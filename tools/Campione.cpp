/*
 * Builds synthetic DVD records from a seeded splitmix64 stream. numero advances the 64-bit state
 * and mixes it, tra reduces one draw to the range 0..quanti-1, and prossima spends draws field by
 * field to fill a SchedaDVD from fixed name lists. Every record takes its draws in the same order,
 * so the same seed and the same number of prossima calls give the same records. The counter
 * survives between calls and numbers each label.
 */
#include "Campione.h"

#include <QStringList>

#include <initializer_list>

namespace {

// The names are written as they read, accents and all; the source is UTF-8.
QStringList utf8(std::initializer_list<const char *> voci) {
    // Each literal is decoded as UTF-8 explicitly, so the accented names come out the same
    // whatever the local 8-bit codec is.
    QStringList l;
    for (const char *v : voci)
        l.append(QString::fromUtf8(v));
    return l;
}

const QStringList kTitoli = utf8({
    "La dolce vita",
    "Ladri di biciclette",
    "Il buono, il brutto, il cattivo",
    "Nuovo Cinema Paradiso",
    "La vita è bella",
    "Otto e mezzo",
    "Roma città aperta",
    "Il Gattopardo",
    "C'era una volta il West",
    "Amarcord",
    "L'avventura",
    "Riso amaro",
    "Il sorpasso",
    "Divorzio all'italiana",
    "Mediterraneo",
    "Casablanca",
    "Vertigo",
    "The Godfather",
    "Pulp Fiction",
    "Metropolis",
    "Les Quatre Cents Coups",
    "Amélie",
    "Das Boot",
    "El laberinto del fauno",
    "Sen to Chihiro no kamikakushi",
    "Fanny och Alexander",
    "Smultronstället",
    "Fast & Furious",
    "Il était une fois",
    "Cría cuervos",
    "Ånglagård",
    "Żywot Mateusza",
});
const QStringList kRegisti = utf8({
    "Federico Fellini",   "Vittorio De Sica",   "Sergio Leone",           "Giuseppe Tornatore", "Roberto Benigni",
    "Roberto Rossellini", "Luchino Visconti",   "Michelangelo Antonioni", "Dino Risi",          "Pietro Germi",
    "Michael Curtiz",     "Alfred Hitchcock",   "Francis Ford Coppola",   "Quentin Tarantino",  "Fritz Lang",
    "François Truffaut",  "Jean-Pierre Jeunet", "Wolfgang Petersen",      "Guillermo del Toro", "Hayao Miyazaki",
    "Ingmar Bergman",     "Pedro Almodóvar",    "Nicolás López",
});
const QStringList kAttori = utf8({
    "Marcello Mastroianni",
    "Sophia Loren",
    "Anna Magnani",
    "Totò",
    "Alberto Sordi",
    "Vittorio Gassman",
    "Monica Vitti",
    "Claudia Cardinale",
    "Gian Maria Volonté",
    "Humphrey Bogart",
    "James Stewart",
    "Marlon Brando",
    "Audrey Tautou",
    "Jürgen Prochnow",
    "Ivana Baquero",
    "Liv Ullmann",
    "Penélope Cruz",
});
const QStringList kGeneri = utf8({"Commedia", "Drammatico", "Western", "Animazione", "Documentario", "Giallo",
                                  "Fantascienza", "Noir", "Musicale", "Avventura", "Storico", "Thriller"});
const QStringList kNazioni = utf8({"Italia", "Francia", "Stati Uniti", "Germania", "Spagna", "Giappone", "Svezia",
                                   "Regno Unito", "Messico", "Polonia"});
const QStringList kLingue = utf8({"Italiano", "Inglese", "Francese", "Tedesco", "Spagnolo", "Giapponese", "Svedese"});

} // namespace

// Each call adds the same odd constant to the state and then scrambles the sum with two
// xor-shift-multiply rounds. The state alone decides the output, so the sequence depends only on
// the seed.
std::uint64_t GeneratoreCampione::numero() {
    // splitmix64: portable and deterministic, unlike the standard distributions.
    std::uint64_t z = (m_stato += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

SchedaDVD GeneratoreCampione::prossima() {
    // The counter is incremented before use, so the first record of a generator is labelled
    // DVD-000001.
    ++m_contatore;
    // tra(size) lies in 0..size-1, so the index stays inside any non-empty list.
    auto scegli = [this](const QStringList &l) { return l[tra(static_cast<int>(l.size()))]; };
    auto elenco = [&](const QStringList &l, int quanti) {
        QStringList scelti;
        for (int i = 0; i < quanti; ++i)
            scelti.append(scegli(l));
        return scelti.join(QStringLiteral(", "));
    };
    SchedaDVD s;
    // The draws are spent in field order. Reordering or adding a draw shifts every later field for
    // a given seed.
    QString titolo = scegli(kTitoli);
    // One title in three gets a sequel number from 2 to 5, e.g. "Amarcord 3".
    if (tra(3) == 0)
        titolo += QStringLiteral(" ") + QString::number(2 + tra(4));
    if (tra(50) == 0)
        titolo = QString(130, u'W'); // longer than the field: cut on store
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, scegli(kRegisti));
    s.setCampo(Campo::Nazione, scegli(kNazioni));
    // One year in twenty is left empty; the others fall in 1920..2024.
    s.setCampo(Campo::Anno, tra(20) == 0 ? QString() : QString::number(1920 + tra(105)));
    s.setCampo(Campo::Protagonista, scegli(kAttori));
    // Now and then a cast that fills its field to the last byte.
    s.setCampo(Campo::Cast, tra(10) == 0 ? elenco(kAttori, 20) : elenco(kAttori, 1 + tra(4)));
    s.setCampo(Campo::Genere, scegli(kGeneri));
    s.setCampo(Campo::Distribuzione, tra(4) == 0 ? QString() : QStringLiteral("Distribuzione ") + scegli(kNazioni));
    s.setCampo(Campo::Lingua, scegli(kLingue));
    // Half the time the original title repeats the final title, including any sequel number or the
    // 130-letter form.
    s.setCampo(Campo::Originale, tra(2) == 0 ? titolo : QString());
    s.setCampo(Campo::AltreLingue, elenco(kLingue, tra(4)));
    s.setCampo(Campo::Collana, tra(5) == 0 ? QStringLiteral("I grandi classici") : QString());
    s.setCampo(Campo::Sottotitoli, elenco(kLingue, tra(3)));
    s.setCampo(Campo::Posizione, QStringLiteral("Scaffale %1, ripiano %2").arg(1 + tra(12)).arg(1 + tra(6)));
    // The counter is padded to six digits, so the 42nd record reads "DVD-000042".
    s.setCampo(Campo::Etichetta, QStringLiteral("DVD-%1").arg(m_contatore, 6, 10, QLatin1Char('0')));
    s.setCampo(Campo::Premi, tra(8) == 0 ? QStringLiteral("Oscar al miglior film straniero") : QString());
    s.setCampo(Campo::Durata, QStringLiteral("%1 min.").arg(80 + tra(120)));
    // Euros run from 5 to 29 and cents are padded to two digits: draws 3 and 7 give "€ 8,07".
    s.setCampo(Campo::Prezzo, QStringLiteral("€ %1,%2").arg(5 + tra(25)).arg(tra(100), 2, 10, QLatin1Char('0')));
    s.setCampo(Campo::Giudizio, tra(3) == 0 ? QStringLiteral("Capolavoro: da rivedere più volte.") : QString());
    s.setCampo(Campo::Note, tra(4) == 0 ? QStringLiteral("Edizione restaurata, con contenuti speciali.") : QString());
    return s;
}
