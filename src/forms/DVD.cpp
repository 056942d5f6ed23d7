#include "DVD.h"

#include "Avvio.h"
#include "Disegni.h"
#include "Finestre.h"

#include <QCloseEvent>

TfrmDVD::TfrmDVD()
    : FinestraBase(QStringLiteral("frmDVD"), QStringLiteral(" Cinarca 5.0 - Collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {996, 692}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite)
{
    QWidget *p = panContainer();
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), QString());
    shpEsci = new Rettangolo(p, QStringLiteral("shpEsci"), {886, 16, 92, 57}, Colori::claWhite);
    cmdGuida = new PulsanteFigura(p, QStringLiteral("cmdGuida"), {894, 25, 37, 39}, Disegni::icona(Disegni::Icona::Guida, 37), QStringLiteral("Guida"));
    cmdEsci = new PulsanteFigura(p, QStringLiteral("cmdEsci"), {936, 25, 37, 39}, Disegni::icona(Disegni::Icona::Esci, 37), QStringLiteral("Esci"));
    new Rettangolo(p, QStringLiteral("shpSezione01"), {16, 80, 962, 554}, QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpSfondo"), {24, 88, 946, 538}, Colori::claWhite);
    bkgNome = new Rettangolo(p, QStringLiteral("bkgNome"), {364, 94, 600, 32}, QColor(0x30, 0x30, 0xDD));
    lblNome = etichetta(p, QStringLiteral("lblNome"), QStringLiteral("Nome collezione DVD"), {364, 94, 600, 32},
                        carattere(QStringLiteral("Verdana"), 14, true), Colori::claWhite, Qt::AlignCenter);
    new Rettangolo(p, QStringLiteral("linSepara"), {364, 126, 600, 6}, Colori::claSteelblue, Colori::claWhite);

    connect(cmdEsci, &QAbstractButton::clicked, this, &TfrmDVD::cmdEsciClick);
    connect(cmdGuida, &QAbstractButton::clicked, this, &TfrmDVD::cmdGuidaClick);
}

void TfrmDVD::cmdEsciClick()
{
    close();
}

// The help window opens here on this window's topic once the help pages exist.
void TfrmDVD::cmdGuidaClick() {}

void TfrmDVD::FormClose()
{
    passaA(this, finestre().frmAvvio);
}

void TfrmDVD::closeEvent(QCloseEvent *e)
{
    FormClose();
    e->accept();
}
