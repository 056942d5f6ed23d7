// The local film index, measured by bench/filmdb:
//   bench-filmdb genera CARTELLA N    writes the six public datasets' files, in their layout, for N titles
//   bench-filmdb misura INDICE R      opens the index and searches it, R runs each: median and worst in ms
#include "IndiceLocale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Words of titles and names: Italian, English and accented ones, made up from syllables.
std::vector<std::string> vocabolario(std::mt19937 &caso, int quante) {
    // Thirty syllables; each word joins one to four of them, so words repeat across a large
    // vocabulary.
    static const char *sillabe[] = {"ba", "ro", "ma", "te",       "li",  "no",       "ca", "sa", "di", "vo",
                                    "pe", "ra", "tu", "gio",      "chi", "the",      "an", "lo", "ve", "mi",
                                    "zo", "fa", "nu", "\xC3\xA8", "ri",  "\xC3\xA9", "ko", "st", "el", "un"};
    std::vector<std::string> parole;
    for (int i = 0; i < quante; ++i) {
        std::string p;
        const int n = 1 + int(caso() % 4);
        for (int k = 0; k < n; ++k)
            p += sillabe[caso() % (sizeof sillabe / sizeof *sillabe)];
        p[0] = char(std::toupper(static_cast<unsigned char>(p[0])));
        parole.push_back(p);
    }
    return parole;
}

// Writes one gzip file line by line, gathering lines in a buffer and handing them to zlib only
// once it passes 1 MiB, so compression runs on large blocks.
class Gz {
public:
    explicit Gz(const std::string &percorso) : m_f(gzopen(percorso.c_str(), "wb6")) { gzbuffer(m_f, 1 << 20); }
    ~Gz() { chiudi(); }
    void riga(const std::string &r) {
        m_buffer += r;
        m_buffer += '\n';
        if (m_buffer.size() > (1 << 20)) {
            gzwrite(m_f, m_buffer.data(), unsigned(m_buffer.size()));
            m_buffer.clear();
        }
    }
    // Writes what the buffer still holds and closes; setting m_f to null makes a second call, as
    // from the destructor after an explicit one, do nothing.
    void chiudi() {
        if (!m_f)
            return;
        gzwrite(m_f, m_buffer.data(), unsigned(m_buffer.size()));
        gzclose(m_f);
        m_f = nullptr;
    }

private:
    gzFile m_f;
    std::string m_buffer;
};

// Dataset identifiers: n = 42 gives "tt0000042"; nm below is the same with the person prefix.
std::string tt(unsigned n) {
    char b[16];
    std::snprintf(b, sizeof b, "tt%07u", n);
    return b;
}
std::string nm(unsigned n) {
    char b[16];
    std::snprintf(b, sizeof b, "nm%07u", n);
    return b;
}

