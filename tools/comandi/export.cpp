// export: the spreadsheet export of a whole collection.
#include "Strumento.h"

#include "Archivio.h"
#include "Esportazione.h"
#include "Percorsi.h"

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    // One or two arguments: the collection, and optionally the output path.
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: export FILE.dvd [OUT]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    // Without OUT, the path comes from Percorsi::percorsoEsportazione; this command does not move
    // the program folder beside the collection first, unlike delete and import.
    const QString uscita = arg.size() == 2 ? arg[1] : Percorsi::percorsoEsportazione();
    try {
        Esportazione::esportaArchivio(archivio, uscita);
    } catch (const ErroreScrittura &e) {
        esci(kErrore, QStringLiteral("esportazione non riuscita: ") + uscita + QStringLiteral(": ") +
                          QString::fromUtf8(e.what()));
    }
    return 0;
}

} // namespace

Comando comandoExport() {
    return {QStringLiteral("export"), QStringLiteral("export FILE.dvd [OUT]"),
            QStringLiteral("Scrive il file di esportazione per Excel dell'intera collezione (predefinito: "
                           "Collezione_DVD.xls nella cartella del programma)."),
            esegui};
}
