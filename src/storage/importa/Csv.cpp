// Text lists: one record a line, cells separated by commas, semicolons or tabs (the one the header uses most),
// in UTF-8 (with or without its mark) or Windows-1252, quoted cells as spreadsheets write them.
#include "Tabella.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QStringDecoder>
#include <QTemporaryFile>

#include <string>

namespace Importazione {

namespace {

// Which lines of a file are valid UTF-8, read once through: the encoding is chosen for the whole file, never per
// line or field.
struct EsameUtf8 {
    bool valido = true;
    qint64 primaNonValida = 0; // 1-based physical lines
    qint64 righeUtf8 = 0;      // valid lines with letters beyond ASCII: UTF-8 they are
    qint64 primaUtf8 = 0;
};

EsameUtf8 esamina(const QString &percorso, qint64 limite) {
    EsameUtf8 e;
    LetturaFile f(percorso);
    qint64 riga = 1;
    qint64 lunghezza = 0;
    int resto = 0;
    char32_t punto = 0, minimo = 0;
    bool nonValida = false, oltreAscii = false, dopoCr = false;
    const auto fineRiga = [&] {
        if (nonValida && e.valido) {
            e.valido = false;
            e.primaNonValida = riga;
        }
        if (!nonValida && oltreAscii && e.righeUtf8++ == 0)
            e.primaUtf8 = riga;
        nonValida = oltreAscii = false;
        ++riga;
        lunghezza = 0;
    };
    for (;;) {
        // Plain ASCII within a line, most of any list, in one sweep of the buffer.
        if (resto == 0) {
            const QByteArrayView b = f.pronti();
            qsizetype n = 0;
            while (n < b.size() && static_cast<unsigned char>(b[n]) < 0x80 && b[n] != '\r' && b[n] != '\n')
                ++n;
            if (n > 0) {
                lunghezza += n;
                if (lunghezza > limite)
                    rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                                .arg(riga)
                                .arg(capacitaTesto(limite)));
                dopoCr = false;
                f.salta(n);
            }
        }
        const int c = f.prossimo();
        if (c < 0)
            break;
        // A line this long is no list of films, and the look stops before reading gigabytes of it.
        if (++lunghezza > limite)
            rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                        .arg(riga)
                        .arg(capacitaTesto(limite)));
        if (resto > 0) {
            if ((c & 0xC0) == 0x80) {
                punto = (punto << 6) | char32_t(c & 0x3F);
                if (--resto == 0 && (punto < minimo || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF)))
                    nonValida = true;
                continue;
            }
            // A sequence cut short; the byte starts anew.
            nonValida = true;
            resto = 0;
        }
        if (c < 0x80) {
            // CR, LF and CR LF each end a line, as for the records.
            if (c == '\r' || (c == '\n' && !dopoCr))
                fineRiga();
            dopoCr = c == '\r';
            continue;
        }
        dopoCr = false;
        oltreAscii = true;
        if (c >= 0xC2 && c <= 0xDF) {
            resto = 1;
            punto = char32_t(c & 0x1F);
            minimo = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            resto = 2;
            punto = char32_t(c & 0x0F);
            minimo = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            resto = 3;
            punto = char32_t(c & 0x07);
            minimo = 0x10000;
        } else {
            nonValida = true;
        }
    }
    if (resto > 0)
        nonValida = true;
    fineRiga();
    return e;
}

