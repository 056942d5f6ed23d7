/*
 * Paints the program's button pictures into transparent pixmaps. Each public function gets a blank
 * pixmap from vuota, prepares a painter, and draws a rounded blue tile with disegnaPiastra. It
 * then builds a Griglia that maps the glyphs' 24-unit design grid onto whole pixels, and hands the
 * painter and grid to shape helpers such as foglio, righe, lente and dischetto, or to
 * disegnaGlifo's switch. strumento makes a square tool tile; pulsanteConGlifo makes a wide tile
 * with a glyph and white text; didascaliaNote has text only. The helpers set their own pen and
 * brush and leave them changed, except disegnaPiastra, which saves and restores. Nothing is kept
 * between calls.
 */
#include "Disegni.h"

#include "Comuni.h"
#include "DisegniTratti.h"
#include "Segnaposto.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>
#include <initializer_list>

namespace Disegni {

namespace {

// Glyph colours shared by the helpers below. kBordo outlines the tile, lenses, eraser and printer
// slot; kOroScuro shades the lens handle, the disk label lines and the folder back.
const QColor kBluChiaro{0x5B, 0x95, 0xC6};
const QColor kBordo{0x16, 0x3A, 0x5C};
const QColor kCarta{0xFF, 0xFF, 0xFF};
const QColor kCartaDietro{0xA9, 0xC8, 0xE4};
const QColor kRighe{0x46, 0x82, 0xB4};
const QColor kPiega{0xC4, 0xD8, 0xEA};
const QColor kArgento{0xD3, 0xDC, 0xE6};
const QColor kVerde{0x2E, 0xA0, 0x4A};
const QColor kGomma{0xE8, 0x6F, 0x78};
const QColor kOroScuro{0xC9, 0x8A, 0x1C};

using namespace Tratti;

// The glyphs are designed on a 24-unit grid; every coordinate is rounded to a whole pixel so that fills and
// strokes stay sharp at the small sizes the buttons use.
struct Griglia {
    // o is the pixel position of grid unit (0,0), and k is the number of pixels per unit. Both
    // builders give o whole-pixel coordinates, so x and y always return whole pixels.
    QPointF o;
    qreal k = 1;

