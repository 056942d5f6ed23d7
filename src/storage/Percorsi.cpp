#include "Percorsi.h"

#include "FileSicuro.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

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

QStringList nomiDerivati(const QString &nome) {
    const QString collezione = nome + QStringLiteral(".dvd");
    const QString blocco = collezione + QStringLiteral(".lock");
    // The largest position a collection file can hold.
    const qint64 ultima = std::numeric_limits<qint64>::max() / kDimensioneScheda;
    const QString locandina = QFileInfo(percorsoFoto(nome, ultima)).fileName();
    QStringList nomi{collezione,
                     blocco,
                     blocco + QStringLiteral(".rmlock"),
                     collezione + QStringLiteral(".giornale"),
                     locandina,
                     locandina + QStringLiteral(".eliminata")};
    for (const QString &n : QStringList(nomi))
        nomi.append(FileSicuro::nomeTemporaneo(n));
    return nomi;
}

QString motivoNomeTroppoLungo(const QString &nome) {
    qsizetype lunghezza = 0;
    qsizetype aggiunta = 0; // the most bytes a derived name adds to the collection's
    const qsizetype proprio = FileSicuro::byteNome(nome);
    for (const QString &n : nomiDerivati(nome)) {
        lunghezza = std::max(lunghezza, FileSicuro::byteNome(n));
        if (!n.endsWith(QLatin1String(FileSicuro::kSuffissoTemporaneo)))
            aggiunta = std::max(aggiunta, FileSicuro::byteNome(n) - proprio);
    }
    if (lunghezza <= FileSicuro::kMassimoByteNome)
        return {};
    return QStringLiteral("Attenzione: il nome della collezione di DVD è troppo lungo.\r\n\r\nI nomi dei file che "
                          "ne derivano (la collezione, le sue locandine e i suoi file di lavoro) devono restare entro "
                          "il limite di %1 byte per nome; il nome della collezione può quindi occupare al massimo %2 "
                          "byte, mentre quello indicato ne occupa %3 (una lettera accentata occupa 2 byte).")
        .arg(FileSicuro::kMassimoByteNome)
        .arg(FileSicuro::kMassimoByteNome - aggiunta)
        .arg(proprio);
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
