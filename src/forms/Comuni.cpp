#include "Comuni.h"

#include "Cuciture.h"
#include "Errori.h"
#include "Messaggi.h"

#include <QAccessibleWidget>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>

QFont carattere(const QString &famiglia, int punti, bool grassetto) {
    QFont f(famiglia);
    f.setPointSize(punti);
    f.setBold(grassetto);
    return f;
}

namespace {
void riempiVerticale(QPainter &p, const QRect &r, const QColor &alto, const QColor &basso) {
    QLinearGradient g(0, r.top(), 0, r.bottom() + 1);
    g.setColorAt(0, alto);
    g.setColorAt(1, basso);
    p.fillRect(r, g);
}
} // namespace

Rettangolo::Rettangolo(QWidget *padre, const QString &nome, const QRect &geometria, const QColor &alto,
                       const QColor &basso, const QColor &bordo)
    : QWidget(padre), m_alto(alto), m_basso(basso), m_bordo(bordo) {
    setObjectName(nome);
    setGeometry(geometria);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Rettangolo::setBordoSfumato(const QColor &da, const QColor &a) {
    m_bordo = da;
    m_bordoA = a;
    update();
}

void Rettangolo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_basso.isValid())
        riempiVerticale(p, rect(), m_alto, m_basso);
    else
        p.fillRect(rect(), m_alto);
    if (m_bordo.isValid()) {
        if (m_bordoA.isValid()) {
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, m_bordo);
            g.setColorAt(1, m_bordoA);
            p.setPen(QPen(QBrush(g), 1));
        } else {
            p.setPen(m_bordo);
        }
        p.drawRect(r);
    }
}

Banda::Banda(QWidget *padre, const QString &nome, const QRect &geometria)
    : Rettangolo(padre, nome, geometria, Colori::claYellow) {
    setBordoSfumato(Colori::claYellow, Colori::claWhite);
    hide();
}

Immagine::Immagine(QWidget *padre, const QString &nome, const QRect &geometria, const QPixmap &figura) : QLabel(padre) {
    setObjectName(nome);
    setGeometry(geometria);
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
    setFigura(figura);
}

void Immagine::setFigura(const QPixmap &figura) {
    m_figura = figura;
    if (figura.isNull())
        clear();
    else
        setPixmap(figura);
}

void Immagine::mouseMoveEvent(QMouseEvent *e) {
    QLabel::mouseMoveEvent(e);
    emit passaggio();
}

PulsanteFigura::PulsanteFigura(QWidget *padre, const QString &nome, const QRect &geometria, const QPixmap &figura,
                               const QString &nomeAccessibile, const QString &suggerimento)
    : QAbstractButton(padre), m_figura(figura) {
    setObjectName(nome);
    setGeometry(geometria);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and pressed with the space bar, like any button; the mouse does not take the focus
    // away from the field being typed into.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(nomeAccessibile);
    setAccessibleDescription(suggerimento);
}

void PulsanteFigura::setFigura(const QPixmap &figura) {
    m_figura = figura;
    update();
}

QSize PulsanteFigura::sizeHint() const {
    return m_figura.isNull() ? QSize(37, 39) : m_figura.deviceIndependentSize().toSize();
}

