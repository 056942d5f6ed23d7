#include "Splash.h"

TfrmSplash::TfrmSplash(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmSplash"), QStringLiteral(" Cinarca 5.0 - Crediti e ringraziamenti"), {661, 467}, Presentazione::Fissa, {641, 447},
                   Colori::claSteelblue, Colori::claWhite, proprietario)
{
}
