/*
 * Draws each of the program's pictures in code onto a new transparent pixmap and returns it, so
 * nothing is loaded from files. Most drawers follow the same steps: a blank pixmap from `vuota`, a
 * painter set up by `prepara`, then shapes filled with gradients in the shared `Colori` and text
 * in fonts from `carattere` or `adattato`. The silver disc comes from `Segnaposto::disegnaDisco`,
 * and the round illustrations sit on `disegnaMedaglione`. The three small link icons at the end
 * build their pixmap and painter directly and turn on antialiasing only.
 */
#include "Disegni.h"

#include "Comuni.h"
#include "DisegniTratti.h"
#include "Segnaposto.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace Disegni {

namespace Tratti {

// The fill is needed because a new QPixmap's contents are undefined; with it, any area left
// unpainted shows whatever lies behind the picture.
QPixmap vuota(QSize d) {
    QPixmap pm(d);
    pm.fill(Qt::transparent);
    return pm;
}

// Smooths the edges of shapes, of text and of scaled pixmaps. Each drawer calls it right after
// opening its painter, except `iconaPdf`, `iconaPosta` and `iconaWeb`.
void prepara(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The size is clamped to at least 1 because pixel sizes are computed from tiny pictures too:
// `icona` with side 1 asks for int(0.6) = 0 and gets 1.
QFont carattere(int pixel, bool grassetto) {
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(qMax(1, pixel));
    f.setBold(grassetto);
    return f;
}

// Shrinks the font one pixel at a time until the text's advance fits `larghezza`, but never below
// 6 pixels, so very long text can still overflow at size 6. A size that starts at 6 or less is
// returned unchanged.
QFont adattato(const QString &testo, int pixel, qreal larghezza, bool grassetto) {
    QFont f = carattere(pixel, grassetto);
    while (pixel > 6 && QFontMetricsF(f).horizontalAdvance(testo) > larghezza) {
        f.setPixelSize(--pixel);
    }
    return f;
}

} // namespace Tratti

namespace {

using namespace Tratti;
using Segnaposto::disegnaDisco;

// A round medallion in the house blues, as background for the illustrations.
void disegnaMedaglione(QPainter &p, const QRectF &q) {
    // The centre is shifted up and left (by 15% of the width and 20% of the height), so the
    // lighter colour forms a highlight at the top left that fades into the deep blue at 75% of the
    // width.
    QRadialGradient g(q.center() - QPointF(q.width() * 0.15, q.height() * 0.2), q.width() * 0.75);
    g.setColorAt(0, QColor(0x7F, 0xAE, 0xD6));
    g.setColorAt(1, Colori::blu);
    p.setPen(QPen(Colori::claWhite, q.width() / 40));
    p.setBrush(g);
    // The white pen is width/40 thick and half of it lies outside the outline, so the ellipse is
    // inset by width/80 per side to keep the ring inside the pixmap. At side 160 the pen is 4 and
    // the inset 2.
    p.drawEllipse(q.adjusted(q.width() / 80, q.width() / 80, -q.width() / 80, -q.width() / 80));
}

} // namespace

QPixmap disco(int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    // The 1-pixel margin keeps the antialiased rim of the disc from being clipped at the pixmap
    // edge.
    disegnaDisco(p, QRectF(1, 1, lato - 2, lato - 2));
    return pm;
}

QPixmap logo(QSize d, bool suBianco) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    const qreal h = d.height();
    // The disc is a square 80% of the height tall, 4% of the width from the left, and centred
    // vertically with 10% above and 10% below.
    const QRectF riquadro(d.width() * 0.04, h * 0.1, h * 0.8, h * 0.8);
    // Soft shadow under the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same ellipse moved 3% of the height right and 4% down, drawn before the
    // disc so the disc covers most of it.
    p.drawEllipse(riquadro.translated(h * 0.03, h * 0.04));
    disegnaDisco(p, riquadro);
    // The word-mark column starts 5% of the width past the disc and stops 3% before the right
    // edge.
    const qreal x = riquadro.right() + d.width() * 0.05;
    const QRectF testo(x, h * 0.12, d.width() - x - d.width() * 0.03, h * 0.5);
    // The font starts at 32% of the height and `adattato` shrinks it until "Cinarca" fits the
    // column.
    p.setFont(adattato(QStringLiteral("Cinarca"), int(h * 0.32), testo.width(), true));
    // A shadow copy sits 2 px down and to the right; it is fainter on a white ground (alpha 25)
    // than on a coloured one (60).
    p.setPen(QColor(0, 0, 0, suBianco ? 25 : 60));
    p.drawText(testo.translated(2, 2), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Cinarca"));
    p.setPen(suBianco ? Colori::blu : Colori::claWhite);
    p.drawText(testo, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Cinarca"));
    const QString riga = QStringLiteral("5.0  \u2022  catalogo DVD");
    p.setFont(adattato(riga, int(h * 0.12), testo.width(), true));
    p.setPen(Colori::blu);
    p.drawText(QRectF(x, h * 0.64, testo.width(), h * 0.2), Qt::AlignLeft | Qt::AlignTop, riga);
    // The gold rule at 63% of the height runs just above the tagline, which starts at 64%. Its pen
    // is never thinner than 2.
    p.setPen(QPen(Colori::oro, qMax(2.0, h / 60)));
    p.drawLine(QPointF(x, h * 0.63), QPointF(d.width() - d.width() * 0.05, h * 0.63));
    return pm;
}

QPixmap illustrazioneCrea(int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    disegnaMedaglione(p, QRectF(0, 0, lato, lato));
    disegnaDisco(p, QRectF(lato * 0.2, lato * 0.2, lato * 0.6, lato * 0.6));
    // The gold "+" badge: something new.
    const QRectF badge(lato * 0.6, lato * 0.58, lato * 0.26, lato * 0.26);
    p.setPen(QPen(Colori::claWhite, lato / 60.0));
    p.setBrush(Colori::oro);
    p.drawEllipse(badge);
    p.setPen(QPen(Colori::claWhite, lato / 22.0, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = badge.center();
    // Each arm of the plus reaches 26% of the badge width from its centre.
    const qreal b = badge.width() * 0.26;
    p.drawLine(c - QPointF(b, 0), c + QPointF(b, 0));
    p.drawLine(c - QPointF(0, b), c + QPointF(0, b));
    return pm;
}

QPixmap illustrazioneApri(int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    disegnaMedaglione(p, QRectF(0, 0, lato, lato));
    // An open DVD case: the back cover, then a disc coming out of it.
    const QRectF custodia(lato * 0.22, lato * 0.3, lato * 0.42, lato * 0.48);
    p.setPen(QPen(Colori::claWhite, lato / 90.0));
    p.setBrush(QColor(0x16, 0x3A, 0x5C));
    p.drawRoundedRect(custodia, lato * 0.02, lato * 0.02);
    p.setBrush(QColor(0x2C, 0x5F, 0x8C));
    p.drawRoundedRect(custodia.adjusted(lato * 0.03, lato * 0.03, -lato * 0.03, -lato * 0.03), lato * 0.01,
                      lato * 0.01);
    disegnaDisco(p, QRectF(lato * 0.4, lato * 0.24, lato * 0.4, lato * 0.4));
    // A gold arrow out of the case: open.
    QPainterPath freccia;
    // The arrow is measured in s = 9% of the side. The shaft runs from a−s to a with a half-height
    // of 0.4s, and the head widens to ±s and ends in a tip 1.1s right of a. At side 200 the shaft
    // spans x 122–140 and the tip sits at 159.8.
    const qreal s = lato * 0.09;
    const QPointF a(lato * 0.7, lato * 0.74);
    freccia.moveTo(a + QPointF(-s, s * 0.4));
    freccia.lineTo(a + QPointF(0, s * 0.4));
    freccia.lineTo(a + QPointF(0, s));
    freccia.lineTo(a + QPointF(s * 1.1, 0));
    freccia.lineTo(a + QPointF(0, -s));
    freccia.lineTo(a + QPointF(0, -s * 0.4));
    freccia.lineTo(a + QPointF(-s, -s * 0.4));
    freccia.closeSubpath();
    p.setBrush(Colori::oro);
    p.setPen(QPen(Colori::claWhite, lato / 120.0));
    p.drawPath(freccia);
    return pm;
}

QPixmap pulsanteLargo(QSize d, const QString &testo, bool chiaro) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    // The 1-pixel inset keeps the 1.5-px outline inside the pixmap. A corner radius of half the
    // height turns both ends into semicircles.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(d)).adjusted(1, 1, -1, -1);
    QLinearGradient g(0, 0, 0, d.height());
    if (chiaro) {
        g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        g.setColorAt(1, QColor(0xD6, 0xE4, 0xF0));
    } else {
        g.setColorAt(0, QColor(0x5B, 0x95, 0xC6));
        g.setColorAt(1, Colori::blu);
    }
    p.setPen(QPen(chiaro ? Colori::claSteelblue : Colori::claWhite, 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, d.height() / 2.0, d.height() / 2.0);
    p.setFont(carattere(int(d.height() * 0.36), true));
    p.setPen(chiaro ? Colori::blu : Colori::claWhite);
    p.drawText(r, Qt::AlignCenter, testo);
    return pm;
}

QPixmap icona(Icona tipo, int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    // The 1.5-pixel inset keeps the outer half of the white ring inside the pixmap.
    const QRectF r(1.5, 1.5, lato - 3, lato - 3);
    QLinearGradient g(0, 0, 0, lato);
    // "Esci" is red and every other icon is steel blue. The same base is lightened at the top and
    // darkened at the bottom.
    const QColor base = tipo == Icona::Esci ? QColor(0xC0, 0x39, 0x2B) : Colori::claSteelblue;
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(125));
    p.setPen(QPen(Colori::claWhite, lato / 16.0));
    p.setBrush(g);
    p.drawEllipse(r);
    p.setPen(QPen(Colori::claWhite, lato / 10.0, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    switch (tipo) {
    case Icona::Info:
    case Icona::Guida:
        p.setFont(carattere(int(lato * 0.6), true));
        p.drawText(r, Qt::AlignCenter, tipo == Icona::Info ? QStringLiteral("i") : QStringLiteral("?"));
        break;
    case Icona::Esci: {
        // The power symbol: an open ring and a bar.
        const qreal rr = lato * 0.24;
        p.setBrush(Qt::NoBrush);
        // Qt's arc angles are in sixteenths of a degree. Starting at 120° and sweeping 300° ends
        // at 60°, which leaves a 60° gap centred on the top (90°) for the bar. The ring is moved
        // 3% of the side down.
        p.drawArc(QRectF(c.x() - rr, c.y() - rr + lato * 0.03, 2 * rr, 2 * rr), 120 * 16, 300 * 16);
        p.drawLine(c - QPointF(0, lato * 0.28), c - QPointF(0, lato * 0.04));
        break;
    }
    case Icona::Crediti: {
        QPainterPath stella;
        // Ten vertices, 36° apart, start at −90°, which is straight up because y grows downward.
        // Even vertices are outer points (31% of the side) and odd ones inner notches (13%), which
        // gives a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const qreal raggio = (i % 2 ? 0.13 : 0.31) * lato;
            const qreal ang = qDegreesToRadians(-90.0 + i * 36.0);
            const QPointF v = c + QPointF(raggio * qCos(ang), raggio * qSin(ang));
            i == 0 ? stella.moveTo(v) : stella.lineTo(v);
        }
        stella.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Colori::oro);
        p.drawPath(stella);
        break;
    }
    }
    return pm;
}

QPixmap scritta(QSize d, const QString &testo, int punti, bool grassetto, const QColor &colore, Qt::Alignment allinea) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    p.setFont(carattere(punti, grassetto));
    p.setPen(colore);
    // Word wrap is always added to the caller's alignment. Text that does not fit the pixmap is
    // clipped.
    p.drawText(QRectF(QPointF(0, 0), QSizeF(d)), allinea | Qt::TextWordWrap, testo);
    return pm;
}

QPixmap striscia(QSize d, const QString &testo) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    QLinearGradient g(0, 0, d.width(), 0);
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.2, Colori::blu);
    g.setColorAt(0.8, Colori::blu);
    g.setColorAt(1, QColor(255, 255, 255, 0));
    // The band is transparent at both ends and solid deep blue between 20% and 80% of the width.
    // The gold line on the top edge spans that same solid part.
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(Colori::oro, 2));
    p.drawLine(QPointF(d.width() * 0.2, 1), QPointF(d.width() * 0.8, 1));
    p.setFont(carattere(int(d.height() * 0.45), true));
    p.setPen(Colori::claWhite);
    p.drawText(pm.rect(), Qt::AlignCenter, testo);
    return pm;
}

