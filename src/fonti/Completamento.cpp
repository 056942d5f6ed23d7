/*
 * Matches collection records to a source's films and turns accepted matches into record rewrites.
 * domandaDi takes title, year and director from a record; abbina searches the source with them,
 * scores each candidate through fiducia and keeps the best. abbinaTutte first copies the records
 * out of the collection file, then runs abbina over them on up to four threads that share one
 * index counter. completa fetches the chosen film's details, applies them to a copy of the bytes
 * read, and keeps only the fields that change.
 */
#include "Completamento.h"

#include "Piegatura.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Fonti::Completamento {

namespace {

// The folded words of a text as a set, so a director's surname is found wherever it stands in the
// record's Regista.
QSet<QByteArray> paroleDi(const QString &testo) {
    Piegatura::Parole p;
    Piegatura::parole(testo.toUtf8(), p);
    QSet<QByteArray> esito;
    for (qsizetype i = 0; i < p.size(); ++i)
        esito.insert(p[i].toByteArray());
    return esito;
}

// The first plausible year in the text ("1972", "1972 (DVD 2004)"); 0 for none.
int annoIn(const QString &testo) {
    // Every four-character window not bordered by a digit is tried, so "19720" gives 0; in "1972
    // (DVD 2004)" the first window already gives 1972.
    for (qsizetype i = 0; i + 4 <= testo.size(); ++i) {
        if ((i > 0 && testo[i - 1].isDigit()) || (i + 4 < testo.size() && testo[i + 4].isDigit()))
            continue;
        bool ok = false;
        const int a = testo.mid(i, 4).toInt(&ok);
        if (ok && a >= 1870 && a <= 2200)
            return a;
    }
    return 0;
}

} // namespace

// The original title stands in only when Titolo is empty; an Anno holding no year between 1870 and
// 2200 gives 0.
Domanda domandaDi(const VistaScheda &scheda) {
    Domanda d;
    d.testo = scheda.campo(Campo::Titolo);
    if (d.testo.isEmpty())
        d.testo = scheda.campo(Campo::Originale);
    d.anno = annoIn(scheda.campo(Campo::Anno));
    d.regista = scheda.campo(Campo::Regista);
    return d;
}

int fiducia(const Domanda &domanda, const Candidato &candidato) {
    // Example: a whole-title match (0), same year, director's surname in Regista: 60 + 25 + 15 =
    // 100; a begun-word match (2), two years off, empty Regista: 15 + 0 + 5 = 20. A candidate with
    // no year gets nothing for it when the record has one.
    int punti = candidato.corrispondenza == 0 ? 60 : candidato.corrispondenza == 1 ? 40 : 15;
    if (domanda.anno == 0)
        punti += 10;
    else if (candidato.anno == domanda.anno)
        punti += 25;
    else if (candidato.anno != 0 && std::abs(candidato.anno - domanda.anno) == 1)
        punti += 15;
    if (domanda.regista.trimmed().isEmpty()) {
        punti += 5;
    } else {
        const QSet<QByteArray> nellaScheda = paroleDi(domanda.regista);
        // At most 15 points: the loop stops at the first director whose last folded word is among
        // the record's words.
        for (const QString &r : candidato.registi) {
            Piegatura::Parole p;
            Piegatura::parole(r.toUtf8(), p);
            // The surname: the last word of the name ("Francis Ford Coppola").
            if (!p.isEmpty() && nellaScheda.contains(p[p.size() - 1].toByteArray())) {
                punti += 15;
                break;
            }
        }
    }
    return std::clamp(punti, 0, 100);
}

Abbinamento abbina(const Fonte &fonte, qint64 posizione, const VistaScheda &scheda) {
    Abbinamento a;
    a.posizione = posizione;
    a.letta = QByteArray(scheda.dati(), kDimensioneScheda);
    const Domanda d = domandaDi(scheda);
    // A record with no title returns with no film and fiducia 0, so it is never proposed; letta is
    // still filled.
    if (d.testo.trimmed().isEmpty())
        return a;
    // With no year in the record the search is made once, without one.
    QList<Candidato> candidati = d.anno > 0 ? fonte.cerca(d.testo, d.anno) : QList<Candidato>();
    // A DVD's year is often its release, a year or more after the film's.
    if (candidati.isEmpty())
        candidati = fonte.cerca(d.testo, 0);
    // Example: two candidates at 85: the first becomes the film, seconda rises to 85, fiducia is
    // 85 - 25 = 60. A lone candidate keeps its full score, seconda staying -1.
    int migliore = -1, seconda = -1;
    for (const Candidato &c : candidati) {
        const int f = fiducia(d, c);
        // Equal points: the source's order (the most voted) decides.
        if (f > migliore) {
            seconda = migliore;
            migliore = f;
            a.film = c;
        } else if (f > seconda) {
            seconda = f;
        }
    }
    if (a.film)
        a.fiducia = std::max(0, migliore - (seconda == migliore ? 25 : 0));
    return a;
}

