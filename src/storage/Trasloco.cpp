/*
 * Puts a set of staged files in place of existing ones as one step that a kill or a power cut
 * cannot leave half done, and can append records to the collection file in the same step. The
 * constructor takes the lock, settles any leftover journal, records the staging folder in the
 * journal and then creates it. metti, togli and accoda only add to the in-memory Sostituzione m_s.
 * concludi checks every move, writes the journal as open, renames targets aside and new files in,
 * appends, syncs the folders, then writes the journal as confirmed. Any failure before that
 * confirmation goes through annulla, which hands m_s to Giornale::recuperaSostituzione to put
 * things back.
 */
#include "Trasloco.h"

#include "Archivio.h"
#include "Errori.h"
#include "Motivo.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <filesystem>
#include <set>
#include <system_error>

namespace {

// Built from UTF-16 text, which std::filesystem converts to the platform's native form, so no
// local 8-bit conversion can lose characters.
std::filesystem::path nativo(const QString &percorso) {
    return std::filesystem::path(percorso.toStdU16String());
}

// A link counts as there even when it leads nowhere.
bool presente(const std::filesystem::path &percorso) {
    // symlink_status does not follow the link, so a dangling link still counts; with the error
    // code a failed lookup reads as absent instead of throwing.
    std::error_code errore;
    return std::filesystem::exists(std::filesystem::symlink_status(percorso, errore));
}

bool presente(const QString &percorso) {
    return presente(nativo(percorso));
}

// For messages only: the path goes through Giornale's byte form and Qt's file-name decoding, with
// native separators.
QString mostra(const std::filesystem::path &percorso) {
    return QDir::toNativeSeparators(QFile::decodeName(Giornale::byteDi(percorso)));
}

// An empty text stays an empty path, which aggiungi reads as "no set-aside target given"; any
// other text is made absolute against the current directory at the time of the call.
std::filesystem::path daTesto(const QString &percorso) {
    return percorso.isEmpty() ? std::filesystem::path()
                              : Giornale::percorsoDi(QFile::encodeName(QFileInfo(percorso).absoluteFilePath()));
}

// Every failure of this file surfaces as ErroreAccesso carrying its Italian message.
[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreAccesso(messaggio.toStdString());
}

// A single rename per move; on failure the message names both paths and the system's reason.
void rinomina(const std::filesystem::path &da, const std::filesystem::path &a) {
    std::error_code errore;
    std::filesystem::rename(da, a, errore);
    if (errore)
        fallisci(
            QStringLiteral("spostamento di %1 in %2: %3").arg(mostra(da), mostra(a), Motivo::diErrore(errore.value())));
}

// Removes the folder and all it holds; remove_all treats a folder that is not there as nothing to
// do, not as an error.
void rimuoviTutto(const QString &cartella) {
    std::error_code errore;
    std::filesystem::remove_all(nativo(cartella), errore);
    if (errore)
        fallisci(QStringLiteral("cartella di appoggio: %1: %2")
                     .arg(QDir::toNativeSeparators(cartella), Motivo::diErrore(errore.value())));
}

} // namespace

