/*
 * Reads the memory-mapped film index laid out in FormatoIndice.h and answers searches and look-ups
 * from it. The constructor maps the file, copies the header and checks it and every section's
 * bounds; after that each accessor goes through sezione() and tratto() or checks the offsets it
 * reads, and calls danneggiato() on any that fall outside. cerca() folds the query into words,
 * turns them into word numbers with intervallo(), then fills three levels of film numbers (whole
 * title, every word whole, last word begun), each ascending and so best voted first, and builds
 * candidates through datiDi(). dati() and dettagli() find a film by id through the PerId section.
 */
#include "IndiceLocale.h"

#include "Piattaforma.h"
#include "Piegatura.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace Fonti {

using namespace Formato;

namespace {

// Byte order of the Parole section: the common bytes compared as unsigned by memcmp, and on a tie
// the shorter first, so "ab" sorts before "abc" and a word comes before every longer word it
// begins.
int confronta(QByteArrayView a, QByteArrayView b) {
    const int c = std::memcmp(a.data(), b.data(), std::size_t(std::min(a.size(), b.size())));
    return c != 0 ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// Pads the number to at least seven digits: 68646 gives "tt0068646"; a longer number keeps all its
// digits.
QString idTitolo(quint32 id) {
    return QStringLiteral("tt%1").arg(id, 7, 10, QLatin1Char('0'));
}

// Indexed by Formato::Tipo; candidatoDi() checks the stored byte before using it as an index.
const char *kNomeTipo[] = {"Film", "Film TV", "Video"};

// A list of films searched forward: the films asked for come in ascending order, each search starts where the
// last one stopped and doubles its step, so a short list led against a long one costs a few steps a film.
class Cursore final {
public:
    explicit Cursore(std::span<const quint32> elenco) : m_elenco(elenco) {}
    // Precondition: the numbers asked for never decrease, since m_posto only moves forward; asking
    // the same number twice still finds it, as m_posto stops on it. It gallops from m_posto with
    // steps 1, 2, 4 and so on while the entry is smaller than n, then binary-searches the last
    // step. Example on [2,5,9,14,20,31] from 0 for 20: the gallop passes 2 and 9 and stops at 31
    // with the range [3,5), and the binary search lands on index 4, where the next call resumes.
    bool contiene(quint32 n) {
        std::size_t fine = m_posto;
        for (std::size_t passo = 1; fine < m_elenco.size() && m_elenco[fine] < n; passo *= 2) {
            m_posto = fine + 1;
            fine = m_posto + passo;
        }
        // The last step may run past the end of the list.
        fine = std::min(fine, m_elenco.size());
        while (m_posto < fine) {
            const std::size_t m = m_posto + (fine - m_posto) / 2;
            if (m_elenco[m] < n)
                m_posto = m + 1;
            else
                fine = m;
        }
        // m_posto is now the first entry not smaller than n, or the end.
        return m_posto < m_elenco.size() && m_elenco[m_posto] == n;
    }

private:
    std::span<const quint32> m_elenco;
    std::size_t m_posto = 0;
};

} // namespace

QString percorsoIndice() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("filmdb.cinarca-indice"));
}

