#include "Info.h"

TfrmInfo::TfrmInfo(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmInfo"), QStringLiteral(" Informazioni su Cinarca 5.0"), {473, 579}, Presentazione::Fissa, {453, 559},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