QList<Abbinamento> abbinaTutte(const Fonte &fonte, const QString &percorsoCollezione, QList<qint64> posizioni,
                               std::atomic<qint64> *fatte, const std::atomic<bool> *annulla) {
    // The records are copied into schede while the archive exists only within this scope; the
    // threads read those copies alone.
    std::vector<QByteArray> schede;
    {
        ArchivioDVD archivio;
        archivio.apriInLettura(percorsoCollezione);
        const qint64 conta = archivio.subContaSchede();
        if (posizioni.isEmpty()) {
            posizioni.reserve(conta);
            for (qint64 n = 1; n <= conta; ++n)
                posizioni.append(n);
        }
        // Sorted and deduplicated so the results come in position order and each record is matched
        // once; any position outside 1 to conta throws before any search is made.
        std::sort(posizioni.begin(), posizioni.end());
        posizioni.erase(std::unique(posizioni.begin(), posizioni.end()), posizioni.end());
        schede.reserve(std::size_t(posizioni.size()));
        for (const qint64 n : posizioni) {
            if (n < 1 || n > conta)
                throw ErroreAccesso("posizione fuori dall'archivio");
            schede.emplace_back(archivio.leggiVista(n).dati(), kDimensioneScheda);
        }
    }
    QList<Abbinamento> esito(posizioni.size());
    // Each thread claims the next index from prossima, so each record is matched by one thread
    // only and esito[i] is written by that thread alone.
    std::atomic<qsizetype> prossima{0};
    std::exception_ptr errore;
    std::mutex guardia;
    const auto lavora = [&] {
        try {
            for (qsizetype i = prossima++; i < posizioni.size(); i = prossima++) {
                if (annulla && annulla->load())
                    return;
                esito[i] = abbina(fonte, posizioni[i], VistaScheda(schede[std::size_t(i)].constData()));
                if (fatte)
                    ++*fatte;
            }
        } catch (...) {
            // Only the first failure is kept; moving prossima to the end makes every later claim
            // fall past the list, so the other threads stop after the record they hold.
            const std::lock_guard<std::mutex> g(guardia);
            if (!errore)
                errore = std::current_exception();
            prossima = posizioni.size();
        }
    };
    // hardware_concurrency may report 0: the clamp gives 1 to 4 threads, the calling thread being
    // one of them.
    const unsigned fili = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> lavoratori;
    for (unsigned k = 1; k < fili; ++k)
        lavoratori.emplace_back(lavora);
    lavora();
    for (std::thread &t : lavoratori)
        t.join();
    if (errore)
        std::rethrow_exception(errore);
    // A cancel seen after the joins discards every result, even when all records were done.
    if (annulla && annulla->load())
        throw ErroreAnnullato("Completamento interrotto: non è stato scritto niente.");
    return esito;
}

std::optional<Completata> completa(const Fonte &fonte, const Abbinamento &abbinamento, Mappatura::Riempimento modo,
                                   bool conLocandina) {
    // No film, or bytes that are not exactly one record: nothing to rewrite.
    if (!abbinamento.film || abbinamento.letta.size() != kDimensioneScheda)
        return std::nullopt;
    Completata c;
    c.riscrittura.n = abbinamento.posizione;
    c.riscrittura.letta = abbinamento.letta;
    // The rewrite starts from the bytes read at matching time, so the proposal lands on the record
    // as it was then.
    c.riscrittura.scheda = SchedaDVD::daByte(abbinamento.letta.constData());
    Proposta proposta = fonte.dettagli(abbinamento.film->id);
    if (conLocandina)
        c.locandina = std::move(proposta.locandina);
    c.applicato = Mappatura::applica(proposta, c.riscrittura.scheda, modo);
    // Only what changes counts: "every field" rewrites a field with the value it already holds.
    const VistaScheda prima(abbinamento.letta.constData());
    c.applicato.campi.removeIf([&](Campo k) { return prima.grezzo(k) == c.riscrittura.scheda.grezzo(k); });
    if (c.applicato.campi.isEmpty() && c.locandina.isEmpty())
        return std::nullopt;
    // Example: a warning on record 12 becomes "Scheda 12: " followed by the warning.
    for (QString &a : c.applicato.avvisi)
        a = QStringLiteral("Scheda %1: %2").arg(abbinamento.posizione).arg(a);
    return c;
}

} // namespace Fonti::Completamento
