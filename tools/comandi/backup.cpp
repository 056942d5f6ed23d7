// backup: the collection, its posters and its attachments in one zip with a manifest of checksums.
#include "Strumento.h"

#include "CopiaSicurezza.h"
#include "Percorsi.h"

#include <QFileInfo>

using namespace Strumento;

int eseguiBackup(const QStringList &arg) {
    if (arg.size() != 2)
        esci(kUso, QStringLiteral("uso: backup FILE.dvd USCITA.zip"));
    richiediFile(arg[0]);
    sistemaCartella(arg[0]);
    Percorsi::impostaCartellaProgramma(QFileInfo(arg[0]).absolutePath() + u'/');
    const CopiaSicurezza::Esito e = CopiaSicurezza::salva(arg[0], arg[1]);
    for (const QString &avviso : e.avvisi)
        avvisa(avviso);
    Uscente out;
    out.riga(QStringLiteral("Schede: %1. Locandine: %2. Allegati: %3.").arg(e.schede).arg(e.locandine).arg(e.allegati));
    return 0;
}
