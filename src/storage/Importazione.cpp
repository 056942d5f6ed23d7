#include "Importazione.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "FileSicuro.h"
#include "Giornale.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Testo.h"
#include "Trasloco.h"
#include "Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Importazione {

namespace {

constexpr qint64 kBlocco = 64 * 1024;
// A poster larger than this is no poster.
constexpr qint64 kLimiteLocandina = 256LL * 1024 * 1024;
// Beyond this many notes the summary says how many more there were.
constexpr qsizetype kMassimoAvvisi = 200;
qint64 g_limiteRiga = 1024 * 1024;

[[noreturn]] void rifiuta(const QString &messaggio) {
    throw ErroreImportazione(messaggio.toStdString());
}

QString capacitaTesto(qint64 byte) {
    return byte >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(byte / (1024 * 1024))
                               : QStringLiteral("%1 byte").arg(byte);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. With `parziale`, a sequence cut at
// the end is accepted (a sample of the file).
bool utf8Valido(QByteArrayView b, bool parziale = false) {
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int seguiti = 0;
        unsigned minimo = 0;
        unsigned punto = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            seguiti = 1;
            minimo = 0x80;
            punto = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            seguiti = 2;
            minimo = 0x800;
            punto = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            seguiti = 3;
            minimo = 0x10000;
            punto = c & 0x07;
        } else {
            return false;
        }
        if (i + seguiti >= n)
            return parziale;
        for (int k = 1; k <= seguiti; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            punto = (punto << 6) | (p[i + k] & 0x3F);
        }
        if (punto < minimo || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF))
            return false;
        i += seguiti + 1;
    }
    return true;
}

QString normalizza(const QString &nome) {
    QString n = nome.simplified();
    while (n.endsWith(u':'))
        n.chop(1);
    return n.trimmed().toCaseFolded();
}

// ---- The store rule, counted: every cut and changed letter is reported.

class Compositore final {
public:
    Compositore(Resoconto &r) : m_r(r) {}
    qint64 riga = 0;

    void grezzo(SchedaDVD &s, Campo c, QByteArrayView byte) {
        byte = Testo::trimByte(byte);
        if (byte.size() > info(c).capacita) {
            ++m_r.tagliati;
            avvisa(QStringLiteral("Riga %1: il campo %2 è stato tagliato a %3 caratteri.")
                       .arg(riga)
                       .arg(Catalogo::nomeNeiMessaggi(c))
                       .arg(info(c).capacita));
        }
        s.setGrezzo(c, byte);
    }
    void testo(SchedaDVD &s, Campo c, QStringView valore) {
        QString t = Testo::subTrim(valore);
        if (!Testo::rappresentabile(t)) {
            ++m_r.traslitterati;
            const QString prima = t;
            t = Testo::traslittera(t);
            avvisa(QStringLiteral("Riga %1: nel campo %2 «%3» diventa «%4».")
                       .arg(riga)
                       .arg(Catalogo::nomeNeiMessaggi(c), prima.left(60), t.left(60)));
        }
        grezzo(s, c, Testo::aCp1252(t));
    }
    void avvisa(const QString &testo) {
        if (m_r.avvisi.size() < kMassimoAvvisi)
            m_r.avvisi.append(testo);
        else
            ++m_avvisiInPiu;
    }
    void chiudi() {
        if (m_avvisiInPiu > 0)
            m_r.avvisi.append(QStringLiteral("… e altri %1 avvisi.").arg(m_avvisiInPiu));
        m_avvisiInPiu = 0;
    }

private:
    Resoconto &m_r;
    qint64 m_avvisiInPiu = 0;
};

// ---- Buffered bytes of a file, read in blocks.

class Flusso final {
public:
    explicit Flusso(const QString &percorso) : m_file(percorso) {
        if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
            rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
    }
    int prossimo() {
        if (m_pos >= m_buffer.size() && !riempi())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    int guarda() {
        if (m_pos >= m_buffer.size() && !riempi())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    // The first bytes, without consuming them.
    QByteArray campione(qsizetype quanti) {
        QByteArray c = m_file.peek(quanti);
        return c;
    }
    QFile &file() { return m_file; }

private:
    bool riempi() {
        m_buffer.resize(kBlocco);
        const qint64 letti = m_file.read(m_buffer.data(), kBlocco);
        if (letti < 0)
            rifiuta(QStringLiteral("Impossibile leggere %1: %2")
                        .arg(m_file.fileName(), Motivo::italiano(m_file.errorString())));
        m_buffer.resize(letti);
        m_pos = 0;
        return letti > 0;
    }
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// ---- Sources of records.

struct Voce {
    SchedaDVD scheda;
    QString locandina; // a key the source resolves once every record is read
};

class Fonte {
public:
    virtual ~Fonte() = default;
    virtual bool prossima(Voce &voce) = 0;
    // The poster file for a key, or empty (with a note) when there is none.
    virtual QString risolvi(const QString &chiave) { return chiave; }
    virtual QString descrizione() const = 0;
    virtual QStringList colonne() const { return {}; }
    virtual QList<int> mappatura() const { return {}; }
    virtual qint64 riga() const = 0;
};

// Rows of cells from a table, in UTF-8 or Windows-1252.
class Tabella {
public:
    virtual ~Tabella() = default;
    virtual bool riga(QList<QByteArray> &celle) = 0;
    bool utf8 = false;
    qint64 numeroRiga = 0; // of the last row read, 1-based
    QString descrizione;
};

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
            if (++dimensione > g_limiteRiga)
                rifiuta(QStringLiteral("Riga %1: supera il limite di %2, il file non sembra un elenco di film.")
                            .arg(numeroRiga)
                            .arg(capacitaTesto(g_limiteRiga)));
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
    Flusso m_f;
    char m_separatore = ',';
    qint64 m_linea = 0;
};

// Appends the character of an HTML entity.
void aggiungiCarattere(QByteArray &dest, char32_t punto, bool utf8) {
    const QString s = QString::fromUcs4(&punto, 1);
    if (utf8)
        dest.append(s.toUtf8());
    else
        dest.append(Testo::aCp1252(Testo::traslittera(s)));
}

QByteArray decodificaEntita(QByteArrayView b, bool utf8) {
    QByteArray esito;
    esito.reserve(b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] != '&') {
            esito.append(b[i]);
            continue;
        }
        const qsizetype fine = b.indexOf(';', i);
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
        i = fine;
    }
    return esito;
}

