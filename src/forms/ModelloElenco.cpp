/*
 * Presents the records of one collection file as table rows, by holding only 0-based record
 * indices and computing everything shown from them. A sort fills m_ordine from the sort column's
 * ranks in m_classifiche, or with plain position order; componi then keeps the indices whose
 * m_dentro flag is set, giving m_righe, which rowCount and data read. The text of a row is read
 * from the file only when the row is shown, and cached in a small ring. Loads, filters and large
 * sorts run as m_lavori jobs, and each job's completion swaps in its result inside one model
 * reset. ordina must run before componi, and any change to the rows ends in riavviaLavori so that
 * jobs still running start again on the new rows.
 */
#include "ModelloElenco.h"

#include "Catalogo.h"
#include "Testo.h"

#include <QTimer>

#include <algorithm>
#include <numeric>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Rows kept read: a few screens of them.
constexpr std::size_t kRigheTenute = 512;
// Ranks kept for this many columns at most; the sort column and the titles always among them.
constexpr std::size_t kClassificheTenute = 4;
// A load reports its progress once per this many records.
constexpr qint64 kSchedePerAvanzamento = 16384;

// The memory the ranks' keys took goes back to the system, so the window holds what it keeps.
void restituisciMemoria() {
#if defined(__GLIBC__)
    // Only with glibc: malloc_trim(0) hands the free heap back to the system. On other C libraries
    // this function does nothing.
    malloc_trim(0);
#endif
}

} // namespace

ModelloElenco::ModelloElenco(QObject *padre) : QAbstractTableModel(padre) {}

ModelloElenco::~ModelloElenco() = default;

QString ModelloElenco::intestazione(int colonna) {
    if (colonna == kColonnaPosizione)
        return QStringLiteral("N.");
    return Catalogo::intestazione(campo(colonna));
}

int ModelloElenco::rowCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : int(m_righe.size());
}

int ModelloElenco::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : kColonne;
}

qint64 ModelloElenco::posizione(int riga) const {
    // m_righe holds 0-based indices and positions count from 1, so a row holding index 4 is
    // position 5. A row out of range gives 0, which is never a valid position.
    return riga >= 0 && std::size_t(riga) < m_righe.size() ? qint64(m_righe[std::size_t(riga)]) + 1 : 0;
}

int ModelloElenco::riga(qint64 posizione) const {
    if (posizione < 1 || posizione > totale())
        return -1;
    const qint32 indice = qint32(posizione - 1);
    // With no filter and a sort by position, the rows are just the indices, forward or reversed.
    // For example, with 10 records in descending order, position 3 is index 2 and sits on row
    // 10-1-2=7. Any other case needs the linear search below.
    if (m_filtro.isEmpty() && m_colonnaOrdine == kColonnaPosizione)
        return m_verso == Qt::AscendingOrder ? indice : int(totale()) - 1 - indice;
    const auto it = std::find(m_righe.begin(), m_righe.end(), indice);
    return it == m_righe.end() ? -1 : int(it - m_righe.begin());
}

const char *ModelloElenco::testa(qint64 posizione) const {
    if (posizione < 1 || posizione > m_conta || m_percorso.isEmpty())
        return nullptr;
    // The ring is allocated on the first read, and again after dimenticaRighe has cleared it.
    if (m_righeLette.empty())
        m_righeLette.resize(kRigheTenute);
    // The slot is chosen by position modulo the ring size, so positions 3 and 515 share slot 3.
    // Reading one of them evicts the other.
    Riga &r = m_righeLette[std::size_t(posizione) % m_righeLette.size()];
    if (r.posizione == posizione)
        return r.byte.data();
    // The slot is marked empty before the read, so a failed read never leaves bytes that seem to
    // belong to the old position.
    r.posizione = 0;
    try {
        if (!m_lettore) {
            auto lettore = std::make_unique<ArchivioDVD>();
            lettore->apriInLettura(m_percorso);
            // This is the record count of the file as it was opened, which can be lower than
            // m_conta if the file has shrunk. Positions beyond it read as blank rows.
            m_contaLettore = lettore->subContaSchede();
            m_lettore = std::move(lettore);
            // Closed when this event is over: a deletion puts a new file in place, and the next read must see it.
            QTimer::singleShot(0, const_cast<ModelloElenco *>(this), [this] { m_lettore.reset(); });
        }
        if (posizione > m_contaLettore)
            return nullptr;
        m_lettore->leggiSchede(posizione, 1, r.byte.data(), Elenco::kByteFiltro);
    } catch (...) {
        // The row shows blank; a failing file is reported by the next load.
        m_lettore.reset();
        return nullptr;
    }
    r.posizione = posizione;
    return r.byte.data();
}

