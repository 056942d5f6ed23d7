#include "ModelloElenco.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Testo.h"

#include <algorithm>
#include <cstring>
#include <numeric>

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

QString ModelloElenco::testo(qint64 posizione, Campo c) const {
    if (posizione < 1 || posizione > totale() || int(c) >= 20)
        return {};
    const std::size_t i = std::size_t(posizione - 1);
    const std::array<quint8, 20> &l = m_lunghezze[i];
    const qsizetype inizio = m_inizi[i] + std::accumulate(l.begin(), l.begin() + int(c), qsizetype(0));
    return Testo::daCp1252(QByteArrayView(m_testo).sliced(inizio, l[std::size_t(c)]));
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

void ModelloElenco::aggiungiByte(qsizetype indice, const VistaScheda &scheda) {
    std::array<quint8, 20> lunghezze{};
    std::array<QByteArrayView, 20> campi;
    qsizetype totale = 0;
    for (std::size_t k = 0; k < Elenco::kCampiFiltro.size(); ++k) {
        campi[k] = Testo::trimByte(scheda.grezzo(Elenco::kCampiFiltro[k]));
        lunghezze[k] = quint8(campi[k].size());
        totale += campi[k].size();
    }
    // One growth and plain copies: a hundred thousand records make two million fields.
    const qsizetype inizio = m_testo.size();
    Testo::riservaPer(m_testo, totale);
    m_testo.resize(inizio + totale);
    char *dove = m_testo.data() + inizio;
    for (const QByteArrayView &b : campi) {
        if (!b.isEmpty())
            std::memcpy(dove, b.data(), std::size_t(b.size()));
        dove += b.size();
    }
    if (indice == qsizetype(m_inizi.size())) {
        m_inizi.push_back(inizio);
        m_lunghezze.push_back(lunghezze);
    } else {
        m_inizi[std::size_t(indice)] = inizio;
        m_lunghezze[std::size_t(indice)] = lunghezze;
    }
}

void ModelloElenco::carica(const QString &percorso) {
    beginResetModel();
    m_testo.clear();
    m_inizi.clear();
    m_lunghezze.clear();
    m_pagliaio.svuota();
    m_ordine.clear();
    m_righe.clear();
    try {
        ArchivioDVD archivio;
        archivio.subApriArchivio(percorso);
        const qint64 conta = std::min<qint64>(archivio.subContaSchede(), std::numeric_limits<qint32>::max());
        m_inizi.reserve(std::size_t(conta));
        m_lunghezze.reserve(std::size_t(conta));
        m_pagliaio.riserva(conta);
        for (qint64 n = 1; n <= conta; ++n) {
            const VistaScheda v = archivio.leggiVista(n);
            aggiungiByte(qsizetype(n - 1), v);
            m_pagliaio.aggiungi(v);
        }
        archivio.subChiudiArchivio();
    } catch (...) {
        m_testo.clear();
        m_inizi.clear();
        m_lunghezze.clear();
        m_pagliaio.svuota();
        endResetModel();
        throw;
    }
    ordina();
    componi();
    endResetModel();
}

void ModelloElenco::sort(int colonna, Qt::SortOrder verso) {
    if (colonna < 0 || colonna >= kColonne)
        return;
    beginResetModel();
    m_colonnaOrdine = colonna;
    m_verso = verso;
    ordina();
    componi();
    endResetModel();
}

void ModelloElenco::filtra(const QString &testo) {
    beginResetModel();
    m_filtro = Testo::subTrim(testo);
    componi();
    endResetModel();
}

void ModelloElenco::sostituisci(qint64 posizione, const VistaScheda &scheda) {
    if (posizione < 1 || posizione > totale() + 1)
        return;
    beginResetModel();
    const qsizetype indice = qsizetype(posizione - 1);
    const bool nuova = posizione == totale() + 1;
    aggiungiByte(indice, scheda);
    if (nuova)
        m_pagliaio.aggiungi(scheda);
    else
        m_pagliaio.sostituisci(indice, scheda);
    // Its place in the order may change with its texts.
    ordina();
    componi();
    endResetModel();
}

void ModelloElenco::rimuovi(qint64 posizione) {
    if (posizione < 1 || posizione > totale())
        return;
    beginResetModel();
    const qint32 indice = qint32(posizione - 1);
    m_inizi.erase(m_inizi.begin() + indice);
    m_lunghezze.erase(m_lunghezze.begin() + indice);
    m_pagliaio.rimuovi(indice);
    // The order stays: the records after it each move up one place.
    std::erase(m_ordine, indice);
    for (qint32 &i : m_ordine)
        if (i > indice)
            --i;
    componi();
    endResetModel();
}

void ModelloElenco::ordina() {
    const qint32 conta = qint32(totale());
    if (m_colonnaOrdine == kColonnaPosizione) {
        m_ordine.resize(std::size_t(conta));
        std::iota(m_ordine.begin(), m_ordine.end(), 0);
        if (m_verso == Qt::DescendingOrder)
            std::reverse(m_ordine.begin(), m_ordine.end());
        return;
    }
    const Campo c = campo(m_colonnaOrdine);
    QStringList testi;
    testi.reserve(conta);
    for (qint32 i = 0; i < conta; ++i)
        testi.append(testo(i + 1, c));
    m_ordine = Elenco::ordine(c, testi, m_verso);
}

void ModelloElenco::componi() {
    if (m_filtro.isEmpty()) {
        m_righe = m_ordine;
        return;
    }
    std::vector<char> dentro(m_inizi.size(), 0);
    for (const qint32 i : m_pagliaio.filtra(m_filtro))
        dentro[std::size_t(i)] = 1;
    m_righe.clear();
    for (const qint32 i : m_ordine)
        if (dentro[std::size_t(i)])
            m_righe.push_back(i);
}