// The spreadsheet export (an HTML table), read tag by tag.
class TabellaXls final : public Tabella {
public:
    explicit TabellaXls(const QString &percorso) : m_f(percorso) {
        descrizione = QStringLiteral("Esportazione in Microsoft Excel di Cinarca (tabella HTML)");
    }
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
                    if (cella.size() > g_limiteRiga)
                        troppo();
                }
                continue;
            }
            tag.clear();
            for (int t = m_f.prossimo(); t != '>'; t = m_f.prossimo()) {
                if (t < 0)
                    return inRiga && !celle.isEmpty();
                tag.append(static_cast<char>(t));
                if (tag.size() > g_limiteRiga)
                    troppo();
            }
            const QByteArray nome = nomeTag(tag);
            if (nome == "meta" && tag.toLower().contains("charset=utf-8"))
                utf8 = true;
            if (nome == "tr") {
                inRiga = true;
                celle.clear();
                ++numeroRiga;
            } else if (nome == "/tr") {
                if (inRiga)
                    return true;
            } else if (nome == "td" || nome == "th") {
                inCella = true;
                cella.clear();
            } else if (nome == "/td" || nome == "/th") {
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
        rifiuta(QStringLiteral("Riga %1: una cella supera il limite di %2.")
                    .arg(numeroRiga)
                    .arg(capacitaTesto(g_limiteRiga)));
    }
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
    Flusso m_f;
};

class FonteTabella final : public Fonte {
public:
    FonteTabella(std::unique_ptr<Tabella> t, const Opzioni &o, Compositore &comp) : m_t(std::move(t)), m_comp(comp) {
        QList<QByteArray> intestazione;
        if (!m_t->riga(intestazione))
            rifiuta(QStringLiteral("Il file è vuoto: nessuna riga da importare."));
        bool qualcuna = false;
        for (qsizetype i = 0; i < intestazione.size(); ++i) {
            const QByteArray &b = intestazione[i];
            QString nome = m_t->utf8 && utf8Valido(b) ? QString::fromUtf8(b) : Testo::daCp1252(b);
            nome = Testo::subTrim(nome);
            if (i == 0 && nome.startsWith(QChar(0xFEFF)))
                nome.remove(0, 1);
            const std::optional<Campo> trovato = Catalogo::campoPerNome(nome);
            int campo = trovato ? static_cast<int>(*trovato) : -1;
            for (const auto &[colonna, scelto] : o.mappa)
                if (normalizza(colonna) == normalizza(nome))
                    campo = scelto;
            m_colonne.append(nome);
            m_mappatura.append(campo);
            if (campo >= 0) {
                m_perCampo[static_cast<std::size_t>(campo)].append(static_cast<int>(i));
                qualcuna = true;
            } else if (!nome.isEmpty() && nome != QLatin1String("N.")) {
                comp.avvisa(
                    QStringLiteral("La colonna «%1» non corrisponde a nessun campo e non è importata.").arg(nome));
            }
        }
        if (!qualcuna)
            rifiuta(QStringLiteral("Nessuna colonna della prima riga corrisponde a un campo della scheda: "
                                   "indicare a quale campo va ciascuna colonna."));
    }
    bool prossima(Voce &v) override {
        QList<QByteArray> celle;
        if (!m_t->riga(celle))
            return false;
        m_comp.riga = m_t->numeroRiga;
        v = Voce{};
        for (int campo = 0; campo < kNumeroCampi; ++campo) {
            const QList<int> &colonne = m_perCampo[static_cast<std::size_t>(campo)];
            if (colonne.isEmpty())
                continue;
            // Two columns for one field are joined, so neither is lost.
            QByteArray valore;
            for (int i : colonne) {
                const QByteArrayView cella = i < celle.size() ? Testo::trimByte(celle[i]) : QByteArrayView();
                if (cella.isEmpty())
                    continue;
                if (!valore.isEmpty())
                    valore.append("; ");
                valore.append(cella);
            }
            if (m_t->utf8) {
                if (!utf8Valido(valore))
                    rifiuta(QStringLiteral("Riga %1: il testo non è UTF-8 valido, come il resto del file: "
                                           "il file è danneggiato o misto.")
                                .arg(m_t->numeroRiga));
                m_comp.testo(v.scheda, campoN(campo), QString::fromUtf8(valore));
            } else {
                m_comp.grezzo(v.scheda, campoN(campo), valore);
            }
        }
        return true;
    }
    QString descrizione() const override { return m_t->descrizione; }
    QStringList colonne() const override { return m_colonne; }
    QList<int> mappatura() const override { return m_mappatura; }
    qint64 riga() const override { return m_t->numeroRiga; }

private:
    std::unique_ptr<Tabella> m_t;
    Compositore &m_comp;
    QStringList m_colonne;
    QList<int> m_mappatura;
    std::array<QList<int>, kNumeroCampi> m_perCampo;
};

// ---- XML, read in blocks with a bound on any one token; no entity declarations.