QPixmap istruzioni(QSize d, const QString &titolo, const QStringList &righe) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    // The layout is in fixed pixels: a 56-px disc at margin 12, then a text column at x 84. The
    // title is 34 px tall, the gold rule sits at y 50, and the lines start at y 58.
    const int margine = 12;
    disegnaDisco(p, QRectF(margine, margine, 56, 56));
    const int x = margine + 72;
    p.setFont(carattere(22, true));
    p.setPen(Colori::blu);
    p.drawText(QRect(x, margine, d.width() - x - margine, 34), Qt::AlignLeft | Qt::AlignVCenter, titolo);
    p.setPen(QPen(Colori::oro, 2));
    p.drawLine(x, margine + 38, d.width() - margine, margine + 38);
    p.setFont(carattere(13, false));
    p.setPen(QColor(0x22, 0x22, 0x22));
    int y = margine + 46;
    for (const QString &r : righe) {
        const QRect area(x, y, d.width() - x - margine, d.height() - y);
        // Each line is measured with the same wrapping, so the next one starts below all its
        // wrapped rows, with a 4-px gap.
        const QRect usata = p.boundingRect(area, Qt::AlignLeft | Qt::TextWordWrap, r);
        p.drawText(area, Qt::AlignLeft | Qt::TextWordWrap, r);
        y += usata.height() + 4;
    }
    return pm;
}