void PulsanteFigura::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!m_figura.isNull()) {
        const QSize lato = m_figura.deviceIndependentSize().toSize();
        const QRect r(QPoint((width() - lato.width()) / 2, (height() - lato.height()) / 2), lato);
        p.drawPixmap(r, m_figura);
        // Lighter under the pointer and while pressed, so the user sees what will react.
        if (m_sopra || isDown()) {
            QPixmap chiara = m_figura;
            QPainter pc(&chiara);
            pc.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            pc.fillRect(chiara.rect(), QColor(255, 255, 255, isDown() ? 90 : 50));
            pc.end();
            p.drawPixmap(r, chiara);
        }
    }
    if (hasFocus() && m_focusDaTastiera) {
        QPen pen(Colori::claSteelblue, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PulsanteFigura::mouseMoveEvent(QMouseEvent *e) {
    QAbstractButton::mouseMoveEvent(e);
    emit passaggio();
    emit suggerisci(suggerimento());
    // A button ignores moves without a pressed button; the background beneath must not see this one.
    e->accept();
}

void PulsanteFigura::enterEvent(QEnterEvent *e) {
    QAbstractButton::enterEvent(e);
    m_sopra = true;
    update();
}

void PulsanteFigura::focusInEvent(QFocusEvent *e) {
    // The focus frame is for keyboard users; a window opening on this button shows none.
    m_focusDaTastiera = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
}

void PulsanteFigura::keyPressEvent(QKeyEvent *e) {
    // Enter presses a picture button as the space bar does, as on every other button of a desktop.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void PulsanteFigura::leaveEvent(QEvent *e) {
    QAbstractButton::leaveEvent(e);
    m_sopra = false;
    update();
}

CampoTesto::CampoTesto(QWidget *padre, const QString &nome, const QRect &geometria, const QFont &carattere,
                       bool mascherato)
    : QLineEdit(padre) {
    setObjectName(nome);
    setGeometry(geometria);
    setFont(carattere);
    if (mascherato)
        setEchoMode(QLineEdit::Password);
}

void CampoTesto::keyPressEvent(QKeyEvent *e) {
    if (tastoGiu && tastoGiu(e)) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CampoTesto::keyReleaseEvent(QKeyEvent *e) {
    QLineEdit::keyReleaseEvent(e);
    emit tastoSu();
}

void CampoTesto::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    emit entrato();
}

void CampoTesto::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // A field left shows its text from the beginning, as it is read.
    setCursorPosition(0);
    emit uscito();
}

Collegamento::Collegamento(QWidget *padre, const QString &nome, const QString &testo, const QPoint &posizione)
    : QAbstractButton(padre), m_colore(Colori::claDarkblue) {
    setObjectName(nome);
    setText(testo);
    QFont f = carattere(QStringLiteral("Tahoma"), 14);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(testo);
    setGeometry(QRect(posizione, sizeHint()));
    connect(this, &QAbstractButton::pressed, this, &Collegamento::premuto);
    connect(this, &QAbstractButton::released, this, &Collegamento::rilasciato);
}

void Collegamento::accoppia(QAbstractButton *figura) {
    connect(figura, &QAbstractButton::pressed, this, &Collegamento::premuto);
    connect(figura, &QAbstractButton::released, this, &Collegamento::rilasciato);
    connect(figura, &QAbstractButton::clicked, this, &QAbstractButton::clicked);
}

void Collegamento::setColore(const QColor &colore) {
    m_colore = colore;
    update();
}

QSize Collegamento::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 6, fm.height() + 4};
}

void Collegamento::paintEvent(QPaintEvent *) {
    QPainter g(this);
    g.setFont(font());
    g.setPen(m_colore);
    g.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        g.setPen(QPen(m_colore, 1, Qt::DotLine));
        g.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

namespace {
QLabel *prepara(QLabel *l, const QString &nome, const QRect &geometria, const QFont &carattere, const QColor &colore,
                Qt::Alignment allinea) {
    l->setObjectName(nome);
    l->setGeometry(geometria);
    l->setFont(carattere);
    l->setAlignment(allinea);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colore);
    l->setPalette(pal);
    return l;
}
} // namespace

QLabel *etichetta(QWidget *padre, const QString &nome, const QString &testo, const QRect &geometria,
                  const QFont &carattere, const QColor &colore, Qt::Alignment allinea) {
    return prepara(new QLabel(testo, padre), nome, geometria, carattere, colore, allinea);
}

QFont EtichettaAdattata::carattereAdatto() const {
    QFont f = font();
    const qreal spazio = contentsRect().width();
    while (f.pointSizeF() > 5 && QFontMetricsF(f).horizontalAdvance(text()) > spazio)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

void EtichettaAdattata::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(carattereAdatto());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawText(contentsRect(), int(alignment()), text());
}

QLabel *etichettaAdattata(QWidget *padre, const QString &nome, const QRect &geometria, const QFont &carattere,
                          const QColor &colore, Qt::Alignment allinea) {
    return prepara(new EtichettaAdattata(padre), nome, geometria, carattere, colore, allinea);
}

