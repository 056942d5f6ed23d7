#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands a document path (quoted or not), a web address or a "mailto:" text to the desktop, which opens it
// with the program registered for it. Never through a shell; nothing is reported on failure.
class TMisc final {
public:
    static void Open(const QString &sCommand);
    // The address handed to the desktop for a command.
    static QUrl urlDi(const QString &sCommand);
    // Tests record what would be opened instead of opening it; an empty function restores the desktop.
    using Registratore = std::function<void(const QString &sCommand, const QUrl &url)>;
    static void impostaRegistratore(Registratore registratore);
};
