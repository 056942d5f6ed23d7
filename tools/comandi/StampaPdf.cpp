/*
 * Writes a report document as a PDF, turning a failed write into a tool error that names the path
 * and Report's reason.
 */
#include "StampaPdf.h"

#include "Report.h"
#include "Strumento.h"

namespace Strumento {

void salvaPdf(const Report::Documento &documento, const QString &percorso) {
    QString errore;
    if (Report::scriviPdf(documento, percorso, &errore) != Report::Esito::Fatto)
        esci(kErrore, QStringLiteral("PDF non scritto: ") + percorso + QStringLiteral(": ") + errore);
}

} // namespace Strumento
