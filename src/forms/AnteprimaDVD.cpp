#include "AnteprimaDVD.h"

TfrmAnteprimaDVD::TfrmAnteprimaDVD(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmAnteprimaDVD"), QStringLiteral(" Anteprima di stampa"), {364, 287}, Presentazione::Fissa, {344, 267},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
