// restore: a backup put back, after every checksum is verified.
#include "Strumento.h"

#include "CopiaSicurezza.h"
#include "Percorsi.h"

#include <QDir>

using namespace Strumento;

// Options may come before, between or after the positional arguments. --into takes the next
// argument only when one follows, so a final "--into" on its own falls through to the next test
// and is reported as an unknown option. Any other word starting with "--" is refused the same way.
// Without --into the destination is Percorsi::cartellaProgramma().
int eseguiRestore(const QStringList &arg) {
    QStringList posizionali;
    QString cartella = Percorsi::cartellaProgramma();
    bool sostituisci = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1String("--into") && i + 1 < arg.size())
            cartella = arg[++i];
        else if (arg[i] == QLatin1String("--replace"))
            sostituisci = true;
        else if (arg[i].startsWith(QLatin1String("--")))
            esci(kUso, QStringLiteral("opzione sconosciuta: %1").arg(arg[i]));
        else
            posizionali.append(arg[i]);
    }
    if (posizionali.isEmpty() || posizionali.size() > 2)
        esci(kUso, QStringLiteral("uso: restore INGRESSO.zip [NUOVO-NOME] [--into CARTELLA] [--replace]"));
    // richiediFile checks the zip before sistemaCartella touches the destination.
    richiediFile(posizionali[0]);
    // What killed writes left in the destination is settled first, restores cut short included.
    sistemaCartella(QDir(cartella).filePath(QStringLiteral(".")));
    // With one positional argument, value(1) yields an empty QString as the new name. Every
    // warning is printed before the summary line. The place the old collection went is reported
    // only when ripristina moved one.
    const CopiaSicurezza::Esito e =
        CopiaSicurezza::ripristina(posizionali[0], cartella, posizionali.value(1), sostituisci);
    for (const QString &avviso : e.avvisi)
        avvisa(avviso);
    if (!e.spostata.isEmpty())
        avvisa(QStringLiteral("La collezione che c'era è stata spostata in %1.").arg(e.spostata));
    Uscente out;
    out.riga(QStringLiteral("Collezione «%1» ripristinata. Schede: %2. Locandine: %3. Allegati: %4.")
                 .arg(e.nome)
                 .arg(e.schede)
                 .arg(e.locandine)
                 .arg(e.allegati));
    return 0;
}
