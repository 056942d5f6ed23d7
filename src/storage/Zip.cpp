/*
 * Reads and writes zip archives through libarchive. Extraction in leggiVoci opens the file,
 * refuses entries by name, type, count and expanded size against Limiti, and writes regular
 * entries under their own names or numbered; estrai and estraiNumerate only choose the naming.
 * scrivi streams entries from disk or from generated content into a stored, uncompressed zip
 * written through a FileSicuro, calling conferma only after every entry and the archive's close
 * succeed, with a progress callback that can cancel and a hook given each chunk.
 */
#include "Zip.h"

#include "FileSicuro.h"
#include "Motivo.h"
#include "Piattaforma.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace Zip {

namespace {

// One MiB: the read and write chunk, and the slack added to the expansion bound.
constexpr qint64 kPezzo = 1024 * 1024;

[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreZip(messaggio.toStdString());
}

QString motivo(archive *a) {
    const char *testo = archive_error_string(a);
    // archive_error_string may return null when libarchive has no message.
    return testo ? Motivo::italiano(QString::fromUtf8(testo)) : QStringLiteral("errore sconosciuto");
}

// Deleters so the archive and entry handles are freed on every exit, exceptions included.
struct Chiudi {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct ChiudiScrittura {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct ChiudiVoce {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

} // namespace

bool nomeSicuro(const QString &nome) {
    // Colons and backslashes are refused as well, so no drive letter or backslash separator can
    // step out of the destination folder.
    if (nome.isEmpty() || nome.startsWith(u'/') || nome.contains(u'\\') || nome.contains(u':') ||
        nome.contains(QChar(0)))
        return false;
    const QStringList parti = nome.split(u'/');
    for (qsizetype i = 0; i < parti.size(); ++i) {
        const QString &p = parti[i];
        // A folder entry ends with '/', so only its last part may be empty.
        if ((p.isEmpty() && i + 1 < parti.size()) || p == QLatin1String("..") || p == QLatin1String("."))
            return false;
    }
    return true;
}

namespace {

// Every entry read, refused as estrai() says; a regular entry goes to `cartella`/<its number> when `numerate`,
// else to its own name below `cartella`, and a folder entry is made there.
QList<Estratta> leggiVoci(const QString &zip, const QString &cartella, const Limiti &limiti, bool numerate) {
    // Opened here, not by name in libarchive: a named pipe or a device is refused instead of waited on.
    QFile ingresso(zip);
    QString motivoApertura;
    if (!Piattaforma::apriFileNormale(ingresso, &motivoApertura))
        fallisci(QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(zip, motivoApertura));
    // The smaller of the absolute cap and the ratio times the archive's size plus one MiB: with
    // ratio 100 a 2 MiB archive may expand to 201 MiB.
    const qint64 massimo = std::min(limiti.totale, limiti.rapporto * ingresso.size() + kPezzo);
    std::unique_ptr<archive, Chiudi> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    // libarchive reads through the descriptor already opened and checked, in 64 KiB blocks.
    if (archive_read_open_fd(a.get(), ingresso.handle(), 64 * 1024) != ARCHIVE_OK)
        fallisci(QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(zip, motivo(a.get())));
    QList<Estratta> estratte;
    qint64 voci = 0;
    qint64 scritti = 0;
    QByteArray pezzo(kPezzo, Qt::Uninitialized);
    archive_entry *voce = nullptr;
    for (;;) {
        const int esito = archive_read_next_header(a.get(), &voce);
        if (esito == ARCHIVE_EOF)
            break;
        if (esito != ARCHIVE_OK)
            fallisci(QStringLiteral("L'archivio %1 è danneggiato: %2").arg(zip, motivo(a.get())));
        // Folder entries count toward the limit too.
        if (++voci > limiti.voci)
            fallisci(QStringLiteral("L'archivio contiene troppi file: rifiutato."));
        const char *utf8 = archive_entry_pathname_utf8(voce);
        // Without a UTF-8 name the raw name is decoded with the local 8-bit encoding.
        const QString nome = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(voce));
        if (!nomeSicuro(nome))
            fallisci(QStringLiteral("L'archivio contiene un percorso non ammesso (%1): rifiutato.").arg(nome));
        const auto tipo = archive_entry_filetype(voce);
        // Numbered names count regular entries only: folder entries are skipped below and never
        // reach the list.
        const QString destinazione = cartella + u'/' + (numerate ? QString::number(estratte.size()) : nome);
        if (tipo == AE_IFDIR) {
            if (!numerate && !QDir().mkpath(destinazione))
                fallisci(QStringLiteral("Impossibile creare la cartella %1.").arg(destinazione));
            continue;
        }
        if (tipo != AE_IFREG)
            fallisci(
                QStringLiteral("L'archivio contiene un collegamento o un file speciale (%1): rifiutato.").arg(nome));
        // An early refusal on the declared size, before any byte of the entry is written.
        if (archive_entry_size_is_set(voce) && scritti + archive_entry_size(voce) > massimo)
            fallisci(QStringLiteral("L'archivio si espande oltre ogni misura ragionevole (%1): rifiutato.").arg(nome));
        if (!numerate)
            QDir().mkpath(QFileInfo(destinazione).absolutePath());
        QFile uscita(destinazione);
        // An existing file is refused, so a repeated entry name never overwrites an earlier one or
        // anything already in the folder.
        if (uscita.exists() || !uscita.open(QIODevice::WriteOnly))
            fallisci(QStringLiteral("Impossibile scrivere %1: %2")
                         .arg(destinazione, Motivo::italiano(uscita.errorString())));
        // The header's size, checked against the limits above, bounds the entry too: libarchive compares the two
        // only once the entry has ended, after every byte of a lying one would be on the disk.
        const qint64 dichiarati = archive_entry_size_is_set(voce) ? archive_entry_size(voce) : -1;
        qint64 diQuesta = 0;
        for (;;) {
            const la_ssize_t letti = archive_read_data(a.get(), pezzo.data(), static_cast<size_t>(pezzo.size()));
            if (letti < 0)
                fallisci(QStringLiteral("L'archivio %1 è danneggiato: %2").arg(zip, motivo(a.get())));
            if (letti == 0)
                break;
            scritti += letti;
            diQuesta += letti;
            // Counted on what comes out, not only on what the header declares: a bomb lies in its header.
            if (scritti > massimo || (dichiarati >= 0 && diQuesta > dichiarati))
                fallisci(
                    QStringLiteral("L'archivio si espande oltre ogni misura ragionevole (%1): rifiutato.").arg(nome));
            if (uscita.write(pezzo.constData(), letti) != letti)
                fallisci(QStringLiteral("Impossibile scrivere %1: %2")
                             .arg(destinazione, Motivo::italiano(uscita.errorString())));
        }
        if (!uscita.flush())
            fallisci(QStringLiteral("Impossibile scrivere %1: %2")
                         .arg(destinazione, Motivo::italiano(uscita.errorString())));
        estratte.append({nome, destinazione});
    }
    return estratte;
}

} // namespace

QStringList estrai(const QString &zip, const QString &cartella, const Limiti &limiti) {
    QStringList nomi;
    for (const Estratta &e : leggiVoci(zip, cartella, limiti, false))
        nomi.append(e.nome);
    return nomi;
}

QList<Estratta> estraiNumerate(const QString &zip, const QString &cartella, const Limiti &limiti) {
    return leggiVoci(zip, cartella, limiti, true);
}

namespace {
struct Uscita {
    FileSicuro *file;
};
la_ssize_t scriviCb(archive *, void *dati, const void *buffer, size_t quanti) {
    auto *u = static_cast<Uscita *>(dati);
    // libarchive takes -1 as a failed write, and the FileSicuro error then explains it.
    return u->file->scrivi(static_cast<const char *>(buffer), static_cast<qint64>(quanti))
               ? static_cast<la_ssize_t>(quanti)
               : -1;
}
} // namespace

void scrivi(const QString &zip, const QList<Voce> &voci, const Avanzamento &avanzamento,
            const std::function<void(const Voce &, const QByteArray &)> &dopoOgni) {
    FileSicuro file(zip);
    if (!file.apri())
        fallisci(QStringLiteral("Impossibile creare %1: %2").arg(zip, file.errore()));
    Uscita uscita{&file};
    std::unique_ptr<archive, ChiudiScrittura> a(archive_write_new());
    archive_write_set_format_zip(a.get());
    // Stored: posters are compressed already, and the collection is small beside them.
    archive_write_set_options(a.get(), "zip:compression=store");
    // Large blocks: one write call per MiB, not per 10 KiB.
    archive_write_set_bytes_per_block(a.get(), 1024 * 1024);
    // No padding of the last block to the full block size.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archive_write_open(a.get(), &uscita, nullptr, scriviCb, nullptr) != ARCHIVE_OK)
        fallisci(QStringLiteral("Impossibile creare %1: %2").arg(zip, motivo(a.get())));
    // The FileSicuro reason is preferred, since a failed write callback shows up only as a vaguer
    // libarchive error.
    const auto errore = [&] { return file.errore().isEmpty() ? motivo(a.get()) : file.errore(); };
    qint64 totale = 0;
    QByteArray pezzo;
    for (const Voce &v : voci) {
        QByteArray generato;
        QBuffer memoria(&generato);
        QFile disco(v.percorso);
        QIODevice *ingresso = &disco;
        // Generated content is read from memory, and it is produced before the entry's size is
        // taken.
        if (v.contenuto) {
            generato = v.contenuto();
            ingresso = &memoria;
        }
        QString motivoLettura;
        const bool aperto =
            v.contenuto ? memoria.open(QIODevice::ReadOnly) : Piattaforma::apriFileNormale(disco, &motivoLettura);
        if (!aperto)
            fallisci(QStringLiteral("Impossibile leggere %1: %2")
                         .arg(v.percorso, v.contenuto ? Motivo::italiano(ingresso->errorString()) : motivoLettura));
        std::unique_ptr<archive_entry, ChiudiVoce> e(archive_entry_new());
        archive_entry_set_pathname_utf8(e.get(), v.nome.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        // lunghezza caps the entry: 500 of an 800-byte file gives 500 bytes, and -1 gives the
        // whole file.
        const qint64 dimensione = v.lunghezza >= 0 ? std::min(v.lunghezza, ingresso->size()) : ingresso->size();
        archive_entry_set_size(e.get(), dimensione);
        // Generated content has no file of its own, so it takes the current time.
        const QDateTime quando = v.contenuto ? QDateTime::currentDateTime() : QFileInfo(disco).lastModified();
        archive_entry_set_mtime(e.get(), quando.toSecsSinceEpoch(), 0);
        if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
            fallisci(QStringLiteral("Impossibile scrivere %1: %2").arg(zip, errore()));
        qint64 resto = dimensione;
        while (resto > 0) {
            pezzo.resize(std::min(resto, kPezzo));
            // The header already declared this size, so a short read cannot be written as a
            // shorter entry and fails instead.
            if (ingresso->read(pezzo.data(), pezzo.size()) != pezzo.size())
                fallisci(QStringLiteral("Impossibile leggere %1: %2")
                             .arg(v.percorso, Motivo::italiano(ingresso->errorString())));
            if (archive_write_data(a.get(), pezzo.constData(), static_cast<size_t>(pezzo.size())) != pezzo.size())
                fallisci(QStringLiteral("Impossibile scrivere %1: %2").arg(zip, errore()));
            // The hook sees each chunk only once it has gone into the archive.
            if (dopoOgni)
                dopoOgni(v, pezzo);
            resto -= pezzo.size();
            totale += pezzo.size();
            // A callback returning false cancels the whole backup; conferma is never reached.
            if (avanzamento && !avanzamento(totale))
                fallisci(QStringLiteral("Copia di sicurezza annullata."));
        }
        if (archive_write_finish_entry(a.get()) != ARCHIVE_OK)
            fallisci(QStringLiteral("Impossibile scrivere %1: %2").arg(zip, errore()));
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        fallisci(QStringLiteral("Impossibile scrivere %1: %2").arg(zip, errore()));
    if (!file.conferma())
        fallisci(QStringLiteral("Impossibile scrivere %1: %2").arg(zip, file.errore()));
}

} // namespace Zip