QLabel *etichettaNascosta(QWidget *padre, const QString &nome, const QString &testo) {
    auto *l = new QLabel(testo, padre);
    l->setObjectName(nome);
    l->hide();
    return l;
}

QTableView *griglia(QWidget *p, const QString &nome, const QRect &geometria, QAbstractItemModel *modello) {
    auto *g = new QTableView(p);
    g->setObjectName(nome);
    g->setGeometry(geometria);
    g->setModel(modello);
    g->setFont(carattere(QStringLiteral("Verdana"), 9));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One stop for Tab; the arrows move inside.
    g->setTabKeyNavigation(false);
    g->setAlternatingRowColors(true);
    g->setWordWrap(false);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setHighlightSections(false);
    return g;
}

QPushButton *pulsante(QWidget *padre, const QString &nome, const QString &testo, const QRect &geometria) {
    auto *b = new QPushButton(testo, padre);
    b->setObjectName(nome);
    b->setGeometry(geometria);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(carattere(QStringLiteral("Verdana"), 10, true));
    b->setAutoDefault(false);
    return b;
}

namespace {
// Assistive technology meets each window as a window (or a dialog, for the fixed ones) named by its caption,
// not as an anonymous panel.
class FinestraAccessibile final : public QAccessibleWidget {
public:
    FinestraAccessibile(QWidget *w, QAccessible::Role ruolo) : QAccessibleWidget(w, ruolo) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->windowTitle().trimmed();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *interfacciaFinestra(const QString &, QObject *oggetto) {
    // The poster box is a picture, named after its film, not a panel.
    if (oggetto->inherits("VistaLocandina"))
        return new QAccessibleWidget(static_cast<QWidget *>(oggetto), QAccessible::Graphic);
    auto *f = qobject_cast<FinestraBase *>(oggetto);
    if (!f || !f->isWindow())
        return nullptr;
    return new FinestraAccessibile(f, f->presentazione() == FinestraBase::Presentazione::Fissa ? QAccessible::Dialog
                                                                                               : QAccessible::Window);
}
} // namespace

FinestraBase::FinestraBase(const QString &nome, const QString &titolo, QSize client, Presentazione presentazione,
                           QSize pannello, const QColor &alto, const QColor &basso, QWidget *proprietario)
    : QWidget(proprietario, proprietario ? Qt::Window : Qt::WindowFlags()), m_presentazione(presentazione),
      m_alto(alto), m_basso(basso) {
    static const bool accessibile = (QAccessible::installFactory(interfacciaFinestra), true);
    Q_UNUSED(accessibile);
    setObjectName(nome);
    setWindowTitle(titolo);
    if (presentazione == Presentazione::Fissa) {
        // A single fixed border and no caption-bar buttons: the user leaves through the window's own buttons.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
        setFixedSize(client);
    } else {
        resize(client);
    }
    m_panContainer = new QWidget(this);
    m_panContainer->setObjectName(QStringLiteral("panContainer"));
    m_panContainer->resize(pannello);
    resizeEvent(nullptr);
}

void FinestraBase::mostra() {
    if (m_presentazione == Presentazione::Massimizzata) {
        showMaximized();
        return;
    }
    if (QScreen *schermo = QGuiApplication::primaryScreen()) {
        const QRect area = schermo->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
}

void FinestraBase::paintEvent(QPaintEvent *) {
    QPainter p(this);
    riempiVerticale(p, rect(), m_alto, m_basso);
}

void FinestraBase::resizeEvent(QResizeEvent *) {
    // On a screen smaller than the panel its top left stays in view, where the work starts.
    m_panContainer->move(std::max(0, (width() - m_panContainer->width()) / 2),
                         std::max(0, (height() - m_panContainer->height()) / 2));
}

void FinestraBase::keyPressEvent(QKeyEvent *e) {
    if (m_chiudiConEsc && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void passaA(QWidget *da, FinestraBase *a) {
    a->mostra();
    a->activateWindow();
    if (da && da != a)
        da->hide();
}

void stileCampo(QLineEdit *campo) {
    // A style rule with a focus state: the field changes its own look, no handler of the window involved.
    campo->setStyleSheet(QStringLiteral("QLineEdit { background: #F0F8FF; border: 1px solid #87CEEB; color: black; "
                                        "padding: 0px 3px; margin: 0px; } "
                                        "QLineEdit:focus { background: #FFFF00; }"));
}

void didascalia(QLabel *caption, QWidget *campo) {
    caption->setBuddy(campo);
    QString nome = caption->text().trimmed();
    if (nome.endsWith(u':'))
        nome.chop(1);
    campo->setAccessibleName(nome);
}

void riempi(QWidget *w, const QColor &colore) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colore);
    w->setPalette(pal);
}

bool eseguiProtetto(QWidget *padre, const QString &messaggio, const std::function<void()> &lavoro, bool semplice) {
    QString testo;
    try {
        lavoro();
        return true;
    } catch (const ErroreOccupato &e) {
        testo = QString::fromUtf8(e.what());
    } catch (const ErroreAccesso &) {
        testo = messaggio;
    } catch (const ErroreCinarca &e) {
        // The core's own reason, in Italian: what went wrong is not lost behind the access message.
        testo = QString::fromUtf8(e.what());
    } catch (const std::exception &) {
        // A failure with no Italian reason of its own (memory running out): the window's message.
        testo = messaggio;
    }
    if (semplice)
        subMostra(testo, padre);
    else
        subErrore(testo, padre);
    return false;
}

namespace {
// Ends the modal wait when the window is hidden (closed by its own buttons or the title bar) or destroyed.
class AttesaChiusura final : public QObject {
public:
    AttesaChiusura(QWidget *w, QEventLoop *ciclo) : m_ciclo(ciclo) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy)
            m_ciclo->quit();
        return false;
    }

private:
    QEventLoop *m_ciclo;
};
} // namespace

