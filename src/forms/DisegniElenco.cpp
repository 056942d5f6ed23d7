/*
 * Styles the list and import windows to match the rest of the program. aspettoPulsante fills one
 * of two style-sheet templates with a corner radius taken from the button's height at call time,
 * so a button placed by hand must have its geometry before the call. aspettoVista sets a font,
 * alternating rows and a palette on any item view, plus header and grid settings for tables.
 * fasciaTitolo builds a fixed-height band: logo on the left, a stretch, and on the right a column
 * with the title and an optional subtitle. The functions share only the templates and the default
 * height.
 */
#include "DisegniElenco.h"

#include "Comuni.h"
#include "Disegni.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace Disegni {

namespace {
// The same colours as pulsanteLargo, so a push button sits beside a picture button as one of a kind. The gold
// border shows the focus: no dotted frame inside it.
const QString kChiaro = QStringLiteral(
    "QPushButton { outline: none; color: #1F4E79; border: 2px solid #4682B4; border-radius: %1px; padding: 3px 14px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #D6E4F0); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #E8F0F8); }"
    "QPushButton:pressed, QPushButton:checked { color: white; border-color: #1F4E79;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5B95C6, stop:1 #1F4E79); }"
    "QPushButton:focus { border-color: #F2B233; }"
    "QPushButton:disabled { color: #98A8B8; border-color: #C8D6E3; background: #F4F7FA; }");
// Like kChiaro, this template has a single %1 in its border-radius, which aspettoPulsante fills,
// so the two stay interchangeable there.
const QString kScuro = QStringLiteral(
    "QPushButton { outline: none; color: white; border: 2px solid #1F4E79; border-radius: %1px; padding: 3px 14px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5B95C6, stop:1 #1F4E79); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6FA6D4, stop:1 #2A5F8F); }"
    "QPushButton:pressed { background: #1F4E79; }"
    "QPushButton:focus { border-color: #F2B233; }"
    "QPushButton:disabled { color: #E4ECF4; border-color: #A8BCD0; background: #A8BCD0; }");
// Height of a button without a geometry of its own (laid out by a layout).
constexpr int kAltezza = 30;
} // namespace

// The radius is half the height less one pixel, which gives round ends. A button laid out by a
// layout uses 30, so its radius is 14. A hand-placed button 40 pixels high gets 19.
void aspettoPulsante(QPushButton *pulsante, bool principale) {
    // A button placed by hand keeps its height; one left to a layout takes the usual one.
    const int altezza = pulsante->geometry().isEmpty() ? kAltezza : pulsante->height();
    // Only a layout-managed button gets a minimum height, so that its real height matches the 30
    // pixels the radius was worked out from. A hand-placed button keeps its own geometry.
    if (pulsante->geometry().isEmpty())
        pulsante->setMinimumHeight(kAltezza);
    // Round ends, as on the picture buttons.
    pulsante->setStyleSheet((principale ? kScuro : kChiaro).arg(altezza / 2 - 1));
}

void aspettoVista(QAbstractItemView *vista) {
    vista->setFont(carattere(QStringLiteral("Verdana"), 9));
    vista->setAlternatingRowColors(true);
    QPalette pal = vista->palette();
    pal.setColor(QPalette::Base, Colori::claWhite);
    pal.setColor(QPalette::AlternateBase, Colori::claAliceblue);
    pal.setColor(QPalette::Highlight, Colori::claSteelblue);
    pal.setColor(QPalette::HighlightedText, Colori::claWhite);
    // The Inactive group applies while the view lacks focus. The selection turns pale, and its
    // text becomes blu rather than white so it stays readable.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xA8, 0xC4, 0xDC));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Colori::blu);
    vista->setPalette(pal);
    // qobject_cast gives null for a list or other non-table view, so only tables get the bold
    // header font and the dotted grid.
    if (auto *tabella = qobject_cast<QTableView *>(vista)) {
        tabella->horizontalHeader()->setFont(carattere(QStringLiteral("Verdana"), 9, true));
        tabella->setGridStyle(Qt::DotLine);
    }
}

// The band is created as a child of padre; the caller adds it to its own layout. A given sotto is
// reparented into the band, so it is deleted with the band. The title drops from 16 to 13 pixels
// when there is a subtitle, so that both lines fit the 52-pixel height.
QWidget *fasciaTitolo(QWidget *padre, const QString &nome, const QString &titolo, QLabel *sotto) {
    constexpr int kAlta = 52;
    // Width 10 is only a starting geometry; the layout supplies the width, and setFixedHeight pins
    // the height.
    auto *fascia = new Rettangolo(padre, nome, {0, 0, 10, kAlta}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    fascia->setFixedHeight(kAlta);
    auto *riga = new QHBoxLayout(fascia);
    // There is no left margin, so the logo touches the band's edge. The 2-pixel top and bottom
    // margins leave 48 pixels, the logo's height of kAlta - 4.
    riga->setContentsMargins(0, 2, 16, 2);
    riga->setSpacing(0);
    auto *marchio = new Immagine(fascia, nome + QStringLiteral("Logo"), {0, 0, 210, kAlta - 4}, logo({210, kAlta - 4}));
    marchio->setFixedSize(210, kAlta - 4);
    riga->addWidget(marchio);
    // The stretch pushes the title column against the right margin, however wide the window is.
    riga->addStretch(1);
    auto *destra = new QVBoxLayout;
    destra->setSpacing(0);
    QLabel *scritta = etichetta(fascia, nome + QStringLiteral("Titolo"), titolo, {},
                                carattere(QStringLiteral("Verdana"), sotto ? 13 : 16, true), Colori::claWhite,
                                Qt::AlignRight | Qt::AlignVCenter);
    destra->addWidget(scritta);
    // The subtitle takes a white WindowText and right alignment, so it reads on the band and lines
    // up under the title.
    if (sotto) {
        sotto->setParent(fascia);
        QPalette pal = sotto->palette();
        pal.setColor(QPalette::WindowText, Colori::claWhite);
        sotto->setPalette(pal);
        sotto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        destra->addWidget(sotto);
    }
    riga->addLayout(destra);
    return fascia;
}

} // namespace Disegni
