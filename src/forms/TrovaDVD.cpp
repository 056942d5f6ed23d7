#include "TrovaDVD.h"

TfrmTrovaDVD::TfrmTrovaDVD(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmTrovaDVD"), QStringLiteral(" Trova DVD in archivio"), {862, 560}, Presentazione::Fissa, {842, 540},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