Trasloco::Trasloco(const QString &percorsoCollezione)
    : m_collezione(QFileInfo(percorsoCollezione).absoluteFilePath()),
      m_cartella(QFileInfo(percorsoCollezione).absolutePath()),
      m_appoggio(Giornale::percorsoAppoggio(percorsoCollezione)),
      m_blocco(std::make_unique<QLockFile>(ArchivioDVD::percorsoBlocco(percorsoCollezione))) {
    if (!QFileInfo(m_cartella).isDir())
        fallisci(QStringLiteral("La cartella %1 non esiste.").arg(QDir::toNativeSeparators(m_cartella)));
    if (QFileInfo(m_collezione).isDir())
        fallisci(QStringLiteral("%1 è una cartella.").arg(QDir::toNativeSeparators(m_collezione)));
    // Taken before the recovery and the record count below, so neither can interleave with another
    // writer.
    ArchivioDVD::blocca(*m_blocco);
    // What a killed writer left is settled first: this change starts from a collection that is whole.
    Giornale::recupera(m_collezione);
    // Only ever made after a journal names it, so one without a journal is what a failed removal left.
    if (presente(m_appoggio))
        rimuoviTutto(m_appoggio);
    // Integer division counts whole records only: with records of R bytes, a file of 3R+10 bytes
    // gives 3, and the append later starts at byte 3R, over the 10 stray bytes.
    m_schedePrima = QFileInfo(m_collezione).size() / kDimensioneScheda;
    // The journal names the staging folder relative to the collection's folder.
    m_s.appoggio = relativo(m_appoggio);
    Giornale::scrivi(m_collezione, m_s);
    // The journal already names the folder, so a failed mkdir is rolled back through annulla like
    // any other failure before the error is thrown.
    if (!QDir().mkdir(m_appoggio)) {
        annulla();
        fallisci(
            QStringLiteral("Impossibile creare la cartella di appoggio %1.").arg(QDir::toNativeSeparators(m_appoggio)));
    }
}

Trasloco::~Trasloco() {
    // An object dropped before concludi completed, or after it threw, undoes through the journal.
    if (!m_finito)
        annulla();
}

QString Trasloco::relativo(const QString &percorso) const {
    // For example, a collection in /a/b with staging folder /a/b/x gives "x".
    return QDir(m_cartella).relativeFilePath(QFileInfo(percorso).absoluteFilePath());
}

void Trasloco::aggiungi(const std::filesystem::path &nuovo, const std::filesystem::path &bersaglio,
                        const std::filesystem::path &accantonato) {
    // The old target waits inside the staging folder unless the caller keeps it elsewhere.
    const std::filesystem::path via =
        accantonato.empty()
            ? daTesto(m_appoggio + QStringLiteral("/.accantonati/") + QString::number(m_s.spostamenti.size()))
            : accantonato;
    // An empty nuovo is kept as an empty byte array, which concludi reads as "nothing to put in
    // place"; the flag stays false until concludi finds what stands at the target.
    m_s.spostamenti.append({nuovo.empty() ? QByteArray() : Giornale::byteDi(nuovo), Giornale::byteDi(bersaglio),
                            Giornale::byteDi(via), false});
}

void Trasloco::metti(const QString &nuovo, const QString &bersaglio, const QString &accantonato) {
    aggiungi(daTesto(nuovo), daTesto(bersaglio), daTesto(accantonato));
}

void Trasloco::togli(const QString &bersaglio, const QString &accantonato) {
    aggiungi({}, daTesto(bersaglio), daTesto(accantonato));
}

void Trasloco::metti(const std::filesystem::path &nuovo, const std::filesystem::path &bersaglio,
                     const std::filesystem::path &accantonato) {
    aggiungi(nuovo, bersaglio, accantonato);
}

void Trasloco::togli(const std::filesystem::path &bersaglio, const std::filesystem::path &accantonato) {
    aggiungi({}, bersaglio, accantonato);
}

void Trasloco::accoda(QIODevice *fonte, qint64 quante) {
    // Only remembered here: nothing is read until concludi, so the device must stay open and
    // positioned until then.
    m_fonte = fonte;
    m_daAccodare = quante;
}

// noexcept because the destructor calls it; a recovery that fails is swallowed, and m_finito is
// set anyway so the destructor does not try a second time.
void Trasloco::annulla() noexcept {
    try {
        Giornale::recuperaSostituzione(m_collezione, m_s);
    } catch (const ErroreCinarca &) {
        // Left to the journal: the next open of the collection tries again.
    }
    m_finito = true;
}

