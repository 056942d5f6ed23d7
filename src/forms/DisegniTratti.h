#pragma once

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

// What the files drawing the program's pictures share; the windows use Disegni.h.
namespace Disegni::Tratti {

QPixmap vuota(QSize dimensione); // transparent
void prepara(QPainter &p);       // smooth edges, text and scaling
QFont carattere(int pixel, bool grassetto);
// The largest font up to the given size whose text fits the width.
QFont adattato(const QString &testo, int pixel, qreal larghezza, bool grassetto);

} // namespace Disegni::Tratti
