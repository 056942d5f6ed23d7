#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands a document path (quoted or not), a web address or a "mailto:" text to the desktop, which opens it
// with the program registered for it. Never through a shell. False when the desktop could not open it (no
// program for it); the caller decides whether that needs saying.
class TMisc final {
public:
    static bool Open(const QString &sCommand);
    // The address handed to the desktop for a command.
    static QUrl urlDi(const QString &sCommand);
    // Tests record what would be opened instead of opening it; an empty function restores the desktop.
    using Registratore = std::function<void(const QString &sCommand, const QUrl &url)>;
    static void impostaRegistratore(Registratore registratore);
    // Tests make a recorded open fail, as on a desktop with no program for it.
    static void impostaFallimento(bool fallisce);
};