QPixmap mano(int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Colori::oro);
    p.drawEllipse(QRectF(1, 1, lato - 2, lato - 2));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(lato * 0.7));
    p.setFont(f);
    p.setPen(Colori::blu);
    // The hand glyph is drawn at 70% of the side in DejaVu Sans, centred on the gold circle.
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("\u261E"));
    return pm;
}

QPixmap cestino(int lato) {
    QPixmap pm = vuota({lato, lato});
    QPainter p(&pm);
    prepara(p);
    const qreal s = lato;
    QLinearGradient g(0, 0, s, 0);
    g.setColorAt(0, QColor(0xC0, 0x39, 0x2B).lighter(130));
    g.setColorAt(1, QColor(0xC0, 0x39, 0x2B).darker(120));
    p.setPen(QPen(Colori::claWhite, s / 24));
    p.setBrush(g);
    QPainterPath corpo;
    // The body is a trapezoid 56% of the side wide at the top and 44% at the bottom. The lid bar
    // and the handle are added as rounded rectangles, then three white ribs at 38%, 50% and 62%.
    corpo.moveTo(s * 0.22, s * 0.3);
    corpo.lineTo(s * 0.78, s * 0.3);
    corpo.lineTo(s * 0.72, s * 0.92);
    corpo.lineTo(s * 0.28, s * 0.92);
    corpo.closeSubpath();
    p.drawPath(corpo);
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.18, s * 0.72, s * 0.1), s * 0.03, s * 0.03);
    p.drawRoundedRect(QRectF(s * 0.4, s * 0.08, s * 0.2, s * 0.1), s * 0.03, s * 0.03);
    p.setPen(QPen(QColor(255, 255, 255, 200), s / 20, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {0.38, 0.5, 0.62})
        p.drawLine(QPointF(s * x, s * 0.4), QPointF(s * x, s * 0.82));
    return pm;
}

