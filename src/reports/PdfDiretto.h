#pragma once

#include "Report.h"

#include <QByteArray>
#include <QList>

// A PDF writer of its own for pages of texts, fills and frames: one text operator per line and the fonts
// embedded once as simple TrueType fonts, where Qt's writer places every glyph on its own. A long summary is
// written in a fraction of the time. Documents it does not take are left to Qt's writer.
namespace Report::PdfDiretto {

enum class Risultato {
    Fatto,
    Interrotto, // `avanza` stopped the run
    NonAdatto,  // a picture, a character outside Windows-1252 or its font, a font without TrueType outlines
};

// The pages (0-based, in the order given) as a whole PDF file in *pdf, on the document's paper. `avanza` is told
// after each page in order, from the calling thread.
Risultato scrivi(const Documento &d, const QList<int> &pagine, const Avanzamento &avanza, QByteArray *pdf);

} // namespace Report::PdfDiretto
