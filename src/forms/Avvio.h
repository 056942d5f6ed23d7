/*
 * Declares the start window: picture buttons for each action, and two signals for the choices it
 * hands on rather than handles.
 */
#pragma once

#include "Comuni.h"

// The start screen: the hub between the collections and the information windows.
class TfrmAvvio final : public FinestraBase {
    Q_OBJECT
public:
    TfrmAvvio();

signals:
    // Emitted, with no data, by the create controls and the open controls respectively.
    void creaRichiesta();
    void apriRichiesta();

private:
    Immagine *icoIcona;
    Immagine *icoNome;
    Immagine *icoVersione;
    Immagine *imgSottotitolo;
    PulsanteFigura *imgInfo;
    PulsanteFigura *imgGuida;
    PulsanteFigura *imgCrea;
    PulsanteFigura *btnCrea;
    PulsanteFigura *imgApri;
    PulsanteFigura *btnApri;
    PulsanteFigura *imgImporta;
    PulsanteFigura *btnImporta;
    PulsanteFigura *imgSito;
    PulsanteFigura *imgCrediti;
    PulsanteFigura *imgEsci;

    void imgCreaClick();
    void imgApriClick();
    void imgImportaClick();
    void imgEsciClick();
    void imgInfoClick();
    void imgGuidaClick();
    void imgSitoClick();
    void imgCreditiClick();

protected:
    void closeEvent(QCloseEvent *e) override;
};
