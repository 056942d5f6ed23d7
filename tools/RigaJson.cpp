/*
 * Turns one JSON line into a SchedaDVD. leggi first scans the raw bytes for control characters
 * inside strings, then parses with Qt and requires an object. Each key other than "position" must
 * name a field and hold a string or null. The text is stored in its code-page form from vicino,
 * and when avvisi is given, descriviCambi reports transliterations, "?" substitutions and
 * truncation. The first error stops the loop, but fields already set on *scheda stay set.
 */
#include "RigaJson.h"

#include "Testo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace RigaJson {

namespace {

// Qt's parse error codes become Italian phrases. Any code not listed falls to the generic "errore
// di sintassi".
QString motivoJson(QJsonParseError::ParseError e) {
    switch (e) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("oggetto non chiuso da \"}\"");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("manca \":\" dopo il nome di un campo");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("elenco non chiuso da \"]\"");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("manca \",\" tra due valori");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("valore non valido");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("la riga finisce dentro un numero");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("numero non valido");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("sequenza con \"\\\" non valida");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("testo non in UTF-8 valido");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("testo non chiuso dalle virgolette");
    case QJsonParseError::MissingObject:
        return QStringLiteral("manca l'oggetto");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("troppi livelli annidati");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("riga troppo grande");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("caratteri in più dopo la fine dell'oggetto");
    default:
        return QStringLiteral("errore di sintassi");
    }
}

// JSON forbids raw control characters inside a string (they must be written as \n, \t, \u0001...); Qt's
// reader lets them through, so they are looked for first. The column (from 1) of the first one, or 0.
qsizetype controlloNelTesto(const QByteArray &riga) {
    // testo is true between an opening and a closing quote. Bytes outside strings are ignored.
    bool testo = false;
    for (qsizetype i = 0; i < riga.size(); ++i) {
        const auto c = static_cast<unsigned char>(riga[i]);
        if (!testo) {
            testo = c == '"';
        } else if (c == '\\') {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            ++i;
        } else if (c == '"') {
            testo = false;
        } else if (c < 0x20) {
            // Columns count bytes: in {"a":"x<TAB>"} the tab sits at index 7 and is reported at
            // column 8.
            return i + 1;
        }
    }
    return 0;
}

// The text as stored: letters the code page lacks in their nearest form, as the record window stores them.
QString vicino(const QString &testo) {
    return Testo::rappresentabile(testo) ? testo : Testo::traslittera(testo);
}

void descriviCambi(const QString &nome, const QString &testo, QStringList *avvisi) {
    // The warnings are computed on the trimmed text, so surrounding blanks produce none.
    const QString pulito = Testo::subTrim(testo);
    const QString forma = vicino(pulito);
    // Characters with no near form became "?"; the others took their nearest letter.
    const qsizetype fuori = forma.count(u'?') - pulito.count(u'?');
    qsizetype diverse = 0;
    // Low surrogates are skipped, so a character outside the BMP counts once, through its high
    // surrogate.
    for (qsizetype i = 0; i < pulito.size(); ++i)
        if (!pulito[i].isLowSurrogate() && !Testo::rappresentabile(QStringView(pulito).mid(i, 1)))
            ++diverse;
    // Characters outside the code page minus those that became "?" gives the number
    // transliterated. If 3 are outside and 1 became "?", 2 took a near letter.
    if (const qsizetype sostituite = diverse - fuori; sostituite > 0)
        avvisi->append(QStringLiteral("campo %1: lettere non disponibili nella codifica Windows-1252 scritte nella "
                                      "forma più vicina (%2)")
                           .arg(nome, forma));
    if (fuori == 1)
        avvisi->append(QStringLiteral("campo %1: 1 carattere non disponibile nella codifica Windows-1252 "
                                      "sostituito con \"?\"")
                           .arg(nome));
    else if (fuori > 1)
        avvisi->append(QStringLiteral("campo %1: %2 caratteri non disponibili nella codifica Windows-1252 "
                                      "sostituiti con \"?\"")
                           .arg(nome)
                           .arg(fuori));
    // Only keys that leggi has already matched to a field reach this point, so the index into
    // kCampi is not negative.
    const int campo = indiceCampo(nome.toStdString());
    // The length is measured in code-page bytes of the stored form, the same unit as the field's
    // capacity.
    const qsizetype lunghezza = Testo::aCp1252(forma).size();
    if (const int capacita = kCampi[campo].capacita; lunghezza > capacita)
        avvisi->append(
            QStringLiteral("campo %1: testo di %2 caratteri tagliato a %3").arg(nome).arg(lunghezza).arg(capacita));
}

} // namespace

bool leggi(const QByteArray &riga, SchedaDVD *scheda, QString *errore, QStringList *avvisi) {
    // This check runs before Qt's parser, because Qt accepts raw control characters inside
    // strings.
    if (const qsizetype colonna = controlloNelTesto(riga)) {
        *errore = QStringLiteral("JSON non valido: carattere di controllo dentro un testo alla colonna %1 "
                                 "(si scrive \\n, \\t o \\u00XX)")
                      .arg(colonna);
        return false;
    }
    QJsonParseError esito{};
    const QJsonDocument doc = QJsonDocument::fromJson(riga, &esito);
    if (esito.error != QJsonParseError::NoError) {
        *errore =
            QStringLiteral("JSON non valido: %1 alla colonna %2").arg(motivoJson(esito.error)).arg(esito.offset + 1);
        return false;
    }
    if (!doc.isObject()) {
        *errore = QStringLiteral("JSON non valido: la riga deve essere un oggetto {...}");
        return false;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == QStringLiteral("position"))
            continue; // what "show" prints; the file decides positions
        const int campo = indiceCampo(it.key().toStdString());
        if (campo < 0) {
            *errore = QStringLiteral("campo sconosciuto: ") + it.key();
            return false;
        }
        // Null passes this check, and toString turns it into an empty string, so null clears the
        // field.
        if (!it.value().isString() && !it.value().isNull()) {
            *errore = QStringLiteral("il campo %1 deve essere un testo").arg(it.key());
            return false;
        }
        const QString testo = it.value().toString();
        if (avvisi)
            descriviCambi(it.key(), testo, avvisi);
        // The code-page form is stored, and the record applies its own rules to text longer than
        // the field.
        scheda->setCampo(campoN(campo), vicino(testo));
    }
    return true;
}

} // namespace RigaJson