int genera(const std::string &cartella, unsigned titoli) {
    // A fixed seed, so on one build the same N writes the same files.
    std::mt19937 caso(42);
    const std::vector<std::string> parole = vocabolario(caso, 60000);
    const std::vector<std::string> nomiPropri = vocabolario(caso, 8000);
    // One and a half people per title: 1000 titles give 1500 names to point at.
    const unsigned persone = titoli * 3 / 2;
    static const char *generi[] = {"Drama",   "Comedy", "Crime",    "Action",  "Adventure",   "Animation", "Horror",
                                   "Romance", "Sci-Fi", "Thriller", "Western", "Documentary", "Family",    "Mystery"};
    static const char *tipi[] = {"movie",   "movie", "movie",     "movie", "movie",    "movie",       "movie",
                                 "movie",   "movie", "movie",     "movie", "movie",    "movie",       "movie",
                                 "tvMovie", "video", "tvEpisode", "short", "tvSeries", "tvMiniSeries"};
    static const char *regioni[] = {"US", "GB", "FR", "DE", "ES", "JP", "BR", "IT"};
    static const char *categorie[] = {"actor",    "actress", "actor",    "actress",  "actor",
                                      "director", "writer",  "producer", "composer", "self"};
    // Words drawn with a skew: a few very common, most rare, as in real titles.
    std::geometric_distribution<int> lunghezza(0.45);
    auto parola = [&] {
        const double u = std::uniform_real_distribution<double>(0, 1)(caso);
        // Cubing a uniform u in [0, 1) keeps the index below the size and bunches it at the start:
        // u = 0.5 lands at 7,500 of 60,000.
        return parole[std::size_t(u * u * u * double(parole.size()))];
    };
    auto titolo = [&] {
        // "The " on one title in four; otherwise "Il " on one in six.
        std::string t = caso() % 4 == 0 ? "The " : caso() % 6 == 0 ? "Il " : "";
        // One plus a geometric count capped at 6: one to seven words, short titles the most
        // common.
        const int n = 1 + std::min(lunghezza(caso), 6);
        for (int k = 0; k < n; ++k)
            t += (k ? " " : "") + parola();
        return t;
    };
    {
        Gz basi(cartella + "/title.basics.tsv.gz");
        Gz aka(cartella + "/title.akas.tsv.gz");
        Gz troupe(cartella + "/title.crew.tsv.gz");
        Gz interpreti(cartella + "/title.principals.tsv.gz");
        Gz voti(cartella + "/title.ratings.tsv.gz");
        basi.riga(
            "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\tendYear\truntimeMinutes\tgenres");
        aka.riga("titleId\tordering\ttitle\tregion\tlanguage\ttypes\tattributes\tisOriginalTitle");
        troupe.riga("tconst\tdirectors\twriters");
        interpreti.riga("tconst\tordering\tnconst\tcategory\tjob\tcharacters");
        voti.riga("tconst\taverageRating\tnumVotes");
        for (unsigned n = 1; n <= titoli; ++n) {
            const std::string id = tt(n);
            const std::string primo = titolo();
            // One title in three gets a separately drawn original title.
            const std::string originale = caso() % 3 == 0 ? titolo() : primo;
            std::string g;
            for (unsigned k = 0, quanti = 1 + caso() % 3; k < quanti; ++k)
                g += (k ? "," : "") + std::string(generi[caso() % 14]);
            // isAdult on one title in 100, no year (\N) on one in 50 and otherwise 1900 to 2024,
            // no runtime on one in 10 and otherwise 60 to 179 minutes; endYear is always \N.
            basi.riga(id + '\t' + tipi[caso() % 20] + '\t' + primo + '\t' + originale + '\t' +
                      (caso() % 100 == 0 ? "1" : "0") + '\t' +
                      (caso() % 50 ? std::to_string(1900 + caso() % 125) : "\\N") + "\t\\N\t" +
                      (caso() % 10 ? std::to_string(60 + caso() % 120) : "\\N") + '\t' + g);
            // One to seven alternative titles per film, the first repeating the primary title and
            // the only one marked original.
            for (unsigned k = 1, quanti = 1 + caso() % 7; k <= quanti; ++k)
                aka.riga(id + '\t' + std::to_string(k) + '\t' + (k == 1 ? primo : titolo()) + '\t' +
                         regioni[caso() % 8] + "\t\\N\t\\N\t\\N\t" + (k == 1 ? "1" : "0"));
            // One director, a second on one title in five, and one writer, all picked among the
            // generated people.
            troupe.riga(id + '\t' + nm(1 + caso() % persone) +
                        (caso() % 5 == 0 ? "," + nm(1 + caso() % persone) : std::string()) + '\t' +
                        nm(1 + caso() % persone));
            for (unsigned k = 1, quanti = 4 + caso() % 13; k <= quanti; ++k)
                interpreti.riga(id + '\t' + std::to_string(k) + '\t' + nm(1 + caso() % persone) + '\t' +
                                categorie[caso() % 10] + "\t\\N\t[\"Personaggio\"]");
            // Seven titles in ten get a rating from 1.5 to 9.5; votes are 5 plus 2,000,000 times u
            // to the fifth, so most titles have few and a handful have many.
            if (caso() % 10 < 7) {
                const double u = std::uniform_real_distribution<double>(0, 1)(caso);
                voti.riga(id + "\t" + std::to_string(1 + caso() % 9) + ".5\t" +
                          std::to_string(unsigned(5 + 2000000 * u * u * u * u * u)));
            }
        }
    }
    Gz nomi(cartella + "/name.basics.tsv.gz");
    nomi.riga("nconst\tprimaryName\tbirthYear\tdeathYear\tprimaryProfession\tknownForTitles");
    // Each person gets a two-word name, a birth year from 1910 to 1999 and one known-for title.
    for (unsigned p = 1; p <= persone; ++p)
        nomi.riga(nm(p) + '\t' + nomiPropri[caso() % nomiPropri.size()] + ' ' + nomiPropri[caso() % nomiPropri.size()] +
                  "\t19" + std::to_string(10 + caso() % 90) + "\t\\N\tactor,director\t" + tt(1 + caso() % titoli));
    return 0;
}

