/*
 * Supplies the record-printing window. The constructor passes FinestraScheda its fixed look: the
 * texts, a printer picture without the magnifier, the sizes and a solid separator line. consegna
 * prints the prepared sheet straight away, without the page-progress dialog.
 */
#include "StampaDVD.h"

TfrmStampaDVD::TfrmStampaDVD(QWidget *proprietario, const SchedaDaStampare &scheda)
    : FinestraScheda(
          {QStringLiteral("frmStampaDVD"),
           QStringLiteral(" Stampa scheda"),
           QStringLiteral("Stampa scheda"),
           QStringLiteral("Questa operazione provvederà a stampare la scheda corrente su carta con i dati immessi "
                          "dall'utente."),
           {240, 83},
           false,
           DisegniStampa::stampante({82, 72}, false),
           {122, 140, 206, 71},
           QStringLiteral("Premere il pulsante Stampa per dare avvio alla stampa oppure premere Annulla per "
                          "annullare l'operazione."),
           QStringLiteral("Stampa")},
          proprietario, scheda) {}

void TfrmStampaDVD::consegna(const Report::Documento &scheda) {
    stampaDocumento(this, scheda);
}
