#include "SchedeEliminate.h"

#include "Collezione.h"

TfrmSchedeEliminate::TfrmSchedeEliminate(QWidget *proprietario, Collezione &collezione)
    : FinestraBase(QStringLiteral("frmSchedeEliminate"), QStringLiteral(" Schede eliminate"), {640, 480},
                   Presentazione::Fissa, {620, 460}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite, proprietario),
      m_collezione(collezione) {}
