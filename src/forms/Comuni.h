#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class QAbstractItemModel;
class QTableView;

#include <atomic>
#include <functional>
#include <memory>

// Colours the windows share, by the names the toolkit gives them.
namespace Colori {
inline const QColor claSteelblue{0x46, 0x82, 0xB4};
inline const QColor claWhite{Qt::white};
inline const QColor claYellow{0xFF, 0xFF, 0x00};
inline const QColor claGreen{0x00, 0x80, 0x00};
inline const QColor claBlanchedalmond{0xFF, 0xEB, 0xCD};
inline const QColor claAliceblue{0xF0, 0xF8, 0xFF};
inline const QColor claSkyblue{0x87, 0xCE, 0xEB};
inline const QColor claDarkcyan{0x00, 0x8B, 0x8B};
inline const QColor blu{0x1F, 0x4E, 0x79}; // deep blue of our pictures
inline const QColor oro{0xF2, 0xB2, 0x33}; // the accent of our pictures
inline const QColor claDarkblue{0x00, 0x00, 0x8B};
inline const QColor claOrange{0xFF, 0xA5, 0x00};
} // namespace Colori

QFont carattere(const QString &famiglia, int punti, bool grassetto = false);

// A rectangle with a solid or vertical-gradient fill and an optional border (the shp / bkg / eff controls).
class Rettangolo : public QWidget {
    Q_OBJECT
public:
    Rettangolo(QWidget *padre, const QString &nome, const QRect &geometria, const QColor &alto,
               const QColor &basso = QColor(), const QColor &bordo = QColor());
    void setBordoSfumato(const QColor &da, const QColor &a);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_alto, m_basso, m_bordo, m_bordoA;
};

// The yellow band behind a field that has the focus: yellow fill, yellow-to-white border, hidden at start.
class Banda final : public Rettangolo {
    Q_OBJECT
public:
    Banda(QWidget *padre, const QString &nome, const QRect &geometria);
};

// A decorative picture (the ico controls, the poster view): no input of its own.
class Immagine final : public QLabel {
    Q_OBJECT
public:
    Immagine(QWidget *padre, const QString &nome, const QRect &geometria, const QPixmap &figura = {});
    void setFigura(const QPixmap &figura);
    const QPixmap &figura() const { return m_figura; }

signals:
    void passaggio();

protected:
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    QPixmap m_figura;
};

// A picture used as a button: a real button to the keyboard and to assistive technology (button role, a
// short Italian name, the hover text as description), with a hand cursor, a lighter look under the pointer
// and a hover signal for the status bars.
class PulsanteFigura final : public QAbstractButton {
    Q_OBJECT
public:
    PulsanteFigura(QWidget *padre, const QString &nome, const QRect &geometria, const QPixmap &figura,
                   const QString &nomeAccessibile, const QString &suggerimento = {});
    void setFigura(const QPixmap &figura);
    const QPixmap &figura() const { return m_figura; }
    QString suggerimento() const { return accessibleDescription(); }
    QSize sizeHint() const override;

signals:
    void passaggio();
    // The hover text, for a status bar, whenever the pointer moves over the button.
    void suggerisci(const QString &testo);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPixmap m_figura;
    bool m_sopra = false;
    bool m_focusDaTastiera = false;
};

// An edit field reporting the events the windows handle: key down (may swallow it), key up, enter, exit.
class CampoTesto final : public QLineEdit {
    Q_OBJECT
public:
    CampoTesto(QWidget *padre, const QString &nome, const QRect &geometria, const QFont &carattere,
               bool mascherato = false);
    // Called before the field sees the key; returning true swallows it.
    std::function<bool(QKeyEvent *)> tastoGiu;

signals:
    void tastoSu();
    void entrato();
    void uscito();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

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

QLabel *etichetta(QWidget *padre, const QString &nome, const QString &testo, const QRect &geometria,
                  const QFont &carattere, const QColor &colore = Qt::black,
                  Qt::Alignment allinea = Qt::AlignLeft | Qt::AlignVCenter);
// A label whose one line of text always shows whole: the font shrinks for a text wider than the label (a
// seven-digit position in the toolbar's narrow place), and is the label's own otherwise.
class EtichettaAdattata final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The font the text is drawn with now.
    QFont carattereAdatto() const;

protected:
    void paintEvent(QPaintEvent *e) override;
};
QLabel *etichettaAdattata(QWidget *padre, const QString &nome, const QRect &geometria, const QFont &carattere,
                          const QColor &colore, Qt::Alignment allinea);
