/*
 * Builds every path the program uses from one program folder: collection files, the poster folder
 * and poster names, attachments, bin, help and export file. It also checks collection names and
 * handles collections whose names are stored as bytes that do not survive the system's file-name
 * encoding. The folder is taken from the executable's directory on first use unless it was set
 * before, and it always ends with '/', so each path is just that folder followed by a name.
 */
#include "Percorsi.h"

#include "FileSicuro.h"
#include "Motivo.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace Percorsi {

namespace {
// Empty until the first `cartellaProgramma()` or `impostaCartellaProgramma()`; once set, it always
// ends with '/'.
QString g_cartella;

QString conSeparatore(QString cartella) {
    if (!cartella.endsWith(u'/'))
        cartella += u'/';
    return cartella;
}
} // namespace

// On the first call Qt's application object must exist, since `applicationDirPath` depends on it;
// later calls return the cached value.
QString cartellaProgramma() {
    if (g_cartella.isEmpty())
        g_cartella = conSeparatore(QCoreApplication::applicationDirPath());
    return g_cartella;
}

// Converts native separators to '/', so the names appended later join cleanly; every path built
// afterwards follows the new folder.
void impostaCartellaProgramma(const QString &cartella) {
    g_cartella = conSeparatore(QDir::fromNativeSeparators(cartella));
}

QString percorsoCollezione(const QString &nome) {
    return cartellaProgramma() + nome + QStringLiteral(".dvd");
}
QString cartellaFoto() {
    return cartellaProgramma() + QStringLiteral("Collezione_DVD/");
}
// For example, name "Film" and position 12 give "<folder>Collezione_DVD/Film_Foto_12.jpg".
QString percorsoFoto(const QString &nome, qint64 posizione) {
    return cartellaFoto() + nome + QStringLiteral("_Foto_") + QString::number(posizione) + QStringLiteral(".jpg");
}
QString cartellaAllegati() {
    return cartellaProgramma() + QStringLiteral("Documenti_Allegati/");
}
QString cartellaCestino() {
    return cartellaProgramma() + QStringLiteral("Cestino_DVD/");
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

QSettings impostazioniUtente() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Cinarca"), QStringLiteral("Cinarca"));
}

// Unlike `cartellaProgramma()`, this path is never cached or redirected, and it is empty when
// there is no application object.
QString cartellaEseguibili() {
    return QCoreApplication::instance() ? conSeparatore(QCoreApplication::applicationDirPath()) : QString();
}

// Each of the three names appears both bare and with ".exe", six entries in all.
QStringList nomiEseguibili() {
    QStringList nomi;
    for (const char *nome : {"cinarca", "cinarca-tool", "cinarca-pagine"})
        nomi << QLatin1String(nome) << QLatin1String(nome) + QStringLiteral(".exe");
    return nomi;
}

// Every file name a collection called `nome` gives rise to: six names, then the temporary name
// FileSicuro uses for each of them, twelve in all.
QStringList nomiDerivati(const QString &nome) {
    const QString collezione = nome + QStringLiteral(".dvd");
    const QString blocco = collezione + QStringLiteral(".lock");
    // The largest position a collection file can hold.
    const qint64 ultima = std::numeric_limits<qint64>::max() / kDimensioneScheda;
    // The poster for the largest position has the most digits, so its name is the longest any
    // poster of this collection can have.
    const QString locandina = QFileInfo(percorsoFoto(nome, ultima)).fileName();
    QStringList nomi{collezione,
                     blocco,
                     blocco + QStringLiteral(".rmlock"),
                     collezione + QStringLiteral(".giornale"),
                     locandina,
                     locandina + QStringLiteral(".eliminata")};
    // The loop walks a copy of the list, because appending to the list it walks would invalidate
    // the loop.
    for (const QString &n : QStringList(nomi))
        nomi.append(FileSicuro::nomeTemporaneo(n));
    return nomi;
}

bool carattereVietato(QChar c) {
    static const QString kVietati = QStringLiteral("\"*/:<>?\\°ÇÑçñ");
    return kVietati.contains(c);
}

