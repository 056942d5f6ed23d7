/*
 * Owns the six windows on the way from login to a collection and switches between them on their
 * signals. The constructor sets the Italian default locale, creates the windows, then wires each
 * signal to passaA(from, to). Login leads to the start window or to the password change, which
 * leads back to login. The start window leads to creating or opening a collection; closing either,
 * or the collection window, returns to it. avvia() shows the login window.
 */
#include "Flusso.h"

#include "ApriDVD.h"
#include "Avvio.h"
#include "CambiaPassword.h"
#include "CreaDVD.h"
#include "DVD.h"
#include "Password.h"

#include <QLocale>

Flusso::Flusso() {
    // The shared settings every window relies on: dd/mm/yyyy dates and ',' as decimal separator.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    m_password = std::make_unique<TfrmPassword>();
    m_avvio = std::make_unique<TfrmAvvio>();
    m_cambiaPassword = std::make_unique<TfrmCambiaPassword>();
    m_creaDVD = std::make_unique<TfrmCreaDVD>();
    m_apriDVD = std::make_unique<TfrmApriDVD>();
    m_dvd = std::make_unique<TfrmDVD>();

    TfrmPassword *login = m_password.get();
    TfrmAvvio *avvio = m_avvio.get();
    TfrmCambiaPassword *cambia = m_cambiaPassword.get();
    TfrmCreaDVD *crea = m_creaDVD.get();
    TfrmApriDVD *apri = m_apriDVD.get();
    TfrmDVD *dvd = m_dvd.get();

    connect(login, &TfrmPassword::accessoConsentito, this, [=] { passaA(login, avvio); });
    connect(login, &TfrmPassword::cambioPasswordRichiesto, this, [=] { passaA(login, cambia); });
    connect(cambia, &TfrmCambiaPassword::chiusa, this, [=] {
        passaA(cambia, login);
        // The login window is switched back to before ricomincia() is called on it.
        login->ricomincia();
    });
    connect(avvio, &TfrmAvvio::creaRichiesta, this, [=] { passaA(avvio, crea); });
    connect(avvio, &TfrmAvvio::apriRichiesta, this, [=] { passaA(avvio, apri); });
    connect(crea, &TfrmCreaDVD::chiusa, this, [=] { passaA(crea, avvio); });
    connect(apri, &TfrmApriDVD::chiusa, this, [=] { passaA(apri, avvio); });
    connect(apri, &TfrmApriDVD::collezioneScelta, this, [=](const QString &percorso, const QString &nome) {
        dvd->apriCollezione(percorso, nome);
        // The collection is opened in the record window before the switch, so that window already
        // holds it when it appears.
        passaA(apri, dvd);
    });
    connect(dvd, &TfrmDVD::chiusa, this, [=] { passaA(dvd, avvio); });
}

Flusso::~Flusso() {
    // In reverse order of creation.
    m_dvd.reset();
    m_apriDVD.reset();
    m_creaDVD.reset();
    m_cambiaPassword.reset();
    m_avvio.reset();
    m_password.reset();
}

void Flusso::avvia() {
    m_password->mostra();
}
