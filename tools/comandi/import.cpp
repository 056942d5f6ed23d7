// import: records from a CSV list, our spreadsheet export, a Tellico or a GCstar collection, all or nothing.
#include "Strumento.h"

#include "Catalogo.h"
#include "Importazione.h"
#include "Percorsi.h"

#include <QFileInfo>

using namespace Strumento;

namespace {
// The names --format takes, from the table of formats.
QString nomiFormati(const QString &separatore) {
    // The names keep the order in which formati() lists them.
    QStringList nomi;
    for (const Importazione::Formato &f : Importazione::formati())
        nomi.append(f.nome());
    return nomi.join(separatore);
}
} // namespace

int eseguiImport(const QStringList &arg) {
    Importazione::Opzioni opzioni;
    QStringList posizionali;
    // Options may come before, between or after the two positional arguments.
    for (qsizetype i = 0; i < arg.size(); ++i) {
        const QString &a = arg[i];
        if (a == QLatin1String("--strict")) {
            opzioni.rigoroso = true;
        } else if (a == QLatin1String("--dry-run")) {
            opzioni.prova = true;
        } else if (a == QLatin1String("--skip-duplicates")) {
            opzioni.saltaDoppioni = true;
        } else if (a == QLatin1String("--format") && i + 1 < arg.size()) {
            opzioni.formato = Importazione::formatoDaNome(arg[++i]);
            // A name that formatoDaNome maps to Automatico is refused, and the valid names are
            // listed.
            if (opzioni.formato == Importazione::Formato::Automatico)
                esci(kUso,
                     QStringLiteral("formato sconosciuto: %1 (%2)").arg(arg[i], nomiFormati(QStringLiteral(", "))));
        } else if (a == QLatin1String("--map") && i + 1 < arg.size()) {
            const QString m = arg[++i];
            // The last '=' splits the pair, so a column name may hold '=': "a=b=Titolo" gives
            // column "a=b" and field "Titolo". uguale <= 0 refuses both a missing '=' (-1) and an
            // empty column ("=Titolo").
            const qsizetype uguale = m.lastIndexOf(u'=');
            if (uguale <= 0)
                esci(kUso, QStringLiteral("--map vuole COLONNA=CAMPO: %1").arg(m));
            const QString campo = m.mid(uguale + 1);
            const std::optional<Campo> trovato = Catalogo::campoPerNome(campo);
            // An unknown field gives -1. An empty field ("Col=") is kept with -1, while an unknown
            // non-empty one is refused.
            const int indice = trovato ? static_cast<int>(*trovato) : -1;
            if (!campo.isEmpty() && indice < 0)
                esci(kUso, QStringLiteral("campo sconosciuto in --map: %1").arg(campo));
            opzioni.mappa.append({m.left(uguale), indice});
        } else if (a.startsWith(QLatin1String("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: %1").arg(a));
        } else {
            posizionali.append(a);
        }
    }
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: import FILE.dvd INGRESSO [--format %1] "
                                  "[--map COLONNA=CAMPO]... [--skip-duplicates] [--strict] [--dry-run]")
                       .arg(nomiFormati(QStringLiteral("|"))));
    // The input must be an existing file and the collection's name must be creatable, both checked
    // before anything is read.
    richiediFile(posizionali[1]);
    richiediNomeCreabile(posizionali[0]);
    // Posters go beside the collection, in its program folder.
    Percorsi::impostaCartellaProgramma(QFileInfo(posizionali[0]).absolutePath() + u'/');
    const Importazione::Resoconto r = Importazione::importa(posizionali[1], posizionali[0], opzioni);
    // Every warning, however many: the summary keeps only the first ones in memory.
    r.perOgniAvviso([](const QString &avviso) {
        avvisa(avviso);
        return true;
    });
    Uscente out;
    // In a dry run this line comes before the summary.
    if (opzioni.prova)
        out.riga(QStringLiteral("Prova: nessuna scheda è stata scritta."));
    // The summary is one string and is written one line per riga.
    for (const QString &riga : r.riepilogo().split(u'\n'))
        out.riga(riga);
    return 0;
}
