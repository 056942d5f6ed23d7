/*
 * Keeps each collection's deleted records in a bin file beside it. The file holds a fixed header,
 * then fixed-size entries of id, time in milliseconds, poster size and raw record; each poster is
 * a separate file in a shared folder, named by collection and id. aggiungi writes the poster
 * before the entry and drops the oldest entries past the limits. togli and svuota remove entries
 * and posters, entries first. ripristina puts an entry back at the end of the collection through
 * one Trasloco move. rimuoviOrfane sweeps posters that no entry names.
 */
#include "Cestino.h"

#include "Archivio.h"
#include "Errori.h"
#include "FileSicuro.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Trasloco.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QtEndian>

namespace Cestino {

namespace {

constexpr QByteArrayView kIntestazione = "CINARCA-CESTINO-1\n";
// Each entry is three little-endian 8-byte numbers (id, time and poster size), then
// kDimensioneScheda bytes of record.
constexpr qsizetype kVoce = 3 * 8 + kDimensioneScheda;
// A bin is at most its entries and a little more: a larger file is not one.
constexpr qint64 kLimiteFile = qint64(kIntestazione.size()) + qint64(kMassimoSchede + 1) * kVoce;
// Limits for aggiungi's trimming, changed only by impostaLimiti.
int g_massimoSchede = kMassimoSchede;
qint64 g_massimoByte = kMassimoByte;

qint64 numero(const char *p) {
    return qFromLittleEndian<qint64>(p);
}
void aggiungiNumero(QByteArray &dati, qint64 n) {
    char b[8];
    qToLittleEndian<qint64>(n, b);
    dati.append(b, 8);
}

// Empty data is an empty bin with no fault. A bad length, an id below 1, a negative poster size or
// a repeated id refuses the whole file: the list comes back empty and difetto, which must not be
// null, says why.
QList<Voce> decodifica(const QByteArray &dati, QString *difetto) {
    QList<Voce> voci;
    if (dati.isEmpty())
        return voci;
    // A header followed by one and a half entries leaves a remainder, so it is refused.
    if (!dati.startsWith(kIntestazione) || (dati.size() - kIntestazione.size()) % kVoce != 0) {
        *difetto = QStringLiteral("non è un cestino di Cinarca o è incompleto");
        return {};
    }
    QSet<qint64> visti;
    for (qsizetype i = kIntestazione.size(); i < dati.size(); i += kVoce) {
        Voce v;
        v.id = numero(dati.constData() + i);
        v.quando = numero(dati.constData() + i + 8);
        v.locandina = numero(dati.constData() + i + 16);
        v.scheda = dati.mid(i + 24, kDimensioneScheda);
        if (v.id < 1 || v.locandina < 0 || visti.contains(v.id)) {
            *difetto = QStringLiteral("una voce non è valida");
            return {};
        }
        visti.insert(v.id);
        voci.append(v);
    }
    return voci;
}

// No entries give no bytes at all, not a lone header, which matches how decodifica reads empty
// data; each scheda must be kDimensioneScheda bytes for the file to read back.
QByteArray codifica(const QList<Voce> &voci) {
    QByteArray dati;
    if (voci.isEmpty())
        return dati;
    dati.reserve(kIntestazione.size() + voci.size() * kVoce);
    dati.append(kIntestazione);
    for (const Voce &v : voci) {
        aggiungiNumero(dati, v.id);
        aggiungiNumero(dati, v.quando);
        aggiungiNumero(dati, v.locandina);
        dati.append(v.scheda);
    }
    return dati;
}

void fallisci(const QString &motivo) {
    throw ErroreAccesso(QStringLiteral("cestino: %1").arg(motivo).toStdString());
}

void scriviBin(const QString &percorsoCollezione, const QList<Voce> &voci) {
    const QString p = percorso(percorsoCollezione);
    if (voci.isEmpty()) {
        // An empty bin is no file at all.
        if (QFileInfo::exists(p) && !QFile::remove(p))
            fallisci(QStringLiteral("%1: impossibile rimuoverlo").arg(QDir::toNativeSeparators(p)));
        return;
    }
    try {
        FileSicuro::scriviIntero(p, codifica(voci), FileSicuro::Bersaglio::Cestino);
    } catch (const ErroreScrittura &errore) {
        fallisci(QString::fromUtf8(errore.what()));
    }
}

// The posters of this collection's bin in the folder that no entry names: what a failure between the bin's two
// writes left. Removed quietly.
void rimuoviOrfane(const QString &nomeCollezione, const QList<Voce> &voci) {
    const QString cartella = Percorsi::cartellaCestino();
    if (!QFileInfo(cartella).isDir())
        return;
    QSet<qint64> nominate;
    for (const Voce &v : voci)
        nominate.insert(v.id);
    const QString prefisso = nomeCollezione + u'_';
    QDirIterator it(cartella, {prefisso + QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString nome = it.fileName();
        if (!nome.startsWith(prefisso))
            continue;
        // The id is what lies between the prefix and the four-character extension.
        const QStringView cifre = QStringView(nome).sliced(prefisso.size(), nome.size() - prefisso.size() - 4);
        bool ok = false;
        const qint64 id = cifre.toLongLong(&ok);
        // Only an id written in its plain form counts, so "Film_007.jpg" is left alone, as is any
        // poster that an entry still names.
        if (ok && id > 0 && cifre == QString::number(id) && !nominate.contains(id))
            QFile::remove(it.filePath());
    }
}

// An unreadable bin is renamed with a timestamp to the millisecond, and the write starts from an
// empty list; if the rename fails, nothing is written.
QList<Voce> leggiPerScrivere(const QString &percorsoCollezione) {
    try {
        return leggi(percorsoCollezione);
    } catch (const ErroreLettura &) {
        // Set aside, never overwritten: the person may still want what it holds.
        const QString p = percorso(percorsoCollezione);
        const QString altrove = p + QStringLiteral(".danneggiato-") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (!QFile::rename(p, altrove))
            fallisci(
                QStringLiteral("%1 è danneggiato e non può essere messo da parte").arg(QDir::toNativeSeparators(p)));
        return {};
    }
}

} // namespace

void impostaLimiti(int schede, qint64 byte) {
    // A schede value below 1 means the default, and larger values are capped, so 0 gives
    // kMassimoSchede; a byte value below 1 means the default, with no cap.
    g_massimoSchede = schede < 1 ? kMassimoSchede : std::min(schede, kMassimoSchede);
    g_massimoByte = byte < 1 ? kMassimoByte : byte;
}

QString Voce::titolo() const {
    // A record of any other size is not read, and its title is empty.
    return scheda.size() == kDimensioneScheda ? VistaScheda(scheda.constData()).campo(Campo::Titolo) : QString();
}

QString percorso(const QString &percorsoCollezione) {
    return percorsoCollezione + QStringLiteral(".cestino");
}

QString percorsoLocandina(const QString &nomeCollezione, qint64 id) {
    return Percorsi::cartellaCestino() + nomeCollezione + u'_' + QString::number(id) + QStringLiteral(".jpg");
}

QList<Voce> decodifica(const QByteArray &dati) {
    QString d;
    return decodifica(dati, &d);
}

QString difetto(const QByteArray &dati) {
    QString d;
    decodifica(dati, &d);
    return d;
}

QList<Voce> leggi(const QString &percorsoCollezione) {
    const QString p = percorso(percorsoCollezione);
    // A dangling symbolic link is not treated as missing and goes on to the read.
    if (!QFileInfo::exists(p) && !QFileInfo(p).isSymLink())
        return {};
    QString d;
    QList<Voce> voci;
    try {
        // Read failures and decoding faults end in the same message.
        voci = decodifica(FileSicuro::leggiIntero(p, kLimiteFile), &d);
    } catch (const ErroreLettura &errore) {
        d = QString::fromUtf8(errore.what());
    }
    if (!d.isEmpty())
        throw ErroreLettura(QStringLiteral("Il cestino %1 non può essere letto: %2.")
                                .arg(QDir::toNativeSeparators(p), d)
                                .toStdString());
    return voci;
}

qint64 byteLocandine(const QList<Voce> &voci) {
    qint64 byte = 0;
    for (const Voce &v : voci)
        byte += v.locandina;
    return byte;
}

// One past the largest id present, or 1 for an empty or unreadable bin.
qint64 prossimoId(const QString &percorsoCollezione) {
    qint64 id = 0;
    try {
        for (const Voce &v : leggi(percorsoCollezione))
            id = std::max(id, v.id);
    } catch (const ErroreLettura &) {
        // aggiungi sets it aside and begins again.
    }
    return id + 1;
}

void aggiungi(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id, QByteArrayView scheda,
              const QString &locandina) {
    QList<Voce> voci = leggiPerScrivere(percorsoCollezione);
    Voce nuova;
    nuova.id = id;
    nuova.quando = QDateTime::currentMSecsSinceEpoch();
    nuova.scheda = scheda.toByteArray();
    // The poster first: an entry never names one that is not there.
    if (QFileInfo(locandina).isFile()) {
        QByteArray byte;
        try {
            byte = FileSicuro::leggiIntero(locandina, kMassimoByte);
        } catch (const ErroreLettura &errore) {
            fallisci(QString::fromUtf8(errore.what()));
        }
        if (!QDir().mkpath(Percorsi::cartellaCestino()))
            fallisci(QStringLiteral("impossibile creare la cartella %1")
                         .arg(QDir::toNativeSeparators(Percorsi::cartellaCestino())));
        try {
            FileSicuro::scriviIntero(percorsoLocandina(nomeCollezione, id), byte, FileSicuro::Bersaglio::Cestino);
        } catch (const ErroreScrittura &errore) {
            fallisci(QString::fromUtf8(errore.what()));
        }
        // At least 1, so a zero-byte poster still counts as present when ripristina tests for a
        // size above 0.
        nuova.locandina = std::max<qint64>(byte.size(), 1);
    }
    voci.append(nuova);
    // The oldest go first; the newest always stays.
    qint64 byte = byteLocandine(voci);
    qsizetype via = 0;
    // With limits of 2 entries and 8 bytes, and poster sizes 5, 5, 5 after the append, the first
    // two go (3 > 2, then 10 > 8), leaving 5 bytes; the last entry is never dropped.
    while (voci.size() - via > 1 && (voci.size() - via > g_massimoSchede || byte > g_massimoByte))
        byte -= voci[via++].locandina;
    voci.remove(0, via);
    scriviBin(percorsoCollezione, voci);
    // The posters of the entries just dropped are no longer named, so this removes them.
    rimuoviOrfane(nomeCollezione, voci);
}

void togli(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id) {
    QList<Voce> voci;
    try {
        voci = leggi(percorsoCollezione);
    } catch (const ErroreLettura &) {
        // The poster is left in place as well in that case.
        return; // not this entry's bin any more
    }
    // Every entry with that id goes, and the bin is written only when one was found; the poster is
    // removed in either case.
    const auto resta = std::remove_if(voci.begin(), voci.end(), [&](const Voce &v) { return v.id == id; });
    if (resta != voci.end()) {
        voci.erase(resta, voci.end());
        scriviBin(percorsoCollezione, voci);
    }
    const QString locandina = percorsoLocandina(nomeCollezione, id);
    if (QFileInfo::exists(locandina))
        QFile::remove(locandina);
}

qint64 ripristina(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id) {
    // The lock, and whatever a killed writer left settled, before the bin is read.
    Trasloco trasloco(percorsoCollezione);
    QList<Voce> voci;
    try {
        voci = leggi(percorsoCollezione);
    } catch (const ErroreLettura &errore) {
        throw ErroreAccesso(errore.what());
    }
    const auto voce = std::find_if(voci.begin(), voci.end(), [&](const Voce &v) { return v.id == id; });
    if (voce == voci.end())
        throw ErroreAccesso(QStringLiteral("La scheda non è più nel cestino.").toStdString());
    const Voce v = *voce;
    voci.erase(voce);
    // The record is appended, so it takes the position after the records counted before it: after
    // 12 records it becomes the 13th.
    const qint64 posizione = trasloco.schedePrima() + 1;
    const QString appoggio = trasloco.appoggio() + u'/';
    // The new bin and the poster wait in the staging folder; the record is appended in the same move.
    if (!voci.isEmpty()) {
        // With entries left, the new bin is staged and moved into place; with none, the bin is
        // removed in the same move.
        FileSicuro::scriviIntero(appoggio + QStringLiteral("cestino"), codifica(voci));
        trasloco.metti(appoggio + QStringLiteral("cestino"), percorso(percorsoCollezione));
    } else {
        trasloco.togli(percorso(percorsoCollezione));
    }
    const QString locandina = percorsoLocandina(nomeCollezione, id);
    const QString destinazione = Percorsi::percorsoFoto(nomeCollezione, posizione);
    if (v.locandina > 0 && QFileInfo(locandina).isFile()) {
        // The poster is copied rather than renamed; the original in the bin is removed by the move
        // itself, through togli.
        if (!QFile::copy(locandina, appoggio + QStringLiteral("locandina")))
            fallisci(QStringLiteral("impossibile copiare %1").arg(QDir::toNativeSeparators(locandina)));
        trasloco.metti(appoggio + QStringLiteral("locandina"), destinazione);
        trasloco.togli(locandina);
    } else if (QFileInfo::exists(destinazione)) {
        // A poster left at the new position would show as this film's.
        trasloco.togli(destinazione);
    }
    // The raw record is handed to accoda as a single record, through a read-only buffer.
    QBuffer scheda;
    scheda.setData(v.scheda);
    scheda.open(QIODevice::ReadOnly);
    trasloco.accoda(&scheda, 1);
    trasloco.concludi();
    return posizione;
}

void svuota(const QString &percorsoCollezione, const QString &nomeCollezione) {
    // The collection's lock is taken through ArchivioDVD::blocca and held until blocco goes out of
    // scope.
    QLockFile blocco(ArchivioDVD::percorsoBlocco(percorsoCollezione));
    ArchivioDVD::blocca(blocco);
    // The entries first: a poster no entry names is swept later, never the reverse.
    const QString p = percorso(percorsoCollezione);
    if (QFileInfo::exists(p) && !QFile::remove(p))
        fallisci(QStringLiteral("%1: impossibile rimuoverlo").arg(QDir::toNativeSeparators(p)));
    // An empty list names no id, so every poster of this collection in the folder goes.
    rimuoviOrfane(nomeCollezione, {});
}

} // namespace Cestino
