/*
 * Builds the print preview window by handing FinestraScheda a fixed description: names, titles,
 * sizes, printer drawing, confirmation text and button caption.
 */
#include "AnteprimaDVD.h"

TfrmAnteprimaDVD::TfrmAnteprimaDVD(QWidget *proprietario, const SchedaDaStampare &scheda)
    : FinestraScheda(
          {QStringLiteral("frmAnteprimaDVD"),
           QStringLiteral(" Anteprima di stampa"),
           QStringLiteral("Anteprima di stampa"),
           QStringLiteral("Questa operazione consente di visualizzare in anteprima i dati che appariranno in stampa."),
           {225, 83},
           true,
           DisegniStampa::stampante({66, 69}, true),
           {112, 140, 209, 67},
           QStringLiteral("Fare clic su Mostra anteprima per visualizzare il documento sullo schermo prima di "
                          "eseguire la stampa su carta."),
           QStringLiteral("Mostra anteprima")},
          proprietario, scheda) {}

// Receives the sheet already built from the record and shows it in the on-screen preview instead
// of printing it.
void TfrmAnteprimaDVD::consegna(const Report::Documento &scheda) {
    mostraAnteprima(this, scheda);
}
