// Text lists: one record a line, cells separated by commas, semicolons or tabs (the one the header uses most),
// in UTF-8 (with or without its mark) or Windows-1252, quoted cells as spreadsheets write them.
#include "Tabella.h"

namespace Importazione {

namespace {

class TabellaCsv final : public Tabella {
public:
    explicit TabellaCsv(const QString &percorso) : m_f(percorso) {
        const QByteArray c = m_f.campione(kBlocco);
        if (c.startsWith("\xEF\xBB\xBF")) {
            utf8 = true;
            for (int i = 0; i < 3; ++i)
                m_f.prossimo();
        } else {
            utf8 = utf8Valido(c, c.size() == kBlocco);
        }
        // The separator the first record uses most, outside quotes.
        int conta[3] = {0, 0, 0};
        bool virgolette = false;
        for (const char ch : c) {
            if (ch == '"')
                virgolette = !virgolette;
            else if (!virgolette && (ch == '\n' || ch == '\r'))
                break;
            else if (!virgolette)
                conta[ch == '\t' ? 0 : ch == ';' ? 1 : ch == ',' ? 2 : 0] += (ch == '\t' || ch == ';' || ch == ',');
        }
        m_separatore = '\t';
        if (conta[1] > conta[0])
            m_separatore = ';';
        if (conta[2] > std::max(conta[0], conta[1]))
            m_separatore = ',';
        if (conta[0] + conta[1] + conta[2] == 0)
            m_separatore = percorso.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) ? '\t' : ',';
        const QString sep = m_separatore == '\t'  ? QStringLiteral("tabulazione")
                            : m_separatore == ';' ? QStringLiteral("punto e virgola")
                                                  : QStringLiteral("virgola");
        descrizione = QStringLiteral("Testo CSV, separatore: %1, codifica: %2")
                          .arg(sep, utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252"));
    }

    bool riga(QList<QByteArray> &celle) override {
        celle.clear();
        QByteArray cella;
        bool tra = false;
        bool quotata = false;
        qint64 dimensione = 0;
        numeroRiga = m_linea + 1;
        for (;;) {
            const int c = m_f.prossimo();
            if (c < 0) {
                if (tra)
                    rifiuta(QStringLiteral("Riga %1: virgolette aperte e mai chiuse fino alla fine del file.")
                                .arg(numeroRiga));
                if (celle.isEmpty() && cella.isEmpty() && !quotata)
                    return false;
                celle.append(cella);
                return true;
            }
            if (++dimensione > m_limite)
                rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                            .arg(numeroRiga)
                            .arg(capacitaTesto(m_limite)));
            if (tra) {
                if (c == '"') {
                    if (m_f.guarda() == '"') {
                        m_f.prossimo();
                        cella.append('"');
                    } else {
                        tra = false;
                    }
                } else {
                    if (c == '\n')
                        ++m_linea;
                    cella.append(static_cast<char>(c));
                }
                continue;
            }
            if (c == '"' && cella.isEmpty() && !quotata) {
                tra = quotata = true;
            } else if (c == m_separatore) {
                celle.append(cella);
                cella.clear();
                quotata = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && m_f.guarda() == '\n')
                    m_f.prossimo();
                ++m_linea;
                if (celle.isEmpty() && cella.isEmpty() && !quotata) {
                    numeroRiga = m_linea + 1;
                    dimensione = 0;
                    continue; // a blank line
                }
                celle.append(cella);
                return true;
            } else {
                cella.append(static_cast<char>(c));
            }
        }
    }

private:
    LetturaFile m_f;
    const qint64 m_limite = limiteRiga();
    char m_separatore = ',';
    qint64 m_linea = 0;
};

} // namespace

namespace Csv {

// Any text may be a list: the format read when nothing else is recognised.
Somiglianza riconosci(const Testa &) {
    return Somiglianza::Ripiego;
}

std::unique_ptr<Lettore> apri(const Apertura &apertura) {
    return std::make_unique<LettoreTabella>(std::make_unique<TabellaCsv>(apertura.percorso), apertura);
}

} // namespace Csv

} // namespace Importazione
