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
    malloc_trim(0);
#endif
}

} // namespace

struct ModelloElenco::Letto {
    qint64 conta = 0;
    std::map<int, Elenco::Classifica> classifiche;
    QString filtro;
    std::vector<char> dentro;
    std::exception_ptr errore;
};

ModelloElenco::ModelloElenco(QObject *padre) : QAbstractTableModel(padre) {}

ModelloElenco::~ModelloElenco() {
    for (Lavoro &l : m_lavori)
        l.annulla->store(true);
    for (Lavoro &l : m_lavori)
        l.filo.join();
}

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
    return riga >= 0 && std::size_t(riga) < m_righe.size() ? qint64(m_righe[std::size_t(riga)]) + 1 : 0;
}

int ModelloElenco::riga(qint64 posizione) const {
    if (posizione < 1 || posizione > totale())
        return -1;
    const qint32 indice = qint32(posizione - 1);
    if (m_filtro.isEmpty() && m_colonnaOrdine == kColonnaPosizione)
        return m_verso == Qt::AscendingOrder ? indice : int(totale()) - 1 - indice;
    const auto it = std::find(m_righe.begin(), m_righe.end(), indice);
    return it == m_righe.end() ? -1 : int(it - m_righe.begin());
}

const char *ModelloElenco::testa(qint64 posizione) const {
    if (posizione < 1 || posizione > m_conta || m_percorso.isEmpty())
        return nullptr;
    if (m_righeLette.empty())
        m_righeLette.resize(kRigheTenute);
    Riga &r = m_righeLette[std::size_t(posizione) % m_righeLette.size()];
    if (r.posizione == posizione)
        return r.byte.data();
    r.posizione = 0;
    try {
        if (!m_lettore) {
            auto lettore = std::make_unique<ArchivioDVD>();
            lettore->apriInLettura(m_percorso);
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

std::shared_ptr<ModelloElenco::Letto> ModelloElenco::leggiTutto(const QString &percorso, int colonnaOrdine,
                                                                const QString &filtro, const Elenco::Annulla *annulla,
                                                                const Progresso &avanzamento) {
    auto letto = std::make_shared<Letto>();
    ArchivioDVD archivio;
    archivio.subApriArchivio(percorso);
    const qint64 conta = std::min<qint64>(archivio.subContaSchede(), std::numeric_limits<qint32>::max());
    // The titles are the sort most asked for; their ranks, and the sort column's, come with the one read.
    std::vector<int> colonne = {colonna(Campo::Titolo)};
    if (colonnaOrdine != kColonnaPosizione && colonnaOrdine != colonne.front())
        colonne.push_back(colonnaOrdine);
    std::vector<Elenco::Classifica> classifiche;
    int utili = 1;
    for (int c : colonne) {
        classifiche.emplace_back(campo(c));
        utili = std::max(utili, info(campo(c)).offset + 1 + info(campo(c)).capacita);
    }
    std::optional<QByteArray> ago;
    letto->filtro = filtro;
    if (!filtro.isEmpty()) {
        utili = Elenco::kByteFiltro;
        ago = Elenco::piegaTesto(filtro);
        letto->dentro.assign(std::size_t(conta), 0);
    }
    for (qint64 da = 1; da <= conta; da += kSchedePerAvanzamento) {
        if (annulla && annulla->load(std::memory_order_relaxed))
            return nullptr;
        const qint64 a = std::min(conta, da + kSchedePerAvanzamento - 1);
        archivio.scorri(da, a, utili, [&](const VistaScheda &v, qint64 n) {
            for (Elenco::Classifica &c : classifiche)
                c.aggiungi(Elenco::grezzoTrim(v, c.campo()));
            if (ago && Elenco::contiene(v, *ago))
                letto->dentro[std::size_t(n - 1)] = 1;
        });
        if (avanzamento)
            avanzamento(a, conta);
    }
    archivio.subChiudiArchivio();
    for (std::size_t k = 0; k < colonne.size(); ++k) {
        if (annulla && annulla->load(std::memory_order_relaxed))
            return nullptr;
        classifiche[k].concludi();
        letto->classifiche.emplace(colonne[k], std::move(classifiche[k]));
    }
    letto->conta = conta;
    if (!filtro.isEmpty() && conta == 0)
        letto->dentro.clear();
    restituisciMemoria();
    return letto;
}

void ModelloElenco::applica(Letto &letto) {
    beginResetModel();
    dimenticaRighe();
    m_conta = letto.conta;
    m_classifiche = std::move(letto.classifiche);
    m_usate.clear();
    for (const auto &[c, classifica] : m_classifiche)
        m_usate.push_back(c);
    const int chiesta = m_colonnaOrdine;
    const bool manca = chiesta != kColonnaPosizione && !m_classifiche.contains(chiesta);
    if (manca)
        m_colonnaOrdine = kColonnaPosizione;
    m_filtro = letto.filtro;
    m_dentro = m_filtro.isEmpty() ? std::vector<char>() : std::move(letto.dentro);
    m_dentro.resize(m_filtro.isEmpty() ? 0 : std::size_t(m_conta), 0);
    ordina();
    componi();
    endResetModel();
    // What was asked while the file was read is asked again of the new rows.
    if (manca)
        sort(chiesta, m_verso);
    riavviaLavori();
}

void ModelloElenco::carica(const QString &percorso) {
    annulla(m_lavoroCarica);
    annulla(m_lavoroFiltro);
    m_percorso = percorso;
    m_errore = nullptr;
    std::shared_ptr<Letto> letto;
    try {
        letto = leggiTutto(percorso, m_colonnaOrdine, m_filtroChiesto, nullptr, {});
    } catch (...) {
        m_errore = std::current_exception();
        Letto vuoto;
        vuoto.filtro = m_filtroChiesto;
        applica(vuoto);
        throw;
    }
    applica(*letto);
}

quint64 ModelloElenco::avvia(std::function<void(const Elenco::Annulla &)> compito) {
    raccogli();
    Lavoro l{m_prossimo++, std::make_shared<Elenco::Annulla>(false), std::make_shared<std::atomic<bool>>(false), {}};
    l.filo = std::thread([compito = std::move(compito), annulla = l.annulla, finito = l.finito] {
        compito(*annulla);
        finito->store(true);
    });
    m_lavori.push_back(std::move(l));
    return m_lavori.back().numero;
}

void ModelloElenco::annulla(quint64 &lavoro) {
    for (Lavoro &l : m_lavori)
        if (l.numero == lavoro)
            l.annulla->store(true);
    lavoro = 0;
}

void ModelloElenco::raccogli() {
    for (auto it = m_lavori.begin(); it != m_lavori.end();) {
        if (it->finito->load()) {
            it->filo.join();
            it = m_lavori.erase(it);
        } else {
            ++it;
        }
    }
}

void ModelloElenco::caricaInSottofondo(const QString &percorso) {
    annulla(m_lavoroCarica);
    const int colonnaOrdine = m_colonnaOrdine;
    const QString filtro = m_filtroChiesto;
    // The number is known before the thread starts: the thread's messages carry it.
    const quint64 numero = m_prossimo;
    m_lavoroCarica = avvia([this, numero, percorso, colonnaOrdine, filtro](const Elenco::Annulla &annulla) {
        std::shared_ptr<Letto> letto;
        std::exception_ptr errore;
        try {
            letto = leggiTutto(percorso, colonnaOrdine, filtro, &annulla, [&](qint64 lette, qint64 conta) {
                QMetaObject::invokeMethod(
                    this,
                    [this, numero, lette, conta] {
                        if (numero == m_lavoroCarica)
                            emit avanzamento(lette, conta);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            errore = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, numero, percorso, letto, errore] {
                if (numero != m_lavoroCarica)
                    return;
                m_lavoroCarica = 0;
                raccogli();
                m_percorso = percorso;
                m_errore = errore;
                if (errore || !letto) {
                    Letto vuoto;
                    vuoto.filtro = m_filtroChiesto;
                    applica(vuoto);
                } else {
                    applica(*letto);
                }
                emit caricamentoConcluso(!errore && letto);
            },
            Qt::QueuedConnection);
    });
}

void ModelloElenco::annullaCaricamento() {
    if (m_lavoroCarica == 0)
        return;
    annulla(m_lavoroCarica);
    emit caricamentoConcluso(false);
}

void ModelloElenco::rilanciaErrore() const {
    if (m_errore)
        std::rethrow_exception(m_errore);
}

void ModelloElenco::ricordaClassifica(int colonna, Elenco::Classifica &&classifica) {
    m_classifiche.insert_or_assign(colonna, std::move(classifica));
    std::erase(m_usate, colonna);
    m_usate.push_back(colonna);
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
    const bool attesa = m_lavoroOrdine != 0;
    annulla(m_lavoroOrdine);
    const bool pronta = colonna == kColonnaPosizione || m_classifiche.contains(colonna);
    if (!pronta && m_conta >= kSchedeSortoFondo && !m_percorso.isEmpty()) {
        m_colonnaChiesta = colonna;
        m_versoChiesto = verso;
        const quint64 numero = m_prossimo;
        const QString percorso = m_percorso;
        const qint64 conta = m_conta;
        m_lavoroOrdine = avvia([this, numero, percorso, conta, colonna, verso](const Elenco::Annulla &annulla) {
            std::shared_ptr<Elenco::Classifica> letta;
            try {
                if (std::optional<Elenco::Classifica> c = leggiClassifica(percorso, conta, campo(colonna), &annulla))
                    letta = std::make_shared<Elenco::Classifica>(std::move(*c));
            } catch (...) {
                // Left in the order it is in: the next load reports the file's failure.
            }
            restituisciMemoria();
            QMetaObject::invokeMethod(
                this,
                [this, numero, letta, colonna, verso] {
                    if (numero != m_lavoroOrdine)
                        return;
                    m_lavoroOrdine = 0;
                    raccogli();
                    if (letta && letta->righe() == m_conta) {
                        beginResetModel();
                        m_colonnaOrdine = colonna;
                        m_verso = verso;
                        ricordaClassifica(colonna, std::move(*letta));
                        ordina();
                        componi();
                        endResetModel();
                    }
                    emit ordinamentoInCorso(false);
                },
                Qt::QueuedConnection);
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
        if (!letta || letta->righe() != m_conta) {
            beginResetModel();
            endResetModel();
            return;
        }
    }
    beginResetModel();
    m_colonnaOrdine = colonna;
    m_verso = verso;
    if (letta)
        ricordaClassifica(colonna, std::move(*letta));
    if (colonna != kColonnaPosizione) {
        std::erase(m_usate, colonna);
        m_usate.push_back(colonna);
    }
    ordina();
    componi();
    endResetModel();
}

void ModelloElenco::filtra(const QString &testo) {
    annulla(m_lavoroFiltro);
    const QString t = Testo::subTrim(testo);
    m_filtroChiesto = t;
    std::vector<char> dentro;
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
    annulla(m_lavoroFiltro);
    const QString t = Testo::subTrim(testo);
    m_filtroChiesto = t;
    // A load under way filters as it reads.
    if (inCaricamento())
        return;
    if (t.isEmpty() || m_conta == 0 || m_percorso.isEmpty()) {
        filtra(t);
        emit filtroConcluso();
        return;
    }
    const quint64 numero = m_prossimo;
    const QString percorso = m_percorso;
    const qint64 conta = m_conta;
    m_lavoroFiltro = avvia([this, numero, percorso, conta, t](const Elenco::Annulla &annulla) {
        auto dentro = std::make_shared<std::vector<char>>();
        bool annullato = false;
        try {
            ArchivioDVD archivio;
            archivio.apriInLettura(percorso);
            std::optional<std::vector<char>> d =
                Elenco::filtraArchivio(archivio, std::min(conta, archivio.subContaSchede()), t, &annulla);
            annullato = !d;
            if (d)
                *dentro = std::move(*d);
        } catch (...) {
            // No row shows: the next load reports the file's failure.
        }
        if (annullato)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, numero, dentro, t] {
                if (numero != m_lavoroFiltro)
                    return;
                m_lavoroFiltro = 0;
                raccogli();
                beginResetModel();
                m_filtro = t;
                m_dentro = std::move(*dentro);
                m_dentro.resize(std::size_t(m_conta), 0);
                componi();
                endResetModel();
                emit filtroConcluso();
            },
            Qt::QueuedConnection);
    });
}

void ModelloElenco::riavviaLavori() {
    // A change of the rows makes the results of reads under way stale: they start again on the new rows.
    if (m_lavoroFiltro != 0)
        filtraInSottofondo(m_filtroChiesto);
    if (m_lavoroOrdine != 0) {
        const int c = m_colonnaChiesta;
        const Qt::SortOrder v = m_versoChiesto;
        annulla(m_lavoroOrdine);
        m_lavoroOrdine = m_prossimo; // still waited for: sort does not announce it twice
        sort(c, v);
    }
}

void ModelloElenco::sostituisci(qint64 posizione, const VistaScheda &scheda) {
    if (posizione < 1 || posizione > totale() + 1)
        return;
    beginResetModel();
    dimenticaRighe();
    const qint32 indice = qint32(posizione - 1);
    if (posizione == totale() + 1)
        ++m_conta;
    // Its rank in each column read, found among the others' (read from the file as needed).
    for (auto &[c, classifica] : m_classifiche) {
        const Campo f = campo(c);
        classifica.sostituisci(indice, Elenco::grezzoTrim(scheda, f), [this, f](qint32 k) { return grezzo(k + 1, f); });
    }
    if (!m_filtro.isEmpty()) {
        m_dentro.resize(std::size_t(m_conta), 0);
        const std::optional<QByteArray> ago = Elenco::piegaTesto(m_filtro);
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
    if (m_filtro.isEmpty() || m_dentro.size() != std::size_t(m_conta)) {
        m_righe = m_filtro.isEmpty() ? m_ordine : std::vector<qint32>();
        return;
    }
    m_righe.clear();
    for (const qint32 i : m_ordine)
        if (m_dentro[std::size_t(i)])
            m_righe.push_back(i);
}
