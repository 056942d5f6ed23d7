#include "StampaDVD.h"

TfrmStampaDVD::TfrmStampaDVD(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmStampaDVD"), QStringLiteral(" Stampa scheda"), {364, 287}, Presentazione::Fissa, {344, 267},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