// Length is not checked here; `motivoNomeTroppoLungo()` measures that in bytes.
bool nomeAmmesso(const QString &nome) {
    return !nome.isEmpty() && nome != QStringLiteral(".") && nome != QStringLiteral("..") &&
           std::none_of(nome.begin(), nome.end(), carattereVietato);
}

// Returns empty when every derived name fits within `kMassimoByteNome`. Otherwise it returns a
// message in which the allowed size is the limit minus the most bytes any non-temporary derived
// name adds to the collection's name.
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

// Regular and hidden files whose names end in ".dvd" in any case. The stable sort keeps the
// directory's order for names that `precedeAZ` ranks the same.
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

// True when the bytes decode and then encode back to themselves; a name written in another
// encoding fails this test.
bool nomeFedele(QByteArrayView byte) {
    const QByteArray originale = byte.toByteArray();
    return QFile::encodeName(QFile::decodeName(originale)) == originale;
}

// Raw byte names, so names that cannot be decoded are still seen; the list is empty when the
// folder cannot be listed. Each name kept also gets a Windows-1252 reading, used both for display
// and for the sort.
QList<CollezioneStraniera> collezioniStraniere(const QString &cartella) {
    QList<CollezioneStraniera> r;
    QList<QByteArray> nomi;
    if (!Piattaforma::nomiDiFileNormali(cartella, &nomi))
        return r;
    for (const QByteArray &nome : std::as_const(nomi)) {
        if (nome.size() >= 4 && nome.right(4).toLower() == ".dvd" && !nomeFedele(nome))
            r.append({nome, Testo::daCp1252(nome)});
    }
    std::sort(r.begin(), r.end(), [](const CollezioneStraniera &a, const CollezioneStraniera &b) {
        return Testo::precedeAZ(a.lettura, b.lettura);
    });
    return r;
}

// Returns empty on success, otherwise the Italian reason. `nuovo` is taken to end in a
// four-character suffix, which is chopped off to name the posters.
QString rinominaStraniera(const QString &cartella, const CollezioneStraniera &c, const QString &nuovo) {
    QString base = cartella;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QByteArray radice = QFile::encodeName(base);
    const QString destinazione = base + nuovo;
    // `exists()` follows links, so a broken link reports false; `isSymLink()` still refuses it.
    if (QFileInfo::exists(destinazione) || QFileInfo(destinazione).isSymLink())
        return QStringLiteral("Esiste già un file di nome %1.").arg(nuovo);
    // The bytes go to the system as they are: no text stands between the two names.
    if (std::rename((radice + c.byte).constData(), QFile::encodeName(destinazione).constData()) != 0)
        return QStringLiteral("Impossibile rinominare la collezione: %1").arg(Motivo::diErrore(errno));
    // Posters named after the old bytes follow; one that cannot is said, the collection is already renamed.
    const QByteArray vecchioPrefisso = c.byte.chopped(4) + "_Foto_";
    QString nuovoNome = nuovo;
    nuovoNome.chop(4);
    const QString foto = base + QStringLiteral("Collezione_DVD/");
    QList<QByteArray> locandine;
    QStringList mancate;
    // When the poster folder cannot be listed, no poster is moved and the result is still empty.
    if (Piattaforma::nomiDiFileNormali(foto, &locandine)) {
        for (const QByteArray &l : std::as_const(locandine)) {
            if (!l.startsWith(vecchioPrefisso))
                continue;
            // For example, old bytes "Vecchio.dvd" give the prefix "Vecchio_Foto_", so
            // "Vecchio_Foto_3.jpg" becomes "Nuovo_Foto_3.jpg" when `nuovo` is "Nuovo.dvd".
            const QString a =
                foto + nuovoNome + QStringLiteral("_Foto_") + QString::fromUtf8(l.mid(vecchioPrefisso.size()));
            // A target that already exists is never overwritten; that poster is added to the list
            // of those not renamed, in its Windows-1252 reading.
            if (QFileInfo::exists(a) ||
                std::rename((QFile::encodeName(foto) + l).constData(), QFile::encodeName(a).constData()) != 0)
                mancate.append(Testo::daCp1252(l));
        }
    }
    if (!mancate.isEmpty())
        return QStringLiteral("La collezione è stata rinominata, ma non le locandine %1.")
            .arg(mancate.join(QStringLiteral(", ")));
    return {};
}

} // namespace Percorsi
