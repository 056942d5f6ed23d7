// delete: one record out of a collection, its poster with it, the records after it moved up with theirs.
#include "Strumento.h"

#include "Archivio.h"
#include "Percorsi.h"

#include <QFileInfo>

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    if (arg.size() != 2)
        esci(kUso, QStringLiteral("uso: delete FILE.dvd N"));
    const qint64 n = numeroPositivo(arg[1], QStringLiteral("numero di scheda"));
    // The posters live in the folder beside the collection, named after it.
    const QFileInfo file(arg[0]);
    Percorsi::impostaCartellaProgramma(file.absolutePath() + u'/');
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], true);
    const qint64 conta = archivio.subContaSchede();
    if (n < 1 || n > conta)
        esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
    archivio.eliminaScheda(n, file.completeBaseName());
    archivio.subChiudiArchivio();
    return 0;
}

} // namespace

Comando comandoDelete() {
    return {QStringLiteral("delete"), QStringLiteral("delete FILE.dvd N"),
            QStringLiteral("Elimina la scheda N: le schede successive salgono di una posizione, ciascuna con la "
                           "propria locandina della cartella Collezione_DVD accanto all'archivio; la locandina della "
                           "scheda eliminata è cancellata, i file allegati restano. Tutto o niente, anche se il "
                           "comando viene interrotto."),
            esegui};
}