class Xml final {
public:
    explicit Xml(const QString &percorso) : m_file(percorso) {
        if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
            rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
    }
    QXmlStreamReader::TokenType prossimo() {
        for (;;) {
            const auto t = m_x.readNext();
            if (t == QXmlStreamReader::Invalid && m_x.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                !m_file.atEnd()) {
                QByteArray pezzo = m_file.read(kBlocco);
                m_senzaToken += pezzo.size();
                // Text without end (one element of gigabytes) is refused before it is held.
                if (m_senzaToken > limiteToken())
                    rifiuta(QStringLiteral("Riga %1: un elemento XML supera il limite di %2: rifiutato.")
                                .arg(m_x.lineNumber())
                                .arg(capacitaTesto(limiteToken())));
                m_x.addData(pezzo);
                continue;
            }
            if (t == QXmlStreamReader::Invalid)
                rifiuta(QStringLiteral("Il file XML non è valido alla riga %1: %2")
                            .arg(m_x.lineNumber())
                            .arg(Motivo::italiano(m_x.errorString())));
            if (t == QXmlStreamReader::DTD &&
                (!m_x.entityDeclarations().isEmpty() || m_x.text().contains(QLatin1String("<!ENTITY"))))
                rifiuta(QStringLiteral("Il file XML dichiara delle entità: rifiutato, perché così si nascondono "
                                       "espansioni senza fine."));
            if (t == QXmlStreamReader::EntityReference)
                rifiuta(QStringLiteral("Il file XML usa un'entità non dichiarata (riga %1): rifiutato.")
                            .arg(m_x.lineNumber()));
            m_senzaToken = 0;
            return t;
        }
    }
    // The text up to the end of the current element; child elements' texts included.
    QString testo() {
        QString t;
        int livello = 1;
        while (livello > 0) {
            const auto k = prossimo();
            if (k == QXmlStreamReader::StartElement)
                ++livello;
            else if (k == QXmlStreamReader::EndElement)
                --livello;
            else if (k == QXmlStreamReader::Characters)
                t += m_x.text();
            else if (k == QXmlStreamReader::EndDocument)
                break;
            if (t.size() > limiteToken())
                rifiuta(QStringLiteral("Riga %1: un elemento XML supera il limite di %2: rifiutato.")
                            .arg(m_x.lineNumber())
                            .arg(capacitaTesto(limiteToken())));
        }
        return t;
    }
    // Skips the rest of the current element.
    void salta() {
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
    QXmlStreamReader &x() { return m_x; }
    // Embedded pictures make longer texts than any line of a table.
    static qint64 limiteToken() { return 64 * g_limiteRiga; }

private:
    QFile m_file;
    QXmlStreamReader m_x;
    qint64 m_senzaToken = 0;
};

QString unisci(const QStringList &valori, const QString &separatore) {
    QStringList pieni;
    for (const QString &v : valori)
        if (!Testo::subTrim(v).isEmpty())
            pieni.append(Testo::subTrim(v));
    return pieni.join(separatore);
}

// The four digits of a year inside a date, or the text as it is.
QString anno(const QString &data) {
    static const QRegularExpression kQuattro(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto m = kQuattro.match(data);
    return m.hasMatch() ? m.captured(1) : data;
}

// Fields of one record, gathered by name before they are composed.
struct Raccolta {
    QString titolo, originale, regista, nazione, anno, genere, durata, supporto, formato, note, giudizio, lingue,
        sottotitoli, distribuzione, collana, posizione;
    QStringList cast;
    void componi(SchedaDVD &s, Compositore &c) const {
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
        c.testo(s, Campo::Protagonista, cast.isEmpty() ? QString() : Testo::subTrim(cast.first()));
        // The record has no field for the medium: it goes in the notes, after the comments.
        QStringList parti;
        if (!Testo::subTrim(note).isEmpty())
            parti.append(Testo::subTrim(note));
        if (!Testo::subTrim(supporto).isEmpty())
            parti.append(QStringLiteral("Supporto: ") + Testo::subTrim(supporto));
        if (!Testo::subTrim(formato).isEmpty())
            parti.append(QStringLiteral("Formato: ") + Testo::subTrim(formato));
        c.testo(s, Campo::Note, parti.join(QStringLiteral(" - ")));
    }
};

// Images are named by the file, never by a path it gives.
QString nomeImmagine(const QString &id) {
    const QString nome = QFileInfo(id).fileName();
    return (nome.isEmpty() || nome == QLatin1String("..") || nome.contains(u'\\')) ? QString() : nome;
}

class FonteTellico final : public Fonte {
public:
    FonteTellico(const QString &percorso, Compositore &comp) : m_comp(comp) {
        QString xml = percorso;
        QFile f(percorso);
        if (Piattaforma::apriFileNormale(f) && f.peek(4) == QByteArrayView("PK\x03\x04")) {
            if (!m_cartella.isValid())
                rifiuta(QStringLiteral("Impossibile creare una cartella temporanea."));
            const QStringList nomi = Zip::estrai(percorso, m_cartella.path());
            if (!nomi.contains(QStringLiteral("tellico.xml")))
                rifiuta(QStringLiteral("Il file %1 non contiene tellico.xml: non è una collezione di Tellico.")
                            .arg(percorso));
            xml = m_cartella.filePath(QStringLiteral("tellico.xml"));
            m_cercaIn.append(m_cartella.filePath(QStringLiteral("images")));
        }
        const QFileInfo fi(percorso);
        m_cercaIn.append(fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral("_files"));
        m_xml = std::make_unique<Xml>(xml);
        // Up to the first entry; the collection's type must be video.
        for (;;) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndDocument)
                rifiuta(QStringLiteral("Il file non contiene una collezione di Tellico."));
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto nome = m_xml->x().name();
            if (nome == QLatin1String("collection")) {
                if (m_xml->x().attributes().value(QLatin1String("type")) != QLatin1String("3"))
                    rifiuta(QStringLiteral("La collezione di Tellico non è di video: niente da importare come film."));
                break;
            }
        }
    }
    bool prossima(Voce &v) override {
        while (!m_finito) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndDocument) {
                m_finito = true;
                break;
            }
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto nome = m_xml->x().name();
            if (nome == QLatin1String("entry")) {
                ++m_riga;
                m_comp.riga = m_riga;
                leggiVoce(v);
                return true;
            }
            if (nome == QLatin1String("image")) {
                leggiImmagine();
                continue;
            }
            if (nome != QLatin1String("images") && nome != QLatin1String("collection"))
                m_xml->salta();
        }
        return false;
    }
    QString risolvi(const QString &chiave) override {
        // Embedded pictures come after the entries: read them now.
        while (!m_finito) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndDocument)
                m_finito = true;
            else if (t == QXmlStreamReader::StartElement && m_xml->x().name() == QLatin1String("image"))
                leggiImmagine();
        }
        const QString nome = nomeImmagine(chiave);
        if (nome.isEmpty())
            return {};
        for (const QString &cartella : m_cercaIn)
            if (QFileInfo::exists(cartella + u'/' + nome))
                return cartella + u'/' + nome;
        return {};
    }
    QString descrizione() const override { return QStringLiteral("Collezione di video di Tellico"); }
    qint64 riga() const override { return m_riga; }

