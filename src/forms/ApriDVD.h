#pragma once

#include "Comuni.h"

#include <QListWidget>

#include <optional>

namespace CopiaSicurezza {
struct Esito;
}

// Lists the collections of the program folder; opens one in the record window, deletes one, saves one to a
// backup or restores a backup.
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
    PulsanteFigura *btnSalvaCopia;
    PulsanteFigura *btnRipristinaCopia;
    QListWidget *lstFiles;
    QLabel *lblCreati;
    PulsanteFigura *btnAnnulla;
    PulsanteFigura *btnApri;
    QLabel *lblFile;
    QLabel *lblMemory;

    void btnApriClick();
    void btnEliminaClick();
    void btnSalvaCopiaClick();
    void btnRipristinaCopiaClick();
    void btnAnnullaClick();
    // The name a restore takes beside an existing collection, asked with `proposto` in the field; nothing for
    // cancel. Asked again while the name is not allowed or taken.
    std::optional<QString> chiediNuovoNome(const QString &proposto);
    void imgGuidaClick();
    void subElencaCollezioni(const QString &daSelezionare = {});

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void FormClose();
    QString percorsoSelezionato() const;
    // A collection listed under a name that is not UTF-8 is renamed first, if the person agrees; false when it
    // was not (then nothing else is done).
    bool subRinominaStraniera();
    // The checks every action on the selected collection starts with: a list that is not empty, a selection
    // (else the action's own warning), a name the program can use. False when the action must not go on.
    bool subSceltaUsabile(const QString &nessunaScelta);
    static QString riepilogoCopia(const CopiaSicurezza::Esito &esito);
};
