#pragma once

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <span>

// The local film index on disk: one file, read in place through a memory map. Little-endian, every section
// starting at a multiple of 8 bytes, every record of fixed size, so that opening reads the header alone and a
// search touches only the pages it needs. The reader checks the header and each section's bounds when it opens
// the file, and every offset it follows when it follows it: a damaged or cut file is refused, never read past.
//
//   Intestazione                     magic, version, build date, counts, the table of sections
//   Film       Film[film]            ordered by votes, most first: a film's number is its rank
//   PerId      Chiave[film]          (numeric id, film number), ordered by id: dettagli() finds a film by id
//   Nomi       Nome[nomi]            (numeric id, offset in Testi) of every person some film names
//   Persone    uint32[]              name numbers: a film's directors, then its actors in billed order
//   Testi      bytes                 texts, each a uint16 length and UTF-8: a film's four (title, Italian title,
//                                    original title when it differs, genres with ',' between) and names
//   Parole     Parola[parole]        the folded title words, in byte order (a prefix first)
//   Lettere    bytes                 the words' bytes, each a uint8 length then the bytes
//   Elenchi    uint32[]              for each word the film numbers that hold it, ascending (best voted first)
//   Sequenze   uint32[]              for each film the word numbers of each of its titles, in order, each title
//                                    ended by kFineTitolo: the exact-title and prefix checks read them
//   Titoli     Titolo[]              (impronta of a title's word numbers, film number) for each distinct title
//                                    of each film, ordered by impronta then film: the films whose whole title
//                                    is the text searched are found by a binary search, best voted first,
//                                    without walking a common word's list; a shared impronta is told apart by
//                                    Sequenze
namespace Fonti::Formato {

static_assert(std::endian::native == std::endian::little, "the index is written and mapped little-endian");

inline constexpr char kMagia[8] = {'C', 'I', 'N', 'F', 'I', 'L', 'M', '\x1A'};
inline constexpr quint32 kVersione = 2;
inline constexpr quint32 kFineTitolo = 0xFFFFFFFFu;

enum Sezione : int { Film, PerId, Nomi, Persone, Testi, Parole, Lettere, Elenchi, Sequenze, Titoli, kSezioni };

struct Posto {
    quint64 inizio;
    quint64 byte;
};

struct Intestazione {
    char magia[8];
    quint32 versione;
    quint32 byteIntestazione; // sizeof(Intestazione)
    qint64 data;              // build time, milliseconds since 1970 UTC
    quint64 byteFile;         // the whole file: a cut file shows at once
    quint32 film;
    quint32 nomi;
    quint32 parole;
    quint32 riservato;
    Posto sezioni[kSezioni];
};
static_assert(sizeof(Intestazione) == 48 + 16 * kSezioni);

// The kinds of title kept.
enum Tipo : quint8 { Movie, TvMovie, Video };

struct FilmSu {
    quint32 id;             // "tt0068646" is 68646
    quint32 voti;           // 0: unknown
    quint32 testi;          // offset in Testi of its four texts
    quint32 persone;        // first entry in Persone
    quint32 sequenze;       // first entry in Sequenze
    quint16 anno;           // 0: unknown
    quint16 durata;         // minutes; 0: unknown
    quint16 quanteSequenze; // entries in Sequenze, kFineTitolo included
    quint8 registi;
    quint8 attori;
    quint8 tipo;
    quint8 riservato[3];
};
static_assert(sizeof(FilmSu) == 32);

struct Chiave {
    quint32 id;
    quint32 film;
};

struct NomeSu {
    quint32 id; // "nm0000008" is 8
    quint32 testo;
};

struct ParolaSu {
    quint32 lettere; // offset in Lettere
    quint32 inizio;  // first entry in Elenchi
    quint32 quanti;
};

struct TitoloSu {
    quint32 impronta; // improntaTitolo() of the title's word numbers
    quint32 film;
};

// One title's word numbers as one number; the build and the search compute it the same way.
inline quint32 improntaTitolo(std::span<const quint32> parole) {
    quint64 h = 0x9E3779B97F4A7C15ull ^ parole.size();
    for (const quint32 p : parole) {
        h = (h ^ p) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return quint32(h ^ (h >> 29));
}

inline constexpr quint32 kMassimoAttori = 10;

} // namespace Fonti::Formato
