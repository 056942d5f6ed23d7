/*
 * Builds the credits window. figuraCrediti paints one fixed picture with QPainter: a blue band
 * with the logo, credit lines, a gold rule and the short site address. The constructor places that
 * picture above a web icon, a link and a close button. The link turns orange while pressed and
 * dark blue on release or click, and a click opens the web address. The window re-centres on its
 * parent's top-level window each time it is shown.
 */
#include "Splash.h"

#include "Disegni.h"
#include "Marchio.h"
#include "OpenURL.h"

#include <QPainter>

namespace {

// The credits picture: the logo, the credit notice, what the program is built with, the web address.
QPixmap figuraCrediti(QSize d) {
    QPixmap pm(d);
    pm.fill(Colori::claWhite);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // The top 110 pixels are the blue band. The logo is drawn at 20,20 and 70 pixels tall, so it
    // sits inside that band.
    g.fillRect(QRect(0, 0, d.width(), 110), Colori::blu);
    g.drawPixmap(20, 20, Disegni::logo({d.width() - 40, 70}));
    // riga draws centred, word-wrapped text in a box inset 20 pixels from each side, from y down h
    // pixels, with its own font and colour.
    const auto riga = [&](int y, int h, const QString &testo, int punti, bool grassetto, const QColor &colore) {
        g.setFont(carattere(QStringLiteral("Verdana"), punti, grassetto));
        g.setPen(colore);
        g.drawText(QRect(20, y, d.width() - 40, h), Qt::AlignCenter | Qt::TextWordWrap, testo);
    };
    riga(126, 34, Marchio::kCrediti, 18, true, Colori::blu);
    riga(166, 28, Marchio::kAutore, 12, false, QColor(0x33, 0x33, 0x33));
    riga(204, 90,
         QStringLiteral("Scritto in C++ con le librerie Qt. Grazie a chi ha provato il programma con le proprie "
                        "collezioni e ha suggerito come renderlo più semplice, e a chi sviluppa il software libero "
                        "su cui si regge."),
         11, false, QColor(0x33, 0x33, 0x33));
    g.setPen(QPen(Colori::oro, 2));
    // The gold rule, inset 60 pixels from each side, lies between the thanks paragraph (ending at
    // y 294) and the address line (starting at 318).
    g.drawLine(60, 306, d.width() - 60, 306);
    riga(318, 40, Marchio::kSitoBreve, 16, true, Colori::claSteelblue);
    return pm;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmSplash"), QStringLiteral(" Cinarca 5.0 - ") + Marchio::kCrediti, {661, 467},
                   Presentazione::Fissa, {642, 448}, Colori::claWhite, QColor(0x35, 0x25, 0x25), proprietario) {
    QWidget *p = panContainer();
    riempi(p, Colori::claWhite);
    imgLogo = new Immagine(p, QStringLiteral("imgLogo"), {8, 8, 625, 380}, figuraCrediti({625, 380}));
    imgWeb = new PulsanteFigura(p, QStringLiteral("imgWeb"), {12, 400, 39, 36}, Disegni::iconaWeb({39, 36}),
                                QStringLiteral("Sito web"), QStringLiteral("Visita il sito ") + Marchio::kSitoBreve);
    lnkWeb = new Collegamento(p, QStringLiteral("lnkWeb"), Marchio::kSitoBreve, {58, 404});
    // imgWeb is passed to the link's accoppia.
    lnkWeb->accoppia(imgWeb);
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {513, 402, 120, 34});
    btnChiudi->setFont(carattere(QStringLiteral("Verdana"), 10));

    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmSplash::btnChiudiClick);
    connect(lnkWeb, &QAbstractButton::clicked, this, &TfrmSplash::lnkWebClick);
    connect(lnkWeb, &Collegamento::premuto, this, &TfrmSplash::lnkWebMouseDown);
    connect(lnkWeb, &Collegamento::rilasciato, this, &TfrmSplash::lnkWebMouseUp);
}

void TfrmSplash::showEvent(QShowEvent *e) {
    // The base class runs first. The move then uses the frame of the parent's top-level window, so
    // a child widget as parent still centres the dialog on the whole window.
    FinestraBase::showEvent(e);
    // Centred on the window that opened it rather than on the screen.
    if (QWidget *w = parentWidget())
        move(w->window()->frameGeometry().center() - rect().center());
}

void TfrmSplash::btnChiudiClick() {
    close();
}

void TfrmSplash::lnkWebClick() {
    // The colour is set before the address is opened.
    lnkWeb->setColore(Colori::claDarkblue);
    TMisc::Open(Marchio::kSitoWeb);
}

void TfrmSplash::lnkWebMouseDown() {
    // Orange only while pressed; lnkWebMouseUp sets dark blue again.
    lnkWeb->setColore(Colori::claOrange);
}

void TfrmSplash::lnkWebMouseUp() {
    lnkWeb->setColore(Colori::claDarkblue);
}
