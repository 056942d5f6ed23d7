/*
 * LettoreTabella turns a Tabella's rows into records. The constructor takes the first row as the
 * header: it decodes each name, matches it to a field by Catalogo's names or by the options' map,
 * and builds for each field the list of column indexes that feed it. prossima() then reads each
 * later row and joins the cells of each field's columns. Text goes to the Compositore decoded when
 * the file is UTF-8 and the value is not plain ASCII, and as raw bytes otherwise. The Tabella's
 * own warnings go out first, and the count of removed control characters is reported once at the
 * end.
 */
#include "Tabella.h"

#include "Catalogo.h"

#include <algorithm>

namespace Importazione {

LettoreTabella::LettoreTabella(std::unique_ptr<Tabella> tabella, const Apertura &apertura)
    : m_t(std::move(tabella)), m_comp(apertura.compositore) {
    // The table's warnings (the encoding chosen and why) come before any warning about the
    // columns.
    for (const QString &a : m_t->avvisi)
        m_comp.avvisa(a);
    QList<QByteArray> intestazione;
    if (!m_t->riga(intestazione))
        rifiuta(QStringLiteral("Il file è vuoto: nessuna riga da importare."));
    bool qualcuna = false;
    for (qsizetype i = 0; i < intestazione.size(); ++i) {
        const QByteArray &b = intestazione[i];
        // A header is read as UTF-8 only when the table is UTF-8 and these bytes are valid;
        // otherwise it is read as Windows-1252, so a bad name never refuses the file here.
        QString nome = m_t->utf8 && utf8Valido(b) ? QString::fromUtf8(b) : Testo::daCp1252(b);
        nome = Testo::subTrim(nome);
        // Only the first column can carry the byte order mark that begins the file.
        if (i == 0 && nome.startsWith(QChar(0xFEFF)))
            nome.remove(0, 1);
        const std::optional<Campo> trovato = Catalogo::campoPerNome(nome);
        int campo = trovato ? static_cast<int>(*trovato) : -1;
        // The options' map overrides the name match, compared after normalising both sides; if
        // several entries match the same column, the last one wins.
        for (const auto &[colonna, scelto] : apertura.opzioni.mappa)
            if (Catalogo::normalizza(colonna) == Catalogo::normalizza(nome))
                campo = scelto;
        m_colonne.append(nome);
        m_mappatura.append(campo);
        if (campo >= 0) {
            m_perCampo[static_cast<std::size_t>(campo)].append(static_cast<int>(i));
            qualcuna = true;
        } else if (!nome.isEmpty() && nome != QLatin1String("N.")) {
            m_comp.avvisa(
                QStringLiteral("La colonna «%1» non corrisponde a nessun campo e non è importata.").arg(nome));
        }
    }
    if (!qualcuna)
        rifiuta(QStringLiteral("Nessuna colonna della prima riga corrisponde a un campo della scheda: "
                               "indicare a quale campo va ciascuna colonna."));
}

bool LettoreTabella::prossima(Voce &v) {
    QList<QByteArray> &celle = m_celle;
    if (!m_t->riga(celle)) {
        // m_detto keeps the warning to one, even if prossima() is called again after the end.
        if (m_t->controlliTolti > 0 && !m_detto)
            m_comp.avvisa(QStringLiteral("Tolti %1 caratteri di controllo (come NUL) che nessun campo può "
                                         "contenere; il primo alla riga %2.")
                              .arg(m_t->controlliTolti)
                              .arg(m_t->rigaPrimoControllo));
        m_detto = true;
        return false;
    }
    m_comp.riga = m_t->numeroRiga;
    v = Voce{};
    QByteArray unito;
    for (int campo = 0; campo < kNumeroCampi; ++campo) {
        const QList<int> &colonne = m_perCampo[static_cast<std::size_t>(campo)];
        if (colonne.isEmpty())
            continue;
        QByteArrayView valore;
        if (colonne.size() == 1) {
            const int i = colonne.front();
            // A row shorter than the header gives an empty value for the missing cells.
            valore = i < celle.size() ? Testo::trimByte(celle[i]) : QByteArrayView();
        } else {
            // Two columns for one field are joined, so neither is lost.
            unito.clear();
            // For example, if columns 2 and 5 both map to one field and hold "A" and "B", the
            // value becomes "A; B"; empty cells add no separator.
            for (int i : colonne) {
                const QByteArrayView cella = i < celle.size() ? Testo::trimByte(celle[i]) : QByteArrayView();
                if (cella.isEmpty())
                    continue;
                if (!unito.isEmpty())
                    unito.append("; ");
                unito.append(cella);
            }
            valore = unito;
        }
        // Plain ASCII is the same bytes in UTF-8 and in the record's code page: no decoding to do.
        const bool ascii = std::all_of(valore.begin(), valore.end(), [](char c) { return (c & 0x80) == 0; });
        if (m_t->utf8 && !ascii) {
            if (!utf8Valido(valore))
                rifiuta(QStringLiteral("Riga %1: il testo non è UTF-8 valido, come il resto del file: "
                                       "il file è danneggiato o misto.")
                            .arg(m_t->numeroRiga));
            QString testo = QString::fromUtf8(valore);
            // The controls of Latin-1's upper half, written as UTF-8: no field holds them either.
            for (qsizetype i = testo.size() - 1; i >= 0; --i)
                if (testo[i].unicode() >= 0x80 && testo[i].unicode() <= 0x9F) {
                    testo.remove(i, 1);
                    m_t->controlloTolto();
                }
            m_comp.testo(v.scheda, campoN(campo), testo);
        } else {
            // This branch covers Windows-1252 files and ASCII values, whose bytes already fit the
            // record's code page.
            m_comp.grezzo(v.scheda, campoN(campo), valore);
        }
    }
    return true;
}

} // namespace Importazione
