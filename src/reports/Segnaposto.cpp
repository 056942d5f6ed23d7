/*
 * Paints an opaque placeholder picture in code with QPainter. `locandina` works in layers on an
 * RGB32 image: a gradient background and glow first, then the film strips and their gold lines,
 * then the disc (from `disegnaDisco`), then the clapperboard, then the caption. Each layer covers
 * the one before, so this order puts the disc behind the board. Every size comes from the
 * picture's width and height, so the drawing scales to any requested size. An empty size gives a
 * null image.
 */
#include "Segnaposto.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Segnaposto {

namespace {

// The house colours of our pictures, as the windows name them.
const QColor kBianco{Qt::white};
const QColor kBlu{0x1F, 0x4E, 0x79};
const QColor kOro{0xF2, 0xB2, 0x33};
const QColor kBordo{0x16, 0x3A, 0x5C};

// The largest Verdana up to the given pixel size whose text fits the width.
QFont adattato(const QString &testo, int pixel, qreal larghezza, bool grassetto) {
    // Font size is reduced one pixel at a time, never below 6, so a very long text can stay wider
    // than the width; qMax keeps a zero or negative request at 1.
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(qMax(1, pixel));
    f.setBold(grassetto);
    while (pixel > 6 && QFontMetricsF(f).horizontalAdvance(testo) > larghezza)
        f.setPixelSize(--pixel);
    return f;
}

} // namespace

void disegnaDisco(QPainter &p, const QRectF &q, int luce) {
    const QPointF c = q.center();
    const qreal r = q.width() / 2;
    // The first and last of the six stops (at 0, 0.2 … 1.0) share one tone, so the sweep closes
    // without a seam at the 30° start.
    QConicalGradient riflesso(c, 30);
    const QColor toni[] = {QColor(0xE8, 0xEE, 0xF4), QColor(0xB8, 0xD8, 0xF0), QColor(0xF4, 0xE6, 0xB8),
                           QColor(0xE0, 0xC8, 0xF0), QColor(0xC8, 0xF0, 0xD8), QColor(0xE8, 0xEE, 0xF4)};
    for (int i = 0; i < 6; ++i)
        riflesso.setColorAt(i / 5.0, toni[i]);
    // Pen widths scale with the radius but never drop below one device pixel, so a small disc
    // still shows its rings.
    p.setPen(QPen(QColor(0x8A, 0x9B, 0xAE), qMax(1.0, r / 40)));
    p.setBrush(riflesso);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(255, 255, 255, luce), qMax(1.0, r / 60)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.72, r * 0.72);
    p.setPen(QPen(QColor(0x9A, 0xA8, 0xB8), qMax(1.0, r / 50)));
    p.setBrush(QColor(0xF4, 0xF7, 0xFA));
    p.drawEllipse(c, r * 0.34, r * 0.34);
    p.setBrush(QColor(0xC8, 0xD2, 0xDC));
    p.drawEllipse(c, r * 0.14, r * 0.14);
}

