/*
 * Builds the poster zoom window: a picture view that fills the panel, given the poster and an
 * optional preview. On its first show the panel is sized to the primary screen less a margin and
 * centred again. A left-button release on the picture, the panel or the window closes it; all
 * three are routed through the one event filter.
 */
#include "Zoom.h"

#include "Locandina.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

TfrmZoom::TfrmZoom(QWidget *proprietario, const Figura &locandina, const QPixmap &anteprima)
    : FinestraBase(QStringLiteral("frmZoom"), QStringLiteral(" Fai clic sulla foto per chiudere questa finestra"),
                   {1016, 713}, Presentazione::Massimizzata, {996, 693}, Colori::claSteelblue, Colori::claWhite,
                   proprietario) {
    imgFoto = new VistaLocandina(panContainer(), QStringLiteral("imgFoto"), panContainer()->rect());
    imgFoto->setAccessibleName(QStringLiteral("Locandina"));
    imgFoto->setAccessibleDescription(windowTitle().trimmed());
    imgFoto->setCursor(Qt::PointingHandCursor);
    // A click anywhere closes: on the picture, on the panel, or on the window around it.
    imgFoto->installEventFilter(this);
    panContainer()->installEventFilter(this);
    installEventFilter(this);
    imgFoto->setFigura(locandina);
    imgFoto->setAnteprima(anteprima);
}

void TfrmZoom::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore; only the program's
    // own show sizes the panel.
    if (!e->spontaneous())
        FormShow();
}

void TfrmZoom::FormShow() {
    // Falls back to 996x693 without a primary screen; a 1920x1080 screen gives a 1860x990 panel.
    QSize area(996, 693);
    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        area = schermo->size() - QSize(60, 90);
    panContainer()->resize(area);
    imgFoto->setGeometry(QRect(QPoint(0, 0), area));
    resizeEvent(nullptr); // centres the panel again
}

void TfrmZoom::imgFotoClick() {
    close();
}

void TfrmZoom::panContainerClick() {
    close();
}

bool TfrmZoom::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (o == imgFoto)
            imgFotoClick();
        else
            panContainerClick();
        // Returning true consumes the release, so neither the picture nor the panel handles it
        // again.
        return true;
    }
    return FinestraBase::eventFilter(o, e);
}