// Takes a copy so it can sort; returns the upper median, index 2 of 4 values.
double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int misura(const QString &percorso, int ripetizioni) {
    std::vector<double> aperture;
    for (int i = 0; i < ripetizioni; ++i) {
        QElapsedTimer t;
        t.start();
        // Only construction is timed; the index is destroyed at the end of each iteration, outside
        // the measured span.
        const Fonti::IndiceLocale indice(percorso);
        aperture.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-46s %10.3f %10.3f %8s\n", "open (ms)", mediana(aperture),
                *std::max_element(aperture.begin(), aperture.end()), "<= 50");
    const Fonti::IndiceLocale indice(percorso);
    // Texts as a person types them: a begun word, a whole title, two words, one letter, and a word per title
    // taken from the index itself.
    QStringList testi = {QStringLiteral("b"), QStringLiteral("ma"), QStringLiteral("the"), QStringLiteral("ro")};
    std::mt19937 caso(7);
    for (int i = 0; i < 40; ++i) {
        // A random id within the index's film count, zero-padded to seven digits to match the
        // dataset form.
        const QString id =
            QStringLiteral("tt%1").arg(1 + caso() % unsigned(indice.info().film), 7, 10, QLatin1Char('0'));
        // An id the index does not resolve throws ErroreCinarca and adds no texts, so the list may
        // hold fewer than 4 + 40 × 3 entries.
        try {
            const QString t = indice.dati(id).titolo;
            testi.append(t);
            // The first half of the title, at least two characters: a seven-character title gives
            // three.
            testi.append(t.left(std::max<qsizetype>(2, t.size() / 2)));
            testi.append(t.section(u' ', 0, 0).left(3));
        } catch (const ErroreCinarca &) {
        }
    }
    std::vector<double> tempi;
    std::vector<double> peggiori;
    qint64 trovati = 0;
    for (const QString &t : testi) {
        std::vector<double> questo;
        for (int i = 0; i < ripetizioni; ++i) {
            QElapsedTimer cronometro;
            cronometro.start();
            // trovati adds every run's result count, so it is R times the summed results per text.
            trovati += indice.cerca(t).size();
            questo.push_back(double(cronometro.nsecsElapsed()) / 1e6);
        }
        // Each text contributes its own median over R runs; the summary is the median and the
        // worst of these.
        tempi.push_back(mediana(questo));
    }
    std::printf("%-46s %10.3f %10.3f %8s   (%lld texts, %lld results)\n", "search, median of texts / worst text (ms)",
                mediana(tempi), *std::max_element(tempi.begin(), tempi.end()), "<= 20", qint64(testi.size()), trovati);
    // The slowest texts by name: a worst time says little without the text that made it.
    std::vector<std::size_t> perTempo(tempi.size());
    for (std::size_t i = 0; i < perTempo.size(); ++i)
        perTempo[i] = i;
    // Indexes sorted by falling time, so the first three are the slowest texts.
    std::sort(perTempo.begin(), perTempo.end(), [&tempi](std::size_t a, std::size_t b) { return tempi[a] > tempi[b]; });
    for (std::size_t i = 0; i < std::min<std::size_t>(3, perTempo.size()); ++i)
        std::printf("  %10.3f ms  \"%s\"\n", tempi[perTempo[i]], qPrintable(testi[qsizetype(perTempo[i])]));
    std::vector<double> dettagli;
    for (int i = 0; i < 200; ++i) {
        const QString id =
            QStringLiteral("tt%1").arg(1 + caso() % unsigned(indice.info().film), 7, 10, QLatin1Char('0'));
        QElapsedTimer t;
        t.start();
        // A missing id is timed too: the failed lookup counts like a found one.
        try {
            indice.dettagli(id);
        } catch (const ErroreCinarca &) {
        }
        dettagli.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-46s %10.3f %10.3f %8s\n", "details of a film (ms)", mediana(dettagli),
                *std::max_element(dettagli.begin(), dettagli.end()), "(info)");
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arg = app.arguments();
    // genera and misura each take exactly two arguments; a non-numeric N or R converts to 0.
    if (arg.size() == 4 && arg[1] == QStringLiteral("genera"))
        return genera(arg[2].toStdString(), arg[3].toUInt());
    if (arg.size() == 4 && arg[1] == QStringLiteral("misura"))
        return misura(arg[2], arg[3].toInt());
    std::fprintf(stderr, "uso: bench-filmdb genera CARTELLA N | misura INDICE RIPETIZIONI\n");
    return 2;
}