QPixmap avvioSlideshow(QSize d) {
    // The disc fills the height; each line sits on a blue plate across it, above and below the hub, as wide
    // as the disc is there.
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    // The disc is 94% of the smaller side and is centred on both axes.
    const qreal lato = qMin(d.width(), d.height()) * 0.94;
    const QRectF q(QPointF((d.width() - lato) / 2, (d.height() - lato) / 2), QSizeF(lato, lato));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(q.translated(lato * 0.015, lato * 0.02));
    disegnaDisco(p, q);
    const qreal r = lato / 2;
    const QPointF c = q.center();
    const auto riga = [&](const QString &testo, qreal dy, qreal altezza, bool grassetto) {
        // `lontano` is the distance from the hub to the plate's outer edge as a fraction of the
        // radius. 2r√(1−lontano²) is the disc's chord at that distance, trimmed to 92% so both
        // corners stay on the disc. For the first line, lontano = 0.56 + 0.12 = 0.68, which gives
        // a width of about 1.35r.
        const qreal lontano = (qAbs(dy) + altezza / 2) / r;
        const qreal larghezza = 2 * r * qSqrt(1 - lontano * lontano) * 0.92;
        const QRectF piastra(c.x() - larghezza / 2, c.y() + dy - altezza / 2, larghezza, altezza);
        p.setPen(QPen(Colori::oro, qMax(1.0, altezza / 16)));
        p.setBrush(Colori::blu);
        p.drawRoundedRect(piastra, altezza / 2, altezza / 2);
        // The font starts at 58% of the plate height and must fit the width minus one plate
        // height, which keeps the text clear of the two rounded ends.
        p.setFont(adattato(testo, int(altezza * 0.58), larghezza - altezza, grassetto));
        p.setPen(QColor(0, 0, 0, 70));
        p.drawText(piastra.translated(0, 1), Qt::AlignCenter, testo);
        p.setPen(Colori::claWhite);
        p.drawText(piastra, Qt::AlignCenter, testo);
    };
    riga(QStringLiteral("Avvio Slide Show"), -r * 0.56, r * 0.24, true);
    riga(QStringLiteral("Attendere..."), r * 0.56, r * 0.19, false);
    return pm;
}

