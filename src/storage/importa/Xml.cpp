#include "Xml.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Importazione {

LetturaXml::LetturaXml(const QString &percorso) : m_file(percorso) {
    if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
        rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
}

QXmlStreamReader::TokenType LetturaXml::prossimo() {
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
            rifiuta(
                QStringLiteral("Il file XML usa un'entità non dichiarata (riga %1): rifiutato.").arg(m_x.lineNumber()));
        m_senzaToken = 0;
        return t;
    }
}

QString LetturaXml::testo() {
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

QString unisci(const QStringList &valori, const QString &separatore) {
    QStringList pieni;
    for (const QString &v : valori)
        if (!Testo::subTrim(v).isEmpty())
            pieni.append(Testo::subTrim(v));
    return pieni.join(separatore);
}

QString anno(const QString &data) {
    static const QRegularExpression kQuattro(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto m = kQuattro.match(data);
    return m.hasMatch() ? m.captured(1) : data;
}

QString nomeImmagine(const QString &id) {
    const QString nome = QFileInfo(id).fileName();
    return (nome.isEmpty() || nome == QLatin1String("..") || nome.contains(u'\\')) ? QString() : nome;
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

} // namespace Importazione
