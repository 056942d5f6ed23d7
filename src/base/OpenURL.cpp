#include "OpenURL.h"

#include "Cuciture.h"

#include <QDesktopServices>
#include <QRegularExpression>

QUrl TMisc::urlDi(const QString &sCommand) {
    QString testo = sCommand.trimmed();
    if (testo.size() >= 2 && testo.startsWith(u'"') && testo.endsWith(u'"'))
        testo = testo.mid(1, testo.size() - 2);
    // A scheme of two letters or more ("https:", "mailto:"); a single letter would be a drive.
    static const QRegularExpression schema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (schema.match(testo).hasMatch())
        return QUrl(testo, QUrl::TolerantMode);
    return QUrl::fromLocalFile(testo);
}

bool TMisc::Open(const QString &sCommand) {
    const QUrl url = urlDi(sCommand);
    if (cuciture().apertura) {
        cuciture().apertura(sCommand, url);
        return !cuciture().aperturaFallita;
    }
    return url.isValid() && QDesktopServices::openUrl(url);
}
