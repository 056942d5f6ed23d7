#include "Guida.h"

TfrmGuida::TfrmGuida(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmGuida"), QStringLiteral(" Guida all'utilizzo del software"), {670, 572}, Presentazione::Fissa, {650, 552},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