QImage locandina(QSize d) {
    if (d.isEmpty())
        return {};
    // Filling with white before painting makes the result opaque even where a later translucent
    // layer lets the background through.
    QImage figura(d, QImage::Format_RGB32);
    figura.fill(kBianco);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal w = d.width();
    const qreal h = d.height();
    const qreal m = qMin(w, h);

    QLinearGradient fondo(0, 0, w * 0.3, h);
    fondo.setColorAt(0, QColor(0xF7, 0xFA, 0xFD));
    fondo.setColorAt(1, QColor(0xD8, 0xE5, 0xF1));
    p.fillRect(figura.rect(), fondo);
    QRadialGradient alone(QPointF(w / 2, h * 0.44), m * 0.6);
    alone.setColorAt(0, QColor(255, 255, 255, 200));
    alone.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(figura.rect(), alone);

    // Film strips along the top and bottom edges.
    const qreal banda = qMax(10.0, m * 0.075);
    const qreal foro = banda * 0.42;
    for (const qreal y : {0.0, h - banda}) {
        p.fillRect(QRectF(0, y, w, banda), QColor(0x1F, 0x4E, 0x79, 225));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEE, 0xF3, 0xF8));
        const qreal passo = foro * 2.2;
        const int n = int(w / passo);
        // The 307-wide example gives holes of 9.67 at a pitch of 21.27, so 14 holes and a start of
        // about 10.4, leaving equal margins at both ends.
        const qreal inizio = (w - (n - 1) * passo - foro) / 2;
        for (int i = 0; i < n; ++i)
            p.drawRoundedRect(QRectF(inizio + i * passo, y + (banda - foro) / 2, foro, foro), foro * 0.25, foro * 0.25);
    }
    p.setPen(QPen(kOro, qMax(1.0, m / 200)));
    // The gold lines sit m/200 inside each strip, so they follow the strips at any size.
    p.drawLine(QPointF(0, banda + m / 200), QPointF(w, banda + m / 200));
    p.drawLine(QPointF(0, h - banda - m / 200), QPointF(w, h - banda - m / 200));

    // The motif: a clapperboard with a disc behind it, centred in the space between the strips.
    const qreal libero = h - 2 * banda;
    // For 307×409, the free height is 362.95, so s is min(190.3, 181.5) = 181.5; the height limits
    // the motif there.
    const qreal s = qMin(w * 0.62, libero * 0.5);
    const QPointF centro(w / 2, banda + libero * 0.43);
    const QRectF disco(centro.x() - s * 0.05, centro.y() - s * 0.52, s * 0.62, s * 0.62);
    {
        const QPointF c = disco.center();
        const qreal r = disco.width() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x4E, 0x79, 30));
        // The disc's shadow is a translucent ellipse offset down and right, painted before the
        // disc so only its edge shows.
        p.drawEllipse(c + QPointF(r * 0.04, r * 0.06), r, r);
        disegnaDisco(p, disco, 140);
    }

    const QRectF lavagna(centro.x() - s * 0.5, centro.y() - s * 0.12, s * 0.78, s * 0.56);
    const qreal asticella = s * 0.13;
    const qreal bordo = qMax(1.0, s / 160);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x4E, 0x79, 40));
    // The board's shadow is the same rounded rectangle shifted by a small fraction of s, painted
    // first for the same reason.
    p.drawRoundedRect(lavagna.translated(s * 0.02, s * 0.03), s * 0.02, s * 0.02);
    QLinearGradient corpo(lavagna.topLeft(), lavagna.bottomLeft());
    corpo.setColorAt(0, QColor(0x2C, 0x5F, 0x8C));
    corpo.setColorAt(1, kBlu);
    p.setPen(QPen(kBordo, bordo));
    p.setBrush(corpo);
    p.drawRoundedRect(lavagna, s * 0.02, s * 0.02);
    // Chalk lines on the board.
    p.setPen(QPen(QColor(255, 255, 255, 120), qMax(1.0, s / 120), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        // The three chalk rows are at 45%, 63% and 81% of the board's height, and the last is
        // shorter.
        const qreal y = lavagna.top() + lavagna.height() * (0.45 + i * 0.18);
        p.drawLine(QPointF(lavagna.left() + s * 0.06, y), QPointF(lavagna.left() + s * (i == 2 ? 0.36 : 0.5), y));
    }
    p.drawLine(QPointF(lavagna.left() + s * 0.06, lavagna.top() + lavagna.height() * 0.26),
               QPointF(lavagna.right() - s * 0.06, lavagna.top() + lavagna.height() * 0.26));

    // The two striped sticks: the lower one lies on the board, the upper one is raised at its hinge.
    auto bastone = [&](const QRectF &r, qreal angolo) {
        p.save();
        // Moving the origin to the stick's bottom-left corner makes the rotation turn about that
        // corner, the hinge, so the stick is drawn upwards from y = 0.
        p.translate(r.bottomLeft());
        p.rotate(angolo);
        const QRectF b(0, -r.height(), r.width(), r.height());
        p.setPen(QPen(kBordo, bordo));
        p.setBrush(kBianco);
        p.drawRect(b);
        p.setClipRect(b);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlu);
        const qreal passo = r.height() * 1.5;
        // The stripes are parallelograms slanted by the stick's height. They start one height left
        // of the stick so the first slant also covers the left end. They are clipped to the stick,
        // and the frame is drawn again over their cut edges.
        for (qreal x = -r.height(); x < r.width(); x += 2 * passo) {
            QPolygonF f;
            f << QPointF(x, 0) << QPointF(x + passo, 0) << QPointF(x + passo + r.height(), -r.height())
              << QPointF(x + r.height(), -r.height());
            p.drawPolygon(f);
        }
        p.setClipping(false);
        p.setPen(QPen(kBordo, bordo));
        p.setBrush(Qt::NoBrush);
        p.drawRect(b);
        p.restore();
    };
    bastone(QRectF(lavagna.left(), lavagna.top() - asticella, lavagna.width(), asticella), 0);
    // The negative angle turns the upper stick up and away from the board about its left hinge.
    // The 1.08 factor lifts it slightly clear of the lower stick.
    bastone(QRectF(lavagna.left(), lavagna.top() - asticella * 1.08, lavagna.width(), asticella), -16);
    p.setPen(QPen(kBordo, bordo));
    p.setBrush(kOro);
    // The hinge dot is drawn after both sticks so it sits on top of them.
    p.drawEllipse(QPointF(lavagna.left() + asticella * 0.5, lavagna.top() - asticella * 0.55), asticella * 0.26,
                  asticella * 0.26);

    // The words, muted, below the motif.
    const QString riga = QStringLiteral("Nessuna locandina");
    const QRectF testo(w * 0.08, lavagna.bottom() + libero * 0.06, w * 0.84, libero * 0.12);
    // The starting size is the smaller of 7.5% of the short side and 7% of the free height;
    // `adattato` then shrinks it to fit 84% of the width.
    p.setFont(adattato(riga, int(qMin(m * 0.075, libero * 0.07)), testo.width(), true));
    p.setPen(QColor(0x7A, 0x8C, 0xA0));
    p.drawText(testo, Qt::AlignHCenter | Qt::AlignTop, riga);
    // Ending the painter here finishes all painting before the image is returned.
    p.end();
    return figura;
}

} // namespace Segnaposto
