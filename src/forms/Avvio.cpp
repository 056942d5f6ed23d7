/*
 * Builds the start window on a white panel and connects each control to one action. Create and
 * open each have a large picture and a wide button that share one slot; both only emit a signal,
 * so what follows is up to the receiver. Import, information, guide and credits each open their
 * own window over this one. The web band opens the site address. The exit icon and any close of
 * the window both go through subTermina.
 */
#include "Avvio.h"

#include "Disegni.h"
#include "DisegniImporta.h"
#include "Guida.h"
#include "ImportaDVD.h"
#include "Info.h"
#include "Marchio.h"
#include "OpenURL.h"
#include "Splash.h"
#include "Uscita.h"

#include <QCloseEvent>

TfrmAvvio::TfrmAvvio()
    : FinestraBase(QStringLiteral("frmAvvio"), QStringLiteral(" Cinarca 5.0"), {1016, 713}, Presentazione::Massimizzata,
                   {995, 692}, QColor(0x67, 0x92, 0xB7), Colori::claWhite) {
    // A main window: Escape does not end it.
    nonChiudereConEsc();
    // Every control below is placed with absolute coordinates inside this container.
    QWidget *p = panContainer();
    riempi(p, Colori::claWhite);

    using Disegni::Icona;
    // Information and guide mirror each other in the top corners. The left icon starts 16 in, and
    // 927 + 52 = 979 leaves 16 to the right edge at 995.
    imgInfo = new PulsanteFigura(p, QStringLiteral("imgInfo"), {16, 16, 52, 52}, Disegni::icona(Icona::Info, 52),
                                 QStringLiteral("Informazioni"));
    imgGuida = new PulsanteFigura(p, QStringLiteral("imgGuida"), {927, 16, 52, 52}, Disegni::icona(Icona::Guida, 52),
                                  QStringLiteral("Guida"));
    icoIcona = new Immagine(p, QStringLiteral("icoIcona"), {262, 14, 92, 92}, Disegni::disco(92));
    icoNome = new Immagine(p, QStringLiteral("icoNome"), {366, 14, 300, 70},
                           Disegni::scritta({300, 70}, QStringLiteral("Cinarca"), 54, true, Colori::blu,
                                            Qt::AlignLeft | Qt::AlignVCenter));
    icoVersione = new Immagine(
        p, QStringLiteral("icoVersione"), {640, 40, 100, 40},
        Disegni::scritta({100, 40}, QStringLiteral("5.0"), 30, true, Colori::oro, Qt::AlignLeft | Qt::AlignVCenter));
    imgSottotitolo = new Immagine(
        p, QStringLiteral("imgSottotitolo"), {60, 108, 875, 44},
        Disegni::scritta({875, 44},
                         QStringLiteral("Software per catalogare le proprie raccolte di film in schede corredate di "
                                        "foto delle locandine con slide show delle singole collezioni."),
                         15, false, QColor(0x33, 0x33, 0x33)));

    // The picture and button of each choice share a centre line. For create, 137 + 270 / 2 = 272
    // and 92 + 360 / 2 = 272; for open, 588 + 135 = 723 and 543 + 180 = 723.
    imgCrea = new PulsanteFigura(p, QStringLiteral("imgCrea"), {137, 168, 270, 270}, Disegni::illustrazioneCrea(270),
                                 QStringLiteral("Crea collezione"));
    btnCrea = new PulsanteFigura(p, QStringLiteral("btnCrea"), {92, 456, 360, 56},
                                 Disegni::pulsanteLargo({360, 56}, QStringLiteral("CREA NUOVA RACCOLTA")),
                                 QStringLiteral("Crea collezione"));
    imgApri = new PulsanteFigura(p, QStringLiteral("imgApri"), {588, 168, 270, 270}, Disegni::illustrazioneApri(270),
                                 QStringLiteral("Apri collezione"));
    btnApri = new PulsanteFigura(p, QStringLiteral("btnApri"), {543, 456, 360, 56},
                                 Disegni::pulsanteLargo({360, 56}, QStringLiteral("APRI RACCOLTA ESISTENTE")),
                                 QStringLiteral("Apri collezione"));

    // Smaller than create and open, in the free row under the web address: above it, it would sit on the
    // address band's rule. The hover text shows as a tooltip too, as there is no status bar here.
    const QString suggerimento = QStringLiteral("Importa schede da un elenco CSV, da Excel, da Tellico o da GCstar.");
    // The import pair runs from 321 to 673, with a gap of 8 between picture and button, so it sits
    // near the middle of the 995 width.
    imgImporta = new PulsanteFigura(p, QStringLiteral("imgImporta"), {321, 628, 44, 44},
                                    Disegni::illustrazioneImporta(44), QStringLiteral("Importa schede"), suggerimento);
    btnImporta = new PulsanteFigura(p, QStringLiteral("btnImporta"), {373, 628, 300, 44},
                                    Disegni::pulsanteLargo({300, 44}, QStringLiteral("IMPORTA SCHEDE"), true),
                                    QStringLiteral("Importa schede"), suggerimento);
    for (PulsanteFigura *b : {imgImporta, btnImporta})
        b->setToolTip(suggerimento);

    // The web band spans the whole panel width, from 560 to 600 down. Its text is drawn from
    // Marchio::kSitoBreve, while a click opens Marchio::kSitoWeb.
    imgSito = new PulsanteFigura(p, QStringLiteral("imgSito"), {0, 560, 995, 40},
                                 Disegni::striscia({995, 40}, Marchio::kSitoBreve), QStringLiteral("Sito web"));
    imgCrediti = new PulsanteFigura(p, QStringLiteral("imgCrediti"), {16, 624, 52, 52},
                                    Disegni::icona(Icona::Crediti, 52), QStringLiteral("Riconoscimenti"));
    // Exit mirrors credits in the bottom corners, with the same 16-pixel margins as the top icons.
    imgEsci = new PulsanteFigura(p, QStringLiteral("imgEsci"), {927, 624, 52, 52}, Disegni::icona(Icona::Esci, 52),
                                 QStringLiteral("Esci"));

    // The picture and button of a pair go to the same slot, so either one does exactly the same.
    connect(imgCrea, &QAbstractButton::clicked, this, &TfrmAvvio::imgCreaClick);
    connect(btnCrea, &QAbstractButton::clicked, this, &TfrmAvvio::imgCreaClick);
    connect(imgApri, &QAbstractButton::clicked, this, &TfrmAvvio::imgApriClick);
    connect(btnApri, &QAbstractButton::clicked, this, &TfrmAvvio::imgApriClick);
    connect(imgImporta, &QAbstractButton::clicked, this, &TfrmAvvio::imgImportaClick);
    connect(btnImporta, &QAbstractButton::clicked, this, &TfrmAvvio::imgImportaClick);
    connect(imgEsci, &QAbstractButton::clicked, this, &TfrmAvvio::imgEsciClick);
    connect(imgInfo, &QAbstractButton::clicked, this, &TfrmAvvio::imgInfoClick);
    connect(imgGuida, &QAbstractButton::clicked, this, &TfrmAvvio::imgGuidaClick);
    connect(imgSito, &QAbstractButton::clicked, this, &TfrmAvvio::imgSitoClick);
    connect(imgCrediti, &QAbstractButton::clicked, this, &TfrmAvvio::imgCreditiClick);
}

// The start window opens no collection itself; whoever is connected to the signal decides what
// comes next.
void TfrmAvvio::imgCreaClick() {
    emit creaRichiesta();
}

void TfrmAvvio::imgApriClick() {
    emit apriRichiesta();
}

void TfrmAvvio::imgImportaClick() {
    // Importing runs in its own window, with this one as its owner.
    apriModale<TfrmImportaDVD>(this);
}

void TfrmAvvio::imgEsciClick() {
    subTermina();
}

void TfrmAvvio::imgInfoClick() {
    apriModale<TfrmInfo>(this);
}

void TfrmAvvio::imgGuidaClick() {
    // The guide opens on the topic of the start screen.
    apriModale<TfrmGuida>(this, Guida::Argomento::Avvio);
}

void TfrmAvvio::imgCreditiClick() {
    apriModale<TfrmSplash>(this);
}

void TfrmAvvio::imgSitoClick() {
    TMisc::Open(Marchio::kSitoWeb);
}

// A close from the title bar or the system ends the same way as the exit icon, and is then
// accepted.
void TfrmAvvio::closeEvent(QCloseEvent *e) {
    subTermina();
    e->accept();
}
