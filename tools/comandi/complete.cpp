// complete: every record of a collection filled from the local film index, in one all-or-nothing rewrite.
#include "Strumento.h"

#include "Archivio.h"
#include "Completamento.h"
#include "Percorsi.h"
#include "SceltaFonte.h"
#include "SchedaDVD.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace Strumento;
using namespace Fonti;

namespace {

// An output line, its keys in the order they are set.
class Riga final {
public:
    // A key already present has its value replaced in place, so an esito changed after the write
    // keeps its position. A linear search is enough for the at most nine keys esegui sets.
    void imposta(const char *chiave, const QJsonValue &valore) {
        for (auto &[k, v] : m_voci)
            if (k == chiave) {
                v = valore;
                return;
            }
        m_voci.append({QByteArray(chiave), valore});
    }
    // Built by hand so the keys keep their insertion order. t.size() > 1 tells whether something
    // already follows the brace, e.g. {"scheda":3,"Titolo":"X"}.
    QByteArray json() const {
        QByteArray t = "{";
        for (const auto &[k, v] : m_voci)
            t += (t.size() > 1 ? ",\"" : "\"") + k + "\":" + valoreJson(v);
        return t + '}';
    }

private:
    QList<std::pair<QByteArray, QJsonValue>> m_voci;
};

// Every record matched is judged, one output line each, and the accepted rewrites are then written
// in one go.
int esegui(const QStringList &arg) {
    QStringList posizionali;
    // --only-empty and --all-fields may both appear; the last one wins.
    Mappatura::Riempimento modo = Mappatura::Riempimento::SoloVuoti;
    int soglia = Completamento::kSogliaPredefinita;
    bool prova = false;
    QString nomeFonte;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1String("--only-empty")) {
            modo = Mappatura::Riempimento::SoloVuoti;
        } else if (arg[i] == QLatin1String("--all-fields")) {
            modo = Mappatura::Riempimento::Tutti;
        } else if (arg[i] == QLatin1String("--source")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca la fonte dopo --source"));
            nomeFonte = arg[++i];
        } else if (arg[i] == QLatin1String("--dry-run")) {
            prova = true;
        } else if (arg[i] == QLatin1String("--min-confidence")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il numero dopo --min-confidence"));
            bool ok = false;
            soglia = arg[++i].toInt(&ok);
            // The bounds are inclusive: 0 and 100 are accepted, 101 is not.
            if (!ok || soglia < 0 || soglia > 100)
                esci(kUso, QStringLiteral("fiducia minima non valida (da 0 a 100): %1").arg(arg[i]));
        } else if (arg[i].startsWith(QLatin1String("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: %1").arg(arg[i]));
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 1)
        esci(kUso, QStringLiteral("uso: complete FILE.dvd [--only-empty|--all-fields] [--min-confidence N] "
                                  "[--dry-run] [--source filmdb|tmdb]"));
    const QString percorso = posizionali[0];
    // The posters beside the collection: an interrupted deletion found at the open is settled with them.
    Percorsi::impostaCartellaProgramma(QFileInfo(percorso).absolutePath() + u'/');
    ArchivioDVD archivio;
    // Opened for writing unless --dry-run, then closed at once. The matching below is given the
    // path, not this archive.
    apriEsistente(archivio, percorso, !prova);
    archivio.subChiudiArchivio();

