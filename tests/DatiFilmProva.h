/*
 * Writes small gzip-compressed, tab-separated film datasets into a folder so tests can build an
 * index from them, and reads and writes whole files for those tests. scriviDati always writes the
 * title list. Unless tutti is false, it also writes alternative titles, crew, principals, names
 * and ratings. Next to ordinary rows are other title types, an adult flag, missing values written
 * as \N, rows with too few columns and a one-field line. The principals and names files both build
 * their identifiers from the same formula, so the twelve long-named actors join up.
 */
#pragma once

// The public film datasets in their published layout, small, written by the tests that need an index; and the
// whole-file reads and writes those tests share.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <zlib.h>

namespace DatiFilmProva {

// A whole file's bytes, empty when it cannot be read.
inline QByteArray leggi(const QString &percorso) {
    QFile f(percorso);
    // A read failure and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a file's bytes; a failure fails the test.
inline void scrivi(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    // On failure QVERIFY and QCOMPARE return from this void helper and record the failure. The
    // calling test goes on unless it checks for it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the count written with the size makes a short write fail too.
    QCOMPARE(f.write(dati), dati.size());
}

inline void scriviGz(const QString &percorso, const QByteArray &testo) {
    // "wb" creates or truncates the file and compresses what is written. encodeName gives the path
    // in the file system's encoding.
    gzFile f = gzopen(QFile::encodeName(percorso).constData(), "wb");
    QVERIFY(f);
    // gzwrite returns the uncompressed bytes it took, so this checks that all of them went in.
    QCOMPARE(gzwrite(f, testo.constData(), unsigned(testo.size())), int(testo.size()));
    // gzclose flushes the compressed stream, and only Z_OK means it all reached the file.
    QCOMPARE(gzclose(f), Z_OK);
}

// Twelve billed actors with long names: together far over the 250 bytes of Cast.
inline QByteArray attoriLunghi() {
    QByteArray righe;
    // Rows for tt0000012 with orderings 1 to 12 and identifiers "nm00001" followed by 10+i: i = 1
    // gives nm0000111, i = 12 gives nm0000122.
    for (int i = 1; i <= 12; ++i)
        righe +=
            "tt0000012\t" + QByteArray::number(i) + "\tnm00001" + QByteArray::number(10 + i) + "\tactor\t\\N\t\\N\n";
    return righe;
}

// The datasets in their published layout, small: every kind of line the build must keep, leave out or survive.
inline void scriviDati(const QString &cartella, bool tutti = true) {
    // Title types include movie, tvSeries, short, tvMovie and video. tt0000005 has the adult flag
    // set, tt0000006 has every value missing, and tt0000008 has only three columns.
    scriviGz(cartella + "/title.basics.tsv.gz",
             "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\tendYear\truntimeMinutes\tgenres\n"
             "tt0000001\tmovie\tThe Godfather\tThe Godfather\t0\t1972\t\\N\t175\tCrime,Drama\n"
             "tt0000002\tmovie\tAm\xC3\xA9lie\tLe fabuleux destin d'Am\xC3\xA9lie "
             "Poulain\t0\t2001\t\\N\t122\tComedy,Romance\n"
             "tt0000003\tmovie\tSingin' in the Rain\tSingin' in the Rain\t0\t1952\t\\N\t103\tComedy,Musical,Romance\n"
             "tt0000004\ttvSeries\tThe Godfather Saga\tThe Godfather Saga\t0\t1977\t1978\t\\N\tDrama\n"
             "tt0000005\tmovie\tGodfather Nights\tGodfather Nights\t1\t1990\t\\N\t80\tAdult\n"
             "tt0000006\tmovie\tNessun Dato\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
             "tt0000007\tshort\tGodfather Short\tGodfather Short\t0\t1999\t\\N\t9\tShort\n"
             "tt0000008\tmovie\ttroppo poche colonne\n"
             "tt0000009\ttvMovie\tGodfather Returns\tGodfather Returns\t0\t1980\t\\N\t95\tExperimental,Drama\n"
             "tt0000011\tmovie\tThe Last Emperor\tThe Last Emperor\t0\t1987\t\\N\t163\tBiography,Drama,History\n"
             "tt0000012\tvideo\tMolti Attori\tMolti Attori\t0\t2005\t\\N\t60\tDocumentary\n");
    // With tutti false, the other five files are left absent.
    if (!tutti)
        return;
    // tt0000001 has two Italian titles, one with language and types set and one without, and its
    // orderings are not in order. tt0000003's ordering is \N.
    scriviGz(cartella + "/title.akas.tsv.gz",
             "titleId\tordering\ttitle\tregion\tlanguage\ttypes\tattributes\tisOriginalTitle\n"
             "tt0000001\t1\tThe Godfather\tUS\t\\N\t\\N\t\\N\t0\n"
             "tt0000001\t5\tIl padrino - Parte prima\tIT\t\\N\t\\N\t\\N\t0\n"
             "tt0000001\t3\tIl padrino\tIT\tit\timdbDisplay\t\\N\t0\n"
             "tt0000011\t2\tL'ultimo imperatore\tIT\t\\N\t\\N\t\\N\t0\n"
             "tt0000004\t2\tLa saga del padrino\tIT\t\\N\t\\N\t\\N\t0\n"
             "tt0000003\t\\N\tCantando sotto la pioggia\tIT\t\\N\t\\N\t\\N\t0\n");
    // tt0000003 lists two directors separated by a comma, tt0000006 has none, and the last line
    // has a single field.
    scriviGz(cartella + "/title.crew.tsv.gz", "tconst\tdirectors\twriters\n"
                                              "tt0000001\tnm0000001\tnm0000090\n"
                                              "tt0000002\tnm0000002\t\\N\n"
                                              "tt0000003\tnm0000003,nm0000004\t\\N\n"
                                              "tt0000006\t\\N\t\\N\n"
                                              "tt0000009\tnm0000001\t\\N\n"
                                              "rotta\n");
    // tt0000001's principals come out of ordering order (3, 1, 2, 4), and a director is among
    // them.
    scriviGz(cartella + "/title.principals.tsv.gz", "tconst\tordering\tnconst\tcategory\tjob\tcharacters\n"
                                                    "tt0000001\t3\tnm0000007\tactor\t\\N\t\\N\n"
                                                    "tt0000001\t1\tnm0000005\tactor\t\\N\t[\"Don Vito Corleone\"]\n"
                                                    "tt0000001\t2\tnm0000006\tactress\t\\N\t\\N\n"
                                                    "tt0000001\t4\tnm0000001\tdirector\t\\N\t\\N\n"
                                                    "tt0000002\t1\tnm0000008\tactress\t\\N\t\\N\n"
                                                    "tt0000002\t2\tnm0000009\tactor\t\\N\t\\N\n" +
                                                        attoriLunghi());
    // The non-ASCII name is split across two literals because a \x escape would otherwise take the
    // following 'a' as a hex digit. nm0000010 has only two columns.
    QByteArray nomi = "nconst\tprimaryName\tbirthYear\tdeathYear\tprimaryProfession\tknownForTitles\n"
                      "nm0000001\tFrancis Ford Coppola\t1939\t\\N\tdirector\t\\N\n"
                      "nm0000002\tJean-Pierre Jeunet\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000003\tGene Kelly\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000004\tStanley Donen\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000005\tMarlon Brando\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000006\tDiane Keaton\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000007\tAl Pacino\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000008\tAudrey Tautou\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000009\t\xC5\x81ukasz \xC5\xBB"
                      "ak\t\\N\t\\N\t\\N\t\\N\n"
                      "nm0000010\tnome senza colonne\n";
    // Same identifier formula as attoriLunghi, so each principal finds its name. The names are 40
    // or 41 characters long, 483 in all before any separator.
    for (int i = 1; i <= 12; ++i)
        nomi += "nm00001" + QByteArray::number(10 + i) + "\tInterprete Numero " + QByteArray::number(i) +
                " Dal Nome Lungo Assai\t\\N\t\\N\t\\N\t\\N\n";
    scriviGz(cartella + "/name.basics.tsv.gz", nomi);
    // tt0000009 has more votes but a lower rating than tt0000001, and tt0000012 has both values
    // missing.
    scriviGz(cartella + "/title.ratings.tsv.gz", "tconst\taverageRating\tnumVotes\n"
                                                 "tt0000001\t9.2\t2000000\n"
                                                 "tt0000009\t5.0\t3000000\n"
                                                 "tt0000002\t8.3\t800000\n"
                                                 "tt0000003\t8.3\t250000\n"
                                                 "tt0000011\t7.7\t110000\n"
                                                 "tt0000012\t\\N\t\\N\n");
}

} // namespace DatiFilmProva
