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

// Small pictures of the links, drawn in the style of the others.
QPixmap iconaPdf(int lato);
QPixmap iconaPosta(QSize dimensione);
QPixmap iconaWeb(QSize dimensione);
} // namespace Guida

// An underlined text link: dark blue at rest, orange while a mouse button is held on it or on its picture.
// A button to the keyboard and to assistive technology.
class Collegamento final : public QAbstractButton {
    Q_OBJECT
public:
    Collegamento(QWidget *padre, const QString &nome, const QString &testo, const QPoint &posizione);
    QColor colore() const { return m_colore; }
    void setColore(const QColor &colore);
    // Pressing on the picture beside it colours the link as pressing on the link does.
    void accoppia(QAbstractButton *figura);
    QSize sizeHint() const override;

signals:
    void premuto();
    void rilasciato();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_colore;
};

namespace Colori {
inline const QColor claDarkblue{0x00, 0x00, 0x8B};
inline const QColor claOrange{0xFF, 0xA5, 0x00};
} // namespace Colori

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
