#pragma once

#include "Comuni.h"
#include "Figura.h"
#include "Report.h"
#include "SchedaDVD.h"

#include <functional>
#include <memory>

class QComboBox;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class VistaLocandina;

// Prints a prepared document. With a printer installed, Qt's print dialog comes first (its print-to-file
// choice writes a PDF file); with none, the person chooses a PDF file to save instead. A cancelled dialog
// prints nothing and says nothing; a failure is shown in a message. With `avanzamento`, a dialog shows the
// pages done and lets the person stop.
Report::Esito stampaDocumento(QWidget *padre, const Report::Documento &documento, bool avanzamento = false);
// Tests answer the print dialog through Cuciture::stampa.

// The preview of a prepared document: a modal, maximised window at 100 % zoom whose toolbar offers print,
// zoom, full screen and close. Returns when the person closes it.
void mostraAnteprima(QWidget *padre, const Report::Documento &documento);

// What the sheet windows print: the record as its window shows it (the 20 fields' texts by field, untouched
// by the store's rules), the collection's name and the record's poster.
struct SchedaDaStampare {
    std::array<QString, 20> testi;
    QString nomeCollezione;
    Figura locandina;
};

class FinestraAnteprima final : public FinestraBase {
    Q_OBJECT
public:
    FinestraAnteprima(const Report::Documento &documento, QWidget *proprietario);
    ~FinestraAnteprima() override;
    QPrintPreviewWidget *anteprima() const { return m_anteprima; }
    QToolBar *barra() const { return m_barra; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void mostraZoom();
    void scegliZoom();
    void schermoIntero(bool intero);

    Report::Documento m_documento;
    std::unique_ptr<QPrinter> m_stampante; // the preview's page setup; printing makes its own
    QPrintPreviewWidget *m_anteprima;
    QToolBar *m_barra;
    QComboBox *m_zoom;
};

// The layout and the work the two sheet windows share; they differ in their texts and pictures and in what
// they do with the prepared sheet.
class FinestraScheda : public FinestraBase {
    Q_OBJECT
public:
    // The sheet's template, filled when the person confirms.
    Report::Modello repDocumento;

private:
    Rettangolo *shpSfondo, *shpSepara;
    Immagine *icoInf01, *imgLogo01, *imgSezione04, *icoInf02;
    QPushButton *btnAnnulla, *btnStampa;
    VistaLocandina *imgLogo, *imgTemp; // hidden: the poster to print, and the built-in fallback
    SchedaDaStampare m_scheda;

    void FormShow();
    void btnAnnullaClick();
    void btnStampaClick();

protected:
    struct Aspetto {
        QString nome, titolo;
        QString intestazione, frase; // icoInf01
        QSize dimensioneInf01;
        bool separaSfumato; // shpSepara: a gradient band, or a solid line
        QPixmap sezione;    // imgSezione04
        QRect rettangoloInf02;
        QString frase02;
        QString pulsante; // btnStampa
    };
    FinestraScheda(const Aspetto &aspetto, QWidget *proprietario, const SchedaDaStampare &scheda);
    // Step 5: shows or prints the prepared sheet.
    virtual void consegna(const Report::Documento &scheda) = 0;
    void showEvent(QShowEvent *e) override;
};

namespace DisegniStampa {
QPixmap stampante(QSize dimensione, bool lente); // a printer, with a magnifier for the preview
QPixmap custodia(QSize dimensione);              // a DVD case with its disc
QPixmap nota(QSize dimensione, const QString &intestazione, const QString &frase);
} // namespace DisegniStampa
