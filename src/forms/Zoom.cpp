#include "Zoom.h"

TfrmZoom::TfrmZoom(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmZoom"), QStringLiteral(" Fai clic sulla foto per chiudere questa finestra"), {1016, 713}, Presentazione::Massimizzata, {996, 693},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
