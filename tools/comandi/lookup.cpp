// lookup: films of the local index that answer a text, as JSON lines with the values they would give a record.
#include "Strumento.h"

#include "Mappatura.h"
#include "SceltaFonte.h"
#include "SchedaDVD.h"

using namespace Strumento;

namespace {

int esegui(const QStringList &arg) {
    // Words and options may be mixed: "the --year 1999 matrix" searches "the matrix" for 1999.
    QStringList parole;
    int anno = 0;
    QString nomeFonte;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QStringLiteral("--source")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca la fonte dopo --source"));
            nomeFonte = arg[++i];
        } else if (arg[i] == QStringLiteral("--year")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca l'anno dopo --year"));
            // Only years from 1 to 9999 are accepted; without --year, anno stays 0.
            const qint64 a = numeroPositivo(arg[++i], QStringLiteral("anno"));
            if (a < 1 || a > 9999)
                esci(kUso, QStringLiteral("anno non valido: ") + arg[i]);
            anno = int(a);
        } else if (arg[i].startsWith(QStringLiteral("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: ") + arg[i]);
        } else {
            parole.append(arg[i]);
        }
    }
    const QString testo = parole.join(u' ').trimmed();
    if (testo.isEmpty())
        esci(kUso, QStringLiteral("uso: lookup TESTO [--year ANNO] [--source filmdb|tmdb]"));
    const std::unique_ptr<Fonti::Fonte> fonte = apriFonte(nomeFonte);
    QList<Fonti::Candidato> candidati;
    // A search error ends the command with kErrore and the source's message.
    try {
        candidati = fonte->cerca(testo, anno);
    } catch (const Fonti::ErroreFonte &e) {
        esci(kErrore, QString::fromUtf8(e.what()));
    }
    // No match is only a warning, and the command still returns 0, printing no lines.
    if (candidati.isEmpty())
        avvisa(QStringLiteral("nessun film della fonte %1 risponde a «%2»").arg(fonte->nome(), testo));
    // An online source answers each film with a request of its own: the best few.
    if (fonte->nome() != QLatin1String("filmdb"))
        candidati = candidati.mid(0, 5);
    Uscente out;
    for (const Fonti::Candidato &c : candidati) {
        Fonti::Proposta p;
        try {
            // Details are fetched one candidate at a time, and a failure on any of them ends the
            // command with kErrore.
            p = fonte->dettagli(c.id);
        } catch (const Fonti::ErroreFonte &e) {
            esci(kErrore, QString::fromUtf8(e.what()));
        }
        // Keys in the record's order, each value as the record would keep it.
        QByteArray riga = "{\"fonte\":" + valoreJson(p.fonte) + ",\"id\":" + valoreJson(p.id);
        // Each value passes through Mappatura::memorizza, so the text printed is what the record
        // would store, and valoreJson makes it a JSON value.
        for (auto it = p.valori.cbegin(); it != p.valori.cend(); ++it) {
            const InfoCampo &f = info(it.key());
            riga += ",\"" + QByteArray(f.nome.data(), qsizetype(f.nome.size())) +
                    "\":" + valoreJson(Fonti::Mappatura::memorizza(it.key(), it.value()).testo);
        }
        // Only the poster's size in bytes is printed, never the bytes themselves.
        if (!p.locandina.isEmpty())
            riga += ",\"locandina\":" + QByteArray::number(p.locandina.size());
        riga += '}';
        // Each object goes out as raw bytes on one line, so the output is one JSON object per
        // line.
        out.rigaGrezza(riga);
    }
    return 0;
}

} // namespace

// Name, usage line, help text and the function that runs lookup.
Comando comandoLookup() {
    return {QStringLiteral("lookup"), QStringLiteral("lookup TESTO [--year ANNO] [--source filmdb|tmdb]"),
            QStringLiteral("Cerca TESTO fra i titoli dell'archivio locale dei film (filmdb build) e stampa i film "
                           "trovati, il migliore per primo, come un oggetto JSON per riga: \"fonte\", \"id\" e i "
                           "valori che darebbero alla scheda, sotto i nomi dei campi di show. Maiuscole e accenti "
                           "non contano, l'articolo iniziale nemmeno, l'ultima parola può essere l'inizio di una "
                           "parola. Con --year, solo i film di quell'anno. Con --source tmdb cerca su TMDb (serve la "
                           "chiave: CINARCA_TMDB_KEY o le impostazioni), i primi cinque film, e per ognuno dice anche "
                           "i byte della locandina (\"locandina\")."),
            esegui};
}
