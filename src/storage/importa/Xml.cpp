/*
 * Reads XML collection files through a bounded pull parser and turns the fields gathered from one
 * record into a stored record. LetturaXml gives the parser one more block of kBlocco bytes only
 * when it runs out of input, and the Sentinella scans each block's raw bytes first. prossimo() is
 * the gate every token passes through. It refuses oversized tokens, entity declarations and
 * references, and nesting deeper than kProfonditaMassima. testo() and salta() are built on it. The
 * free helpers tidy single values, and Raccolta::componi writes each field through the
 * Compositore, putting the loan, medium, format and either the notes or a shortened plot into the
 * notes field.
 */
#include "Xml.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Importazione {

// If the file cannot be opened, the failure goes to rifiuta with the reason that apriFileNormale
// wrote into motivo.
LetturaXml::LetturaXml(const QString &percorso) : m_file(percorso) {
    if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
        rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
}

QXmlStreamReader::TokenType LetturaXml::prossimo() {
    for (;;) {
        const auto t = m_x.readNext();
        // The parser starts with no data. A PrematureEndOfDocument error while the file still has
        // bytes only means it needs more input, so the next block is fed and the read is retried.
        // Only a real error, or the end of the file, passes through.
        if (t == QXmlStreamReader::Invalid && m_x.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
            !m_file.atEnd()) {
            // Cancellation is checked once per block read.
            Annullabile::controlla();
            QByteArray pezzo = m_file.read(kBlocco);
            // Counts the bytes fed since the last token came out. It is reset whenever a token is
            // returned, so it measures the one token still in progress.
            m_senzaToken += pezzo.size();
            // Text without end (one element of gigabytes) is refused before it is held.
            if (m_senzaToken > limiteToken())
                rifiuta(QStringLiteral("Riga %1: un elemento XML supera il limite di %2: rifiutato.")
                            .arg(m_x.lineNumber())
                            .arg(capacitaTesto(limiteToken())));
            // The sentinel must see the block before addData hands it to the parser.
            m_sentinella.esamina(pezzo);
            m_x.addData(pezzo);
            continue;
        }
        if (t == QXmlStreamReader::Invalid)
            rifiuta(QStringLiteral("Il file XML non è valido alla riga %1: %2")
                        .arg(m_x.lineNumber())
                        .arg(Motivo::italiano(m_x.errorString())));
        // Two checks: entityDeclarations() lists what the parser recognised, and the raw search of
        // the DTD text catches any '<!ENTITY' it did not report.
        if (t == QXmlStreamReader::DTD &&
            (!m_x.entityDeclarations().isEmpty() || m_x.text().contains(QLatin1String("<!ENTITY"))))
            rifiuta(QStringLiteral("Il file XML dichiara delle entità: rifiutato, perché così si nascondono "
                                   "espansioni senza fine."));
        // With every declaration refused, any reference still reported is one the parser could not
        // resolve by itself.
        if (t == QXmlStreamReader::EntityReference)
            rifiuta(
                QStringLiteral("Il file XML usa un'entità non dichiarata (riga %1): rifiutato.").arg(m_x.lineNumber()));
        // Depth rises on every start and falls on every end, so it equals the current nesting. The
        // 65th open level is refused.
        if (t == QXmlStreamReader::StartElement && ++m_profondita > kProfonditaMassima)
            rifiuta(QStringLiteral("Il file XML ha elementi annidati oltre %1 livelli (riga %2): rifiutato, perché "
                                   "nessuna collezione ne ha bisogno e servirebbe memoria senza limite.")
                        .arg(kProfonditaMassima)
                        .arg(m_x.lineNumber()));
        if (t == QXmlStreamReader::EndElement)
            --m_profondita;
        // Any token returned ends the run of bytes without one.
        m_senzaToken = 0;
        return t;
    }
}

