// GCstar's film collections (.gcs): an XML file, the pictures beside it.
#include "Xml.h"

#include <QFileInfo>
#include <QSet>

namespace Importazione {

namespace {

// Streams a GCstar XML file: the constructor stops inside the collection element, each prossima
// consumes one item and composes it, and risolvi turns an image value into a file that may be
// read.
class LettoreGcstar final : public Lettore {
public:
    // For /x/film.gcs the pictures folder is /x/film_pictures. The loop leaves the reader just
    // after the collection start tag; an end of document before it, or a type other than
    // "GCfilms", throws.
    LettoreGcstar(const QString &percorso, Compositore &comp) : m_comp(comp), m_xml(percorso) {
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
    // Returns false at the end of the document. Elements other than item are passed to salta,
    // except a collection start, which is stepped into so that items within it are still found.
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
            // Set before any assegna, so the warnings it raises name this item (1-based).
            m_comp.riga = m_riga;
            v = Voce{};
            Raccolta r;
            // Since GCstar 1.2 the plain values are attributes; lists (and older files) are elements.
            const QXmlStreamAttributes attributi = m_xml.x().attributes();
            // Attributes are assigned first, then child elements, so a child with an attribute's
            // name overrides it.
            for (const QXmlStreamAttribute &a : attributi)
                assegna(r, v, a.name().toString(), a.value().toString(), {});
            // leggiRighe consumes each child through its end tag, so only the item's direct
            // children reach this loop.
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
    // Empty keys, that placeholder name and URLs give an empty path and leave motivo alone. Tried
    // in order: the key as given, then its base name in the pictures folder and in the file's
    // folder.
    QString risolvi(const QString &chiave, QString &motivo) override {
        if (chiave.isEmpty() || chiave == QLatin1String("images/no.png") || chiave.contains(QLatin1String("://")))
            return {};
        // Only pictures in the file's folder or below it are read: a path elsewhere (absolute, climbing out with
        // "..", or a link pointing out) would copy a file the person never meant to share into the posters.
        const QFileInfo fi(chiave);
        // Relative keys are taken from the GCstar file's folder; absolute ones stay as given and
        // must still pass dentroCartella.
        const QString data = fi.isRelative() ? m_cartella + u'/' + chiave : chiave;
        if (QFileInfo::exists(data) && dentroCartella(data, m_cartella))
            return data;
        // A file moved from another computer: the pictures folder beside it.
        for (const QString &c : {m_immagini, m_cartella})
            if (QFileInfo::exists(c + u'/' + fi.fileName()) && dentroCartella(c + u'/' + fi.fileName(), m_cartella))
                return c + u'/' + fi.fileName();
        // Sets the reason only when some candidate exists but lies outside; a picture missing
        // everywhere leaves motivo empty.
        if (QFileInfo::exists(data) || (QFileInfo::exists(m_immagini + u'/' + fi.fileName()) ||
                                        QFileInfo::exists(m_cartella + u'/' + fi.fileName())))
            motivo = fuoriCartella();
        return {};
    }
    QString descrizione() const override { return QStringLiteral("Collezione di film di GCstar"); }

private:
    // The element's text; for a list (<line><col>…</col></line>) the first column of each line in `righe`.
    QString leggiRighe(QStringList &righe) {
        QString testo;
        QXmlStreamReader &x = m_xml.x();
        // Level 1 is inside the element whose start tag the caller just read; only text at that
        // level makes up testo.
        int livello = 1;
        bool primaCol = false;
        while (livello > 0) {
            const auto t = m_xml.prossimo();
            if (t == QXmlStreamReader::StartElement) {
                ++livello;
                if (x.name() == QLatin1String("line"))
                    primaCol = true;
                else if (x.name() == QLatin1String("col") && primaCol) {
                    // The decrement undoes the increment above, the column counting as closed once
                    // testo() has read it. Later columns of the line add a level, so their text is
                    // skipped: <line><col>A</col><col>role</col></line><line><col>B</col></line>
                    // gives righe A, B.
                    righe.append(m_xml.testo());
                    --livello;
                    primaCol = false;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                --livello;
            } else if (t == QXmlStreamReader::Characters && livello == 1) {
                testo += x.text();
            } else if (t == QXmlStreamReader::EndDocument) {
                // Stops at a truncated end instead of waiting forever for the closing tags.
                break;
            }
        }
        return testo;
    }
    void assegna(Raccolta &r, Voce &v, const QString &nome, const QString &testo, const QStringList &righe) {
        // Lists become one string joined by "; "; plain text is trimmed. Below, rating "7" becomes
        // "7/10" while empty or "0" clears it; actors takes the list rows, or else the text split
        // at commas with empty parts dropped, so "A,,B" gives A and B.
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
            // Remembered per name, so a field on every item warns once per file.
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

    // Held by reference: the Compositore must outlive the reader.
    Compositore &m_comp;
    LetturaXml m_xml;
    QString m_cartella;
    QString m_immagini;
    QSet<QString> m_nonImportati;
    qint64 m_riga = 0;
};

} // namespace

namespace Gcstar {

// Looks only at the lowercased start of the file, and "gcfilms" may appear anywhere there, not
// only in the type attribute.
Somiglianza riconosci(const Testa &testa) {
    return testa.minuscolo.contains("<collection") && testa.minuscolo.contains("gcfilms") ? Somiglianza::Firma
                                                                                          : Somiglianza::Nessuna;
}

std::unique_ptr<Lettore> apri(const Apertura &apertura) {
    return std::make_unique<LettoreGcstar>(apertura.percorso, apertura.compositore);
}

} // namespace Gcstar

} // namespace Importazione
