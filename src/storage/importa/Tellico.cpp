// Tellico's video collections (.tc): a zip holding tellico.xml and its images, or the XML alone, pictures
// inside it (base64, after the entries) or in a folder beside it.
#include "Xml.h"

#include "FileSicuro.h"
#include "Piattaforma.h"
#include "Zip.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace Importazione {

namespace {

// Reads one Tellico XML stream. A first, separate pass collects the loans. The main reader then
// stops at the collection element, and each prossima() call reads up to and through the next
// entry. risolvi() drains the rest of the stream for embedded pictures, then looks a key up among
// them, in the zip, and in the folder beside the file.
class LettoreTellico final : public Lettore {
public:
    LettoreTellico(const QString &percorso, Compositore &comp) : m_comp(comp) {
        QString xml = percorso;
        QFile f(percorso);
        const QFileInfo fi(percorso);
        m_cartellaFile = fi.absolutePath();
        // Only a file that starts with the zip signature is extracted; for plain XML, `xml` stays
        // the given path and m_nelloZip stays empty.
        if (Piattaforma::apriFileNormale(f) && f.peek(4) == QByteArrayView("PK\x03\x04")) {
            if (!m_cartella.isValid())
                rifiuta(QStringLiteral("Impossibile creare una cartella temporanea."));
            // Each entry under a number of its own: an entry named twice would otherwise meet the first one's
            // file, and which of the two was meant cannot be told.
            for (const Zip::Estratta &e : Zip::estraiNumerate(percorso, m_cartella.path())) {
                // Two zip entries with the same name refuse the file, instead of one silently
                // replacing the other.
                if (m_nelloZip.contains(e.nome))
                    rifiuta(QStringLiteral("Il file %1 contiene due volte «%2»: non si può sapere quale dei due "
                                           "usare, il file è rifiutato.")
                                .arg(percorso, e.nome));
                m_nelloZip.insert(e.nome, e.file);
            }
            xml = m_nelloZip.value(QStringLiteral("tellico.xml"));
            if (xml.isEmpty())
                rifiuta(QStringLiteral("Il file %1 non contiene tellico.xml: non è una collezione di Tellico.")
                            .arg(percorso));
        }
        // Pictures are also looked for in "<name>_files" beside the file, e.g. "film_files" for
        // "film.tc".
        m_cercaIn.append(fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral("_files"));
        // The loans are read before the main reader is made, because Tellico writes them after the
        // entries.
        m_prestiti = prestiti(xml);
        m_xml = std::make_unique<LetturaXml>(xml);
        // Up to the first entry; the collection's type must be video.
        for (;;) {
            const auto t = m_xml->prossimo();
            if (t == QXmlStreamReader::EndDocument)
                rifiuta(QStringLiteral("Il file non contiene una collezione di Tellico."));
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto nome = m_xml->x().name();
            if (nome == QLatin1String("collection")) {
                // Any collection whose type attribute is not "3" is refused; the reader stays
                // positioned just inside the collection element.
                if (m_xml->x().attributes().value(QLatin1String("type")) != QLatin1String("3"))
                    rifiuta(QStringLiteral("La collezione di Tellico non è di video: niente da importare come film."));
                break;
            }
        }
    }
    // Walks the stream until the next entry start tag. Image elements met on the way are stored,
    // and other elements are skipped whole. The images and collection elements are entered rather
    // than skipped, so their children can be seen.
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
                // The entry's id picks its loan text from m_prestiti; an entry not on loan gets an
                // empty string.
                leggiVoce(v, m_prestiti.value(m_xml->x().attributes().value(QLatin1String("id")).toString()));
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
    // Draining the stream here sets m_finito, so any later prossima() returns false. The lookup
    // order is embedded picture, then the zip's "images/" entry, then the folder beside the file.
    QString risolvi(const QString &chiave, QString &motivo) override {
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
        // m_haIncorporate is checked as well, because the temporary folder is valid even when no
        // picture was written to it.
        if (m_incorporate.isValid() && QFileInfo::exists(m_incorporate.filePath(nome)) && m_haIncorporate)
            return m_incorporate.filePath(nome);
        if (const QString nelloZip = m_nelloZip.value(QStringLiteral("images/") + nome); !nelloZip.isEmpty())
            return nelloZip;
        // The folder beside the file: a link in it that points elsewhere is not followed.
        for (const QString &cartella : m_cercaIn) {
            const QString file = cartella + u'/' + nome;
            if (!QFileInfo::exists(file))
                continue;
            // A file found beside the collection is used only if it lies inside the imported
            // file's folder once links are resolved; otherwise the reason is recorded and an empty
            // result follows.
            if (dentroCartella(file, m_cartellaFile))
                return file;
            motivo = fuoriCartella();
        }
        return {};
    }
    QString descrizione() const override { return QStringLiteral("Collezione di video di Tellico"); }

private:
    // Reads the current entry's children up to its end tag into a Raccolta. A document that ends
    // mid-entry refuses the file. Each unknown, non-empty field is warned about once.
    void leggiVoce(Voce &v, const QString &prestito) {
        v = Voce{};
        Raccolta r;
        r.prestito = prestito;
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
                // Casts are a table; of each cast row only the first column (the name) is kept.
                r.cast = elenco(QStringLiteral("cast"), true);
                continue;
            }
            QString valore;
            static const QStringList kElenchi = {QStringLiteral("directors"),    QStringLiteral("genres"),
                                                 QStringLiteral("nationalitys"), QStringLiteral("languages"),
                                                 QStringLiteral("subtitles"),    QStringLiteral("studios"),
                                                 QStringLiteral("formats")};
            // A plural list's item tag is its name minus the last letter, e.g. "genres" gives
            // "genre" and "nationalitys" gives "nationality"; the items are joined with "; ".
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
            else if (campo == QLatin1String("plot"))
                r.trama = valore;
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
            else if (!Testo::subTrim(valore).isEmpty() && !kInterni.contains(campo))
                nonImportato(campo);
        }
        // The plot has a place only in notes left empty.
        if (!Testo::subTrim(r.note).isEmpty() && !Testo::subTrim(r.trama).isEmpty()) {
            // Notes win: when both notes and plot hold text, the plot is dropped and reported as a
            // field not imported.
            nonImportato(QStringLiteral("plot"));
            r.trama.clear();
        }
        r.componi(v.scheda, m_comp);
    }
    // The texts of the items of a list element; of a table's rows, the first column.
    QStringList elenco(const QString &voce, bool primaColonna) {
        // Depth starts at 1 for the list element itself. Every start tag that is not an item
        // raises it and every end tag lowers it, so nested elements are stepped over and the loop
        // ends at the list's own end tag.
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
    // Only the first column element is read; later columns and any other elements raise the depth
    // and are passed over until the row's end tag.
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
    // An image with an unusable id or blank content is ignored. Otherwise its base64 text is
    // decoded into the temporary folder, under the name risolvi() will look for; a write failure
    // refuses the import.
    void leggiImmagine() {
        const QString nome = nomeImmagine(m_xml->x().attributes().value(QLatin1String("id")).toString());
        const QString base64 = m_xml->testo();
        if (nome.isEmpty() || Testo::subTrim(base64).isEmpty())
            return;
        if (!m_incorporate.isValid())
            rifiuta(QStringLiteral("Impossibile creare una cartella temporanea."));
        m_haIncorporate = true;
        try {
            FileSicuro::scriviIntero(m_incorporate.filePath(nome), QByteArray::fromBase64(base64.toLatin1()));
        } catch (const ErroreScrittura &e) {
            rifiuta(
                QStringLiteral("Impossibile scrivere una locandina temporanea: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // Who has each entry on loan ("Mario Rossi, dal 01/03/2020"), by the entry's id: Tellico lists the loans after
    // the entries, so they are read first, in a pass of their own.
    static QHash<QString, QString> prestiti(const QString &xml) {
        // A second, independent reader over the same XML. Each borrower element sets the name that
        // the loan elements after it use. A loan without an entry id, or before any named
        // borrower, is dropped. A missing or invalid date leaves just the name, and a later loan
        // for the same entry replaces the earlier one. Entries, images, fields and filters are
        // skipped whole.
        QHash<QString, QString> trovati;
        LetturaXml l(xml);
        QString chi;
        for (;;) {
            const auto t = l.prossimo();
            if (t == QXmlStreamReader::EndDocument)
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto nome = l.x().name();
            if (nome == QLatin1String("borrower")) {
                chi = Testo::subTrim(l.x().attributes().value(QLatin1String("name")).toString());
            } else if (nome == QLatin1String("loan")) {
                const QXmlStreamAttributes a = l.x().attributes();
                const QString voce = a.value(QLatin1String("entryRef")).toString();
                const QDate dal = QDate::fromString(a.value(QLatin1String("loanDate")).toString(), Qt::ISODate);
                if (!voce.isEmpty() && !chi.isEmpty())
                    trovati.insert(voce, dal.isValid() ? chi + QStringLiteral(", dal ") +
                                                             dal.toString(QStringLiteral("dd/MM/yyyy"))
                                                       : chi);
            } else if (nome == QLatin1String("entry") || nome == QLatin1String("images") ||
                       nome == QLatin1String("fields") || nome == QLatin1String("filters")) {
                l.salta();
            }
        }
        return trovati;
    }
    // Each field name is warned about only once per file, however many entries hold it.
    void nonImportato(const QString &campo) {
        if (m_nonImportati.contains(campo))
            return;
        m_nonImportati.insert(campo);
        m_comp.avvisa(
            QStringLiteral("Il campo «%1» di Tellico non ha un posto nella scheda e non è importato.").arg(campo));
    }

    // Tellico's own bookkeeping and the loan's flag (the loan itself comes from the list of borrowers).
    inline static const QStringList kInterni = {QStringLiteral("id"), QStringLiteral("cdate"), QStringLiteral("mdate"),
                                                QStringLiteral("loaned")};

    Compositore &m_comp;
    QString m_cartellaFile;
    // Holds the zip's extracted entries; it lives as long as the reader, since the returned
    // picture paths point into it.
    QTemporaryDir m_cartella;
    QHash<QString, QString> m_nelloZip; // an entry's name in the zip, the file it was extracted to
    // Holds the decoded embedded pictures, written on demand by leggiImmagine().
    QTemporaryDir m_incorporate;
    bool m_haIncorporate = false;
    QHash<QString, QString> m_prestiti;
    QStringList m_cercaIn;
    std::unique_ptr<LetturaXml> m_xml;
    QSet<QString> m_nonImportati;
    qint64 m_riga = 0;
    // Set once the stream's end is reached, by prossima() or risolvi(), so neither reads past it.
    bool m_finito = false;
};

} // namespace

namespace Tellico {

// Any zip counts as a signature here; a zip without tellico.xml is refused later, when the reader
// is opened.
Somiglianza riconosci(const Testa &testa) {
    return testa.byte.startsWith("PK\x03\x04") || testa.minuscolo.contains("<tellico") ? Somiglianza::Firma
                                                                                       : Somiglianza::Nessuna;
}

std::unique_ptr<Lettore> apri(const Apertura &apertura) {
    return std::make_unique<LettoreTellico>(apertura.percorso, apertura.compositore);
}

} // namespace Tellico

} // namespace Importazione
