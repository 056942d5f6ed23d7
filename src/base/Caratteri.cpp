#include "Caratteri.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

struct Sostituto {
    QString famiglia;
    // Font files some packages install outside the system's font folders, tried when the family is missing.
    QStringList file;
    // Tried in order when the family itself is missing: metric twins first.
    QStringList sostituti;
};

const Sostituto kSostituti[] = {
    {QStringLiteral("Tahoma"),
     {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"), QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")},
     {QStringLiteral("DejaVu Sans")}},
    {QStringLiteral("Verdana"), {}, {QStringLiteral("DejaVu Sans")}},
    {QStringLiteral("Arial"), {}, {QStringLiteral("Liberation Sans")}},
    {QStringLiteral("Courier New"), {}, {QStringLiteral("Liberation Mono")}},
};

} // namespace

void sostituisciCaratteri() {
    static bool fatto = false;
    if (fatto)
        return;
    fatto = true;
    for (const Sostituto &s : kSostituti) {
        if (!QFontDatabase::hasFamily(s.famiglia)) {
            // A file that will not load (-1) changes nothing: the substitutes below stand in.
            for (const QString &f : s.file)
                if (QFile::exists(f))
                    QFontDatabase::addApplicationFont(f);
        }
        // Qt looks for the named family first and turns to these only when it is missing.
        QFont::insertSubstitutions(s.famiglia, s.sostituti);
    }
}
