#include "Slideshow_DVD.h"

#include "Archivio.h"
#include "Collezione.h"
#include "Disegni.h"
#include "Locandina.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {
const QString kArchivioVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
} // namespace

TfrmSlideshow_DVD::TfrmSlideshow_DVD(QWidget *proprietario, Collezione &collezione)
    : FinestraBase(QStringLiteral("frmSlideshow_DVD"), QStringLiteral(" Slide Show Collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {996, 693}, Colori::claSteelblue, Colori::claWhite, proprietario) {
    QWidget *p = panContainer();
    lblNome = etichettaNascosta(p, QStringLiteral("lblNome"), Testo::subTrim(collezione.nome()));
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), Testo::subTrim(collezione.percorso()));
    lblPosizione = etichettaNascosta(p, QStringLiteral("lblPosizione"), QString());

    imgBianco = new VistaLocandina(p, QStringLiteral("imgBianco"), {{0, 0}, kSegnaposto});
    // The show's own placeholder says the show is starting: the first interval shows it, before any poster could
    // be missing.
    imgBianco->setFoto(Disegni::avvioSlideshow(kSegnaposto).toImage());
    imgBianco->hide();
    imgFoto = new VistaLocandina(p, QStringLiteral("imgFoto"), {{0, 0}, p->size()});
    imgFoto->setAccessibleName(QStringLiteral("Locandina"));
    cmdAvanti = new PulsanteFigura(p, QStringLiteral("cmdAvanti"), {0, 0, 37, 39},
                                   Disegni::strumento(Disegni::Strumento::Avanti, {37, 39}), QStringLiteral("Avanti"),
                                   QStringLiteral("Mostra la locandina successiva."));
    cmdAvanti->hide();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kIntervallo);

    connect(Timer, &QTimer::timeout, this, &TfrmSlideshow_DVD::TimerTimer);
    // A film deleted at or before the one shown: the next step is still the film that followed it.
    connect(&collezione, &Collezione::eliminata, this, [this](qint64 n) {
        const qint64 c = Testo::subTrim(lblPosizione->text()).toLongLong();
        if (c > 0 && n <= c)
            lblPosizione->setText(QString::number(c - 1));
    });
    connect(cmdAvanti, &QAbstractButton::clicked, this, &TfrmSlideshow_DVD::cmdAvantiClick);
    connect(imgFoto, &VistaLocandina::clic, this, &TfrmSlideshow_DVD::imgFotoClick);
    p->installEventFilter(this);
}

void TfrmSlideshow_DVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSlideshow_DVD::hideEvent(QHideEvent *e) {
    // No step runs for a window that is gone.
    Timer->stop();
    FinestraBase::hideEvent(e);
}

void TfrmSlideshow_DVD::FormShow() {
    const QScreen *schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize lato = schermo ? schermo->size() - QSize(60, 90) : panContainer()->size();
    panContainer()->resize(lato);
    imgFoto->setGeometry({{0, 0}, lato});
    FinestraBase::resizeEvent(nullptr); // centres the panel again
    mostraSegnaposto();
    Timer->start();
}

void TfrmSlideshow_DVD::mostraSegnaposto() {
    imgFoto->copiaDa(*imgBianco);
}

void TfrmSlideshow_DVD::TimerTimer() {
    cmdAvantiClick();
}

void TfrmSlideshow_DVD::cmdAvantiClick() {
    enum class Esito { Vuota, Foto, DaCapo } esito = Esito::DaCapo;
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        try {
            ArchivioDVD archivio;
            archivio.subApriArchivio(Testo::subTrim(lblFile->text()));
            if (Testo::subTrim(lblPosizione->text()).isEmpty())
                lblPosizione->setText(QStringLiteral("0"));
            const qint64 c = Testo::subTrim(lblPosizione->text()).toLongLong();
            const qint64 n = archivio.subContaSchede();
            if (n == 0) {
                lblPosizione->clear();
                esito = Esito::Vuota;
            } else if (c < n) {
                // Read only to prove the record is there; the show needs its position alone.
                archivio.subLeggiScheda(c + 1);
                lblPosizione->setText(QString::number(c + 1));
                esito = Esito::Foto;
            } else {
                lblPosizione->setText(QStringLiteral("0"));
            }
            archivio.subChiudiArchivio();
        } catch (...) {
            // No further step may run while the message is on screen.
            Timer->stop();
            throw;
        }
    });
    if (!riuscito)
        return;
    switch (esito) {
    case Esito::Vuota:
        Timer->stop();
        subInforma(kArchivioVuoto, this);
        close();
        break;
    case Esito::Foto:
        subApriFoto();
        break;
    case Esito::DaCapo:
        break;
    }
}

void TfrmSlideshow_DVD::subApriFoto() {
    // The poster shown so far goes before the next is read: one picture in memory at a time. The next is read
    // and decoded off the GUI thread, so a click ends the show at once whatever the file holds; one that
    // cannot be read or decoded in time leaves the placeholder.
    mostraSegnaposto();
    if (QDir().mkpath(Percorsi::cartellaFoto()))
        imgFoto->carica(Percorsi::cartellaFoto() + Testo::subTrim(lblNome->text()) + QStringLiteral("_Foto_") +
                        Testo::subTrim(lblPosizione->text()) + QStringLiteral(".jpg"));
}

void TfrmSlideshow_DVD::imgFotoClick() {
    close();
}

void TfrmSlideshow_DVD::panContainerClick() {
    close();
}

bool TfrmSlideshow_DVD::eventFilter(QObject *o, QEvent *e) {
    // A click on the picture reaches the panel too; the window closes once.
    if (o == panContainer() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && isVisible())
        panContainerClick();
    return FinestraBase::eventFilter(o, e);
}