// Order matters: the file size is checked against the header's size before the map is made and the
// header is copied, and the header's own fields are checked before its section table is trusted.
IndiceLocale::IndiceLocale(const QString &percorso) : m_percorso(percorso), m_file(percorso) {
    const QFileInfo info(percorso);
    if (!info.exists())
        throw ErroreIndiceMancante(
            QStringLiteral("L'archivio locale dei film non è ancora stato preparato (%1 non c'è): prepararlo dai file "
                           "dei dati pubblici.")
                .arg(QDir::toNativeSeparators(percorso))
                .toStdString());
    if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
        throw ErroreFonte(QStringLiteral("Impossibile leggere l'archivio locale dei film %1: %2")
                              .arg(QDir::toNativeSeparators(percorso), motivo)
                              .toStdString());
    m_byte = m_file.size();
    if (m_byte < qint64(sizeof(Intestazione)))
        danneggiato();
    // The whole file is mapped once; every view returned later points into this map, which m_file
    // keeps for the life of the object.
    m_dati = m_file.map(0, m_byte);
    if (!m_dati)
        throw ErroreFonte(QStringLiteral("Impossibile leggere l'archivio locale dei film %1: %2")
                              .arg(QDir::toNativeSeparators(percorso), m_file.errorString())
                              .toStdString());
    // Copied into a member so the header is read as one aligned struct and its fields are used
    // without touching the map again.
    std::memcpy(&m_intestazione, m_dati, sizeof m_intestazione);
    const Intestazione &in = m_intestazione;
    if (std::memcmp(in.magia, kMagia, sizeof kMagia) != 0)
        throw ErroreFonte(QStringLiteral("%1 non è un archivio locale dei film di Cinarca.")
                              .arg(QDir::toNativeSeparators(percorso))
                              .toStdString());
    if (in.versione != kVersione || in.byteIntestazione != sizeof(Intestazione))
        throw ErroreFonte(QStringLiteral("L'archivio locale dei film %1 è di un'altra versione del programma: "
                                         "prepararlo di nuovo.")
                              .arg(QDir::toNativeSeparators(percorso))
                              .toStdString());
    // A file cut short or grown since its build differs from the size it records.
    if (in.byteFile != quint64(m_byte))
        throw ErroreFonte(QStringLiteral("L'archivio locale dei film %1 è incompleto (%2 byte invece di %3): "
                                         "prepararlo di nuovo.")
                              .arg(QDir::toNativeSeparators(percorso))
                              .arg(m_byte)
                              .arg(in.byteFile)
                              .toStdString());
    // Every section inside the file, aligned, and of the size its count says.
    const std::array<quint64, kSezioni> elemento = {
        sizeof(FilmSu), sizeof(Chiave), sizeof(NomeSu), 4, 1, sizeof(ParolaSu), 1, 4, 4, sizeof(TitoloSu)};
    for (int s = 0; s < kSezioni; ++s) {
        const Posto &p = in.sezioni[s];
        // inizio is checked not to pass the end before byte is compared with what remains, so the
        // subtraction cannot wrap; a zero-byte section at the very end passes.
        if (p.inizio < sizeof(Intestazione) || p.inizio % 8 != 0 || p.inizio > quint64(m_byte) ||
            p.byte > quint64(m_byte) - p.inizio || p.byte % elemento[std::size_t(s)] != 0)
            danneggiato();
    }
    // Only the four fixed-count sections are tied to the header's counts; the others are checked
    // here only for bounds and element size, and every offset into them is checked when followed,
    // in tratto(), testo() and parola().
    if (in.sezioni[Formato::Film].byte != quint64(in.film) * sizeof(FilmSu) ||
        in.sezioni[PerId].byte != quint64(in.film) * sizeof(Chiave) ||
        in.sezioni[Nomi].byte != quint64(in.nomi) * sizeof(NomeSu) ||
        in.sezioni[Parole].byte != quint64(in.parole) * sizeof(ParolaSu))
        danneggiato();
}

IndiceLocale::~IndiceLocale() = default;

void IndiceLocale::danneggiato() const {
    throw ErroreFonte(QStringLiteral("L'archivio locale dei film %1 è danneggiato: prepararlo di nuovo.")
                          .arg(QDir::toNativeSeparators(m_percorso))
                          .toStdString());
}

QString IndiceLocale::nome() const {
    return QStringLiteral("filmdb");
}

InfoIndice IndiceLocale::info() const {
    InfoIndice i;
    i.percorso = m_percorso;
    i.film = m_intestazione.film;
    i.nomi = m_intestazione.nomi;
    i.parole = m_intestazione.parole;
    // The stored value is UTC milliseconds; InfoIndice holds local time.
    i.data = QDateTime::fromMSecsSinceEpoch(m_intestazione.data).toLocalTime();
    i.byte = m_byte;
    return i;
}

FilmSu IndiceLocale::film(quint32 numero) const {
    // tratto() refuses a number at or past the film count, so the [0] is in range.
    return tratto<FilmSu>(Formato::Film, numero, 1)[0];
}

