#include "ExpDVD.h"

TfrmExpDVD::TfrmExpDVD(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmExpDVD"), QStringLiteral(" Esporta archivio DVD in Microsoft Excel"), {862, 560}, Presentazione::Fissa, {842, 540},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
