#include "Slideshow_DVD.h"

TfrmSlideshow_DVD::TfrmSlideshow_DVD(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmSlideshow_DVD"), QStringLiteral(" Slide Show Collezione DVD"), {1016, 713}, Presentazione::Massimizzata, {996, 693},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