    // With k = 0.8 and o.x() = 7, unit 5 maps to 7 + qRound(4.0) = 11.
    qreal x(qreal u) const { return o.x() + qRound(u * k); }
    qreal y(qreal u) const { return o.y() + qRound(u * k); }
    QPointF pt(qreal ux, qreal uy) const { return {x(ux), y(uy)}; }
    QPointF libero(qreal ux, qreal uy) const { return o + QPointF(ux, uy) * k; } // no snapping: curves, tips
    // A stroke is never thinner than one pixel. At k = 0.5, a 1-unit stroke rounds to 1, and the
    // lens's 5.5-unit rim rounds 2.75 to 3.
    qreal tratto(qreal u) const { return qMax(1, qRound(u * k)); }
    // Both corners are snapped, not the width, so rectangles that share an edge in units also
    // share it in pixels.
    QRectF area(qreal ux, qreal uy, qreal uw, qreal uh) const { return {pt(ux, uy), pt(ux + uw, uy + uh)}; }
    // A straight stroke of pixel width w: odd widths sit on pixel centres.
    QPointF linea(qreal ux, qreal uy, qreal w) const {
        // A 1-pixel line through a pixel centre fills one row, instead of two half-covered rows
        // under antialiasing. Width 1 adds 0.5; width 2 adds nothing.
        const qreal m = (int(w) % 2) ? 0.5 : 0;
        return pt(ux, uy) + QPointF(m, m);
    }
};

// The tile every button picture stands on: blue gradient, dark rim, a light top edge and a one-pixel shadow.
void disegnaPiastra(QPainter &p, const QRectF &r, qreal raggio) {
    // The shadow is drawn first, one pixel lower at alpha 50, so only its bottom row shows below
    // the tile. The highlight is a 1-pixel ring one pixel inside the rim; its gradient fades to
    // nothing by half height, so only the upper edge lights up.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(r.translated(0, 1), raggio, raggio);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kBluChiaro);
    g.setColorAt(0.55, Colori::claSteelblue.darker(115));
    g.setColorAt(1, Colori::blu);
    p.setPen(QPen(kBordo, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, raggio, raggio);
    QLinearGradient luce(r.topLeft(), r.bottomLeft());
    luce.setColorAt(0, QColor(255, 255, 255, 150));
    luce.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setPen(QPen(QBrush(luce), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), raggio - 1, raggio - 1);
    p.restore();
}

// A sheet with a folded top-right corner.
void foglio(QPainter &p, const Griglia &g, qreal ux, qreal uy, qreal uw, qreal uh, const QColor &colore) {
    // The fold is 5 units whatever the sheet's size. The ear triangle is painted over the cut
    // corner in kPiega.
    const qreal piega = 5;
    QPainterPath s;
    s.moveTo(g.pt(ux, uy));
    s.lineTo(g.pt(ux + uw - piega, uy));
    s.lineTo(g.pt(ux + uw, uy + piega));
    s.lineTo(g.pt(ux + uw, uy + uh));
    s.lineTo(g.pt(ux, uy + uh));
    s.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    p.drawPath(s);
    QPainterPath orecchia;
    orecchia.moveTo(g.pt(ux + uw - piega, uy));
    orecchia.lineTo(g.pt(ux + uw - piega, uy + piega));
    orecchia.lineTo(g.pt(ux + uw, uy + piega));
    orecchia.closeSubpath();
    p.setBrush(kPiega);
    p.drawPath(orecchia);
}

// Lines of text on a sheet, three units apart, each ending where told (before a fold or a lens).
void righe(QPainter &p, const Griglia &g, qreal ux, qreal uy, std::initializer_list<qreal> fini) {
    // One line is drawn for each entry in fini, each 3 units below the last. For Trova, {11, 12,
    // 8, 7} gives lines at y 6, 9, 12 and 15, the last two shorter where the lens sits.
    const qreal w = g.tratto(1);
    p.setPen(QPen(kRighe, w, Qt::SolidLine, Qt::FlatCap));
    for (const qreal fine : fini) {
        p.drawLine(g.linea(ux, uy, w), g.linea(fine, uy, w));
        uy += 3;
    }
}

// A magnifier: white ring over a tinted lens, gold handle towards the bottom right.
void lente(QPainter &p, const Griglia &g, qreal cx, qreal cy, qreal r, qreal manico, bool piu) {
    // The handle is drawn before the lens so the lens hides its root. The handle starts on the 45°
    // diagonal at radius r + 0.5, the white ring's radius. For r = 4.5, diag is 5 / √2, about 3.54
    // units. The tinted glass reaches r + 2 units, past that start. The handle is stroked three
    // times, each thinner than the last; the top gold stroke is pulled half a pixel up and left to
    // look lit.
    const QPointF c = g.libero(cx, cy);
    const qreal rr = r * g.k;
    const qreal diag = (r + 0.5) / M_SQRT2;
    const QPointF a = g.libero(cx + diag, cy + diag);
    const QPointF b = g.libero(cx + diag + manico, cy + diag + manico);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBordo, g.tratto(5.5), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(kOroScuro, g.tratto(3.5), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(Colori::oro, g.tratto(2), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b - QPointF(0.5, 0.5));
    p.setPen(QPen(kBordo, g.tratto(1)));
    p.setBrush(QColor(0xDD, 0xEC, 0xF8, 235));
    p.drawEllipse(c, rr + 2 * g.k, rr + 2 * g.k);
    p.setPen(QPen(Colori::claWhite, 2 * g.k));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, rr + 0.5 * g.k, rr + 0.5 * g.k);
    if (piu) {
        // Each arm of the plus reaches 0.55 r from the centre: 3.3 units for the zoom lens's r of
        // 6.
        const qreal b2 = r * 0.55;
        p.setPen(QPen(Colori::blu, g.tratto(2), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(g.libero(cx - b2, cy), g.libero(cx + b2, cy));
        p.drawLine(g.libero(cx, cy - b2), g.libero(cx, cy + b2));
    }
}

// A floppy disk: white body with a cut corner, silver shutter, gold label.
void dischetto(QPainter &p, const Griglia &g) {
    // All coordinates are fixed, so the disk always fills units 3 to 22. The blue slot goes over
    // the silver shutter, and the gold label reaches the body's bottom edge.
    QPainterPath corpo;
    corpo.moveTo(g.pt(3, 3));
    corpo.lineTo(g.pt(19, 3));
    corpo.lineTo(g.pt(22, 6));
    corpo.lineTo(g.pt(22, 22));
    corpo.lineTo(g.pt(3, 22));
    corpo.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kCarta);
    p.drawPath(corpo);
    p.setBrush(kArgento);
    p.drawRect(g.area(8, 3, 9, 7));
    p.setBrush(Colori::blu);
    p.drawRect(g.area(13, 4, 2, 5));
    p.setBrush(Colori::oro);
    p.drawRect(g.area(6, 13, 13, 9));
    p.setPen(QPen(kOroScuro, g.tratto(1), Qt::SolidLine, Qt::FlatCap));
    const qreal w = g.tratto(1);
    p.drawLine(g.linea(8, 16, w), g.linea(17, 16, w));
    p.drawLine(g.linea(8, 19, w), g.linea(17, 19, w));
}

// A plus in a gold disc: something new.
void distintivoPiu(QPainter &p, const Griglia &g, qreal cx, qreal cy) {
    // A gold disc of radius 5.5 units with a dark outline, and a white plus of two 6-by-2-unit
    // bars centred on (cx, cy).
    p.setPen(QPen(kBordo, g.tratto(1)));
    p.setBrush(Colori::oro);
    p.drawEllipse(g.libero(cx, cy), 5.5 * g.k, 5.5 * g.k);
    p.setPen(Qt::NoPen);
    p.setBrush(Colori::claWhite);
    p.drawRect(g.area(cx - 3, cy - 1, 6, 2));
    p.drawRect(g.area(cx - 1, cy - 3, 2, 6));
}

// Draws with the current brush, from unit y 5 to 20. The unsnapped tip at 12.5 stays exactly
// centred. A base greater than punta points left (Indietro: 18 to 7); a smaller base points right.
void triangolo(QPainter &p, const Griglia &g, qreal base, qreal punta) {
    QPainterPath t;
    t.moveTo(g.pt(base, 5));
    t.lineTo(g.libero(punta, 12.5));
    t.lineTo(g.pt(base, 20));
    t.closeSubpath();
    p.drawPath(t);
}

void disegnaGlifo(QPainter &p, const Griglia &g, Strumento tipo) {
    // The triangles, bars, screen and list frame below draw with this brush and no pen, so it must
    // be set before the switch.
    p.setPen(Qt::NoPen);
    p.setBrush(Colori::claWhite);
    switch (tipo) {
    case Strumento::Nuovo:
        foglio(p, g, 4, 2, 14, 19, kCarta);
        distintivoPiu(p, g, 17, 17);
        break;
    case Strumento::Duplica:
        // The front sheet is offset 7 units right and 6 down from the back one, leaving the back's
        // top-left showing.
        foglio(p, g, 3, 2, 12, 15, kCartaDietro);
        foglio(p, g, 10, 8, 12, 15, kCarta);
        righe(p, g, 13, 13, {15, 19, 19});
        break;
    // Both tools share the disk glyph; what sets them apart must come from elsewhere.
    case Strumento::Salva:
    case Strumento::SalvaFoto:
        dischetto(p, g);
        break;
    case Strumento::Trova:
        foglio(p, g, 2, 1, 14, 19, kCarta);
        righe(p, g, 5, 6, {11, 12, 8, 7});
        lente(p, g, 14.5, 14.5, 4.5, 4.5, false);
        break;
    case Strumento::Allega: {
        // A paper clip, drawn upright then turned to the usual slant.
        // Legs four units apart, so that the wire never runs together at this size.
        QPainterPath f;
        // The clip is built in raw units, not through Griglia, because its arcs must not be
        // snapped.
        f.moveTo(14.5, 7);
        f.lineTo(14.5, 13);
        f.arcTo(QRectF(8.5, 10, 6, 6), 0, -180);
        f.lineTo(8.5, 6);
        f.arcTo(QRectF(8.5, 1, 10, 10), 180, -180);
        f.lineTo(18.5, 15);
        f.arcTo(QRectF(4.5, 8, 14, 14), 0, -180);
        f.lineTo(4.5, 8);
        // The transform maps a unit point p to o + k·(12.5 + R·(p − 11.5)), with R a 40° rotation.
        // The upright drawing's point (11.5, 11.5) therefore lands on the glyph centre (12.5,
        // 12.5).
        QTransform t;
        t.translate(g.o.x(), g.o.y());
        t.scale(g.k, g.k);
        t.translate(12.5, 12.5);
        t.rotate(40);
        t.translate(-11.5, -11.5);
        p.setBrush(Qt::NoBrush);
        // A translucent 3-unit wire drawn 0.8 units lower serves as the shadow. The 2-unit white
        // wire then goes over it.
        p.setPen(QPen(QColor(0x16, 0x3A, 0x5C, 140), 3 * g.k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(t.map(f).translated(0, 0.8 * g.k));
        p.setPen(QPen(Colori::claWhite, 2 * g.k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(t.map(f));
        break;
    }
    case Strumento::Primo:
        // The bar takes units 5 to 8 and the triangle's tip is at 10, leaving a 2-unit gap before
        // the bar.
        p.drawRect(g.area(5, 5, 3, 15));
        triangolo(p, g, 20, 10);
        break;
    case Strumento::Indietro:
        triangolo(p, g, 18, 7);
        break;
    case Strumento::Avanti:
        triangolo(p, g, 7, 18);
        break;
    case Strumento::Ultimo:
        triangolo(p, g, 5, 15);
        p.drawRect(g.area(17, 5, 3, 15));
        break;
    case Strumento::Esporta: {
        // A sheet of cells with a green header row, and a green arrow leaving it.
        const QRectF foglioCelle = g.area(2, 3, 15, 17);
        p.setBrush(kCarta);
        p.drawRect(foglioCelle);
        p.setBrush(QColor(0xBF, 0xE3, 0xC6));
        // The header row covers units 3 to 7, so the first grid line at y 7 is its lower edge. The
        // lines at x 7 and 12 split the sheet into three columns.
        p.drawRect(g.area(2, 3, 15, 4));
        const qreal w = g.tratto(1);
        p.setPen(QPen(QColor(0x7F, 0xA8, 0xCC), w, Qt::SolidLine, Qt::FlatCap));
        for (qreal cy : {7.0, 11.0, 15.0})
            p.drawLine(g.linea(2, cy, w), g.linea(17, cy, w));
        for (qreal cx : {7.0, 12.0})
            p.drawLine(g.linea(cx, 3, w), g.linea(cx, 20, w));
        QPainterPath freccia;
        freccia.moveTo(g.pt(10, 14));
        freccia.lineTo(g.pt(16, 14));
        freccia.lineTo(g.pt(16, 10.5));
        freccia.lineTo(g.libero(22.5, 16.5));
        freccia.lineTo(g.pt(16, 22.5));
        freccia.lineTo(g.pt(16, 19));
        freccia.lineTo(g.pt(10, 19));
        freccia.closeSubpath();
        p.setPen(QPen(Colori::claWhite, g.tratto(1), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(kVerde);
        // The half-pixel shift puts the arrow's 1-pixel white outline on pixel centres. The tip at
        // 22.5 is unsnapped so the point stays sharp.
        p.drawPath(freccia.translated(0.5, 0.5));
        break;
    }
    case Strumento::Slideshow: {
        // A screen on a stand with a gold play triangle.
        p.drawRoundedRect(g.area(2, 3, 21, 15), 1.5 * g.k, 1.5 * g.k);
        p.setBrush(QColor(0x12, 0x33, 0x52));
        p.drawRect(g.area(4, 5, 17, 11));
        p.setBrush(Colori::claWhite);
        p.drawRect(g.area(11, 18, 3, 3));
        p.drawRect(g.area(8, 20, 9, 2));
        QPainterPath play;
        play.moveTo(g.pt(11, 7));
        play.lineTo(g.libero(17, 10.5));
        play.lineTo(g.pt(11, 14));
        play.closeSubpath();
        p.setBrush(Colori::oro);
        p.drawPath(play);
        break;
    }
    case Strumento::Elenco: {
        // A list: three rows, each a small poster beside its lines of text.
        p.drawRoundedRect(g.area(2, 2, 21, 21), 1.5 * g.k, 1.5 * g.k);
        const qreal w = g.tratto(1);
        // The rows start 6 units apart. Each has a 4-by-5 gold poster and two lines at riga + 1
        // and riga + 3, the second shorter.
        for (const qreal riga : {4.0, 10.0, 16.0}) {
            p.setPen(Qt::NoPen);
            p.setBrush(Colori::oro);
            p.drawRect(g.area(4, riga, 4, 5));
            p.setPen(QPen(kRighe, w, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(g.linea(10, riga + 1, w), g.linea(21, riga + 1, w));
            p.drawLine(g.linea(10, riga + 3, w), g.linea(17, riga + 3, w));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Colori::claWhite);
        break;
    }
    case Strumento::CancellaFoto: {
        // An eraser, white tip and red body, resting on a line.
        const qreal w = g.tratto(1);
        p.setPen(QPen(Colori::claWhite, w, Qt::SolidLine, Qt::FlatCap));
        // The baseline is drawn before the painter is transformed, so it stays level.
        p.drawLine(g.linea(3, 20, w), g.linea(21, 20, w));
        QTransform t;
        t.translate(g.o.x(), g.o.y());
        t.scale(g.k, g.k);
        t.translate(12.5, 11);
        t.rotate(-40);
        // Passing true combines this transform with the painter's current one. The eraser is then
        // drawn in units, centred at grid (12.5, 11) and tilted −40°.
        p.setTransform(t, true);
        const QRectF corpo(-9, -4.5, 18, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(kCarta);
        p.drawRoundedRect(corpo, 1.5, 1.5);
        p.setBrush(kGomma);
        // The red part covers x −2.5 to 9. The extra rectangle from −2.5 to −0.5 squares off the
        // red part's rounded left corners, where it meets the white tip.
        p.drawRoundedRect(corpo.adjusted(6.5, 0, 0, 0), 1.5, 1.5);
        p.drawRect(QRectF(-2.5, -4.5, 2, 9));
        // 1/k units scale back to a single pixel.
        p.setPen(QPen(kBordo, 1.0 / g.k));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(corpo, 1.5, 1.5);
        // Drops the glyph transform, so the painter is back in plain pixel coordinates.
        p.resetTransform();
        break;
    }
    case Strumento::ZoomFoto:
        lente(p, g, 10, 10, 6, 6.5, true);
        break;
    case Strumento::DatiFilm:
        // A strip of film under a magnifier: the film looked up.
        p.setBrush(QColor(0x16, 0x3A, 0x5C));
        p.drawRect(g.area(2, 3, 14, 19));
        p.setBrush(Colori::claWhite);
        for (int k = 0; k < 5; ++k) {
            // Five rows of sprocket holes start at 4.5 units, 3.6 apart, the last at 18.9, inside
            // the strip's 3-to-22 span.
            p.drawRect(g.area(3.5, 4.5 + k * 3.6, 2, 2));
            p.drawRect(g.area(12.5, 4.5 + k * 3.6, 2, 2));
        }
        p.setBrush(kCarta);
        p.drawRect(g.area(6.5, 5, 5, 15));
        lente(p, g, 15, 13, 4.5, 5, false);
        break;
    }
}

// A tile sized to the picture, one-pixel margin and a row below for the shadow.
QRectF piastraLarga(QSize d) {
    // The half-pixel offset puts the 1-pixel rim on pixel centres. Height d − 2 leaves the last
    // row for the shadow. For 200×34 the tile spans y 0.5 to 32.5 and the shadow reaches 33.5.
    return QRectF(0.5, 0.5, d.width() - 1, d.height() - 2);
}

qreal raggioPiastra(qreal altezza) {
    // 20% of the height, rounded, then held between 3 and 8: a height of 24 gives 5, 32 gives 6,
    // 60 gives 8.
    return qBound(3.0, qRound(altezza * 0.2) * 1.0, 8.0);
}

// A wide button: the tile, a glyph at the left, white lettering in the rest.
QPixmap pulsanteConGlifo(QSize d, const QString &testo, const std::function<void(QPainter &, const Griglia &)> &glifo) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    const QRectF r = piastraLarga(d);
    disegnaPiastra(p, r, raggioPiastra(r.height()));
    // k is capped at 1.25, so the glyph is never larger than 30 pixels. For d.height() 35: k = 1,
    // lato = 24, the origin is (qRound(9.24) = 9, floor(10 / 2) = 5), and the text starts at 9 +
    // 24 + 8 = 41.
    const qreal k = qMin(1.25, (d.height() - 2) / 33.0);
    const qreal lato = qRound(24 * k);
    const Griglia g{QPointF(qRound(r.height() * 0.28), qFloor((d.height() - 1 - lato) / 2)), k};
    glifo(p, g);
    const qreal x = g.o.x() + lato + qRound(r.height() * 0.25);
    const QRectF area(x, 0, d.width() - x - r.height() * 0.3, d.height() - 1);
    // The font is at most 40% of the height (14 pixels at 35) and shrinks until the text fits the
    // area. The text is drawn twice: a dark copy one pixel lower as a shadow, then the white text
    // over it.
    const QFont f = adattato(testo, int(d.height() * 0.4), area.width(), true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(area.translated(0, 1), Qt::AlignCenter, testo);
    p.setPen(Colori::claWhite);
    p.drawText(area, Qt::AlignCenter, testo);
    return pm;
}

} // namespace

QPixmap strumento(Strumento tipo, QSize d) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    // A square tile centred in the button, with a row left below it for its shadow.
    const int lato = qMax(8, qMin(d.width() - 2, d.height() - 3));
    const int x0 = (d.width() - lato) / 2;
    const int y0 = (d.height() - 1 - lato) / 2;
    const QRectF piastra(x0 + 0.5, y0 + 0.5, lato - 1, lato - 1);
    disegnaPiastra(p, piastra, raggioPiastra(lato));
    // The glyphs' centre, 12.5 units, falls on the tile's centre.
    const qreal k = lato / 35.0;
    const qreal scarto = qRound(lato / 2.0 - 12.5 * k);
    const Griglia g{QPointF(x0 + scarto, y0 + scarto), k};
    disegnaGlifo(p, g, tipo);
    return pm;
}

QPixmap caricaFoto(QSize d) {
    // Drawing order makes the photo sit inside the folder. First the back with its tab, then the
    // photo and its picture, then a front flap that covers the photo's lower part. The flap
    // reaches 24 units at the top but 21 at the bottom, which slants it.
    return pulsanteConGlifo(d, QStringLiteral("Carica foto"), [](QPainter &p, const Griglia &g) {
        // A gold folder with a photo sticking out of it.
        p.setPen(Qt::NoPen);
        p.setBrush(kOroScuro);
        QPainterPath dietro;
        dietro.moveTo(g.pt(1, 4));
        dietro.lineTo(g.pt(8, 4));
        dietro.lineTo(g.pt(10, 6));
        dietro.lineTo(g.pt(21, 6));
        dietro.lineTo(g.pt(21, 21));
        dietro.lineTo(g.pt(1, 21));
        dietro.closeSubpath();
        p.drawPath(dietro);
        p.setBrush(kCarta);
        p.drawRect(g.area(4, 6, 15, 10));
        p.setBrush(Colori::claSteelblue);
        QPainterPath monte;
        monte.moveTo(g.pt(5, 14));
        monte.lineTo(g.libero(9, 9));
        monte.lineTo(g.libero(12, 12));
        monte.lineTo(g.libero(14, 10));
        monte.lineTo(g.pt(18, 14));
        monte.closeSubpath();
        p.drawPath(monte);
        p.setBrush(Colori::oro);
        p.drawEllipse(g.libero(15.5, 8.5), 1.5 * g.k, 1.5 * g.k);
        QLinearGradient oro(g.pt(0, 12), g.pt(0, 21));
        oro.setColorAt(0, Colori::oro.lighter(115));
        oro.setColorAt(1, Colori::oro);
        p.setBrush(oro);
        QPainterPath davanti;
        davanti.moveTo(g.pt(4, 12));
        davanti.lineTo(g.pt(24, 12));
        davanti.lineTo(g.pt(21, 21));
        davanti.lineTo(g.pt(1, 21));
        davanti.closeSubpath();
        p.drawPath(davanti);
    });
}

QPixmap pulsanteStampa(QSize d, const QString &testo, bool anteprima) {
    // The preview glyph is Trova's sheet, lines and lens, shifted and with a shorter handle. The
    // caption comes from the caller in both cases.
    if (anteprima) {
        return pulsanteConGlifo(d, testo, [](QPainter &p, const Griglia &g) {
            foglio(p, g, 3, 1, 14, 20, kCarta);
            righe(p, g, 6, 6, {12, 14, 9, 8});
            lente(p, g, 15, 15, 4.5, 4, false);
        });
    }
    return pulsanteConGlifo(d, testo, [](QPainter &p, const Griglia &g) {
        // A printer: sheet in, body with a gold light, printed sheet out.
        p.setPen(Qt::NoPen);
        p.setBrush(kCarta);
        // The input sheet goes under the body, and the output sheet is drawn after the dark slot
        // so it appears to come out of it.
        p.drawRect(g.area(6, 2, 12, 7));
        p.setBrush(kArgento);
        p.drawRoundedRect(g.area(1, 8, 22, 10), 2 * g.k, 2 * g.k);
        p.setBrush(kBordo);
        p.drawRect(g.area(5, 14, 14, 2));
        p.setBrush(Colori::oro);
        p.drawRect(g.area(18, 10, 2, 2));
        p.setBrush(kCarta);
        p.drawRect(g.area(6, 15, 12, 7));
        const qreal w = g.tratto(1);
        p.setPen(QPen(kRighe, w, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(g.linea(8, 17, w), g.linea(16, 17, w));
        p.drawLine(g.linea(8, 19, w), g.linea(14, 19, w));
    });
}

QPixmap locandinaVuota(QSize d) {
    // Drawn below the windows, where the printed sheet and the command-line tool reach it too.
    return QPixmap::fromImage(Segnaposto::locandina(d));
}

QPixmap didascaliaNote(QSize d) {
    QPixmap pm = vuota(d);
    QPainter p(&pm);
    prepara(p);
    const QRectF r = piastraLarga(d);
    disegnaPiastra(p, r, raggioPiastra(r.height()));
    const QString testo = QStringLiteral("Note:");
    // With no glyph, the text may take 62% of the height (18 pixels for a height of 30). It is
    // centred on the whole tile, less 6 pixels of width.
    p.setFont(adattato(testo, int(d.height() * 0.62), r.width() - 6, true));
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(r.translated(0, 1), Qt::AlignCenter, testo);
    p.setPen(Colori::claWhite);
    p.drawText(r, Qt::AlignCenter, testo);
    return pm;
}

} // namespace Disegni
