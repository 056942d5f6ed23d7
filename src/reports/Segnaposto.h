#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>

// The placeholder of a film without poster, drawn in code with QtGui alone: the record window shows it, the
// record sheet prints it, and the command-line tool prints it too.
namespace Segnaposto {

// The size the record window holds it at, so the size a sheet prints for a record without poster.
inline constexpr QSize kScheda{307, 409};

// A clapperboard before a disc between two film strips, and the words "Nessuna locandina"; opaque.
QImage locandina(QSize dimensione);

// The program's disc, silver with a rainbow sheen and the centre hole, filling the square; `luce` is the
// opacity of the bright ring. The windows' pictures draw the same disc.
void disegnaDisco(QPainter &p, const QRectF &quadrato, int luce = 120);

} // namespace Segnaposto