// Reads one text at posto, a uint16 length then that many UTF-8 bytes, and moves posto past it, so
// repeated calls walk a film's four texts in order. Example: at 100 with length 5, bytes 102 to
// 106 are returned and posto becomes 107. The length is copied with memcpy because a text may
// start at any byte.
QByteArrayView IndiceLocale::testo(quint32 &posto) const {
    const std::span<const char> testi = sezione<char>(Testi);
    // posto past the end, or fewer than two bytes left, is refused before the length is read; the
    // next check subtracts so nothing wraps.
    if (posto > testi.size() || testi.size() - posto < 2)
        danneggiato();
    quint16 l = 0;
    std::memcpy(&l, testi.data() + posto, 2);
    if (testi.size() - posto - 2 < l)
        danneggiato();
    const QByteArrayView t(testi.data() + posto + 2, l);
    posto += 2u + l;
    return t;
}

QByteArrayView IndiceLocale::parola(quint32 numero) const {
    const ParolaSu p = tratto<ParolaSu>(Parole, numero, 1)[0];
    const std::span<const char> lettere = sezione<char>(Lettere);
    if (p.lettere >= lettere.size())
        danneggiato();
    // A Lettere entry is a uint8 length and that many bytes, so a word is at most 255 bytes.
    const auto l = static_cast<unsigned char>(lettere[p.lettere]);
    if (lettere.size() - p.lettere - 1 < l)
        danneggiato();
    return QByteArrayView(lettere.data() + p.lettere + 1, l);
}

// Both searches are binary over word numbers, reading each tested word through parola(). Words
// beginning with the bytes follow each other in byte order, starting at the first word not before
// them; when the bytes are a whole word it is that first word, which is how cerca() tests for an
// exact word. An empty range means no word begins with them.
std::pair<quint32, quint32> IndiceLocale::intervallo(QByteArrayView inizio) const {
    // First word not before the bytes, then first word that no longer begins with them.
    quint32 basso = 0, alto = m_intestazione.parole;
    while (basso < alto) {
        const quint32 m = basso + (alto - basso) / 2;
        if (confronta(parola(m), inizio) < 0)
            basso = m + 1;
        else
            alto = m;
    }
    const quint32 primo = basso;
    // The second search starts at primo: from there to the block's end every word begins with the
    // bytes.
    alto = m_intestazione.parole;
    while (basso < alto) {
        const quint32 m = basso + (alto - basso) / 2;
        if (parola(m).startsWith(inizio))
            basso = m + 1;
        else
            alto = m;
    }
    return {primo, basso};
}

// Lower bound on impronta, then a walk over the equal entries, which the format orders by film.
std::span<const TitoloSu> IndiceLocale::titoli(quint32 impronta) const {
    const std::span<const TitoloSu> tutti = sezione<TitoloSu>(Titoli);
    std::size_t basso = 0, alto = tutti.size();
    while (basso < alto) {
        const std::size_t m = basso + (alto - basso) / 2;
        if (tutti[m].impronta < impronta)
            basso = m + 1;
        else
            alto = m;
    }
    std::size_t fine = basso;
    while (fine < tutti.size() && tutti[fine].impronta == impronta)
        ++fine;
    return tutti.subspan(basso, fine - basso);
}

Mappatura::DatiFilm IndiceLocale::datiDi(quint32 numero) const {
    const FilmSu f = film(numero);
    Mappatura::DatiFilm d;
    d.fonte = nome();
    d.id = idTitolo(f.id);
    // The four texts are read in the order written: title, Italian title, original title, genres.
    quint32 posto = f.testi;
    d.titolo = QString::fromUtf8(testo(posto));
    d.titoloItaliano = QString::fromUtf8(testo(posto));
    d.originale = QString::fromUtf8(testo(posto));
    // An empty original title means it equals the title.
    if (d.originale.isEmpty())
        d.originale = d.titolo;
    const QByteArrayView generi = testo(posto);
    if (!generi.isEmpty())
        d.generi = QString::fromUtf8(generi).split(u',', Qt::SkipEmptyParts);
    d.anno = f.anno;
    d.durata = f.durata;
    // The first registi entries are directors, the next attori actors; tratto() checks the whole
    // run lies inside Persone.
    const std::span<const quint32> persone = tratto<quint32>(Persone, f.persone, quint64(f.registi) + f.attori);
    const std::span<const NomeSu> nomi = sezione<NomeSu>(Nomi);
    for (std::size_t k = 0; k < persone.size(); ++k) {
        // Each entry is a name number, checked against Nomi before its text offset is read.
        if (persone[k] >= nomi.size())
            danneggiato();
        quint32 p = nomi[persone[k]].testo;
        (k < f.registi ? d.registi : d.attori).append(QString::fromUtf8(testo(p)));
    }
    return d;
}