// A UTF-16 file (its mark says which order) rewritten as UTF-8 into `uscita`, block by block.
void daUtf16(const QString &percorso, bool grandeFinale, QFile &uscita) {
    QFile ingresso(percorso);
    if (QString motivo; !Piattaforma::apriFileNormale(ingresso, &motivo))
        rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
    if (ingresso.size() % 2 != 0)
        rifiuta(QStringLiteral("Il file è in UTF-16 ma ha un numero dispari di byte: è troncato o non è un testo, "
                               "rifiutato."));
    QStringDecoder decodifica(grandeFinale ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    ingresso.read(2); // the mark
    char16_t ultima = 0;
    for (;;) {
        const QByteArray pezzo = ingresso.read(kBlocco);
        if (pezzo.isEmpty())
            break;
        const auto *u = reinterpret_cast<const uchar *>(pezzo.constData()) + pezzo.size() - 2;
        ultima = grandeFinale ? char16_t((u[0] << 8) | u[1]) : char16_t((u[1] << 8) | u[0]);
        const QString testo = decodifica(pezzo);
        if (decodifica.hasError())
            rifiuta(QStringLiteral("Il file è in UTF-16 ma contiene sequenze non valide (una metà di carattere "
                                   "senza l'altra): rifiutato."));
        const QByteArray utf8 = testo.toUtf8();
        if (uscita.write(utf8) != utf8.size())
            rifiuta(QStringLiteral("Impossibile scrivere un file temporaneo: %1")
                        .arg(Motivo::italiano(uscita.errorString())));
    }
    if (ingresso.error() != QFileDevice::NoError)
        rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, Motivo::italiano(ingresso.errorString())));
    // A half character at the very end, which the decoder would keep waiting for its other half.
    if (ultima >= 0xD800 && ultima <= 0xDBFF)
        rifiuta(QStringLiteral("Il file è in UTF-16 ma finisce a metà di un carattere: rifiutato."));
    if (!uscita.flush())
        rifiuta(
            QStringLiteral("Impossibile scrivere un file temporaneo: %1").arg(Motivo::italiano(uscita.errorString())));
}

// UTF-16 without its mark: every other byte of plain text is zero.
bool sembraUtf16SenzaSegno(QByteArrayView c) {
    qsizetype zeri[2] = {0, 0};
    for (qsizetype i = 0; i < c.size(); ++i)
        zeri[i % 2] += c[i] == '\0';
    const qsizetype meta = c.size() / 2;
    return meta >= 4 && (zeri[0] * 10 > meta * 8 || zeri[1] * 10 > meta * 8) &&
           (zeri[0] * 20 < meta || zeri[1] * 20 < meta);
}

