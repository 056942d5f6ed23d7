#pragma once

#include <QString>

class QAbstractItemView;
class QLabel;
class QPushButton;
class QWidget;

// The look the list and import windows share with the program's own windows: buttons drawn like its wide
// picture buttons, tables in its colours, the steel-blue band with the logo and the window's name.
namespace Disegni {

// A push button shaped like the wide picture buttons: light with blue lettering, or deep blue with white
// lettering for the window's main action (`principale`) and for a chosen toggle. It stays a push button to the
// keyboard and to assistive technology; the focus shows as a gold border.
void aspettoPulsante(QPushButton *pulsante, bool principale = false);

// A table or list in the program's colours: alice-blue alternate rows, steel-blue selection, Verdana.
void aspettoVista(QAbstractItemView *vista);

// The band at the top of a window laid out by a layout: the logo on the left, `titolo` in white on the right
// and `sotto`, when given, beneath it (it takes the band's colours). Decoration and information only: the band
// lets the mouse through and takes no focus.
QWidget *fasciaTitolo(QWidget *padre, const QString &nome, const QString &titolo, QLabel *sotto = nullptr);

} // namespace Disegni
