#pragma once

#include "Comuni.h"

#include <QStringList>

class QPlainTextEdit;

// The help topics, built into the program; the printed guide is made from the same texts.
namespace Guida {
enum class Argomento { Avvio, Collezione, Scheda, Esportazione };
struct Testo {
    QString titolo;
    QStringList paragrafi;
};
Testo argomento(Argomento a);
// The paragraphs joined by one empty line, none before the first or after the last.
QString corpo(const Testo &t);
// The password of a new program folder, as the login takes it.
QString passwordIniziale();

} // namespace Guida

// Help window: one topic and the link to the printed guide. A modal window: its caller creates a new one per use.
class TfrmGuida final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmGuida(QWidget *proprietario = nullptr);
    TfrmGuida(QWidget *proprietario, Guida::Argomento argomento);
    void mostraArgomento(Guida::Argomento a);

private:
    Rettangolo *shpSfondo;
    Immagine *imgLogo;
    QLabel *lblTitolo;
    QPlainTextEdit *txtGuida;
    PulsanteFigura *imgPDF;
    Collegamento *lnkWeb;
    QPushButton *btnChiudi;

    void btnChiudiClick();
    void lnkWebClick();
    void lnkWebMouseDown();
    void lnkWebMouseUp();
};