// corrispondenza is the level cerca() found the film at: 0 whole title, 1 every word whole, 2 last
// word begun.
Candidato IndiceLocale::candidatoDi(quint32 numero, int corrispondenza) const {
    const Mappatura::DatiFilm d = datiDi(numero);
    const quint8 tipo = film(numero).tipo;
    Candidato c;
    c.fonte = d.fonte;
    c.id = d.id;
    c.titolo = d.titoloItaliano.isEmpty() ? d.titolo : d.titoloItaliano;
    c.originale = d.originale;
    c.anno = d.anno;
    c.registi = d.registi;
    c.genere = Mappatura::generiItaliani(d.generi);
    // A type byte beyond Video gives an empty type rather than an index past kNomeTipo.
    c.tipo = tipo <= Video ? QString::fromUtf8(kNomeTipo[tipo]) : QString();
    c.corrispondenza = corrispondenza;
    return c;
}

Mappatura::DatiFilm IndiceLocale::dati(const QString &id) const {
    // Only "tt" followed by a number toUInt accepts: "tt0068646" gives 68646. On a failed parse
    // numero becomes false; the search still runs with 0 but its result is not used.
    bool numero = id.size() > 2 && id.startsWith(QLatin1String("tt"));
    const quint32 n = numero ? id.mid(2).toUInt(&numero) : 0;
    const std::span<const Chiave> chiavi = sezione<Chiave>(PerId);
    const auto it =
        std::lower_bound(chiavi.begin(), chiavi.end(), n, [](const Chiave &k, quint32 v) { return k.id < v; });
    if (!numero || it == chiavi.end() || it->id != n)
        throw ErroreFonte(QStringLiteral("Il film %1 non è nell'archivio locale.").arg(id).toStdString());
    // The id was found but its film number is past the Film section.
    if (it->film >= m_intestazione.film)
        danneggiato();
    return datiDi(it->film);
}

Proposta IndiceLocale::dettagli(const QString &id) const {
    return Mappatura::proposta(dati(id));
}

