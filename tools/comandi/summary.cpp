// summary: the printed summary of a search as a PDF.
#include "Strumento.h"

#include "Archivio.h"
#include "ModelloRiepilogo.h"
#include "Report.h"

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    Ricerca::Criteri criteri;
    const QStringList posizionali = leggiFiltri(arg, criteri);
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: summary FILE.dvd [--Titolo TESTO] ... OUT.pdf"));
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], false);
    const QString uscita = posizionali[1];
    richiediUscita(uscita);
    const QStringList righe = Ricerca::cerca(archivio, criteri).elenco();
    archivio.subChiudiArchivio();
    salvaPdf(ModelloRiepilogo::prepara(righe), uscita);
    return 0;
}

} // namespace

Comando comandoSummary() {
    return {QStringLiteral("summary"), QStringLiteral("summary FILE.dvd ") + usoFiltri() + QStringLiteral(" OUT.pdf"),
            QStringLiteral("Scrive in OUT.pdf il riepilogo A4 orizzontale delle righe che search stampa con gli "
                           "stessi filtri, come lo stampa la finestra di ricerca. Il PDF si scrive tutto o niente: "
                           "se la scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                           "schermo."),
            esegui};
}
