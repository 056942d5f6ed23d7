// filmdb: prepares the local film index from the public datasets, and says what the index holds.
#include "Strumento.h"

#include "CostruzioneIndice.h"
#include "IndiceLocale.h"

#include <QDir>
#include <QLocale>

using namespace Strumento;

namespace {

// Bytes in units of 1024 × 1024, with one decimal: 1572864 gives "1.5 MB".
QString megabyte(qint64 byte) {
    return QStringLiteral("%1 MB").arg(double(byte) / (1024.0 * 1024.0), 0, 'f', 1);
}

int prepara(const QString &cartella) {
    Fonti::OpzioniCostruzione opzioni;
    QString faseDetta;
    qint64 righeDette = 0;
    // Progress is reported when the phase changes or when at least a million more rows have passed
    // since the last report: a call with 0 rows prints the phase with an ellipsis, and a call at
    // 1000050 rows after a report at 0 prints and becomes the new mark.
    opzioni.avanzamento = [&](const QString &fase, qint64 righe) {
        if (fase != faseDetta || righe >= righeDette + 1000000) {
            avvisa(righe == 0 ? fase + QStringLiteral("…") : QStringLiteral("%1: %2 righe").arg(fase).arg(righe));
            faseDetta = fase;
            righeDette = righe;
        }
    };
    // The index is built from the files in cartella into Fonti::percorsoIndice(); its warnings go
    // out before the summary.
    const Fonti::EsitoCostruzione esito = Fonti::costruisciIndice(cartella, Fonti::percorsoIndice(), opzioni);
    for (const QString &a : esito.avvisi)
        avvisa(QStringLiteral("avviso: ") + a);
    Uscente out;
    // Progress and warnings go through avvisa, and only this summary goes through Uscente.
    out.riga(QStringLiteral("archivio locale pronto: %1 film, %2 nomi, %3, in %4")
                 .arg(esito.film)
                 .arg(esito.nomi)
                 .arg(megabyte(esito.byte), QDir::toNativeSeparators(esito.percorso)));
    return 0;
}

int descrivi() {
    // The figures come from a default IndiceLocale's info().
    const Fonti::InfoIndice i = Fonti::IndiceLocale().info();
    Uscente out;
    out.riga(QStringLiteral("archivio: ") + QDir::toNativeSeparators(i.percorso));
    out.riga(QStringLiteral("film: %1").arg(i.film));
    out.riga(QStringLiteral("nomi: %1").arg(i.nomi));
    out.riga(QStringLiteral("preparato: ") + i.data.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    out.riga(QStringLiteral("dimensione: %1 byte (%2)").arg(i.byte).arg(megabyte(i.byte)));
    return 0;
}

// Only "build CARTELLA" and "info" are accepted; anything else ends in esci, which does not
// return, so no return follows it.
int esegui(const QStringList &arg) {
    if (arg.size() == 2 && arg[0] == QStringLiteral("build"))
        return prepara(arg[1]);
    if (arg.size() == 1 && arg[0] == QStringLiteral("info"))
        return descrivi();
    esci(kUso, QStringLiteral("uso: filmdb build CARTELLA | filmdb info"));
}

} // namespace

Comando comandoFilmdb() {
    return {QStringLiteral("filmdb"), QStringLiteral("filmdb build CARTELLA | filmdb info"),
            QStringLiteral("build prepara l'archivio locale dei film dai file dei dati pubblici salvati in CARTELLA "
                           "(title.basics.tsv.gz, necessario; title.akas, title.crew, title.principals, name.basics, "
                           "title.ratings, facoltativi): le fasi su stderr, poi quanti film e nomi contiene. Un "
                           "archivio precedente resta com'era finché il nuovo non è completo. info dice dov'è "
                           "l'archivio, quanti film e nomi contiene, quando è stato preparato e quanto è grande."),
            esegui};
}
