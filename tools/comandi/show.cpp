// show: records as JSON lines.
#include "Strumento.h"

#include "Archivio.h"
#include "SchedaDVD.h"

using namespace Strumento;

namespace {

// Builds the JSON object by hand: "position" first, then every field in kCampi order under its
// Latin-1 name. Each value from valoreJson is inserted as it comes, with no quotes added here, so
// it must already be a complete JSON value. For record 3 the line begins {"position":3 and adds
// one name and value pair per field.
void stampaScheda(Uscente &out, qint64 posizione, const VistaScheda &scheda) {
    QString riga = QStringLiteral("{\"position\":") + QString::number(posizione);
    for (int i = 0; i < kNumeroCampi; ++i)
        riga += QStringLiteral(",\"") + QString::fromLatin1(kCampi[i].nome.data(), kCampi[i].nome.size()) +
                QStringLiteral("\":") + QString::fromUtf8(valoreJson(scheda.campo(campoN(i))));
    out.riga(riga + u'}');
}

int esegui(const QStringList &arg) {
    // Show takes no options: one argument prints every record, two print record N.
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: show FILE.dvd [N]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    const qint64 conta = archivio.subContaSchede();
    Uscente out;
    // N is numbered from 1 and checked against the count read once above.
    if (arg.size() == 2) {
        const qint64 n = numeroPositivo(arg[1], QStringLiteral("numero di scheda"));
        if (n < 1 || n > conta)
            esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
        stampaScheda(out, n, archivio.leggiVista(n));
        return 0;
    }
    // An empty collection prints nothing and still returns 0.
    for (qint64 n = 1; n <= conta; ++n)
        stampaScheda(out, n, archivio.leggiVista(n));
    return 0;
}

} // namespace

Comando comandoShow() {
    return {QStringLiteral("show"), QStringLiteral("show FILE.dvd [N]"),
            QStringLiteral("Stampa la scheda N, o tutte, come un oggetto JSON per riga: \"position\" e i %1 campi.")
                .arg(kNumeroCampi),
            esegui};
}