QByteArray ModelloElenco::grezzo(qint64 posizione, Campo c) const {
    // Only fields below 20 are read from the record's head bytes; any other Campo gives an empty
    // result without reading the file.
    const char *t = int(c) < 20 ? testa(posizione) : nullptr;
    return t ? Elenco::grezzoTrim(VistaScheda(t), c).toByteArray() : QByteArray();
}

void ModelloElenco::dimenticaRighe() {
    m_lettore.reset();
    m_righeLette.clear();
}

QString ModelloElenco::testo(qint64 posizione, Campo c) const {
    if (int(c) >= 20)
        return {};
    const char *t = testa(posizione);
    return t ? Testo::daCp1252(Elenco::grezzoTrim(VistaScheda(t), c)) : QString();
}

QVariant ModelloElenco::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid())
        return {};
    const qint64 p = posizione(indice.row());
    switch (ruolo) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // The position column shows the record's number, and every other column shows its field
        // decoded from Cp1252.
        return indice.column() == kColonnaPosizione ? QString::number(p) : testo(p, campo(indice.column()));
    case Qt::TextAlignmentRole:
        if (indice.column() == kColonnaPosizione)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ModelloElenco::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (verso == Qt::Horizontal && (ruolo == Qt::DisplayRole || ruolo == Qt::AccessibleTextRole) && sezione >= 0 &&
        sezione < kColonne)
        return intestazione(sezione);
    return QAbstractTableModel::headerData(sezione, verso, ruolo);
}

std::vector<int> ModelloElenco::colonneDaLeggere() const {
    // The titles' ranks are always read. The sort column is added unless it is the position column
    // or the titles themselves.
    std::vector<int> colonne = {colonna(Campo::Titolo)};
    if (m_colonnaOrdine != kColonnaPosizione && m_colonnaOrdine != colonne.front())
        colonne.push_back(m_colonnaOrdine);
    return colonne;
}

namespace {

std::vector<Campo> campiDi(const std::vector<int> &colonne) {
    std::vector<Campo> campi;
    for (int c : colonne)
        campi.push_back(ModelloElenco::campo(c));
    return campi;
}

} // namespace

// colonne[k] is paired with letta.classifiche[k], and an extra entry on either side is ignored. If
// the sort column asked for got no ranks, the reset shows the rows in position order, and sort is
// asked again afterwards, possibly as a job off the GUI thread.
void ModelloElenco::applica(Elenco::Lettura &&letta, const std::vector<int> &colonne) {
    beginResetModel();
    dimenticaRighe();
    m_conta = letta.conta;
    m_classifiche.clear();
    m_usate.clear();
    for (std::size_t k = 0; k < colonne.size() && k < letta.classifiche.size(); ++k) {
        m_classifiche.insert_or_assign(colonne[k], std::move(letta.classifiche[k]));
        m_usate.push_back(colonne[k]);
    }
    const int chiesta = m_colonnaOrdine;
    const bool manca = chiesta != kColonnaPosizione && !m_classifiche.contains(chiesta);
    if (manca)
        m_colonnaOrdine = kColonnaPosizione;
    m_filtro = letta.filtro;
    m_dentro = m_filtro.isEmpty() ? std::vector<char>() : std::move(letta.dentro);
    // With a filter, the flags are padded with zeros up to m_conta, so that componi's size check
    // holds. Without a filter the flags stay empty.
    m_dentro.resize(m_filtro.isEmpty() ? 0 : std::size_t(m_conta), 0);
    ordina();
    componi();
    endResetModel();
    restituisciMemoria();
    // What was asked while the file was read is asked again of the new rows.
    if (manca)
        sort(chiesta, m_verso);
    // A filter asked for during the load but not applied by it is started now, unless a filter job
    // is already running.
    if (m_filtroChiesto != m_filtro && !inFiltro())
        filtraInSottofondo(m_filtroChiesto);
    riavviaLavori();
}

void ModelloElenco::carica(const QString &percorso) {
    // Both pending jobs are cancelled, so that neither result can overwrite this load when it
    // arrives.
    m_lavori.annulla(m_lavoroCarica);
    m_lavori.annulla(m_lavoroFiltro);
    m_percorso = percorso;
    m_errore = nullptr;
    const std::vector<int> colonne = colonneDaLeggere();
    std::optional<Elenco::Lettura> letta;
    try {
        letta = Elenco::leggiElenco(percorso, campiDi(colonne), m_filtroChiesto);
    } catch (...) {
        // The failure is kept for rilanciaErrore, and the rows are emptied with the requested
        // filter kept. The exception is then rethrown to the caller.
        m_errore = std::current_exception();
        Elenco::Lettura vuota;
        vuota.filtro = m_filtroChiesto;
        applica(std::move(vuota), {});
        throw;
    }
    applica(std::move(*letta), colonne);
}