// The state persists across calls, so a tag split between two blocks is picked up where it
// stopped. It tracks only enough to tell an attribute's '=' inside a start tag from the same byte
// in text, quoted values, comments, CDATA, processing instructions and declarations.
void LetturaXml::Sentinella::esamina(QByteArrayView pezzo) {
    using S = Stato;
    for (const char c : pezzo) {
        if (c == '\n')
            ++riga;
        switch (stato) {
        case S::Testo:
            if (c == '<')
                stato = S::Apertura;
            break;
        case S::Apertura:
            attributi = 0;
            // The byte after '<' picks the construct: '!' means a comment, CDATA or declaration,
            // '?' a processing instruction, anything else a tag. '<>' goes straight back to text.
            stato = c == '!' ? S::Esclamativo : c == '?' ? S::Istruzione : S::Tag;
            if (stato == S::Tag && c == '>')
                stato = S::Testo;
            break;
        case S::Esclamativo:
            consecutivi = 0;
            parentesi = 0;
            // Only the byte after '<!' is looked at: '-' leads to the comment state, '[' to CDATA,
            // anything else (such as DOCTYPE) to a declaration.
            stato = c == '-' ? S::Commento : c == '[' ? S::CData : S::Dichiarazione;
            break;
        // Only an '=' outside quotes counts, so in <a x="1=2" y='3'> the count is 2.
        case S::Tag:
            if (c == '"' || c == '\'') {
                virgoletta = c;
                daTag = true;
                stato = S::Virgolette;
            } else if (c == '=' && ++attributi > kAttributiMassimi) {
                rifiuta(QStringLiteral("Riga %1: un elemento XML ha più di %2 attributi: rifiutato, perché nessuna "
                                       "collezione ne ha tanti e leggerli richiederebbe un tempo senza misura.")
                            .arg(riga)
                            .arg(kAttributiMassimi));
            } else if (c == '>') {
                stato = S::Testo;
            }
            break;
        case S::Virgolette:
            if (c == virgoletta)
                stato = daTag ? S::Tag : S::Dichiarazione;
            break;
        case S::Commento:
            // consecutivi is updated after the check, so it holds the dashes just before this '>'.
            // '-->' ends the comment with consecutivi at 2.
            if (c == '>' && consecutivi >= 2)
                stato = S::Testo;
            consecutivi = c == '-' ? consecutivi + 1 : 0;
            break;
        case S::CData:
            if (c == '>' && consecutivi >= 2)
                stato = S::Testo;
            consecutivi = c == ']' ? consecutivi + 1 : 0;
            break;
        case S::Istruzione:
            // prima survives between calls, so a '?>' split across two blocks is still seen.
            if (c == '>' && prima == '?')
                stato = S::Testo;
            break;
        // parentesi follows the internal subset of a DOCTYPE, so a '>' inside '[...]' does not end
        // it. Quoted strings are skipped, so their brackets and '>' are ignored.
        case S::Dichiarazione:
            if (c == '"' || c == '\'') {
                virgoletta = c;
                daTag = false;
                stato = S::Virgolette;
            } else if (c == '[') {
                ++parentesi;
            } else if (c == ']' && parentesi > 0) {
                --parentesi;
            } else if (c == '>' && parentesi == 0) {
                stato = S::Testo;
            }
            break;
        }
        prima = c;
    }
}

// Called just after a StartElement, so the level starts at 1 and the loop returns at that
// element's own end. For <a>x<b>y</b>z</a>, called after <a>, the result is "xyz".
QString LetturaXml::testo() {
    QString t;
    int livello = 1;
    while (livello > 0) {
        // EndDocument stops the loop even if levels are still open.
        const auto k = prossimo();
        if (k == QXmlStreamReader::StartElement)
            ++livello;
        else if (k == QXmlStreamReader::EndElement)
            --livello;
        else if (k == QXmlStreamReader::Characters)
            t += m_x.text();
        else if (k == QXmlStreamReader::EndDocument)
            break;
        // Caps the total gathered from many small tokens, which the per-token bound in prossimo()
        // does not see.
        if (t.size() > limiteToken())
            rifiuta(QStringLiteral("Riga %1: un elemento XML supera il limite di %2: rifiutato.")
                        .arg(m_x.lineNumber())
                        .arg(capacitaTesto(limiteToken())));
    }
    return t;
}

// Same level counting as testo(), with the text thrown away.
void LetturaXml::salta() {
    int livello = 1;
    while (livello > 0) {
        const auto k = prossimo();
        if (k == QXmlStreamReader::StartElement)
            ++livello;
        else if (k == QXmlStreamReader::EndElement)
            --livello;
        else if (k == QXmlStreamReader::EndDocument)
            break;
    }
}

// Blank entries are dropped, so {" Al ", "", "Bo"} with ", " gives "Al, Bo" with no doubled
// separator. An all-blank list gives an empty string.
QString unisci(const QStringList &valori, const QString &separatore) {
    QStringList pieni;
    for (const QString &v : valori)
        if (!Testo::subTrim(v).isEmpty())
            pieni.append(Testo::subTrim(v));
    return pieni.join(separatore);
}

