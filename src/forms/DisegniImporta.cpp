#include "DisegniImporta.h"

#include "Comuni.h"

#include <QPainter>
#include <QPainterPath>

namespace Disegni {

QPixmap illustrazioneImporta(int lato) {
    QPixmap p(lato, lato);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal u = lato / 36.0;
    // The list: a sheet with a folded corner and its rows.
    QPainterPath foglio;
    foglio.moveTo(3 * u, 3 * u);
    foglio.lineTo(15 * u, 3 * u);
    foglio.lineTo(19 * u, 7 * u);
    foglio.lineTo(19 * u, 25 * u);
    foglio.lineTo(3 * u, 25 * u);
    foglio.closeSubpath();
    g.setPen(QPen(Colori::blu, 1.5 * u));
    g.setBrush(Colori::claWhite);
    g.drawPath(foglio);
    for (int r = 0; r < 4; ++r)
        g.drawLine(QPointF(6 * u, (10 + 4 * r) * u), QPointF(16 * u, (10 + 4 * r) * u));
    // The disc it goes into.
    g.setBrush(Colori::oro);
    g.drawEllipse(QPointF(26 * u, 26 * u), 8.5 * u, 8.5 * u);
    g.setBrush(Colori::claWhite);
    g.drawEllipse(QPointF(26 * u, 26 * u), 2.2 * u, 2.2 * u);
    // The arrow from one to the other.
    g.setPen(QPen(Colori::blu, 2.2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawLine(QPointF(17 * u, 14 * u), QPointF(24 * u, 14 * u));
    g.drawLine(QPointF(24 * u, 14 * u), QPointF(24 * u, 19 * u));
    g.drawLine(QPointF(21.5 * u, 16.5 * u), QPointF(24 * u, 19 * u));
    g.drawLine(QPointF(26.5 * u, 16.5 * u), QPointF(24 * u, 19 * u));
    return p;
}

QPixmap copiaSicurezza(int lato, bool ripristino) {
    QPixmap p(lato, lato);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal u = lato / 36.0;
    // The box: a body, a lid and a label band, like a filing box.
    g.setPen(QPen(Colori::blu, 1.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Colori::oro);
    g.drawRoundedRect(QRectF(5 * u, 18 * u, 26 * u, 15 * u), 1.5 * u, 1.5 * u);
    g.drawRoundedRect(QRectF(3.5 * u, 14 * u, 29 * u, 5 * u), 1.2 * u, 1.2 * u);
    g.setBrush(Colori::claWhite);
    g.drawRoundedRect(QRectF(13 * u, 22 * u, 10 * u, 4 * u), 1 * u, 1 * u);
    // The arrow: down into the box, or up out of it.
    const QColor colore = ripristino ? QColor(0x1E, 0x6F, 0xC8) : QColor(0x2E, 0x8B, 0x3C);
    g.setPen(QPen(colore, 3 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal alto = 2 * u, basso = 12 * u;
    g.drawLine(QPointF(18 * u, alto), QPointF(18 * u, basso));
    const qreal punta = ripristino ? alto : basso;
    const qreal verso = ripristino ? 1 : -1;
    g.drawLine(QPointF(18 * u, punta), QPointF(13.5 * u, punta + verso * 4.5 * u));
    g.drawLine(QPointF(18 * u, punta), QPointF(22.5 * u, punta + verso * 4.5 * u));
    return p;
}

} // namespace Disegni
