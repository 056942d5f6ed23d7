/*
 * Chooses the name under which an attached file is stored, so that it fits the record's name field
 * and the file system's byte limit. `nomeConservato` tries three forms in turn: the name as given,
 * then its transliteration into the code page, then a shortened form carrying a hash. The field's
 * capacity comes from the File01 field description.
 */
#include "Allegati.h"

#include "FileSicuro.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace Allegati {

namespace {

qsizetype capacita() {
    return info(Campo::File01).capacita;
}

bool entroILimiti(const QString &nome) {
    return !nome.isEmpty() && nome.size() <= capacita() && FileSicuro::byteNome(nome) <= FileSicuro::kMassimoByteNome;
}

// The longest start of `testo` within both limits.
QString taglia(const QString &testo, qsizetype caratteri, qsizetype byte) {
    qsizetype usati = 0;
    qsizetype i = 0;
    // Each character's byte weight is measured alone, and the loop stops at the first character
    // that would exceed the byte budget, even if later ones are lighter.
    while (i < testo.size() && i < caratteri) {
        const qsizetype peso = FileSicuro::byteNome(testo.mid(i, 1));
        if (usati + peso > byte)
            break;
        usati += peso;
        ++i;
    }
    return testo.left(i);
}

QString conHash(const QString &nome) {
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(nome.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    // The extension stays, so the desktop still opens the file with the right program.
    const qsizetype punto = nome.lastIndexOf(u'.');
    // With punto > 0, a leading dot as in ".profile" is part of the base name, not an extension.
    QString estensione = punto > 0 ? Testo::traslittera(nome.mid(punto)) : QString();
    // An extension longer than 16 characters or one that would not transliterate is dropped, and
    // the whole name is hashed instead.
    if (estensione.size() > 16 || estensione.contains(u'?'))
        estensione.clear();
    const QString base = (punto > 0 && !estensione.isEmpty()) ? nome.left(punto) : nome;
    QString radice = Testo::traslittera(base);
    radice.replace(u'?', u'_');
    const QString coda = u'~' + hash + estensione;
    radice = Testo::subTrim(
        taglia(radice, capacita() - coda.size(), FileSicuro::kMassimoByteNome - FileSicuro::byteNome(coda)));
    return radice + coda;
}

} // namespace

bool nomeConservabile(const QString &nome) {
    return entroILimiti(nome) && Testo::rappresentabile(nome) && Testo::subTrim(nome) == nome;
}

QString nomeConservato(const QString &nome, const QString &cartella) {
    if (nomeConservabile(nome))
        return nome;
    const QString vicino = Testo::subTrim(Testo::traslittera(nome));
    // A "?" the transliteration put in place of a letter would make names of different files alike.
    if (nomeConservabile(vicino) && vicino.count(u'?') == nome.count(u'?') &&
        !QFileInfo(QDir(cartella).filePath(vicino)).exists() && !QFileInfo(QDir(cartella).filePath(vicino)).isSymLink())
        return vicino;
    return conHash(nome);
}

} // namespace Allegati
