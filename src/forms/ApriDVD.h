#pragma once

#include "Comuni.h"

#include <QListWidget>

// Lists the collections of the program folder; opens one in the record window or deletes one.
class TfrmApriDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmApriDVD();

signals:
    // Closed on "Apri archivio" with a collection selected.
    void collezioneScelta(const QString &percorso, const QString &nome);
    // Closed any other way.
    void chiusa();

private:
    Rettangolo *bkgLista;
    Rettangolo *bkgAnnulla;
    Rettangolo *bkgApri;
    Immagine *icoIstruzioni;
    Immagine *icoIcona04;
    Immagine *icoMano;
    PulsanteFigura *imgGuida;
    PulsanteFigura *btnElimina;
    QListWidget *lstFiles;
    QLabel *lblCreati;
    PulsanteFigura *btnAnnulla;
    PulsanteFigura *btnApri;
    QLabel *lblFile;
    QLabel *lblMemory;

    void btnApriClick();
    void btnEliminaClick();
    void btnAnnullaClick();
    void imgGuidaClick();
    void subElencaCollezioni();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void FormClose();
    QString percorsoSelezionato() const;
};
