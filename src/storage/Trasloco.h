#pragma once

#include "Giornale.h"

#include <QString>

#include <filesystem>
#include <memory>

class QIODevice;
class QLockFile;

// Many files of a collection put in place at once, all or nothing, against a kill or a power cut as well: a
// restore (the collection file, its posters, its attachments) or an import (records appended, their posters).
//
// The collection's lock is held from the constructor to the end, so no other writer sees the change half made.
// The constructor first settles any operation a killed writer left on this collection, then writes the journal
// naming the staging folder (appoggio()) before creating it: from then on a kill leaves nothing that the next
// open of the collection, any tool command or `check --repair` does not undo or finish (Giornale.h). The
// caller writes the new files into the staging folder, names each move, then calls concludi(); an object
// destroyed without a successful concludi() has changed nothing.
class Trasloco final {
public:
    // ErroreOccupato when another writer holds the collection; ErroreAccesso on any other failure.
    explicit Trasloco(const QString &percorsoCollezione);
    ~Trasloco();
    Trasloco(const Trasloco &) = delete;
    Trasloco &operator=(const Trasloco &) = delete;

    // Where the new files are written; on the collection's file system, so each move is a rename.
    QString appoggio() const { return m_appoggio; }
    // The collection's whole records now, under the lock: the first appended record takes the next position.
    qint64 schedePrima() const { return m_schedePrima; }

    // A file of the staging folder to put at `bersaglio`. What stands there goes to `accantonato` (kept after
    // the change, e.g. a time-stamped ".bak"), or, when that is empty, into the staging folder, to go with it.
    void metti(const QString &nuovo, const QString &bersaglio, const QString &accantonato = {});
    // The file at `bersaglio` set aside the same way, nothing put in its place.
    void togli(const QString &bersaglio, const QString &accantonato = {});
    // The same for names that may not be valid text, as the system's paths.
    void metti(const std::filesystem::path &nuovo, const std::filesystem::path &bersaglio,
               const std::filesystem::path &accantonato = {});
    void togli(const std::filesystem::path &bersaglio, const std::filesystem::path &accantonato = {});
    // `quante` records read from `fonte` at concludi(), appended to the collection.
    void accoda(QIODevice *fonte, qint64 quante);

    // Does it all, then removes the staging folder and the journal. On any failure everything is put back as it
    // was and ErroreAccesso is thrown. A set-aside target that already exists is refused before anything moves.
    void concludi();

private:
    void annulla() noexcept;
    QString relativo(const QString &percorso) const;
    void aggiungi(const std::filesystem::path &nuovo, const std::filesystem::path &bersaglio,
                  const std::filesystem::path &accantonato);

    QString m_collezione, m_cartella, m_appoggio;
    std::unique_ptr<QLockFile> m_blocco;
    Giornale::Sostituzione m_s;
    qint64 m_schedePrima = 0;
    QIODevice *m_fonte = nullptr;
    qint64 m_daAccodare = 0;
    bool m_finito = false;
};
