#include "Domande.h"

#include "Cuciture.h"

#include <QInputDialog>

#include <algorithm>
#include <limits>

std::optional<qint64> subChiediNumero(const QString &titolo, const QString &testo, qint64 minimo, qint64 massimo,
                                      qint64 iniziale, QWidget *padre) {
    if (massimo < minimo)
        return std::nullopt;
    std::optional<qint64> scelto;
    if (cuciture().numero) {
        scelto = cuciture().numero(titolo, testo);
    } else {
        // The dialog's field holds an int: a collection never comes near that many records.
        constexpr qint64 kMassimoCampo = std::numeric_limits<int>::max();
        QInputDialog dialogo(padre);
        dialogo.setWindowTitle(titolo);
        dialogo.setLabelText(testo);
        dialogo.setInputMode(QInputDialog::IntInput);
        dialogo.setIntRange(int(std::min(minimo, kMassimoCampo)), int(std::min(massimo, kMassimoCampo)));
        dialogo.setIntValue(int(std::clamp(iniziale, minimo, std::min(massimo, kMassimoCampo))));
        dialogo.setOkButtonText(QStringLiteral("OK"));
        dialogo.setCancelButtonText(QStringLiteral("Annulla"));
        // exec(), not open(): the caller needs the number before it goes on.
        if (dialogo.exec() == QDialog::Accepted)
            scelto = dialogo.intValue();
    }
    if (scelto)
        scelto = std::clamp(*scelto, minimo, massimo);
    return scelto;
}

std::optional<QString> subChiediTesto(const QString &titolo, const QString &testo, const QString &proposto,
                                      QWidget *padre) {
    if (cuciture().testo)
        return cuciture().testo(titolo, testo, proposto);
    QInputDialog dialogo(padre);
    dialogo.setWindowTitle(titolo);
    dialogo.setLabelText(testo);
    dialogo.setInputMode(QInputDialog::TextInput);
    dialogo.setTextValue(proposto);
    dialogo.setOkButtonText(QStringLiteral("OK"));
    dialogo.setCancelButtonText(QStringLiteral("Annulla"));
    // exec(), not open(): the caller needs the text before it goes on.
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.textValue();
}
