#include "Disegni.h"

#include "Comuni.h"

#include <QPainter>

namespace Disegni {

QPixmap strumento(Strumento, QSize d)
{
    QPixmap pm(d);
    pm.fill(Colori::claSteelblue);
    return pm;
}

QPixmap caricaFoto(QSize d)
{
    return pulsanteLargo(d, QStringLiteral("Carica foto"));
}

QPixmap pulsanteStampa(QSize d, const QString &testo, bool)
{
    return pulsanteLargo(d, testo);
}

QPixmap locandinaVuota(QSize d)
{
    QPixmap pm(d);
    pm.fill(Colori::claAliceblue);
    return pm;
}

QPixmap didascaliaNote(QSize d)
{
    QPixmap pm(d);
    pm.fill(QColor(0x30, 0x30, 0xDD));
    QPainter p(&pm);
    p.setPen(Colori::claWhite);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Note:"));
    return pm;
}

} // namespace Disegni