private:
    void leggiVoce(Voce &v) {
        v = Voce{};
        Raccolta r;
        QXmlStreamReader &x = m_xml->x();
        for (;;) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("entry"))
                break;
            if (t == QXmlStreamReader::EndDocument)
                rifiuta(QStringLiteral("Il file di Tellico finisce a metà di una scheda."));
            if (t != QXmlStreamReader::StartElement)
                continue;
            const QString campo = x.name().toString();
            if (campo == QLatin1String("casts")) {
                r.cast = elenco(QStringLiteral("cast"), true);
                continue;
            }
            QString valore;
            static const QStringList kElenchi = {QStringLiteral("directors"),    QStringLiteral("genres"),
                                                 QStringLiteral("nationalitys"), QStringLiteral("languages"),
                                                 QStringLiteral("subtitles"),    QStringLiteral("studios"),
                                                 QStringLiteral("formats")};
            if (kElenchi.contains(campo))
                valore = unisci(elenco(campo.chopped(1), false), QStringLiteral("; "));
            else
                valore = m_xml->testo();
            if (campo == QLatin1String("title"))
                r.titolo = valore;
            else if (campo == QLatin1String("origtitle"))
                r.originale = valore;
            else if (campo == QLatin1String("directors") || campo == QLatin1String("director"))
                r.regista = valore;
            else if (campo == QLatin1String("nationalitys") || campo == QLatin1String("nationality"))
                r.nazione = valore;
            else if (campo == QLatin1String("year"))
                r.anno = valore;
            else if (campo == QLatin1String("genres") || campo == QLatin1String("genre"))
                r.genere = valore;
            else if (campo == QLatin1String("running-time"))
                r.durata = valore.isEmpty() ? valore : valore + QStringLiteral(" min");
            else if (campo == QLatin1String("medium"))
                r.supporto = valore;
            else if (campo == QLatin1String("format") || campo == QLatin1String("formats"))
                r.formato = valore;
            else if (campo == QLatin1String("comments"))
                r.note = valore;
            else if (campo == QLatin1String("rating"))
                r.giudizio = valore.isEmpty() ? valore : valore + QStringLiteral("/5");
            else if (campo == QLatin1String("languages") || campo == QLatin1String("language"))
                r.lingue = valore;
            else if (campo == QLatin1String("subtitles") || campo == QLatin1String("subtitle"))
                r.sottotitoli = valore;
            else if (campo == QLatin1String("studios") || campo == QLatin1String("studio"))
                r.distribuzione = valore;
            else if (campo == QLatin1String("cover"))
                v.locandina = Testo::subTrim(valore);
            else if (!Testo::subTrim(valore).isEmpty())
                nonImportato(campo);
        }
        r.componi(v.scheda, m_comp);
    }
    // The texts of the items of a list element; of a table's rows, the first column.
    QStringList elenco(const QString &voce, bool primaColonna) {
        QStringList valori;
        QXmlStreamReader &x = m_xml->x();
        int livello = 1;
        while (livello > 0) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndElement)
                --livello;
            else if (t == QXmlStreamReader::EndDocument)
                break;
            else if (t == QXmlStreamReader::StartElement) {
                if (x.name() == voce) {
                    if (primaColonna) {
                        valori.append(primaColonnaDi());
                    } else {
                        valori.append(m_xml->testo());
                    }
                } else {
                    ++livello;
                }
            }
        }
        return valori;
    }
    QString primaColonnaDi() {
        QString prima;
        bool trovata = false;
        QXmlStreamReader &x = m_xml->x();
        int livello = 1;
        while (livello > 0) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndElement)
                --livello;
            else if (t == QXmlStreamReader::EndDocument)
                break;
            else if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("column") && !trovata) {
                    prima = m_xml->testo();
                    trovata = true;
                } else {
                    ++livello;
                }
            }
        }
        return prima;
    }
    void leggiImmagine() {
        const QString nome = nomeImmagine(m_xml->x().attributes().value(QLatin1String("id")).toString());
        const QString base64 = m_xml->testo();
        if (nome.isEmpty() || Testo::subTrim(base64).isEmpty())
            return;
        if (!m_incorporate.isValid())
            rifiuta(QStringLiteral("Impossibile creare una cartella temporanea."));
        if (m_cercaIn.isEmpty() || m_cercaIn.first() != m_incorporate.path())
            m_cercaIn.prepend(m_incorporate.path());
        try {
            FileSicuro::scriviIntero(m_incorporate.filePath(nome), QByteArray::fromBase64(base64.toLatin1()));
        } catch (const ErroreScrittura &e) {
            rifiuta(
                QStringLiteral("Impossibile scrivere una locandina temporanea: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    void nonImportato(const QString &campo) {
        if (m_nonImportati.contains(campo))
            return;
        m_nonImportati.insert(campo);
        m_comp.avvisa(
            QStringLiteral("Il campo «%1» di Tellico non ha un posto nella scheda e non è importato.").arg(campo));
    }

    Compositore &m_comp;
    QTemporaryDir m_cartella;
    QTemporaryDir m_incorporate;
    QStringList m_cercaIn;
    std::unique_ptr<Xml> m_xml;
    QSet<QString> m_nonImportati;
    qint64 m_riga = 0;
    bool m_finito = false;
};

class FonteGcstar final : public Fonte {
public:
    FonteGcstar(const QString &percorso, Compositore &comp) : m_comp(comp), m_xml(percorso) {
        const QFileInfo fi(percorso);
        m_cartella = fi.absolutePath();
        m_immagini = m_cartella + u'/' + fi.completeBaseName() + QStringLiteral("_pictures");
        for (;;) {
            const auto t = m_xml.prossimo();
            if (t == QXmlStreamReader::EndDocument)
                rifiuta(QStringLiteral("Il file non contiene una collezione di GCstar."));
            if (t == QXmlStreamReader::StartElement && m_xml.x().name() == QLatin1String("collection")) {
                if (m_xml.x().attributes().value(QLatin1String("type")) != QLatin1String("GCfilms"))
                    rifiuta(QStringLiteral("La collezione di GCstar non è di film: niente da importare."));
                break;
            }
        }
    }
    bool prossima(Voce &v) override {
        for (;;) {
            const auto t = m_xml.prossimo();
            if (t == QXmlStreamReader::EndDocument)
                return false;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.x().name() != QLatin1String("item")) {
                if (m_xml.x().name() != QLatin1String("collection"))
                    m_xml.salta();
                continue;
            }
            ++m_riga;
            m_comp.riga = m_riga;
            v = Voce{};
            Raccolta r;
            // Since GCstar 1.2 the plain values are attributes; lists (and older files) are elements.
            const QXmlStreamAttributes attributi = m_xml.x().attributes();
            for (const QXmlStreamAttribute &a : attributi)
                assegna(r, v, a.name().toString(), a.value().toString(), {});
            for (;;) {
                const auto k = m_xml.prossimo();
                if (k == QXmlStreamReader::EndElement && m_xml.x().name() == QLatin1String("item"))
                    break;
                if (k == QXmlStreamReader::EndDocument)
                    rifiuta(QStringLiteral("Il file di GCstar finisce a metà di una scheda."));
                if (k != QXmlStreamReader::StartElement)
                    continue;
                const QString nome = m_xml.x().name().toString();
                QStringList righe;
                const QString testo = leggiRighe(righe);
                assegna(r, v, nome, testo, righe);
            }
            r.componi(v.scheda, m_comp);
            return true;
        }
    }
    QString risolvi(const QString &chiave) override {
        if (chiave.isEmpty() || chiave == QLatin1String("images/no.png") || chiave.contains(QLatin1String("://")))
            return {};
        const QFileInfo fi(chiave);
        if (fi.isRelative() && QFileInfo::exists(m_cartella + u'/' + chiave))
            return m_cartella + u'/' + chiave;
        if (fi.isAbsolute() && fi.exists())
            return chiave;
        // A file moved from another computer: the pictures folder beside it.
        for (const QString &c : {m_immagini, m_cartella})
            if (QFileInfo::exists(c + u'/' + fi.fileName()))
                return c + u'/' + fi.fileName();
        return {};
    }
    QString descrizione() const override { return QStringLiteral("Collezione di film di GCstar"); }
    qint64 riga() const override { return m_riga; }

private:
    // The element's text; for a list (<line><col>…</col></line>) the first column of each line in `righe`.
    QString leggiRighe(QStringList &righe) {
        QString testo;
        QXmlStreamReader &x = m_xml.x();
        int livello = 1;
        bool primaCol = false;
        while (livello > 0) {
            const auto t = m_xml.prossimo();
            if (t == QXmlStreamReader::StartElement) {
                ++livello;
                if (x.name() == QLatin1String("line"))
                    primaCol = true;
                else if (x.name() == QLatin1String("col") && primaCol) {
                    righe.append(m_xml.testo());
                    --livello;
                    primaCol = false;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                --livello;
            } else if (t == QXmlStreamReader::Characters && livello == 1) {
                testo += x.text();
            } else if (t == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        return testo;
    }
    void assegna(Raccolta &r, Voce &v, const QString &nome, const QString &testo, const QStringList &righe) {
        const QString valore = righe.isEmpty() ? Testo::subTrim(testo) : unisci(righe, QStringLiteral("; "));
        if (nome == QLatin1String("title"))
            r.titolo = valore;
        else if (nome == QLatin1String("original"))
            r.originale = valore;
        else if (nome == QLatin1String("director"))
            r.regista = valore;
        else if (nome == QLatin1String("country"))
            r.nazione = valore;
        else if (nome == QLatin1String("date") || nome == QLatin1String("year"))
            r.anno = anno(valore);
        else if (nome == QLatin1String("genre"))
            r.genere = valore;
        else if (nome == QLatin1String("time"))
            r.durata = valore;
        else if (nome == QLatin1String("format"))
            r.supporto = valore;
        else if (nome == QLatin1String("video"))
            r.formato = valore;
        else if (nome == QLatin1String("comment"))
            r.note = valore;
        else if (nome == QLatin1String("rating"))
            r.giudizio =
                (valore.isEmpty() || valore == QLatin1String("0")) ? QString() : valore + QStringLiteral("/10");
        else if (nome == QLatin1String("actors"))
            r.cast = righe.isEmpty() ? valore.split(u',', Qt::SkipEmptyParts) : righe;
        else if (nome == QLatin1String("audio"))
            r.lingue = valore;
        else if (nome == QLatin1String("subt"))
            r.sottotitoli = valore;
        else if (nome == QLatin1String("serie"))
            r.collana = valore;
        else if (nome == QLatin1String("place") || nome == QLatin1String("location"))
            r.posizione = valore;
        else if (nome == QLatin1String("image"))
            v.locandina = valore;
        else if (!valore.isEmpty() && !kTecnici.contains(nome) && !m_nonImportati.contains(nome)) {
            m_nonImportati.insert(nome);
            m_comp.avvisa(
                QStringLiteral("Il campo «%1» di GCstar non ha un posto nella scheda e non è importato.").arg(nome));
        }
    }
    // GCstar's bookkeeping, of no use to a person.
    inline static const QStringList kTecnici = {
        QStringLiteral("id"),       QStringLiteral("gcsautoid"), QStringLiteral("added"),
        QStringLiteral("borrower"), QStringLiteral("lendDate"),  QStringLiteral("borrowings"),
        QStringLiteral("seen"),     QStringLiteral("favourite"), QStringLiteral("backpic"),
        QStringLiteral("rank"),     QStringLiteral("number"),    QStringLiteral("identifier"),
        QStringLiteral("tags"),     QStringLiteral("webPage"),   QStringLiteral("trailer"),
    };

    Compositore &m_comp;
    Xml m_xml;
    QString m_cartella;
    QString m_immagini;
    QSet<QString> m_nonImportati;
    qint64 m_riga = 0;
};

std::unique_ptr<Fonte> apriFonte(const QString &sorgente, const Opzioni &o, Compositore &comp, Formato *usato) {
    if (!QFileInfo(sorgente).isFile())
        rifiuta(QStringLiteral("Il file %1 non esiste o non è un file.").arg(sorgente));
    const Formato f = o.formato == Formato::Automatico ? riconosci(sorgente) : o.formato;
    if (usato)
        *usato = f;
    switch (f) {
    case Formato::Xls:
        return std::make_unique<FonteTabella>(std::make_unique<TabellaXls>(sorgente), o, comp);
    case Formato::Tellico:
        return std::make_unique<FonteTellico>(sorgente, comp);
    case Formato::Gcstar:
        return std::make_unique<FonteGcstar>(sorgente, comp);
    case Formato::Csv:
    case Formato::Automatico:
        break;
    }
    return std::make_unique<FonteTabella>(std::make_unique<TabellaCsv>(sorgente), o, comp);
}

// Title, director and year, A-Z folded: what makes two records the same film.
QByteArray chiave(const VistaScheda &s) {
    QByteArray k;
    for (Campo c : {Campo::Titolo, Campo::Regista, Campo::Anno}) {
        const QByteArrayView b = Testo::trimByte(s.grezzo(c));
        for (char ch : b)
            k.append((ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch);
        k.append('\0');
    }
    return k;
}

bool sembraImmagine(const QByteArray &testa) {
    return testa.startsWith("\xFF\xD8\xFF") || testa.startsWith("\x89PNG") || testa.startsWith("BM") ||
           testa.startsWith("GIF8");
}

// A poster copied into the staging folder of an import: done, refused because of the input's picture (the record
// still comes in, without it: the input's fault, reported), or not written (the whole import fails).
struct Copia {
    enum class Esito { Fatta, Fonte, Scrittura };
    Esito esito = Esito::Fatta;
    QString motivo;
};

// Qt's reason for a failed unbuffered write may be empty; the system's is then the one just set.
QString motivoScrittura(const QFileDevice &file) {
    const int numero = errno;
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QLatin1String("Unknown error") ? Motivo::diErrore(numero)
                                                                        : Motivo::italiano(motivo);
}

// The copies of an import, each on the disk before the moves begin. Each is sent towards the disk as it is
// written and waited for by a few threads of this class: one wait after another, as many as the posters, would
// make a large import many times slower, while waits made together are served together. A file stays open until
// its wait is over, so a failure the system met while writing it in the background is reported to it.
class Durevoli final {
public:
    Durevoli() = default;
    ~Durevoli() {
        {
            const std::lock_guard<std::mutex> blocco(m_mutex);
            m_fine = true;
        }
        m_cambio.notify_all();
        for (auto &t : m_thread)
            if (t.joinable())
                t.join();
    }
    Durevoli(const Durevoli &) = delete;
    Durevoli &operator=(const Durevoli &) = delete;

    // Empty, or the reason a copy handed over so far could not be made durable.
    QString aggiungi(std::unique_ptr<QFile> file) {
        // Started with the first copy: an import without posters has nothing to wait for.
        if (!m_thread.front().joinable())
            for (auto &t : m_thread)
                t = std::thread([this] { lavora(); });
        Piattaforma::avviaVersoDisco(*file, 0, file->size());
        std::unique_lock<std::mutex> blocco(m_mutex);
        // Few files open at once, whatever the number of posters.
        m_cambio.wait(blocco, [this] { return m_coda.size() < kInAttesa || !m_errore.isEmpty(); });
        m_coda.push_back(std::move(file));
        m_cambio.notify_all();
        return m_errore;
    }
    // Waits for every copy handed over; empty, or the first reason one could not be made durable.
    QString svuota() {
        std::unique_lock<std::mutex> blocco(m_mutex);
        m_cambio.wait(blocco, [this] { return (m_coda.empty() && m_attivi == 0) || !m_errore.isEmpty(); });
        return m_errore;
    }

private:
    void lavora() {
        std::unique_lock<std::mutex> blocco(m_mutex);
        for (;;) {
            m_cambio.wait(blocco, [this] { return m_fine || !m_coda.empty(); });
            if (m_coda.empty())
                return;
            std::unique_ptr<QFile> file = std::move(m_coda.front());
            m_coda.pop_front();
            ++m_attivi;
            blocco.unlock();
            QString motivo;
            if (!Piattaforma::scriviSuDisco(*file, &motivo))
                motivo = QDir::toNativeSeparators(file->fileName()) + QStringLiteral(": ") + motivo;
            file.reset();
            blocco.lock();
            --m_attivi;
            if (m_errore.isEmpty())
                m_errore = motivo;
            m_cambio.notify_all();
        }
    }
    static constexpr std::size_t kInAttesa = 128;
    std::array<std::thread, 4> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::deque<std::unique_ptr<QFile>> m_coda;
    int m_attivi = 0;
    QString m_errore;
    bool m_fine = false;
};

// The staging folder is removed whole if the import does not go through, so the copy is written in place
// (no temporary name and rename); `durevoli` makes it durable before the moves.
Copia copiaLocandina(const QString &da, const QString &a, Durevoli &durevoli) {
    using E = Copia::Esito;
    QFile ingresso(da);
    if (QString motivo; !Piattaforma::apriFileNormale(ingresso, &motivo))
        return {E::Fonte, motivo};
    if (ingresso.size() > kLimiteLocandina)
        return {E::Fonte, QStringLiteral("immagine troppo grande")};
    if (!sembraImmagine(ingresso.peek(8)))
        return {E::Fonte, QStringLiteral("non è un'immagine JPEG, PNG, BMP o GIF")};
    auto uscita = std::make_unique<QFile>(a);
    // Unbuffered: a short write (a full disk, a file-size limit) shows in the write's own count.
    if (!uscita->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {E::Scrittura, motivoScrittura(*uscita)};
    QByteArray pezzo;
    for (;;) {
        pezzo = ingresso.read(1024 * 1024);
        if (pezzo.isEmpty())
            break;
        for (qint64 scritti = 0; scritti < pezzo.size();) {
            const qint64 w = uscita->write(pezzo.constData() + scritti, pezzo.size() - scritti);
            if (w <= 0)
                return {E::Scrittura, motivoScrittura(*uscita)};
            scritti += w;
        }
    }
    if (ingresso.error() != QFileDevice::NoError) {
        uscita->remove();
        return {E::Fonte, Motivo::italiano(ingresso.errorString())};
    }
    if (const QString motivo = durevoli.aggiungi(std::move(uscita)); !motivo.isEmpty())
        return {E::Scrittura, motivo};
    return {};
}

QString nomeCollezione(const QString &percorso) {
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QLatin1String(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

} // namespace

Formato formatoDaNome(const QString &nome) {
    if (nome == QLatin1String("csv"))
        return Formato::Csv;
    if (nome == QLatin1String("xls"))
        return Formato::Xls;
    if (nome == QLatin1String("tellico"))
        return Formato::Tellico;
    if (nome == QLatin1String("gcstar"))
        return Formato::Gcstar;
    return Formato::Automatico;
}

QString nomeFormato(Formato formato) {
    switch (formato) {
    case Formato::Csv:
        return QStringLiteral("csv");
    case Formato::Xls:
        return QStringLiteral("xls");
    case Formato::Tellico:
        return QStringLiteral("tellico");
    case Formato::Gcstar:
        return QStringLiteral("gcstar");
    case Formato::Automatico:
        break;
    }
    return QStringLiteral("automatico");
}

Formato riconosci(const QString &percorso) {
    QFile f(percorso);
    QByteArray testa;
    if (Piattaforma::apriFileNormale(f))
        testa = f.read(4096);
    if (testa.startsWith("PK\x03\x04"))
        return Formato::Tellico;
    const QByteArray minuscolo = testa.toLower();
    if (minuscolo.contains("<tellico"))
        return Formato::Tellico;
    if (minuscolo.contains("<collection") && minuscolo.contains("gcfilms"))
        return Formato::Gcstar;
    if (minuscolo.contains("<html") || minuscolo.contains("<table"))
        return Formato::Xls;
    const QString suffisso = QFileInfo(percorso).suffix().toLower();
    if (suffisso == QLatin1String("tc"))
        return Formato::Tellico;
    if (suffisso == QLatin1String("gcs"))
        return Formato::Gcstar;
    if (suffisso == QLatin1String("xls") || suffisso == QLatin1String("html") || suffisso == QLatin1String("htm"))
        return Formato::Xls;
    return Formato::Csv;
}

QString Resoconto::riepilogo() const {
    QString t = QStringLiteral("Schede importate: %1.").arg(importate);
    if (saltate > 0)
        t += QStringLiteral("\nSchede saltate perché già presenti: %1.").arg(saltate);
    else if (doppioni > 0)
        t += QStringLiteral("\nSchede già presenti (stesso titolo, regista e anno) importate comunque: %1.")
                 .arg(doppioni);
    t += QStringLiteral("\nCampi tagliati alla loro lunghezza massima: %1.").arg(tagliati);
    t += QStringLiteral("\nCampi con lettere cambiate nella forma più vicina: %1.").arg(traslitterati);
    t += QStringLiteral("\nLocandine: %1.").arg(locandine);
    return t;
}

qint64 limiteRiga() {
    return g_limiteRiga;
}
void impostaLimiteRiga(qint64 byte) {
    g_limiteRiga = byte;
}

Anteprima anteprima(const QString &sorgente, const Opzioni &opzioni, int righe) {
    Resoconto r;
    Compositore comp(r);
    Anteprima a;
    auto fonte = apriFonte(sorgente, opzioni, comp, &a.formato);
    a.descrizione = fonte->descrizione();
    a.colonne = fonte->colonne();
    a.mappatura = fonte->mappatura();
    Voce v;
    while (a.schede.size() < righe && fonte->prossima(v)) {
        a.schede.append(v.scheda);
        a.conLocandina.append(!v.locandina.isEmpty());
    }
    return a;
}

Resoconto importa(const QString &sorgente, const QString &percorsoCollezione, const Opzioni &opzioni) {
    Resoconto r;
    Compositore comp(r);
    auto fonte = apriFonte(sorgente, opzioni, comp, nullptr);

    QSet<QByteArray> presenti;
    if (QFileInfo::exists(percorsoCollezione)) {
        ArchivioDVD esistente;
        esistente.apriInLettura(percorsoCollezione);
        const qint64 conta = esistente.subContaSchede();
        for (qint64 n = 1; n <= conta; ++n)
            presenti.insert(chiave(esistente.leggiVista(n)));
    }

    // The records wait in a temporary file, so memory does not grow with the input.
    QTemporaryFile attesa;
    if (!attesa.open())
        rifiuta(
            QStringLiteral("Impossibile creare un file temporaneo: %1").arg(Motivo::italiano(attesa.errorString())));
    QList<QPair<qint64, QString>> locandine;
    Voce v;
    while (fonte->prossima(v)) {
        ++r.lette;
        if (opzioni.avanzamento && !opzioni.avanzamento(r.lette))
            rifiuta(QStringLiteral("Importazione annullata: nessuna scheda è stata aggiunta."));
        const QByteArray k = chiave(v.scheda.vista());
        if (presenti.contains(k)) {
            ++r.doppioni;
            if (opzioni.saltaDoppioni) {
                ++r.saltate;
                continue;
            }
        } else {
            presenti.insert(k);
        }
        if (attesa.write(v.scheda.dati(), kDimensioneScheda) != kDimensioneScheda)
            rifiuta(QStringLiteral("Impossibile scrivere un file temporaneo: %1")
                        .arg(Motivo::italiano(attesa.errorString())));
        if (!v.locandina.isEmpty())
            locandine.append({r.importate, v.locandina});
        ++r.importate;
    }
    if (opzioni.rigoroso && (r.tagliati > 0 || r.traslitterati > 0))
        rifiuta(QStringLiteral("Importazione rifiutata: %1 campi andrebbero tagliati e %2 avrebbero lettere "
                               "cambiate.\n%3")
                    .arg(r.tagliati)
                    .arg(r.traslitterati)
                    .arg(r.avvisi.mid(0, 10).join(u'\n')));
    // The posters are found before anything is written, so a dry run counts them too.
    QList<QPair<qint64, QString>> trovate;
    for (const auto &[indice, chiaveLocandina] : locandine) {
        const QString file = fonte->risolvi(chiaveLocandina);
        if (file.isEmpty())
            comp.avvisa(QStringLiteral("Locandina «%1» non trovata.").arg(chiaveLocandina));
        else
            trovate.append({indice, file});
    }
    if (opzioni.prova || r.importate == 0) {
        r.locandine = trovate.size();
        comp.chiudi();
        return r;
    }
    if (!attesa.flush() || !attesa.seek(0))
        rifiuta(
            QStringLiteral("Impossibile rileggere un file temporaneo: %1").arg(Motivo::italiano(attesa.errorString())));
    const QString nome = nomeCollezione(percorsoCollezione);
    const auto nonRiuscita = [](const QString &motivo) {
        rifiuta(QStringLiteral("Importazione non riuscita, nessuna scheda è stata aggiunta e le locandine sono "
                               "rimaste come erano: %1")
                    .arg(motivo));
    };
    // A new collection is made empty first, so the change's journal is written for a file that is there.
    if (!QFileInfo::exists(percorsoCollezione)) {
        ArchivioDVD nuova;
        nuova.subApriArchivio(percorsoCollezione);
    }
    // Records and posters go in together, under the collection's lock from here to the end: the positions are
    // those under the lock, no other writer moves a poster meanwhile, and a kill at any instant leaves the
    // collection before or after, which the next open settles. Destroyed without concludi(), it changes nothing.
    Trasloco trasloco(percorsoCollezione);
    r.primaPosizione = trasloco.schedePrima() + 1;
    const qint64 ultima = trasloco.schedePrima() + r.importate;
    // A poster left at a new position from earlier is no film's: it goes with the staging folder, so a new
    // record never shows it, whether or not the input brings one of its own.
    const QString prefisso = Percorsi::cartellaFoto() + nome + QStringLiteral("_Foto_");
    QByteArray giaLi;
    try {
        giaLi = Giornale::locandinePresenti(prefisso, ultima);
    } catch (const ErroreAccesso &e) {
        nonRiuscita(QString::fromUtf8(e.what()));
    }
    const auto giaLa = [&giaLi](qint64 k) {
        return (static_cast<unsigned char>(giaLi[(k - 1) / 8]) >> ((k - 1) % 8)) & 1u;
    };
    QSet<qint64> conLocandina;
    Durevoli durevoli;
    for (const auto &[indice, file] : trovate) {
        const qint64 posizione = r.primaPosizione + indice;
        const QString nuova = trasloco.appoggio() + u'/' + QString::number(posizione) + QStringLiteral(".jpg");
        const Copia c = copiaLocandina(file, nuova, durevoli);
        if (c.esito == Copia::Esito::Scrittura)
            nonRiuscita(QStringLiteral("la locandina della scheda %1 (%2) non è stata scritta: %3")
                            .arg(posizione)
                            .arg(QFileInfo(file).fileName(), c.motivo));
        if (c.esito == Copia::Esito::Fonte) {
            comp.avvisa(QStringLiteral("Locandina della scheda %1 non importata (%2): %3")
                            .arg(posizione)
                            .arg(QFileInfo(file).fileName(), c.motivo));
            continue;
        }
        trasloco.metti(nuova, Percorsi::percorsoFoto(nome, posizione));
        conLocandina.insert(posizione);
        ++r.locandine;
    }
    if (const QString motivo = durevoli.svuota(); !motivo.isEmpty())
        nonRiuscita(QStringLiteral("le locandine non sono state scritte su disco: %1").arg(motivo));
    for (qint64 k = r.primaPosizione; k <= ultima; ++k)
        if (giaLa(k) && !conLocandina.contains(k))
            trasloco.togli(Percorsi::percorsoFoto(nome, k));
    trasloco.accoda(&attesa, r.importate);
    try {
        trasloco.concludi();
    } catch (const ErroreAccesso &e) {
        nonRiuscita(QString::fromUtf8(e.what()));
    }
    comp.chiudi();
    return r;
}

} // namespace Importazione