void Trasloco::concludi() {
    // bersagli catches a target named twice; cartelle gathers every parent folder touched, plus
    // the collection's own, to be synced once each before the confirmation.
    std::set<std::filesystem::path> bersagli, cartelle{daTesto(m_cartella)};
    try {
        // Made up front because every default set-aside path lives below it.
        if (!QDir().mkpath(m_appoggio + QStringLiteral("/.accantonati")))
            fallisci(QStringLiteral("Impossibile creare la cartella di appoggio %1.")
                         .arg(QDir::toNativeSeparators(m_appoggio)));
        // Everything checked before the first move.
        for (Giornale::Spostamento &m : m_s.spostamenti) {
            const std::filesystem::path nuovo = Giornale::percorsoDi(m.nuovo),
                                        bersaglio = Giornale::percorsoDi(m.bersaglio);
            const std::filesystem::path accantonato = Giornale::percorsoDi(m.accantonato);
            std::error_code errore;
            // The file to put in place must be a regular file itself, not a link to one.
            if (!m.nuovo.isEmpty() && !std::filesystem::is_regular_file(std::filesystem::symlink_status(nuovo, errore)))
                fallisci(QStringLiteral("file da mettere al suo posto mancante: %1").arg(mostra(nuovo)));
            // Two moves to one target would set the first new file aside as the old one, so the
            // repeat is refused.
            if (!bersagli.insert(bersaglio).second)
                fallisci(QStringLiteral("destinazione ripetuta: %1").arg(mostra(bersaglio)));
            if (std::filesystem::is_directory(std::filesystem::symlink_status(bersaglio, errore)))
                fallisci(QStringLiteral("%1 è una cartella.").arg(mostra(bersaglio)));
            // The new file's bytes on the disk before its name can count: a power cut must never leave an empty
            // file confirmed in place.
            if (QString motivo; !m.nuovo.isEmpty() && !Piattaforma::scriviFileSuDisco(nuovo, &motivo))
                fallisci(QStringLiteral("scrittura su disco: %1: %2").arg(mostra(nuovo), motivo));
            // Stored in m_s, so the journal written next records which targets existed and were
            // set aside.
            m.cera = presente(bersaglio);
            // Refused here, before any move, so a file already kept at that name is never
            // replaced.
            if (m.cera && presente(accantonato))
                fallisci(QStringLiteral("%1 esiste già: niente è stato spostato.").arg(mostra(accantonato)));
            // Parent folders of both ends are created before the journal opens, so no rename later
            // fails for a missing folder.
            for (const std::filesystem::path &cartella : {bersaglio.parent_path(), accantonato.parent_path()}) {
                std::filesystem::create_directories(cartella, errore);
                if (errore)
                    fallisci(QStringLiteral("Impossibile creare la cartella %1: %2")
                                 .arg(mostra(cartella), Motivo::diErrore(errore.value())));
                cartelle.insert(cartella);
            }
        }
        if (m_fonte) {
            // The journal records the old length in whole records, the number of records to append
            // and a fingerprint of the existing ones sized to that length.
            m_s.lunghezza = m_schedePrima * kDimensioneScheda;
            m_s.schede = m_daAccodare;
            m_s.impronta = Giornale::improntaDi(m_collezione, m_schedePrima);
            m_s.impronta.dimensione = m_s.lunghezza;
        }
        // Written as open before the first rename: from here a kill leaves a journal naming every
        // planned move.
        m_s.stato = Giornale::Sostituzione::Stato::Aperta;
        Giornale::scrivi(m_collezione, m_s);
        Giornale::sonda("sostituzione-aperta");
        for (const Giornale::Spostamento &m : m_s.spostamenti) {
            // Old target aside first, then the new file in, so the rename of the new file never
            // lands on a file that is not kept.
            if (m.cera) {
                rinomina(Giornale::percorsoDi(m.bersaglio), Giornale::percorsoDi(m.accantonato));
                Giornale::sonda("sostituzione-mossa");
            }
            if (!m.nuovo.isEmpty()) {
                rinomina(Giornale::percorsoDi(m.nuovo), Giornale::percorsoDi(m.bersaglio));
                Giornale::sonda("sostituzione-mossa");
            }
        }
        if (m_fonte && m_daAccodare > 0) {
            QFile file(m_collezione);
            // Seeking to the whole-record length overwrites any partial trailing record rather
            // than appending after it.
            if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file.seek(m_s.lunghezza))
                fallisci(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_collezione),
                                                      Motivo::italiano(file.errorString())));
            QByteArray pezzo;
            for (qint64 fatte = 0; fatte < m_daAccodare;) {
                // Batches of at most 256 records: 600 records are read and written as 256, 256 and
                // 88.
                const qint64 k = std::min<qint64>(256, m_daAccodare - fatte);
                pezzo.resize(k * kDimensioneScheda);
                // A short read fails the whole change, since the journal already promises this
                // many records.
                if (m_fonte->read(pezzo.data(), pezzo.size()) != pezzo.size())
                    fallisci(QStringLiteral("lettura delle schede da accodare: %1")
                                 .arg(Motivo::italiano(m_fonte->errorString())));
                for (qint64 scritti = 0; scritti < pezzo.size();) {
                    // write may take fewer bytes than offered, so the loop continues from where it
                    // stopped until the batch is all written.
                    const qint64 w = file.write(pezzo.constData() + scritti, pezzo.size() - scritti);
                    if (w <= 0)
                        fallisci(
                            QStringLiteral("scrittura: %1: %2")
                                .arg(QDir::toNativeSeparators(m_collezione), Motivo::italiano(file.errorString())));
                    scritti += w;
                }
                fatte += k;
                Giornale::sonda("blocco");
            }
            // Anything past the batch (a partial record the batch did not cover) is not part of the collection.
            QString motivo;
            // With 3 old records and 5 appended the file is cut at exactly 8 records' length, then
            // flushed to the disk.
            if (!file.resize(m_s.lunghezza + m_daAccodare * kDimensioneScheda) ||
                !Piattaforma::scriviSuDisco(file, &motivo))
                fallisci(QStringLiteral("scrittura su disco: %1: %2")
                             .arg(QDir::toNativeSeparators(m_collezione),
                                  motivo.isEmpty() ? Motivo::italiano(file.errorString()) : motivo));
            Giornale::sonda("sostituzione-accodata");
        }
        // Every new name on the disk before the change counts as made.
        for (const std::filesystem::path &cartella : cartelle) {
            QString motivo;
            // Syncing each folder makes the renames and created folders durable, not only the
            // files' contents.
            if (!Piattaforma::scriviCartellaSuDisco(QFile::decodeName(Giornale::byteDi(cartella)), &motivo))
                fallisci(QStringLiteral("scrittura su disco: %1: %2").arg(mostra(cartella), motivo));
        }
        // Marked only once on the disk: a failed write leaves the state open, and the undo below takes it all back.
        Giornale::Sostituzione confermata = m_s;
        confermata.stato = Giornale::Sostituzione::Stato::Confermata;
        Giornale::sonda("sostituzione-da-confermare");
        Giornale::scrivi(m_collezione, confermata);
        m_s = confermata;
    } catch (const ErroreCinarca &) {
        // Everything is put back first, then the original error goes on to the caller.
        annulla();
        throw;
    }
    // Set before tidying, so the destructor never undoes a change that is already confirmed.
    m_finito = true;
    Giornale::sonda("sostituzione-confermata");
    // The change is made; what is left is tidying, which the next open finishes if it cannot be done now.
    try {
        // The staging folder goes before the journal: if its removal throws, the journal stays and
        // still names the folder to remove.
        rimuoviTutto(m_appoggio);
        Giornale::rimuovi(m_collezione);
    } catch (const ErroreCinarca &) {
    }
}
