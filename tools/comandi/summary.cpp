// summary: the printed summary of a search as a PDF.
#include "StampaPdf.h"
#include "Strumento.h"

#include "Archivio.h"
#include "ModelloRiepilogo.h"
#include "Report.h"

using namespace Strumento;

// The output path comes last, after the filters that leggiFiltri removes, and is checked before
// the search runs. The archive is closed as soon as the result lines are in a list, since
// ModelloRiepilogo::prepara works from that list alone.
int eseguiSummary(const QStringList &arg) {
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
