#pragma once

// What the page commands (sheet, summary) share; they alone need Qt's painting, in cinarca-pagine.
#include <QString>
#include <QStringList>

namespace Report {
class Documento;
}

namespace Strumento {

// Whole or not at all: any earlier file of that name survives a failure.
void salvaPdf(const Report::Documento &documento, const QString &percorso);

} // namespace Strumento

int eseguiSheet(const QStringList &argomenti);
int eseguiSummary(const QStringList &argomenti);
