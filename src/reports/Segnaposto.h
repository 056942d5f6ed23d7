#pragma once

#include <QImage>
#include <QSize>

// The placeholder of a film without poster, drawn in code with QtGui alone: the record window shows it, the
// record sheet prints it, and the command-line tool prints it too.
namespace Segnaposto {

// The size the record window holds it at, so the size a sheet prints for a record without poster.
inline constexpr QSize kScheda{307, 409};

// A clapperboard before a disc between two film strips, and the words "Nessuna locandina"; opaque.
QImage locandina(QSize dimensione);

} // namespace Segnaposto
