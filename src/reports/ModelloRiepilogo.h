#pragma once

#include "Report.h"

#include <QDate>
#include <QStringList>

// The summary of a search: A4 landscape, a title bar on the first page, the result lines in a fixed-pitch
// font exactly as listed, and a closing line with the day of printing.
namespace ModelloRiepilogo {

// The height of one result line in report units.
inline constexpr double kAltezzaRiga = 12.822;
// Room under the last line, in report units.
inline constexpr double kMargineDati = 10.0;

Report::Modello modello();

// Fills the summary with the lines (blanks kept) and the day of printing, and sizes the data band to them.
// ErroreReport when the template lacks an object.
void compila(Report::Modello &riepilogo, const QStringList &righe, const QDate &giorno);

// The template filled and laid out.
Report::Documento prepara(const QStringList &righe, const QDate &giorno = QDate::currentDate());

} // namespace ModelloRiepilogo