void mostraModale(FinestraBase *finestra) {
    QPointer<FinestraBase> w(finestra);
    w->setWindowModality(Qt::ApplicationModal);
    w->mostra();
    w->activateWindow();
    if (const auto &pilota = cuciture().modale) {
        pilota(w);
        if (w && w->isVisible())
            w->close();
        return;
    }
    // A loop of its own stays: these windows are widgets (no open() and finished()), and apriModale's callers read
    // the closed window's result before they go on.
    QEventLoop ciclo;
    AttesaChiusura attesa(w, &ciclo);
    if (w->isVisible())
        ciclo.exec();
    if (w)
        w->removeEventFilter(&attesa);
}

void eseguiInDisparte(QWidget *padre, const QString &titolo, const QString &testo, bool annullabile,
                      const std::function<void(const std::atomic<bool> &annullato)> &lavoro) {
    std::atomic<bool> annullato = false;
    std::exception_ptr errore;
    std::unique_ptr<QThread> filo(QThread::create([&] {
        try {
            lavoro(annullato);
        } catch (...) {
            errore = std::current_exception();
        }
    }));
    // A loop of its own stays: the caller needs the work's outcome, or its failure, before it goes on.
    QEventLoop ciclo;
    // Set by the queued signal, not read from the thread: isFinished() turns true only after the signal.
    bool finito = false;
    QObject::connect(filo.get(), &QThread::finished, &ciclo, [&] {
        finito = true;
        ciclo.quit();
    });
    filo->start();
    // A short job ends before anything shows; the person's clicks wait until the dialog is there to take them.
    QTimer::singleShot(500, &ciclo, &QEventLoop::quit);
    ciclo.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finito) {
        QProgressDialog dialogo(testo, annullabile ? QStringLiteral("Annulla") : QString(), 0, 0, padre);
        dialogo.setObjectName(QStringLiteral("dlgAvanzamento"));
        dialogo.setWindowTitle(titolo);
        dialogo.setWindowModality(Qt::WindowModal);
        dialogo.setMinimumDuration(0);
        dialogo.setAutoReset(false);
        dialogo.setAutoClose(false);
        QObject::connect(&dialogo, &QProgressDialog::canceled, &dialogo, [&] {
            annullato = true;
            dialogo.setLabelText(QStringLiteral("Annullamento in corso..."));
        });
        dialogo.show();
        // The dialog must not close on Escape or its button while the work still runs: the flag ends it.
        while (!finito)
            ciclo.exec();
    }
    filo->wait();
    if (errore)
        std::rethrow_exception(errore);
}
