// export: the spreadsheet export of a whole collection.
#include "Strumento.h"

#include "Archivio.h"
#include "Esportazione.h"
#include "Percorsi.h"

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: export FILE.dvd [OUT]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    const QString uscita = arg.size() == 2 ? arg[1] : Percorsi::percorsoEsportazione();
    QString errore;
    if (!Esportazione::esportaArchivio(archivio, uscita, &errore))
        esci(kErrore, QStringLiteral("esportazione non riuscita: ") + uscita + QStringLiteral(": ") + errore);
    return 0;
}

} // namespace

Comando comandoExport() {
    return {QStringLiteral("export"), QStringLiteral("export FILE.dvd [OUT]"),
            QStringLiteral("Scrive il file di esportazione per Excel dell'intera collezione (predefinito: "
                           "Collezione_DVD.xls nella cartella del programma)."),
            esegui};
}