// A hidden label holding working state.
QLabel *etichettaNascosta(QWidget *padre, const QString &nome, const QString &testo);
QPushButton *pulsante(QWidget *padre, const QString &nome, const QString &testo, const QRect &geometria);
// A read-only table of whole rows over a model, one Tab stop (the arrows move inside), for the small windows.
QTableView *griglia(QWidget *padre, const QString &nome, const QRect &geometria, QAbstractItemModel *modello);

// Top-level window: the content sits on a centred panel of fixed size over a vertical gradient.
class FinestraBase : public QWidget {
    Q_OBJECT
public:
    enum class Presentazione { Fissa, Massimizzata };
    FinestraBase(const QString &nome, const QString &titolo, QSize client, Presentazione presentazione, QSize pannello,
                 const QColor &alto, const QColor &basso, QWidget *proprietario = nullptr);
    // Shows the window as its presentation says: fixed and centred on the screen, or maximised.
    void mostra();
    // Escape closes every window as its own close button would, so that no secondary window can forget it; the
    // main windows (login, start, record window), which Escape must not end, opt out.
    void nonChiudereConEsc() { m_chiudiConEsc = false; }
    QWidget *panContainer() const { return m_panContainer; }
    Presentazione presentazione() const { return m_presentazione; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_chiudiConEsc = true;
    QWidget *m_panContainer;
    Presentazione m_presentazione;
    QColor m_alto, m_basso;
};

// Shows a modal window (one created for this use, owned by its caller) and returns once it is closed or
// hidden. The caller then destroys it. Tests replace the wait with a driver that operates the window
// (Cuciture::modale); the window is closed after the driver returns if the driver left it open.
void mostraModale(FinestraBase *finestra);

// Creates a modal window for one use, shows it until it is closed, and hands it back for its result; the
// window goes when the returned pointer does.
template <class Finestra, class... Argomenti> std::unique_ptr<Finestra> apriModale(Argomenti &&...argomenti) {
    auto finestra = std::make_unique<Finestra>(std::forward<Argomenti>(argomenti)...);
    mostraModale(finestra.get());
    return finestra;
}

// Who opened a window that behaves differently for the record window.
enum class Chiamante { Avvio, Scheda };

// Moves between shown-and-hidden windows: shows the target, then hides the source.
void passaA(QWidget *da, FinestraBase *a);

// The look of an edit field, kept by the field itself: alice blue with a sky-blue border when idle, yellow
// while it has the focus.
void stileCampo(QLineEdit *campo);
// Names an edit by its caption for assistive technology: the label becomes its buddy and its name.
void didascalia(QLabel *caption, QWidget *campo);
// Runs the work of a handler; a failure reaches the person as a message, never std::terminate: the handler's
// message for a file the system does not let it open, read or write (ErroreAccesso), the failure's own reason
// for any other failure of the core (a collection held by another program included), and the handler's message
// for a failure with no Italian reason (memory running out). Messages shown with no icon and only OK when plain
// is true. False when the work failed.
bool eseguiProtetto(QWidget *padre, const QString &messaggio, const std::function<void()> &lavoro,
                    bool semplice = false);
// A panel or rectangle area filled with one colour.
void riempi(QWidget *w, const QColor &colore);

// Runs `lavoro` on a thread of its own while the windows stay drawn: a window-modal progress dialog with
// `testo` appears after half a second (input to the windows is held until then), with a cancel button when
// `annullabile` that sets the flag the work polls. Returns when the work has ended and rethrows what it threw.
// The work must not touch widgets.
void eseguiInDisparte(QWidget *padre, const QString &titolo, const QString &testo, bool annullabile,
                      const std::function<void(const std::atomic<bool> &annullato)> &lavoro);