// Every word but the last must be a whole word of the table and the last may only be begun; a word
// that fails ends the search with no candidates before any film is read.
QList<Candidato> IndiceLocale::cerca(const QString &testo, int anno) const {
    Piegatura::Parole q;
    Piegatura::parole(testo.toUtf8(), q);
    if (q.isEmpty())
        return {};
    // The whole words first: each must be in the table.
    std::vector<quint32> intere;
    for (qsizetype i = 0; i + 1 < q.size(); ++i) {
        const auto [da, a] = intervallo(q[i]);
        // intervallo() puts an exact match first in its range, so comparing that one word tells
        // whether q[i] is a whole word.
        if (da == a || confronta(parola(da), q[i]) != 0)
            return {};
        intere.push_back(da);
    }
    const auto [primaPrefisso, finePrefisso] = intervallo(q[q.size() - 1]);
    if (primaPrefisso == finePrefisso)
        return {};
    // kFineTitolo marks that the last word is not whole: word numbers stay below the 32-bit count
    // parole, so none equals it.
    const quint32 esatta = confronta(parola(primaPrefisso), q[q.size() - 1]) == 0 ? primaPrefisso : kFineTitolo;
    // The query as word numbers, compared with each title's sequence for the whole-title level.
    std::vector<quint32> domanda = intere;
    domanda.push_back(esatta);

    // How a film matches: -1 not at all, 0 a whole title, 1 every word whole, 2 the last word begun.
    const auto livello = [&](quint32 numero) {
        const FilmSu f = film(numero);
        if (anno > 0 && f.anno != anno)
            return -1;
        const std::span<const quint32> seq = tratto<quint32>(Sequenze, f.sequenze, f.quanteSequenze);
        bool prefisso = false, ultimaIntera = false, titolo = false;
        // All of a film's titles are scanned together, so its words may come from different
        // titles. The exact last word lies inside the prefix range, so ultimaIntera implies
        // prefisso.
        for (const quint32 p : seq) {
            prefisso |= p >= primaPrefisso && p < finePrefisso;
            ultimaIntera |= p == esatta && esatta != kFineTitolo;
        }
        if (!prefisso)
            return -1;
        // A repeated query word needs only one occurrence.
        for (const quint32 w : intere)
            if (std::find(seq.begin(), seq.end(), w) == seq.end())
                return -1;
        // Titles are split at kFineTitolo; a title is whole only if its word numbers equal
        // domanda, length included.
        if (ultimaIntera)
            for (std::size_t a = 0; a < seq.size() && !titolo;) {
                std::size_t b = a;
                while (b < seq.size() && seq[b] != kFineTitolo)
                    ++b;
                titolo = std::equal(seq.begin() + std::ptrdiff_t(a), seq.begin() + std::ptrdiff_t(b), domanda.begin(),
                                    domanda.end());
                a = b + 1;
            }
        return titolo ? 0 : ultimaIntera ? 1 : 2;
    };
    const std::size_t kTanti = std::size_t(kMassimoCandidati);
    // Each level holds film numbers ascending, which is vote order; levels are filled in order 0,
    // 1, 2.
    std::array<std::vector<quint32>, 3> livelli;
    const auto elenco = [this](quint32 p) {
        const ParolaSu w = tratto<ParolaSu>(Parole, p, 1)[0];
        return tratto<quint32>(Elenchi, w.inizio, w.quanti);
    };
    // Film numbers read from lists are checked against the film count before use; the bit marks
    // below rely on it.
    const auto valido = [this](quint32 n) {
        if (n >= m_intestazione.film)
            danneggiato();
        return n;
    };
    // The films in every list given, ascending, each told to `ecco` until it says enough: the shortest list
    // leads, the others are searched forward.
    const auto inTutti = [&](std::vector<std::span<const quint32>> elenchi, const auto &ecco) {
        // elenchi must not be empty: level 1 always adds the last word's list, and for level 2
        // corta is the size_t maximum when there are no whole words, which keeps both inTutti
        // branches from being taken. The leader is ascending, so the cursors get their numbers in
        // ascending order.
        const auto guida = std::min_element(elenchi.begin(), elenchi.end(),
                                            [](const auto &a, const auto &b) { return a.size() < b.size(); });
        const std::span<const quint32> prima = *guida;
        elenchi.erase(guida);
        std::vector<Cursore> altri;
        for (const auto &e : elenchi)
            altri.emplace_back(e);
        // A leader entry missing from one list is skipped; the other cursors still only move
        // forward.
        for (const quint32 n : prima)
            if (std::all_of(altri.begin(), altri.end(), [n](Cursore &c) { return c.contiene(n); }) && ecco(valido(n)))
                return;
    };
    std::vector<std::span<const quint32>> elenchiInteri;
    for (const quint32 w : intere)
        elenchiInteri.push_back(elenco(w));

    // The whole titles, read directly; a title that only shares the impronta is left out by livello().
    if (esatta != kFineTitolo)
        for (const TitoloSu &t : titoli(improntaTitolo(domanda))) {
            // Level 0 is capped at kTanti by itself; nothing later adds to it.
            if (livelli[0].size() >= kTanti)
                break;
            // livello() rejects a title that only shares the impronta, another year, or a film
            // already seen; entries come ordered by film, so a repeated film is adjacent and not
            // larger than the last one kept.
            if (livello(valido(t.film)) == 0 && (livelli[0].empty() || t.film > livelli[0].back()))
                livelli[0].push_back(t.film);
        }
    // Every word whole: the films in the lists of all the words, the last one included.
    if (esatta != kFineTitolo && livelli[0].size() < kTanti) {
        std::vector<std::span<const quint32>> elenchi = elenchiInteri;
        elenchi.push_back(elenco(esatta));
        // Films at level 0 come back from livello() as 0 and are not added again; the walk stops
        // once the first two levels together are full.
        inTutti(elenchi, [&](quint32 n) {
            if (livello(n) == 1)
                livelli[1].push_back(n);
            return livelli[0].size() + livelli[1].size() >= kTanti;
        });
    }
    // The last word only begun: the films in the lists of the whole words and in one of the words it begins,
    // until the list is full (the first two levels are complete by now).
    if (livelli[0].size() + livelli[1].size() < kTanti) {
        const auto aggiungiComeInizio = [&](quint32 n) {
            if (livello(n) == 2)
                livelli[2].push_back(n);
            return livelli[0].size() + livelli[1].size() + livelli[2].size() >= kTanti;
        };
        // The exact last word's list is left out: livello() returns 2 only for a film without that
        // word, so its films can never be level 2.
        quint64 totale = 0;
        for (quint32 p = primaPrefisso; p < finePrefisso; ++p)
            if (p != esatta)
                totale += tratto<ParolaSu>(Parole, p, 1)[0].quanti;
        // The shortest whole-word list, or the size_t maximum when there are none.
        const std::size_t corta =
            elenchiInteri.empty()
                ? std::numeric_limits<std::size_t>::max()
                : std::min_element(elenchiInteri.begin(), elenchiInteri.end(), [](const auto &a, const auto &b) {
                      return a.size() < b.size();
                  })->size();
        // With no whole words and more than a quarter of the films counted, over 250,000 of
        // 1,000,000 for instance, walking all films in number order meets matches early and in
        // vote order. totale counts list entries, so a film holding several prefix words is
        // counted more than once.
        if (elenchiInteri.empty() && totale > m_intestazione.film / 4) {
            // So many films begin a word so that they are met at once in vote order.
            for (quint32 n = 0; n < m_intestazione.film; ++n)
                if (aggiungiComeInizio(n))
                    break;
        } else if (totale / 32 > corta) {
            // Far more films begin a word than hold the rarest whole word: its list alone, cheaper than marking
            // theirs.
            inTutti(elenchiInteri, aggiungiComeInizio);
        } else {
            // One bit per film in (film + 63) / 64 words: 100 films take 2 words and film 70 is
            // bit 6 of word 1. Marking every prefix word's films costs totale steps.
            std::vector<quint64> segnati((m_intestazione.film + 63) / 64);
            for (quint32 p = primaPrefisso; p < finePrefisso; ++p)
                if (p != esatta)
                    for (const quint32 n : elenco(p))
                        segnati[valido(n) / 64] |= quint64(1) << (n % 64);
            // Used only by the last branch.
            const auto segnato = [&segnati](quint32 n) { return ((segnati[n / 64] >> (n % 64)) & 1) != 0; };
            if (totale < corta) {
                // Fewer films begin a word than hold the rarest whole word: they lead.
                std::vector<Cursore> interi(elenchiInteri.begin(), elenchiInteri.end());
                bool finito = false;
                // Words are read in order and set bits from the lowest, so films come ascending as
                // the cursors require; b &= b - 1 clears the bit just read. With no whole words
                // interi is empty, all_of is true and every marked film is tried.
                for (std::size_t k = 0; k < segnati.size() && !finito; ++k)
                    for (quint64 b = segnati[k]; b != 0 && !finito; b &= b - 1) {
                        const auto n = quint32(k * 64 + std::size_t(std::countr_zero(b)));
                        finito = std::all_of(interi.begin(), interi.end(), [n](Cursore &c) { return c.contiene(n); }) &&
                                 aggiungiComeInizio(n);
                    }
            } else {
                // The rarest whole word leads and the mark stands in for the prefix lists.
                inTutti(elenchiInteri, [&](quint32 n) { return segnato(n) && aggiungiComeInizio(n); });
            }
        }
    }
    // Levels are joined in order and cut at kMassimoCandidati; each candidate carries its level.
    QList<Candidato> esito;
    for (int l = 0; l < 3; ++l)
        for (const quint32 n : livelli[std::size_t(l)]) {
            if (esito.size() >= kMassimoCandidati)
                return esito;
            esito.append(candidatoDi(n, l));
        }
    return esito;
}

} // namespace Fonti