class TabellaCsv final : public Tabella {
public:
    explicit TabellaCsv(const QString &percorso) {
        QByteArray c;
        {
            LetturaFile prova(percorso);
            c = prova.campione(kBlocco);
        }
        QString codifica;
        if (c.startsWith("\xFF\xFE") || c.startsWith("\xFE\xFF")) {
            // Read as the UTF-8 it is rewritten to.
            if (!m_utf16.open())
                rifiuta(QStringLiteral("Impossibile creare un file temporaneo: %1")
                            .arg(Motivo::italiano(m_utf16.errorString())));
            const bool be = c.startsWith("\xFE\xFF");
            daUtf16(percorso, be, m_utf16);
            codifica = be ? QStringLiteral("UTF-16 (big-endian)") : QStringLiteral("UTF-16 (little-endian)");
            m_f = std::make_unique<LetturaFile>(m_utf16.fileName());
            c = m_f->campione(kBlocco);
            utf8 = true;
        } else {
            if (sembraUtf16SenzaSegno(c))
                rifiuta(QStringLiteral("Il file sembra in UTF-16 ma non inizia con il segno che ne dice l'ordine "
                                       "dei byte (BOM): salvarlo in UTF-8, oppure in UTF-16 con il BOM."));
            m_f = std::make_unique<LetturaFile>(percorso);
            const EsameUtf8 esame = esamina(percorso, m_limite);
            utf8 = esame.valido;
            // The mark says UTF-8: a line that is not is damage, not another encoding.
            if (!utf8 && c.startsWith("\xEF\xBB\xBF"))
                rifiuta(QStringLiteral("Riga %1: il testo non è UTF-8 valido, come dice l'inizio del file: il file "
                                       "è danneggiato o misto. Salvarlo di nuovo tutto in UTF-8 o tutto in "
                                       "Windows-1252.")
                            .arg(esame.primaNonValida));
            codifica = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
            if (!utf8 && esame.righeUtf8 > 0)
                avvisi.append(QStringLiteral("Il file non è tutto in UTF-8 (la riga %1 non lo è) ed è letto tutto "
                                             "come Windows-1252. Righe che sembrano in UTF-8 e mostreranno lettere "
                                             "sbagliate (ad esempio «Ã¨» al posto di «è»): %2, la prima è la %3; "
                                             "controllarle.")
                                  .arg(esame.primaNonValida)
                                  .arg(esame.righeUtf8)
                                  .arg(esame.primaUtf8));
        }
        // The mark of UTF-8 is no text, whichever encoding the file is read in.
        if (c.startsWith("\xEF\xBB\xBF")) {
            for (int i = 0; i < 3; ++i)
                m_f->prossimo();
            c.remove(0, 3);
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
        descrizione = QStringLiteral("Testo CSV, separatore: %1, codifica: %2").arg(sep, codifica);
    }

    bool riga(QList<QByteArray> &celle) override {
        celle.clear();
        // A cell grows in a buffer kept from row to row and is copied out once whole: growing a new array byte
        // by byte cost more than all the rest of the reading.
        std::string &cella = m_cella;
        cella.clear();
        const auto fuori = [&cella] { return QByteArray(cella.data(), static_cast<qsizetype>(cella.size())); };
        bool tra = false;
        bool quotata = false;
        qint64 dimensione = 0;
        numeroRiga = m_linea + 1;
        for (;;) {
            // A run of bytes that are only text, taken at once.
            {
                const QByteArrayView b = m_f->pronti();
                qsizetype n = 0;
                for (; n < b.size(); ++n) {
                    const auto u = static_cast<unsigned char>(b[n]);
                    if (u < 0x20 || u == 0x7F || u == '"' || (!tra && u == static_cast<unsigned char>(m_separatore)))
                        break;
                }
                if (n > 0) {
                    dimensione += n;
                    if (dimensione > m_limite)
                        rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                                    .arg(numeroRiga)
                                    .arg(capacitaTesto(m_limite)));
                    cella.append(b.data(), static_cast<size_t>(n));
                    m_f->salta(n);
                }
            }
            const int c = m_f->prossimo();
            if (c < 0) {
                if (tra)
                    rifiuta(QStringLiteral("Riga %1: virgolette aperte e mai chiuse fino alla fine del file.")
                                .arg(numeroRiga));
                if (celle.isEmpty() && cella.empty() && !quotata)
                    return false;
                celle.append(fuori());
                return true;
            }
            if (++dimensione > m_limite)
                rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                            .arg(numeroRiga)
                            .arg(capacitaTesto(m_limite)));
            // Control characters (NUL and the like) are in no field: left out, and counted.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                controlloTolto();
                continue;
            }
            if (tra) {
                if (c == '"') {
                    if (m_f->guarda() == '"') {
                        m_f->prossimo();
                        cella.push_back('"');
                    } else {
                        tra = false;
                    }
                } else {
                    if (c == '\n')
                        ++m_linea;
                    cella.push_back(static_cast<char>(c));
                }
                continue;
            }
            if (c == '"' && cella.empty() && !quotata) {
                tra = quotata = true;
            } else if (c == m_separatore) {
                celle.append(fuori());
                cella.clear();
                quotata = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && m_f->guarda() == '\n')
                    m_f->prossimo();
                ++m_linea;
                if (celle.isEmpty() && cella.empty() && !quotata) {
                    numeroRiga = m_linea + 1;
                    dimensione = 0;
                    continue; // a blank line
                }
                celle.append(fuori());
                return true;
            } else {
                cella.push_back(static_cast<char>(c));
            }
        }
    }

private:
    QTemporaryFile m_utf16;
    std::unique_ptr<LetturaFile> m_f;
    const qint64 m_limite = limiteRiga();
    char m_separatore = ',';
    qint64 m_linea = 0;
    std::string m_cella;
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
