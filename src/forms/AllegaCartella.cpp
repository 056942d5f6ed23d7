#include "AllegaCartella.h"

TfrmAllegaCartella::TfrmAllegaCartella(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmAllegaCartella"), QStringLiteral(" Allega file"), {634, 534}, Presentazione::Fissa, {614, 514},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
