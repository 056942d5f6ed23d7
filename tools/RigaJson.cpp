#include "RigaJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace RigaJson {

bool leggi(const QByteArray &riga, SchedaDVD *scheda, QString *errore)
{
    QJsonParseError esito{};
    const QJsonDocument doc = QJsonDocument::fromJson(riga, &esito);
    if (esito.error != QJsonParseError::NoError || !doc.isObject()) {
        *errore = QStringLiteral("JSON non valido") +
                  (esito.error != QJsonParseError::NoError ? ": " + esito.errorString() : QString());
        return false;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == QStringLiteral("position"))
            continue; // what "show" prints; the file decides positions
        const int campo = indiceCampo(it.key().toStdString());
        if (campo < 0) {
            *errore = QStringLiteral("campo sconosciuto: ") + it.key();
            return false;
        }
        if (!it.value().isString() && !it.value().isNull()) {
            *errore = QStringLiteral("il campo %1 deve essere un testo").arg(it.key());
            return false;
        }
        scheda->setCampo(campoN(campo), it.value().toString());
    }
    return true;
}

} // namespace RigaJson
