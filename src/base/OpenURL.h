#pragma once

#include <QString>
#include <QUrl>

// Hands a document path (quoted or not), a web address or a "mailto:" text to the desktop, which opens it
// with the program registered for it. Never through a shell. False when the desktop could not open it (no
// program for it); the caller decides whether that needs saying.
class TMisc final {
public:
    static bool Open(const QString &sCommand);
    // The address handed to the desktop for a command.
    static QUrl urlDi(const QString &sCommand);
};
