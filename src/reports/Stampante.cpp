#include "Report.h"

#include <QPrinter>

// The one call that knows printers, apart from the rest so that the painting and the PDF files need no more
// than QtGui.
namespace Report {

Esito stampa(const Documento &d, QPagedPaintDevice *dispositivo, const Avanzamento &avanza, const QPageRanges &scelte) {
    auto *stampante = dynamic_cast<QPrinter *>(dispositivo);
    if (!stampante)
        return dipingi(d, dispositivo, avanza, scelte);
    if (d.pagine() == 0)
        return Esito::Fallito;
    stampante->setFullPage(true);
    stampante->setDocName(d.nome());
    QPageRanges intervalli = scelte;
    if (intervalli.isEmpty() && stampante->printRange() == QPrinter::PageRange)
        intervalli = stampante->pageRanges();
    const Esito esito = dipingi(d, stampante, avanza, intervalli, [stampante] { stampante->abort(); });
    if (esito == Esito::Fatto && stampante->printerState() == QPrinter::Error)
        return Esito::Fallito;
    return esito;
}

} // namespace Report
