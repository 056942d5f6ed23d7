// check: damage of a collection file; the exit status is 0 only for a clean file.
#include "Strumento.h"

#include "Archivio.h"
#include "Verifica.h"

using namespace Strumento;

namespace {

// Options and positionals may come in any order; any other argument starting with -- is refused.
int esegui(const QStringList &argomenti) {
    QStringList arg;
    bool ripara = false;
    for (const QString &a : argomenti) {
        if (a == QStringLiteral("--repair"))
            ripara = true;
        else if (a.startsWith(QLatin1String("--")))
            esci(kUso, QStringLiteral("opzione sconosciuta: %1").arg(a));
        else
            arg.append(a);
    }
    if (arg.size() != 1)
        esci(kUso, QStringLiteral("uso: check FILE.dvd [--repair]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    Uscente out;
    // The temporary files are removed and listed before the count. Removing them alone does not
    // make the file unclean.
    if (ripara) {
        const QStringList rimossi = ArchivioDVD::rimuoviResti(arg[0]);
        for (const QString &nome : rimossi)
            out.riga(QStringLiteral("rimosso il file temporaneo di una scrittura interrotta: %1").arg(nome));
        out.riga(QStringLiteral("file temporanei rimossi: %1").arg(rimossi.size()));
    }
    const qint64 conta = archivio.subContaSchede();
    bool pulito = true;
    out.riga(QStringLiteral("schede: %1").arg(conta));
    // Trailing bytes short of one whole record make the file unclean, as does any over-long field
    // in records 1 to conta.
    if (const qint64 residui = archivio.byteResidui()) {
        out.riga(QStringLiteral("byte di una scheda incompleta in coda: %1").arg(residui));
        pulito = false;
    }
    for (qint64 n = 1; n <= conta; ++n) {
        for (const Verifica::CampoOltre &d : Verifica::difetti(archivio.leggiVista(n))) {
            out.riga(Verifica::descrivi(n, d));
            pulito = false;
        }
    }
    out.riga(pulito ? QStringLiteral("nessun difetto") : QStringLiteral("archivio con difetti"));
    // Damage exits with kErrore but without a message on stderr, so only the status and the last
    // line report it.
    return pulito ? 0 : kErrore;
}

} // namespace

Comando comandoCheck() {
    return {QStringLiteral("check"), QStringLiteral("check FILE.dvd [--repair]"),
            QStringLiteral("Riporta il numero di schede, i byte di una scheda incompleta in coda e ogni lunghezza "
                           "oltre la capacità del campo; esce con 0 solo per un archivio senza difetti. --repair "
                           "rimuove prima i file temporanei (*.cinarca-tmp) lasciati da scritture interrotte da più "
                           "di un minuto, accanto alla collezione e nelle cartelle Collezione_DVD e "
                           "Documenti_Allegati."),
            esegui};
}
