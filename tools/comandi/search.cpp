// search: the search window's result lines, or their number.
#include "Strumento.h"

#include "Archivio.h"

using namespace Strumento;

namespace {

// leggiFiltri takes the --CAMPO TESTO filters into criteri, sets soloConta on --count, and returns
// the remaining arguments. A surplus argument is reported before a missing one, and the message
// names the first extra word.
int esegui(const QStringList &arg) {
    bool soloConta = false;
    Ricerca::Criteri criteri;
    const QStringList posizionali = leggiFiltri(arg, criteri, &soloConta);
    if (posizionali.size() > 1)
        esci(kUso, QStringLiteral("argomento in più: ") + posizionali[1]);
    if (posizionali.isEmpty())
        esci(kUso, QStringLiteral("uso: search FILE.dvd [--Titolo TESTO] ... [--count]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], false);
    Ricerca::Risultati righe = Ricerca::cerca(archivio, criteri);
    Uscente out;
    // With --count only the number of result lines is printed, and no line is written.
    if (soloConta) {
        out.riga(QString::number(righe.size()));
        return 0;
    }
    // A few dozen kilobytes of lines at a time, well within the output buffer.
    constexpr qsizetype kPezzo = 256;
    // Lines are handed over 256 at a time, one buffer fill per chunk. The last chunk's end can
    // pass the count: 600 lines give the ranges 0–256, 256–512 and 512–768, and that end goes to
    // aggiungiRigheUtf8 as it is.
    for (qsizetype i = 0; i < righe.size(); i += kPezzo)
        out.righeScritte([&](QByteArray &buffer) { righe.aggiungiRigheUtf8(i, i + kPezzo, buffer); });
    return 0;
}

} // namespace

Comando comandoSearch() {
    return {
        QStringLiteral("search"), QStringLiteral("search FILE.dvd ") + usoFiltri() + QStringLiteral(" [--count]"),
        QStringLiteral("Stampa le righe dei risultati in ordine di elenco; con --count solo il loro numero. "
                       "Un filtro --CAMPO TESTO tiene le schede il cui campo contiene TESTO, come nella finestra di "
                       "ricerca; con più filtri, le schede che li soddisfano tutti."),
        esegui};
}