    const std::unique_ptr<Fonte> fonte = apriFonte(nomeFonte);
    const Fonte &indice = *fonte;
    const QList<Completamento::Abbinamento> abbinamenti = Completamento::abbinaTutte(indice, percorso, {});
    QList<ArchivioDVD::Riscrittura> riscritture;
    QList<Riga> righe;
    QList<qsizetype> rigaDi; // the output line of each rewrite
    QStringList avvisi;
    int senzaFilm = 0, sottoSoglia = 0, giaComplete = 0;
    // Each record ends in exactly one of four outcomes, counted for the summary: no film, below
    // the threshold, nothing to add, or a rewrite.
    for (const Completamento::Abbinamento &a : abbinamenti) {
        const VistaScheda scheda(a.letta.constData());
        Riga r;
        r.imposta("scheda", a.posizione);
        r.imposta("Titolo", scheda.campo(Campo::Titolo));
        if (!a.film) {
            ++senzaFilm;
            r.imposta("esito", QStringLiteral("nessun film"));
            righe.append(r);
            continue;
        }
        r.imposta("fonte", a.film->fonte);
        r.imposta("id", a.film->id);
        r.imposta("film", a.film->titolo);
        r.imposta("anno", a.film->anno);
        r.imposta("fiducia", a.fiducia);
        // A confidence equal to the threshold passes: with 70, a match at 70 is completed and one
        // at 69 is not.
        if (a.fiducia < soglia) {
            ++sottoSoglia;
            r.imposta("esito", QStringLiteral("sotto la soglia"));
            righe.append(r);
            continue;
        }
        const std::optional<Completamento::Completata> c = Completamento::completa(indice, a, modo);
        if (!c) {
            ++giaComplete;
            r.imposta("esito", QStringLiteral("niente da aggiungere"));
            righe.append(r);
            continue;
        }
        QJsonArray campi;
        for (const Campo k : c->applicato.campi)
            campi.append(QString::fromLatin1(info(k).nome.data(), qsizetype(info(k).nome.size())));
        r.imposta("campi", campi);
        r.imposta("esito", prova ? QStringLiteral("da completare") : QStringLiteral("completata"));
        avvisi += c->applicato.avvisi;
        // rigaDi[i] is the line of riscritture[i], so the positions returned in rewrite order can
        // be put back on their lines.
        rigaDi.append(righe.size());
        righe.append(r);
        riscritture.append(c->riscrittura);
    }

    qsizetype scritte = 0;
    if (!prova && !riscritture.isEmpty()) {
        // A fresh handle, opened for writing only after all matching is done.
        ArchivioDVD scrittore;
        apriEsistente(scrittore, percorso, true);
        // Each rewrite gets one value back. 0 means the record was found changed since it was read
        // and is left as it is; any other value is where the record now stands, and it replaces
        // the line's scheda.
        const QList<qint64> dove = scrittore.scriviMolteSeUguali(riscritture);
        scrittore.subChiudiArchivio();
        for (qsizetype i = 0; i < dove.size(); ++i) {
            Riga &r = righe[rigaDi[i]];
            if (dove[i] == 0) {
                r.imposta("esito", QStringLiteral("cambiata nel frattempo"));
                avvisi.append(QStringLiteral("Scheda %1: cambiata o eliminata da un altro programma durante il "
                                             "completamento, lasciata com'è")
                                  .arg(riscritture[i].n));
            } else {
                ++scritte;
                r.imposta("scheda", dove[i]);
            }
        }
    }
    // JSON lines go to stdout in record order. Warnings and the summary follow on stderr, so a
    // reader of stdout sees only records.
    Uscente out;
    for (const Riga &r : righe)
        out.rigaGrezza(r.json());
    for (const QString &a : avvisi)
        avvisa(a);
    // In a dry run the count is the rewrites that would be made; otherwise it counts only those
    // written, leaving out records changed meanwhile.
    avvisa(QStringLiteral("schede %1: %2; sotto la fiducia minima %3: %4; senza film trovato: %5; senza niente da "
                          "aggiungere: %6")
               .arg(prova ? QStringLiteral("da completare") : QStringLiteral("completate"))
               .arg(prova ? riscritture.size() : scritte)
               .arg(soglia)
               .arg(sottoSoglia)
               .arg(senzaFilm)
               .arg(giaComplete));
    // Returns 0 even when nothing was completed or some records were changed meanwhile.
    return 0;
}

} // namespace

Comando comandoComplete() {
    return {QStringLiteral("complete"),
            QStringLiteral("complete FILE.dvd [--only-empty|--all-fields] [--min-confidence N] [--dry-run] "
                           "[--source filmdb|tmdb]"),
            QStringLiteral("Cerca ogni scheda nell'archivio locale dei film (filmdb build) per titolo, anno e "
                           "regista, e completa quelle il cui film è trovato con una fiducia (da 0 a 100) almeno "
                           "pari a --min-confidence (70 se non indicata). Con --only-empty (il modo normale) "
                           "riempie solo i campi vuoti, con --all-fields ogni campo che il film propone. Tutte le "
                           "schede sono scritte insieme, tutto o niente anche se il comando viene interrotto; una "
                           "scheda cambiata da un altro programma nel frattempo resta com'è. Stampa una riga JSON "
                           "per scheda (\"scheda\", \"Titolo\", il film scelto, \"fiducia\", \"campi\", "
                           "\"esito\"); con --dry-run non scrive niente. Con --source tmdb cerca su TMDb (serve la "
                           "chiave: CINARCA_TMDB_KEY o le impostazioni); le locandine non sono scritte."),
            esegui};
}