namespace {

// What a load off the GUI thread hands over: the rows, or the failure.
struct Caricato {
    std::optional<Elenco::Lettura> letta;
    std::exception_ptr errore;
};

} // namespace

void ModelloElenco::caricaInSottofondo(const QString &percorso) {
    m_lavori.annulla(m_lavoroCarica);
    const std::vector<int> colonne = colonneDaLeggere();
    const QString filtro = m_filtroChiesto;
    // Progress is posted to this thread, and dropped once the load is no longer awaited.
    auto numero = std::make_shared<std::atomic<quint64>>(0);
    m_lavoroCarica = m_lavori.avvia<Caricato>(
        this,
        [this, numero, percorso, colonne, filtro](const Elenco::Annulla &annulla) -> std::optional<Caricato> {
            Caricato c;
            try {
                c.letta = Elenco::leggiElenco(percorso, campiDi(colonne), filtro, &annulla,
                                              [this, numero](qint64 lette, qint64 conta) {
                                                  QMetaObject::invokeMethod(
                                                      this,
                                                      [this, n = numero->load(), lette, conta] {
                                                          // Progress from a job that was cancelled or replaced
                                                          // by a newer load no longer matches, and is not
                                                          // emitted.
                                                          if (n == m_lavoroCarica && inCaricamento())
                                                              emit avanzamento(lette, conta);
                                                      },
                                                      Qt::QueuedConnection);
                                              });
                // An empty result from the read becomes the job's empty result rather than an
                // empty set of rows.
                if (!c.letta)
                    return std::nullopt;
            } catch (...) {
                // A failure is carried to the completion instead of escaping the worker.
                c.errore = std::current_exception();
            }
            return c;
        },
        [this, percorso, colonne](Caricato &&c) {
            // The path changes only here, together with the rows, so a row read before the
            // completion still uses the file its rows came from.
            m_percorso = percorso;
            m_errore = c.errore;
            if (c.letta) {
                applica(std::move(*c.letta), colonne);
            } else {
                Elenco::Lettura vuota;
                vuota.filtro = m_filtroChiesto;
                applica(std::move(vuota), {});
            }
            emit caricamentoConcluso(!c.errore);
        });
    numero->store(m_lavoroCarica);
}

void ModelloElenco::annullaCaricamento() {
    if (!inCaricamento())
        return;
    m_lavori.annulla(m_lavoroCarica);
    // Clearing the id also makes any progress still queued for the cancelled job fail its match.
    m_lavoroCarica = 0;
    emit caricamentoConcluso(false);
}

void ModelloElenco::rilanciaErrore() const {
    if (m_errore)
        std::rethrow_exception(m_errore);
}

void ModelloElenco::ricordaUso(int colonna) {
    // Removing before appending keeps each column once in m_usate, with the last used at the end.
    std::erase(m_usate, colonna);
    m_usate.push_back(colonna);
}

