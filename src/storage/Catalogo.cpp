/*
 * Turns a field into the words shown for it, and a name back into a field. Names are compared only
 * after normalizza has evened out spacing, closing colons and case.
 */
#include "Catalogo.h"

#include <QStringList>

namespace Catalogo {

namespace {
QString daUtf8(std::string_view testo) {
    return QString::fromUtf8(testo.data(), static_cast<qsizetype>(testo.size()));
}

} // namespace

QString normalizza(const QString &nome) {
    QString n = nome.simplified();
    // "Titolo DVD ::" loses both colons and the space before them, then case-folds to "titolo
    // dvd".
    while (n.endsWith(u':'))
        n.chop(1);
    return n.trimmed().toCaseFolded();
}

QString intestazione(Campo c) {
    // The attachment fields have no words of their own: their layout name.
    if (static_cast<std::size_t>(c) >= kVoci.size())
        return nomeNeiMessaggi(c);
    return daUtf8(voce(c).intestazione);
}

QString didascalia(Campo c) {
    return intestazione(c) + u':';
}

QString nomeNeiMessaggi(Campo c) {
    return QString::fromLatin1(info(c).nome.data(), static_cast<qsizetype>(info(c).nome.size()));
}

std::optional<Campo> campoPerNome(const QString &nome) {
    const QString n = normalizza(nome);
    if (n.isEmpty())
        return std::nullopt;
    // The entries' headers and aliases are tried first, in kVoci order; layout names, which also
    // cover the attachment fields, come after.
    for (const Voce &v : kVoci) {
        if (n == intestazione(v.campo).toCaseFolded())
            return v.campo;
        for (const QString &alias : daUtf8(v.alias).split(u'|'))
            if (n == alias)
                return v.campo;
    }
    for (int i = 0; i < kNumeroCampi; ++i)
        if (n == nomeNeiMessaggi(campoN(i)).toCaseFolded())
            return campoN(i);
    return std::nullopt;
}

} // namespace Catalogo
