// sheet and summary: their synopsis and help. The pages are painted by cinarca-pagine, a program of its own
// beside this one: Qt's painting and fonts take longer to load than most commands take to run, so the other
// commands start without them. Here esegui is null, and the command goes on in that program.
#include "Strumento.h"

using namespace Strumento;

Comando comandoSheet(EseguiComando esegui) {
    return {QStringLiteral("sheet"), QStringLiteral("sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]"),
            QStringLiteral("Scrive in OUT.pdf la scheda stampata A4 verticale della scheda N, come la stampa la "
                           "finestra della scheda. La locandina è IMMAGINE (Jpeg, Bitmap o Png), altrimenti il file "
                           "della locandina della scheda (Collezione_DVD/<nome>_Foto_<N>.jpg nella cartella del "
                           "programma), altrimenti la figura segnaposto. Il PDF si scrive tutto o niente: se la "
                           "scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                           "schermo."),
            esegui};
}

Comando comandoSummary(EseguiComando esegui) {
    return {QStringLiteral("summary"), QStringLiteral("summary FILE.dvd ") + usoFiltri() + QStringLiteral(" OUT.pdf"),
            QStringLiteral("Scrive in OUT.pdf il riepilogo A4 orizzontale delle righe che search stampa con gli "
                           "stessi filtri, come lo stampa la finestra di ricerca. Il PDF si scrive tutto o niente: "
                           "se la scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                           "schermo."),
            esegui};
}
