/*
 * Builds the about window: a white panel with a framed logo, a centred description and a close
 * button, plus a mail link placed on the window itself below the panel. Clicking the link hands a
 * mailto text to the desktop opener. The text carries a percent-encoded subject and body. Pressing
 * the link turns it orange, while releasing and clicking turn it dark blue again. The close button
 * only closes the window.
 */
#include "Info.h"

#include "Disegni.h"
#include "Marchio.h"
#include "OpenURL.h"

#include <QUrl>

TfrmInfo::TfrmInfo(QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmInfo"), QStringLiteral(" Informazioni su Cinarca 5.0"), {473, 579},
                   Presentazione::Fissa, {442, 490}, Qt::black, Colori::claWhite, proprietario) {
    QWidget *p = panContainer();
    riempi(p, Colori::claWhite);
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {8, 8, 425, 72}, Colori::claWhite, QColor(),
                               Colori::claSteelblue);
    // The logo is drawn at the same 392 by 54 size as the box that holds it.
    imgLogo = new Immagine(p, QStringLiteral("imgLogo"), {24, 17, 392, 54}, Disegni::logo({392, 54}, true));
    lblDescrizione = etichetta(
        p, QStringLiteral("lblDescrizione"),
        QStringLiteral("Cinarca 5.0\n\nSoftware per catalogare le proprie raccolte di film in schede corredate di "
                       "foto delle locandine, con ricerca, stampa delle schede e dei riepiloghi, esportazione in "
                       "Microsoft Excel e slide show delle singole collezioni.\n\n") +
            Marchio::kAutore + QStringLiteral(".\n") + Marchio::kSitoBreve,
        {24, 100, 394, 320}, carattere(QStringLiteral("Verdana"), 11), Colori::blu, Qt::AlignHCenter | Qt::AlignTop);
    // Word wrap keeps the long description inside its 394-point width instead of on one line.
    lblDescrizione->setWordWrap(true);
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {161, 436, 120, 36});
    btnChiudi->setFont(carattere(QStringLiteral("Verdana"), 12));

    // The mail link sits on the gradient below the panel, at the lower left of the window.
    imgEmail = new PulsanteFigura(this, QStringLiteral("imgEmail"), {20, 540, 23, 16}, Disegni::iconaPosta({23, 16}),
                                  QStringLiteral("Scrivi"),
                                  QStringLiteral("Scrivi una e-mail a ") + Marchio::kPostaElettronica);
    lnkWeb = new Collegamento(this, QStringLiteral("lnkWeb"), Marchio::kPostaElettronica, {50, 536});
    lnkWeb->accoppia(imgEmail);

    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmInfo::btnChiudiClick);
    connect(lnkWeb, &QAbstractButton::clicked, this, &TfrmInfo::lnkWebClick);
    // Press and release only change the link's colour; the mail is opened only on clicked.
    connect(lnkWeb, &Collegamento::premuto, this, &TfrmInfo::lnkWebMouseDown);
    connect(lnkWeb, &Collegamento::rilasciato, this, &TfrmInfo::lnkWebMouseUp);
}

QString TfrmInfo::testoPosta() {
    // Blanks, commas and the colon are percent-encoded: a mail program reads the address as a URL.
    const auto codifica = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // Only the subject and body go through the encoder; the address is appended as it stands. The
    // whole string is enclosed in double quotes.
    return u'"' + QStringLiteral("mailto:") + Marchio::kPostaElettronica + QStringLiteral("?subject=") +
           codifica(QStringLiteral("Software Cinarca 5.0")) + QStringLiteral("&body=") +
           codifica(QStringLiteral("Salve, desidererei avere le seguenti informazioni sul software in oggetto:")) +
           u'"';
}

void TfrmInfo::btnChiudiClick() {
    close();
}

void TfrmInfo::lnkWebClick() {
    lnkWeb->setColore(Colori::claDarkblue);
    TMisc::Open(testoPosta());
}

void TfrmInfo::lnkWebMouseDown() {
    lnkWeb->setColore(Colori::claOrange);
}

void TfrmInfo::lnkWebMouseUp() {
    lnkWeb->setColore(Colori::claDarkblue);
}
