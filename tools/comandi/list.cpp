// list: the collections of a folder, one printable name per line.
#include "Strumento.h"

#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Testo.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

using namespace Strumento;

namespace {

// A file name as one unambiguous line: bytes that are not valid UTF-8 and control characters (a newline
// among them) are written as \xNN, and the backslash itself as \\.
QByteArray nomeStampabile(QByteArrayView nome) {
    QByteArray r;
    const auto byte = [&nome](qsizetype i) { return i < nome.size() ? static_cast<unsigned char>(nome[i]) : 0u; };
    const auto esadecimale = [&r](unsigned char b) {
        r += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    };
    for (qsizetype i = 0; i < nome.size();) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                esadecimale(b);
            else if (b == '\\')
                r += "\\\\";
            else
                r += char(b);
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here (no overlong forms, no surrogates), or 0.
        const unsigned char b1 = byte(i + 1);
        const auto segue = [&](qsizetype k) { return (byte(i + k) & 0xC0) == 0x80; };
        qsizetype n = 0;
        if (b >= 0xC2 && b <= 0xDF && segue(1))
            n = 2;
        else if (b >= 0xE0 && b <= 0xEF && segue(1) && segue(2) && !(b == 0xE0 && b1 < 0xA0) &&
                 !(b == 0xED && b1 > 0x9F))
            n = 3;
        else if (b >= 0xF0 && b <= 0xF4 && segue(1) && segue(2) && segue(3) && !(b == 0xF0 && b1 < 0x90) &&
                 !(b == 0xF4 && b1 > 0x8F))
            n = 4;
        // C1 controls and the two Unicode line separators break a line as surely as a newline.
        const bool controllo =
            (b == 0xC2 && b1 < 0xA0) || (b == 0xE2 && b1 == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9));
        if (n == 0 || controllo) {
            for (qsizetype k = 0; k < std::max<qsizetype>(n, 1); ++k)
                esadecimale(byte(i + k));
            i += std::max<qsizetype>(n, 1);
        } else {
            r += nome.sliced(i, n);
            i += n;
        }
    }
    return r;
}

int esegui(const QStringList &arg) {
    if (arg.size() > 1)
        esci(kUso, QStringLiteral("troppi argomenti"));
    const QString cartella = arg.isEmpty() ? Percorsi::cartellaProgramma() : arg[0];
    if (!QFileInfo(cartella).isDir())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + cartella);
    // The names as stored, so that one that is not valid text is still listed.
    QList<QByteArray> nomi;
    if (!Piattaforma::nomiDiFileNormali(cartella, &nomi))
        esci(kErrore,
             QStringLiteral("cartella non leggibile: ") + cartella + QStringLiteral(": ") + Motivo::diErrore(errno));
    nomi.removeIf([](const QByteArray &nome) { return nome.size() < 4 || nome.right(4).toLower() != ".dvd"; });
    // The open window's order, by the name as text, then by its bytes for names that read the same.
    std::sort(nomi.begin(), nomi.end(), [](const QByteArray &a, const QByteArray &b) {
        const QString ta = QString::fromUtf8(a), tb = QString::fromUtf8(b);
        if (Testo::precedeAZ(ta, tb))
            return true;
        return !Testo::precedeAZ(tb, ta) && a < b;
    });
    Uscente out;
    for (const QByteArray &nome : nomi)
        out.rigaGrezza(nomeStampabile(nome));
    return 0;
}

} // namespace

Comando comandoList() {
    return {QStringLiteral("list"), QStringLiteral("list [CARTELLA]"),
            QStringLiteral("Elenca le collezioni della cartella (predefinita: la cartella del programma), una per "
                           "riga: i file normali il cui nome finisce per .dvd. Nei nomi, i caratteri di controllo "
                           "(un a capo compreso) e i byte che non sono UTF-8 valido si scrivono \\xNN, la barra "
                           "rovescia \\\\."),
            esegui};
}
