/*
 * Shows a message in a modal Qt box whose icon and caption follow the kind, or hands it to the
 * test seam when one is set. subMessaggio builds the button set, picks the default from
 * predefinita, waits in exec() and maps the pressed button back to a Risposta. The shortcuts fix
 * only the kind and the buttons, and all but the two questions drop the answer.
 */
#include "Messaggi.h"

#include "Cuciture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// Semplice, like any value outside the enum, ends with no icon.
QMessageBox::Icon iconaDi(TipoMessaggio tipo) {
    switch (tipo) {
    case TipoMessaggio::Informazione:
        return QMessageBox::Information;
    case TipoMessaggio::Avviso:
        return QMessageBox::Warning;
    case TipoMessaggio::Errore:
        return QMessageBox::Critical;
    case TipoMessaggio::Conferma:
        return QMessageBox::Question;
    case TipoMessaggio::Semplice:
        break;
    }
    return QMessageBox::NoIcon;
}

// Semplice has no kind's word, so the caption is the program's name.
QString titoloDi(TipoMessaggio tipo) {
    switch (tipo) {
    case TipoMessaggio::Informazione:
        return QStringLiteral("Informazione");
    case TipoMessaggio::Avviso:
        return QStringLiteral("Attenzione");
    case TipoMessaggio::Errore:
        return QStringLiteral("Errore");
    case TipoMessaggio::Conferma:
        return QStringLiteral("Conferma");
    case TipoMessaggio::Semplice:
        break;
    }
    return QStringLiteral("Cinarca");
}
} // namespace

QString testoDaMostrare(const QString &testo) {
    // "\r\n" is tried before a lone "\r", so "a\r\n\r\nb" becomes "a\n\nb", one empty line; the
    // other order would leave each "\r\n" as two breaks.
    static const QRegularExpression aCapo(QStringLiteral("\r\n|\n\r|\r"));
    QString r = testo;
    return r.replace(aCapo, QStringLiteral("\n"));
}

Risposta subMessaggio(TipoMessaggio tipo, PulsantiMessaggio pulsanti, const QString &testo, QWidget *padre,
                      Risposta predefinita) {
    // The seam's answer is returned as it is: predefinita is not passed to it and no box is built.
    if (cuciture().messaggio)
        return cuciture().messaggio(tipo, pulsanti, testo);

    QMessageBox box(iconaDi(tipo), titoloDi(tipo), testoDaMostrare(testo), QMessageBox::NoButton, padre);
    // Plain text, so a title holding "<" or "&" shows as typed and not as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *primo = nullptr;
    QPushButton *secondo = nullptr;
    switch (pulsanti) {
    case PulsantiMessaggio::OkAnnulla:
        primo = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        secondo = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
        break;
    case PulsantiMessaggio::SiNo:
        primo = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        secondo = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        break;
    case PulsantiMessaggio::Ok:
        primo = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        // With a single button, Escape and the window's close also count as OK.
        box.setEscapeButton(primo);
        break;
    case PulsantiMessaggio::SiNoAnnulla: {
        primo = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
        secondo = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        QPushButton *annulla = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
        box.setEscapeButton(annulla);
        // Here the default follows predefinita exactly, Ok and Si both giving Yes; the case
        // returns by itself and never reaches the shared code below.
        box.setDefaultButton(predefinita == Risposta::No        ? secondo
                             : predefinita == Risposta::Annulla ? annulla
                                                                : primo);
        // exec(), not open(): every caller needs the button pressed before it goes on.
        box.exec();
        if (box.clickedButton() == primo)
            return Risposta::Si;
        // Escape and closing the window press the escape button, so they give Annulla.
        return box.clickedButton() == secondo ? Risposta::No : Risposta::Annulla;
    }
    }
    // Only the two-button sets reach this: No or Annulla as predefinita selects the second button
    // whatever its label, so SiNo with Annulla defaults to No.
    box.setDefaultButton(secondo && (predefinita == Risposta::No || predefinita == Risposta::Annulla) ? secondo
                                                                                                      : primo);
    // exec(), not open(): every caller needs the button pressed before it goes on.
    box.exec();
    // With no second button the answer is always the first; otherwise anything but the first
    // button gives No or Annulla.
    const bool sceltoPrimo = box.clickedButton() == primo || (secondo == nullptr);
    if (pulsanti == PulsantiMessaggio::SiNo)
        return sceltoPrimo ? Risposta::Si : Risposta::No;
    return sceltoPrimo ? Risposta::Ok : Risposta::Annulla;
}

void subInforma(const QString &testo, QWidget *padre) {
    subMessaggio(TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, testo, padre);
}
void subAvvisa(const QString &testo, QWidget *padre) {
    subMessaggio(TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla, testo, padre);
}
void subErrore(const QString &testo, QWidget *padre) {
    subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::OkAnnulla, testo, padre);
}
void subMostra(const QString &testo, QWidget *padre) {
    subMessaggio(TipoMessaggio::Semplice, PulsantiMessaggio::Ok, testo, padre);
}
bool subChiedi(const QString &testo, QWidget *padre, Risposta predefinita) {
    return subMessaggio(TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, testo, padre, predefinita) == Risposta::Si;
}

Risposta subChiediOAnnulla(const QString &testo, QWidget *padre, Risposta predefinita) {
    return subMessaggio(TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla, testo, padre, predefinita);
}

void subNotifica(const QString &testo, QWidget *padre) {
    subMessaggio(TipoMessaggio::Informazione, PulsantiMessaggio::Ok, testo, padre);
}