QString anno(const QString &data) {
    // The lookarounds demand exactly four digits standing alone. "12/05/1972" gives "1972", while
    // "19720" has no match and comes back unchanged. The first such group wins.
    static const QRegularExpression kQuattro(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto m = kQuattro.match(data);
    return m.hasMatch() ? m.captured(1) : data;
}

QString nomeImmagine(const QString &id) {
    const QString nome = QFileInfo(id).fileName();
    // fileName() drops the directory part, so "img/a.png" gives "a.png". A name of ".." or one
    // still holding a backslash gives empty.
    return (nome.isEmpty() || nome == QLatin1String("..") || nome.contains(u'\\')) ? QString() : nome;
}

namespace {
// Bytes in the record's code page, letters it lacks in their nearest form, as the store rule writes them.
qsizetype lunghezzaCp(const QString &t) {
    return Testo::aCp1252(Testo::rappresentabile(t) ? t : Testo::traslittera(t)).size();
}
bool fineFrase(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == QChar(0x2026);
}
} // namespace

// tagliato turns true as soon as the whole text does not fit, even when the result is empty. A
// sentence end counts only before whitespace or the end of the text, so "3.5" is no cut point.
// Both searches run backwards, so the first fit found is the longest.
QString tagliaAFineFrase(const QString &testo, qsizetype posto, bool &tagliato) {
    tagliato = false;
    if (lunghezzaCp(testo) <= posto)
        return testo;
    tagliato = true;
    // No room left, for example when other parts fill the notes: empty, but still marked as cut.
    if (posto <= 0)
        return {};
    // A prefix that fits is never longer than this: no letter is written as less than one byte but marks
    // joined to it, and a plot of megabytes is not measured again at every sentence end.
    const QString inizio = testo.left(4 * posto);
    // i stops at 1, so index 0 is never a cut point. The next character is read from the whole
    // text, so a sentence end at the edge of the prefix still sees what follows it.
    for (qsizetype i = inizio.size() - 1; i > 0; --i)
        if (fineFrase(inizio[i]) && (i + 1 == testo.size() || testo[i + 1].isSpace()) &&
            lunghezzaCp(inizio.left(i + 1)) <= posto)
            return inizio.left(i + 1);
    // No sentence ends soon enough: the last whole word, marked as cut.
    const QString puntini(QChar(0x2026));
    // The ellipsis is counted into the room. With "Uno due tre quattro cinque" and posto 12, the
    // space after "quattro" gives 19+1 bytes, too many, and the one after "tre" gives 11+1, so the
    // result is "Uno due tre…".
    for (qsizetype i = inizio.size() - 1; i > 0; --i)
        if (inizio[i].isSpace() && lunghezzaCp(Testo::subTrim(inizio.left(i)) + puntini) <= posto)
            return Testo::subTrim(inizio.left(i)) + puntini;
    // No space early enough: empty, and marked as cut.
    return {};
}

void Raccolta::componi(SchedaDVD &s, Compositore &c) const {
    c.testo(s, Campo::Titolo, titolo);
    c.testo(s, Campo::Originale, originale);
    c.testo(s, Campo::Regista, regista);
    c.testo(s, Campo::Nazione, nazione);
    c.testo(s, Campo::Anno, anno);
    c.testo(s, Campo::Genere, genere);
    c.testo(s, Campo::Durata, durata);
    c.testo(s, Campo::Giudizio, giudizio);
    c.testo(s, Campo::AltreLingue, lingue);
    c.testo(s, Campo::Sottotitoli, sottotitoli);
    c.testo(s, Campo::Distribuzione, distribuzione);
    c.testo(s, Campo::Collana, collana);
    c.testo(s, Campo::Posizione, posizione);
    const QString tutti = unisci(cast, QStringLiteral(", "));
    c.testo(s, Campo::Cast, tutti);
    // Protagonista is the first cast entry as listed, trimmed. An empty list gives an empty value.
    c.testo(s, Campo::Protagonista, cast.isEmpty() ? QString() : Testo::subTrim(cast.first()));
    // The record has no field for the medium, the loan or the plot: they go in the notes, after the comments.
    QStringList parti;
    if (!Testo::subTrim(prestito).isEmpty())
        parti.append(QStringLiteral("Prestato a: ") + Testo::subTrim(prestito));
    if (!Testo::subTrim(supporto).isEmpty())
        parti.append(QStringLiteral("Supporto: ") + Testo::subTrim(supporto));
    if (!Testo::subTrim(formato).isEmpty())
        parti.append(QStringLiteral("Formato: ") + Testo::subTrim(formato));
    // Notes from the file come first and the plot is then left out entirely. Only without notes
    // does the plot go first, ahead of loan, medium and format.
    if (!Testo::subTrim(note).isEmpty()) {
        parti.prepend(Testo::subTrim(note));
    } else if (!Testo::subTrim(trama).isEmpty()) {
        const QString separatore = QStringLiteral(" - ");
        // The room the plot must leave is the other parts joined plus one separator. With only
        // "Supporto: DVD" (13 bytes), resto is 13+3 = 16, so the plot gets capacita minus 16.
        const qsizetype resto = parti.isEmpty() ? 0 : lunghezzaCp(parti.join(separatore)) + lunghezzaCp(separatore);
        bool tagliata = false;
        const QString t = tagliaAFineFrase(Testo::subTrim(trama), info(Campo::Note).capacita - resto, tagliata);
        if (tagliata)
            c.avvisa(
                QStringLiteral("Riga %1: la trama è stata accorciata a fine frase per stare nelle note.").arg(c.riga));
        // An empty cut is not added, so the notes never start with a separator.
        if (!t.isEmpty())
            parti.prepend(t);
    }
    c.testo(s, Campo::Note, parti.join(QStringLiteral(" - ")));
}

} // namespace Importazione