void ModelloElenco::ricordaClassifica(int colonna, Elenco::Classifica &&classifica) {
    m_classifiche.insert_or_assign(colonna, std::move(classifica));
    ricordaUso(colonna);
    // The oldest go, never the titles' nor the sort column's.
    for (auto it = m_usate.begin(); m_usate.size() > kClassificheTenute && it != m_usate.end();) {
        if (*it != colonna && *it != m_colonnaOrdine && *it != ModelloElenco::colonna(Campo::Titolo)) {
            m_classifiche.erase(*it);
            it = m_usate.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// A column's ranks read from the file; records the file no longer has rank as blanks.
std::optional<Elenco::Classifica> leggiClassifica(const QString &percorso, qint64 conta, Campo campo,
                                                  const Elenco::Annulla *annulla) {
    ArchivioDVD archivio;
    archivio.apriInLettura(percorso);
    // Ranks are read for the records the file still holds, then padded with blanks up to conta.
    // For example, with conta 100 and a file of 98 records, indices 98 and 99 rank as blank, and
    // righe() matches m_conta.
    std::optional<Elenco::Classifica> c =
        Elenco::Classifica::leggi(archivio, std::min(conta, archivio.subContaSchede()), campo, annulla);
    if (c)
        while (c->righe() < conta)
            c->sostituisci(c->righe(), {}, {});
    return c;
}

} // namespace

void ModelloElenco::sort(int colonna, Qt::SortOrder verso) {
    if (colonna < 0 || colonna >= kColonne)
        return;
    // attesa remembers whether a background sort was already pending. This stops
    // ordinamentoInCorso(true) from being emitted twice, and lets a synchronous sort end the wait
    // with false.
    const bool attesa = m_lavori.inCorso(m_lavoroOrdine);
    m_lavori.annulla(m_lavoroOrdine);
    const bool pronta = colonna == kColonnaPosizione || m_classifiche.contains(colonna);
    // A sort goes off the GUI thread only for a column without ranks, in a collection of at least
    // kSchedeSortoFondo records, with a file to read.
    if (!pronta && m_conta >= kSchedeSortoFondo && !m_percorso.isEmpty()) {
        // The column and order asked for are kept so that riavviaLavori can start this sort again
        // after the rows change.
        m_colonnaChiesta = colonna;
        m_versoChiesto = verso;
        const QString percorso = m_percorso;
        const qint64 conta = m_conta;
        m_lavoroOrdine = m_lavori.avvia<Elenco::Classifica>(
            this,
            [percorso, conta, colonna](const Elenco::Annulla &annulla) -> std::optional<Elenco::Classifica> {
                try {
                    std::optional<Elenco::Classifica> c = leggiClassifica(percorso, conta, campo(colonna), &annulla);
                    restituisciMemoria();
                    return c;
                } catch (...) {
                    // Left in the order it is in: the next load reports the file's failure.
                    return Elenco::Classifica(campo(colonna));
                }
            },
            [this, colonna, verso](Elenco::Classifica &&letta) {
                // If the record count changed while the column was read, the ranks no longer fit
                // and are dropped. The wait is ended either way.
                if (letta.righe() == m_conta) {
                    beginResetModel();
                    m_colonnaOrdine = colonna;
                    m_verso = verso;
                    ricordaClassifica(colonna, std::move(letta));
                    ordina();
                    componi();
                    endResetModel();
                }
                emit ordinamentoInCorso(false);
            });
        if (!attesa)
            emit ordinamentoInCorso(true);
        return;
    }
    if (attesa)
        emit ordinamentoInCorso(false);
    std::optional<Elenco::Classifica> letta;
    if (!pronta) {
        try {
            letta = m_percorso.isEmpty() ? Elenco::Classifica(campo(colonna))
                                         : leggiClassifica(m_percorso, m_conta, campo(colonna), nullptr);
        } catch (...) {
            // The rows keep their order; the next load reports the file's failure.
        }
        // When the ranks could not be read, or do not fit, the order stays as it was. The empty
        // reset still makes the views read the rows again.
        if (!letta || letta->righe() != m_conta) {
            beginResetModel();
            endResetModel();
            return;
        }
    }
    beginResetModel();
    m_colonnaOrdine = colonna;
    m_verso = verso;
    // The position column has no ranks, so it is never recorded in m_usate.
    if (letta)
        ricordaClassifica(colonna, std::move(*letta));
    else if (colonna != kColonnaPosizione)
        ricordaUso(colonna);
    ordina();
    componi();
    endResetModel();
}

void ModelloElenco::filtra(const QString &testo) {
    m_lavori.annulla(m_lavoroFiltro);
    const QString t = Testo::subTrim(testo);
    m_filtroChiesto = t;
    std::vector<char> dentro;
    // If the file cannot be read, dentro stays empty, and the padding below leaves every flag 0,
    // so no row shows.
    if (!t.isEmpty() && m_conta > 0) {
        try {
            ArchivioDVD archivio;
            archivio.apriInLettura(m_percorso);
            if (std::optional<std::vector<char>> d =
                    Elenco::filtraArchivio(archivio, std::min(m_conta, archivio.subContaSchede()), t))
                dentro = std::move(*d);
        } catch (...) {
            // No row shows: the next load reports the file's failure.
        }
    }
    beginResetModel();
    m_filtro = t;
    m_dentro = std::move(dentro);
    m_dentro.resize(t.isEmpty() ? 0 : std::size_t(m_conta), 0);
    componi();
    endResetModel();
}

void ModelloElenco::filtraInSottofondo(const QString &testo) {
    m_lavori.annulla(m_lavoroFiltro);
    const QString t = Testo::subTrim(testo);
    m_filtroChiesto = t;
    // A load under way filters as it reads.
    if (inCaricamento())
        return;
    // A blank filter, an empty collection or no file need no job: the filter is applied at once
    // and filtroConcluso follows immediately.
    if (t.isEmpty() || m_conta == 0 || m_percorso.isEmpty()) {
        filtra(t);
        emit filtroConcluso();
        return;
    }
    const QString percorso = m_percorso;
    const qint64 conta = m_conta;
    m_lavoroFiltro = m_lavori.avvia<std::vector<char>>(
        this,
        [percorso, conta, t](const Elenco::Annulla &annulla) -> std::optional<std::vector<char>> {
            try {
                ArchivioDVD archivio;
                archivio.apriInLettura(percorso);
                return Elenco::filtraArchivio(archivio, std::min(conta, archivio.subContaSchede()), t, &annulla);
            } catch (...) {
                // No row shows: the next load reports the file's failure.
                return std::vector<char>();
            }
        },
        [this, t](std::vector<char> &&dentro) {
            beginResetModel();
            m_filtro = t;
            m_dentro = std::move(dentro);
            // The result may cover fewer records than m_conta; the records it misses are padded as
            // filtered out.
            m_dentro.resize(std::size_t(m_conta), 0);
            componi();
            endResetModel();
            emit filtroConcluso();
        });
}

void ModelloElenco::riavviaLavori() {
    // A change of the rows makes the results of reads under way stale: they start again on the new rows.
    if (inFiltro())
        filtraInSottofondo(m_filtroChiesto);
    // A sort still pending is asked again with the column and order first requested.
    if (m_lavori.inCorso(m_lavoroOrdine))
        sort(m_colonnaChiesta, m_versoChiesto);
}

void ModelloElenco::sostituisci(qint64 posizione, const VistaScheda &scheda) {
    // Position totale()+1 appends a new record; anything further out is ignored.
    if (posizione < 1 || posizione > totale() + 1)
        return;
    beginResetModel();
    // The file has already changed, so the cached rows and the open reader are dropped before any
    // rank is searched.
    dimenticaRighe();
    const qint32 indice = qint32(posizione - 1);
    if (posizione == totale() + 1)
        ++m_conta;
    // Its rank in each column read, found among the others' (read from the file as needed).
    for (auto &[c, classifica] : m_classifiche) {
        const Campo f = campo(c);
        // The record's new rank is found among the others. Their field texts come from the file
        // through grezzo, which takes 1-based positions while k is 0-based.
        classifica.sostituisci(indice, Elenco::grezzoTrim(scheda, f), [this, f](qint32 k) { return grezzo(k + 1, f); });
    }
    if (!m_filtro.isEmpty()) {
        m_dentro.resize(std::size_t(m_conta), 0);
        const std::optional<QByteArray> ago = Elenco::piegaTesto(m_filtro);
        // The record is kept only if it contains the folded filter text. If folding gives no text,
        // the record is filtered out.
        m_dentro[std::size_t(indice)] = ago && Elenco::contiene(scheda, *ago);
    }
    // Its place in the order may change with its texts.
    ordina();
    componi();
    endResetModel();
    riavviaLavori();
}

void ModelloElenco::rimuovi(qint64 posizione) {
    if (posizione < 1 || posizione > totale())
        return;
    beginResetModel();
    dimenticaRighe();
    const qint32 indice = qint32(posizione - 1);
    for (auto &[c, classifica] : m_classifiche)
        classifica.rimuovi(indice);
    if (!m_dentro.empty())
        m_dentro.erase(m_dentro.begin() + indice);
    --m_conta;
    // The order stays: the records after it each move up one place.
    std::erase(m_ordine, indice);
    for (qint32 &i : m_ordine)
        if (i > indice)
            --i;
    componi();
    endResetModel();
    riavviaLavori();
}

void ModelloElenco::ordina() {
    const qint32 conta = qint32(totale());
    const auto c = m_classifiche.find(m_colonnaOrdine);
    // Position order is used for the position column, for a column without ranks, or for ranks
    // whose count no longer matches the records.
    if (m_colonnaOrdine == kColonnaPosizione || c == m_classifiche.end() || c->second.righe() != conta) {
        m_ordine.resize(std::size_t(conta));
        std::iota(m_ordine.begin(), m_ordine.end(), 0);
        if (m_colonnaOrdine == kColonnaPosizione && m_verso == Qt::DescendingOrder)
            std::reverse(m_ordine.begin(), m_ordine.end());
        return;
    }
    m_ordine = c->second.ordine(m_verso);
}

void ModelloElenco::componi() {
    // With a filter whose flags do not cover every record, no row is shown. With no filter, every
    // record appears in sort order.
    if (m_filtro.isEmpty() || m_dentro.size() != std::size_t(m_conta)) {
        m_righe = m_filtro.isEmpty() ? m_ordine : std::vector<qint32>();
        return;
    }
    m_righe.clear();
    for (const qint32 i : m_ordine)
        if (m_dentro[std::size_t(i)])
            m_righe.push_back(i);
}