QPixmap iconaPdf(int lato) {
    QPixmap pm(lato, lato);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // The sheet has a 12% side margin and its top-right corner is cut by a fold 28% of the side.
    // The red band then crosses the full width from 52% to 84%.
    const qreal m = lato * 0.12;
    QPainterPath foglio;
    const qreal piega = lato * 0.28;
    foglio.moveTo(m, m * 0.5);
    foglio.lineTo(lato - m - piega, m * 0.5);
    foglio.lineTo(lato - m, m * 0.5 + piega);
    foglio.lineTo(lato - m, lato - m * 0.5);
    foglio.lineTo(m, lato - m * 0.5);
    foglio.closeSubpath();
    g.setPen(QPen(QColor(0x8B, 0x00, 0x00), 1));
    g.setBrush(Qt::white);
    g.drawPath(foglio);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xC6, 0x28, 0x28));
    g.drawRect(QRectF(0, lato * 0.52, lato, lato * 0.32));
    QFont f(QStringLiteral("Arial"));
    // The label font is never smaller than 6 pixels.
    f.setPixelSize(qMax(6, int(lato * 0.28)));
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRectF(0, lato * 0.52, lato, lato * 0.32), Qt::AlignCenter, QStringLiteral("PDF"));
    return pm;
}

QPixmap iconaPosta(QSize d) {
    QPixmap pm(d);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-px outline on pixel centres, so it stays crisp instead of
    // being smeared over two pixels.
    const QRectF r(0.5, 0.5, d.width() - 1.0, d.height() - 1.0);
    g.setPen(QPen(Colori::blu, 1));
    g.setBrush(QColor(0xFF, 0xF8, 0xE1));
    g.drawRect(r);
    g.setBrush(Qt::NoBrush);
    // The flap is a V from the two top corners down to 1 px below the centre.
    g.drawPolyline(QPolygonF{r.topLeft(), QPointF(r.center().x(), r.center().y() + 1), r.topRight()});
    return pm;
}

QPixmap iconaWeb(QSize d) {
    QPixmap pm(d);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // The globe's diameter is the smaller side minus 2, and the globe is centred in the pixmap.
    const qreal lato = qMin(d.width(), d.height()) - 2;
    const QRectF r((d.width() - lato) / 2, (d.height() - lato) / 2, lato, lato);
    g.setPen(QPen(Colori::blu, 1.5));
    g.setBrush(Colori::claSteelblue.lighter(150));
    g.drawEllipse(r);
    g.setBrush(Qt::NoBrush);
    // The narrower ellipse (30% in from each side) is the meridian. The two lines at 28% from the
    // top and from the bottom are the parallels.
    g.drawEllipse(r.adjusted(lato * 0.3, 0, -lato * 0.3, 0));
    g.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    g.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    g.drawLine(QPointF(r.left() + lato * 0.1, r.top() + lato * 0.28),
               QPointF(r.right() - lato * 0.1, r.top() + lato * 0.28));
    g.drawLine(QPointF(r.left() + lato * 0.1, r.bottom() - lato * 0.28),
               QPointF(r.right() - lato * 0.1, r.bottom() - lato * 0.28));
    return pm;
}

} // namespace Disegni
