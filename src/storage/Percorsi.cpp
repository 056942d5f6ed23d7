#include "Percorsi.h"

#include "Testo.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace Percorsi {

namespace {
QString g_cartella;

QString conSeparatore(QString cartella) {
    if (!cartella.endsWith(u'/'))
        cartella += u'/';
    return cartella;
}
} // namespace

QString cartellaProgramma() {
    if (g_cartella.isEmpty())
        g_cartella = conSeparatore(QCoreApplication::applicationDirPath());
    return g_cartella;
}

void impostaCartellaProgramma(const QString &cartella) {
    g_cartella = conSeparatore(QDir::fromNativeSeparators(cartella));
}

QString percorsoCollezione(const QString &nome) {
    return cartellaProgramma() + nome + QStringLiteral(".dvd");
}
QString cartellaFoto() {
    return cartellaProgramma() + QStringLiteral("Collezione_DVD/");
}
QString percorsoFoto(const QString &nome, qint64 posizione) {
    return cartellaFoto() + nome + QStringLiteral("_Foto_") + QString::number(posizione) + QStringLiteral(".jpg");
}
QString cartellaAllegati() {
    return cartellaProgramma() + QStringLiteral("Documenti_Allegati/");
}
QString percorsoPassword() {
    return cartellaProgramma() + QStringLiteral("unins000.dll");
}
QString percorsoGuida() {
    return cartellaProgramma() + QStringLiteral("Guida.pdf");
}
QString percorsoEsportazione() {
    return cartellaProgramma() + QStringLiteral("Collezione_DVD.xls");
}

QStringList elencaCollezioni(const QString &cartella) {
    QDir dir(cartella);
    // Regular files only: with QDir::System, named pipes, devices and broken links would be listed too.
    dir.setFilter(QDir::Files | QDir::Hidden);
    QStringList nomi;
    for (const QString &nome : dir.entryList()) {
        // Suffix compared without regard to case; a name that is only ".dvd" is still a collection file.
        if (nome.size() >= 4 && nome.right(4).compare(QStringLiteral(".dvd"), Qt::CaseInsensitive) == 0)
            nomi.append(nome);
    }
    std::stable_sort(nomi.begin(), nomi.end(),
                     [](const QString &a, const QString &b) { return Testo::precedeAZ(a, b); });
    return nomi;
}

} // namespace Percorsi
