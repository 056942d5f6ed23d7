// The storage side of the collection list: deleting a record with its posters, sorting and filtering every row.
#include "Archivio.h"
#include "Elenco.h"
#include "Misure.h"
#include "Percorsi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// One collection's rows as the list holds them: titles and years for sorting, and the pagliaio
// that filters.
struct Righe {
    QStringList titoli, anni;
    Elenco::Pagliaio pagliaio;
};

// Every record read once, as the list window reads them.
const Righe &righe(const QString &collezione) {
    // A cache keyed by the collection path: the sort and filter measures of one run share a single
    // read, and a different path rereads.
    static QString letta;
    static Righe r;
    if (letta != collezione) {
        // Cleared first, so rows of an earlier collection never mix in.
        r = {};
        ArchivioDVD a;
        a.apriInLettura(collezione);
        const qint64 conta = a.subContaSchede();
        r.pagliaio.riserva(conta);
        // Records are numbered from 1 to conta inclusive.
        for (qint64 n = 1; n <= conta; ++n) {
            const VistaScheda v = a.leggiVista(n);
            r.titoli.append(v.campo(Campo::Titolo));
            r.anni.append(v.campo(Campo::Anno));
            r.pagliaio.aggiungi(v);
        }
        letta = collezione;
    }
    return r;
}

QString nomeCopia() {
    return QStringLiteral("bench_elimina");
}

// Writes 512 bytes to record k's poster path for the copy; returns false if the file can't open or
// the write comes up short.
bool scriviLocandina(qint64 k) {
    // Small files: a rename costs the same whatever the poster's size.
    QFile f(Percorsi::percorsoFoto(nomeCopia(), k));
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(512, 'j')) == 512;
}

// The first record deleted from a copy of the collection with a poster for every record; after each run the
// copy gets a record and a poster back at the end, so every run deletes from the same count.
const RegistraMisura kElimina{{QStringLiteral("delete the first record, every one a poster"), QStringLiteral("< 3"),
                               [](const QString &collezione, int n) {
                                   const QString copia = Percorsi::percorsoCollezione(nomeCopia());
                                   // A leftover copy from an earlier run is removed first, since
                                   // QFile::copy does not overwrite.
                                   QFile::remove(copia);
                                   // A return of -1 reports a failed copy or poster folder in
                                   // place of seconds.
                                   if (!QFile::copy(collezione, copia) || !QDir().mkpath(Percorsi::cartellaFoto()))
                                       return -1.0;
                                   ArchivioDVD a;
                                   a.subApriArchivio(copia);
                                   const qint64 conta = a.subContaSchede();
                                   for (qint64 k = 1; k <= conta; ++k)
                                       if (!scriviLocandina(k))
                                           return -1.0;
                                   // The last record, read before any deletion, is what each round
                                   // appends back.
                                   const SchedaDVD ultima = a.subLeggiScheda(conta);
                                   std::vector<double> tempi;
                                   // Round 0 is an untimed warm-up: with n = 7 there are 8 rounds
                                   // and 7 times.
                                   for (int giro = 0; giro <= std::max(1, n); ++giro) {
                                       QElapsedTimer t;
                                       t.start();
                                       // Only the deletion is timed; the restore after it is not.
                                       a.eliminaScheda(1, nomeCopia());
                                       if (giro > 0)
                                           tempi.push_back(double(t.nsecsElapsed()) / 1e9);
                                       a.subAccodaScheda(ultima);
                                       // The restored record sits at position conta again, so its
                                       // poster is rewritten there.
                                       scriviLocandina(conta);
                                   }
                                   // Closed before its copy and posters are removed.
                                   a.subChiudiArchivio();
                                   for (qint64 k = 1; k <= conta; ++k)
                                       QFile::remove(Percorsi::percorsoFoto(nomeCopia(), k));
                                   QFile::remove(copia);
                                   std::sort(tempi.begin(), tempi.end());
                                   // The upper median of the timed rounds.
                                   return tempi[tempi.size() / 2];
                               }}};

const RegistraMisura kLeggi{{QStringLiteral("list: every record read, filter rows folded"), QStringLiteral("< 1"),
                             [](const QString &collezione, int n) {
                                 // Each run opens the file anew, so the open is part of the time.
                                 return mediana(n, [&] {
                                     ArchivioDVD a;
                                     a.apriInLettura(collezione);
                                     Elenco::Pagliaio p;
                                     const qint64 conta = a.subContaSchede();
                                     p.riserva(conta);
                                     QStringList titoli;
                                     for (qint64 k = 1; k <= conta; ++k) {
                                         const VistaScheda v = a.leggiVista(k);
                                         titoli.append(v.campo(Campo::Titolo));
                                         p.aggiungi(v);
                                     }
                                 });
                             }}};

const RegistraMisura kOrdinaTitoli{{QStringLiteral("list: sort by title (Italian, no article)"),
                                    QStringLiteral("< 0.3"), [](const QString &collezione, int n) {
                                        // Rows come from the shared cache, read outside the
                                        // timing.
                                        const Righe &r = righe(collezione);
                                        return mediana(n, [&] { Elenco::ordine(Campo::Titolo, r.titoli); });
                                    }}};

const RegistraMisura kOrdinaAnni{
    {QStringLiteral("list: sort by year"), QStringLiteral("< 0.3"), [](const QString &collezione, int n) {
         const Righe &r = righe(collezione);
         // Year strings are sorted with the same call as titles, with the Campo choosing the
         // order.
         return mediana(n, [&] { Elenco::ordine(Campo::Anno, r.anni); });
     }}};

const RegistraMisura kFiltra{{QStringLiteral("list: filter keystroke \"citta\", 20 fields"), QStringLiteral("< 0.1"),
                              [](const QString &collezione, int n) {
                                  const Righe &r = righe(collezione);
                                  return mediana(n, [&] { r.pagliaio.filtra(u"citta"); });
                              }}};

const RegistraMisura kFiltraUno{{QStringLiteral("list: filter keystroke \"a\" (every row)"), QStringLiteral("< 0.1"),
                                 [](const QString &collezione, int n) {
                                     const Righe &r = righe(collezione);
                                     return mediana(n, [&] { r.pagliaio.filtra(u"a"); });
                                 }}};

// The reads the list makes of the file itself: the titles' ranks (a load) and a filter over every record.
const RegistraMisura kRanghi{
    {QStringLiteral("list: title ranks read from the file"), QStringLiteral("(info)"),
     [](const QString &collezione, int n) {
         ArchivioDVD a;
         // Opened once outside the timing; each run reads the title ranks from the file and orders
         // them ascending.
         a.apriInLettura(collezione);
         return mediana(
             n, [&] { Elenco::Classifica::leggi(a, a.subContaSchede(), Campo::Titolo)->ordine(Qt::AscendingOrder); });
     }}};

const RegistraMisura kFiltraFile{{QStringLiteral("list: filter \"a\" over the file, 20 fields"),
                                  QStringLiteral("(info)"), [](const QString &collezione, int n) {
                                      ArchivioDVD a;
                                      a.apriInLettura(collezione);
                                      // Each run filters every record for "a" straight from the
                                      // open file, not from the cached rows.
                                      return mediana(n, [&] { Elenco::filtraArchivio(a, a.subContaSchede(), u"a"); });
                                  }}};

} // namespace
