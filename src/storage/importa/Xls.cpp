// Our own spreadsheet export: an HTML table Excel opens as a sheet (Esportazione.h), one record a row, the
// first row the header.
#include "Tabella.h"

namespace Importazione {

namespace {

// Appends the character of an HTML entity.
void aggiungiCarattere(QByteArray &dest, char32_t punto, bool utf8) {
    // Without UTF-8, the character is transliterated and converted to Windows-1252, so the cell
    // stays in the record's code page.
    const QString s = QString::fromUcs4(&punto, 1);
    if (utf8)
        dest.append(s.toUtf8());
    else
        dest.append(Testo::aCp1252(Testo::traslittera(s)));
}

// Decodes HTML entities. Anything not understood stays as literal text, e.g. "&#x41;" becomes "A",
// while "&foo;" and an "&" with no ";" after it are copied unchanged.
QByteArray decodificaEntita(QByteArrayView b, bool utf8) {
    QByteArray esito;
    esito.reserve(b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] != '&') {
            esito.append(b[i]);
            continue;
        }
        const qsizetype fine = b.indexOf(';', i);
        // The ";" must come within 10 bytes of the "&"; a farther one means this "&" is plain
        // text.
        if (fine < 0 || fine - i > 10) {
            esito.append('&');
            continue;
        }
        const QByteArrayView nome = b.sliced(i + 1, fine - i - 1);
        bool ok = true;
        if (nome == "amp")
            esito.append('&');
        else if (nome == "lt")
            esito.append('<');
        else if (nome == "gt")
            esito.append('>');
        else if (nome == "quot")
            esito.append('"');
        else if (nome == "apos")
            esito.append('\'');
        else if (nome == "nbsp")
            aggiungiCarattere(esito, 0xA0, utf8);
        else if (nome.startsWith('#')) {
            const bool esadecimale = nome.size() > 1 && (nome[1] == 'x' || nome[1] == 'X');
            const uint punto = nome.sliced(esadecimale ? 2 : 1).toUInt(&ok, esadecimale ? 16 : 10);
            // Zero, values past U+10FFFF and surrogates are not characters, so the entity is left
            // as written.
            ok = ok && punto > 0 && punto <= 0x10FFFF && !(punto >= 0xD800 && punto <= 0xDFFF);
            if (ok)
                aggiungiCarattere(esito, punto, utf8);
        } else {
            ok = false;
        }
        if (!ok) {
            esito.append('&');
            continue;
        }
        // The loop's ++i then steps past the ";".
        i = fine;
    }
    return esito;
}

// Read tag by tag.
class TabellaXls final : public Tabella {
public:
    // The table starts as Windows-1252 and switches to UTF-8 only when a meta tag declares
    // charset=utf-8.
    explicit TabellaXls(const QString &percorso) : m_f(percorso) {
        descrizione = QStringLiteral("Esportazione in Microsoft Excel di Cinarca (tabella HTML)");
    }
    // Scans byte by byte: text outside cells is ignored, tags are collected up to ">", and a row
    // ends at "</tr>". At the end of the file, a row that was begun and has cells is still
    // returned. Both a cell and a tag are capped at m_limite bytes.
    bool riga(QList<QByteArray> &celle) override {
        celle.clear();
        bool inRiga = false;
        bool inCella = false;
        QByteArray cella;
        QByteArray tag;
        for (;;) {
            const int c = m_f.prossimo();
            if (c < 0)
                return inRiga && !celle.isEmpty();
            if (c != '<') {
                if (inCella) {
                    cella.append(static_cast<char>(c));
                    if (cella.size() > m_limite)
                        troppo();
                }
                continue;
            }
            tag.clear();
            for (int t = m_f.prossimo(); t != '>'; t = m_f.prossimo()) {
                if (t < 0)
                    return inRiga && !celle.isEmpty();
                tag.append(static_cast<char>(t));
                if (tag.size() > m_limite)
                    troppo();
            }
            const QByteArray nome = nomeTag(tag);
            if (nome == "meta" && tag.toLower().contains("charset=utf-8"))
                utf8 = true;
            if (nome == "tr") {
                inRiga = true;
                // A new <tr> discards the cells of a row left without "</tr>" and counts the row.
                celle.clear();
                ++numeroRiga;
            } else if (nome == "/tr") {
                if (inRiga)
                    return true;
            } else if (nome == "td" || nome == "th") {
                inCella = true;
                cella.clear();
            } else if (nome == "/td" || nome == "/th") {
                // A cell's entities are decoded at its closing tag; a closing tag with no cell
                // open adds nothing.
                if (inCella)
                    celle.append(decodificaEntita(cella, utf8));
                inCella = false;
            } else if (inCella) {
                // A tag written inside a cell by an export that did not escape its text: kept as text.
                cella.append('<').append(tag).append('>');
            }
        }
    }

private:
    [[noreturn]] void troppo() const {
        rifiuta(
            QStringLiteral("Riga %1: una cella supera il limite di %2.").arg(numeroRiga).arg(capacitaTesto(m_limite)));
    }
    // Returns the tag's name in lower case, up to whitespace or "/", e.g. "TD class=x" gives "td"
    // and "br/" gives "br". A closing tag starts with "/", so it is measured to the first space
    // instead, e.g. "/tr" gives "/tr".
    static QByteArray nomeTag(const QByteArray &tag) {
        qsizetype fine = 0;
        while (fine < tag.size() && tag[fine] != ' ' && tag[fine] != '\t' && tag[fine] != '\n' && tag[fine] != '\r' &&
               tag[fine] != '/')
            ++fine;
        if (fine == 0 && tag.startsWith('/')) {
            fine = 1;
            while (fine < tag.size() && tag[fine] != ' ' && tag[fine] != '>')
                ++fine;
        }
        return tag.left(fine).toLower();
    }
    LetturaFile m_f;
    const qint64 m_limite = limiteRiga();
};

} // namespace

namespace Xls {

// Only Marcatura, since other HTML files contain these tags too; a stronger match from another row
// wins.
Somiglianza riconosci(const Testa &testa) {
    return testa.minuscolo.contains("<html") || testa.minuscolo.contains("<table") ? Somiglianza::Marcatura
                                                                                   : Somiglianza::Nessuna;
}

std::unique_ptr<Lettore> apri(const Apertura &apertura) {
    return std::make_unique<LettoreTabella>(std::make_unique<TabellaXls>(apertura.percorso), apertura);
}

} // namespace Xls

} // namespace Importazione
