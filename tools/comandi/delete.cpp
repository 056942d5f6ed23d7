// delete: one record out of a collection, its poster with it, the records after it moved up with theirs.
#include "Strumento.h"

#include "Archivio.h"
#include "Percorsi.h"
#include "SchedaDVD.h"

#include <QFileInfo>

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    QStringList posizionali;
    QString titolo;
    bool conTitolo = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1String("--title")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il testo dopo --title"));
            titolo = arg[++i];
            conTitolo = true;
        } else if (arg[i].startsWith(QLatin1String("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: %1").arg(arg[i]));
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: delete FILE.dvd N [--title TESTO]"));
    const qint64 n = numeroPositivo(posizionali[1], QStringLiteral("numero di scheda"));
    // The posters live in the folder beside the collection, named after it.
    const QFileInfo file(posizionali[0]);
    Percorsi::impostaCartellaProgramma(file.absolutePath() + u'/');
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], true);
    const qint64 conta = archivio.subContaSchede();
    if (n < 1 || n > conta)
        esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
    // The film is the record's bytes as read now: if another program deletes an earlier record before the lock
    // is taken, the same film is deleted at its new place, never the one that moved into N.
    const VistaScheda vista = archivio.leggiVista(n);
    const QByteArray letta(vista.dati(), kDimensioneScheda);
    if (conTitolo && vista.campo(Campo::Titolo) != titolo)
        esci(kErrore, QStringLiteral("la scheda %1 è «%2», non «%3»: nessuna scheda è stata eliminata")
                          .arg(n)
                          .arg(vista.campo(Campo::Titolo), titolo));
    const qint64 eliminata = archivio.eliminaSeUguale(n, letta, file.completeBaseName());
    if (eliminata != n)
        avvisa(
            QStringLiteral("la scheda %1 era passata alla posizione %2 ed è stata eliminata lì").arg(n).arg(eliminata));
    archivio.subChiudiArchivio();
    return 0;
}

} // namespace

Comando comandoDelete() {
    return {QStringLiteral("delete"), QStringLiteral("delete FILE.dvd N [--title TESTO]"),
            QStringLiteral("Elimina la scheda N: le schede successive salgono di una posizione, ciascuna con la "
                           "propria locandina della cartella Collezione_DVD accanto all'archivio; la scheda e la "
                           "sua locandina vanno nel cestino (vedere deleted e undelete), i file allegati restano. "
                           "Tutto o niente, anche se il "
                           "comando viene interrotto. Elimina il film letto alla posizione N: se nel frattempo un "
                           "altro programma ha spostato le schede, lo elimina dove si trova ora, e non elimina nulla "
                           "se è stato cambiato o eliminato. Con --title rifiuta (esce con 1, nessuna scheda "
                           "eliminata) se il titolo della scheda N non è esattamente TESTO."),
            esegui};
}
