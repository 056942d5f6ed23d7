#include "Archivio.h"

#include "Cestino.h"
#include "FileSicuro.h"
#include "Giornale.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Trasloco.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
// About 1 MiB: large enough that a sequential scan costs few system calls, small enough to stay in cache.
constexpr qint64 kSchedePerBlocco = 274;
// About 4 MiB: the copy of a deletion.
constexpr qint64 kSchedePerCopia = 1024;

std::chrono::milliseconds g_attesaBlocco{5000};

// A lock file nobody can be behind: unreadable (a writer killed between creating it and naming itself in
// it; a live writer names itself at once), and there already before this writer began to wait. QLockFile
// would honour it until it is 30 seconds old. Removed, unless a live process holds it with a native lock.
bool rimuoviVuoto(const QString &percorso, const QDateTime &inizio) {
    QLockFile file(percorso);
    qint64 processo = 0;
    QString macchina, programma;
    const QFileInfo info(percorso);
    return info.exists() && !file.getLockInfo(&processo, &macchina, &programma) && info.lastModified() < inizio &&
           file.removeStaleLockFile();
}

} // namespace

// QLockFile removes a lock left by a process that died (its process is gone, or the file is older than the
// stale time); a live holder keeps the file open with a native lock, which stops that removal wherever the
// file system honours such locks (Windows shares always do).
void ArchivioDVD::blocca(QLockFile &blocco) {
    // QLockFile would take a folder there for a lock held by someone else, for ever.
    if (QFileInfo(blocco.fileName()).isDir())
        throw ErroreAccesso("blocco: " + blocco.fileName().toStdString() + ": è una cartella");
    const QDateTime inizio = QDateTime::currentDateTimeUtc();
    if (blocco.tryLock(g_attesaBlocco))
        return;
    // Either the lock itself was left empty, or the second lock QLockFile takes while it removes a dead
    // writer's lock ("<lock>.rmlock") was: with that one in the way, no dead writer's lock is ever removed.
    if (blocco.error() == QLockFile::LockFailedError) {
        const bool tolto = rimuoviVuoto(blocco.fileName() + QStringLiteral(".rmlock"), inizio);
        if ((rimuoviVuoto(blocco.fileName(), inizio) || tolto) && blocco.tryLock(0))
            return;
    }
    if (blocco.error() == QLockFile::LockFailedError)
        throw ErroreOccupato();
    throw ErroreAccesso("blocco: " + blocco.fileName().toStdString() + ": " +
                        (blocco.error() == QLockFile::PermissionError ? "permesso negato" : "errore sconosciuto"));
}

QString ArchivioDVD::percorsoBlocco(const QString &percorsoCollezione) {
    return QFileInfo(percorsoCollezione).absoluteFilePath() + QStringLiteral(".lock");
}

std::chrono::milliseconds ArchivioDVD::attesaBlocco() {
    return g_attesaBlocco;
}

void ArchivioDVD::impostaAttesaBlocco(std::chrono::milliseconds attesa) {
    g_attesaBlocco = attesa;
}

void ArchivioDVD::recuperaInterrotta(const QString &percorsoCollezione) {
    if (!Giornale::esiste(Giornale::percorso(percorsoCollezione)))
        return;
    QLockFile blocco(percorsoBlocco(percorsoCollezione));
    blocca(blocco);
    Giornale::recupera(percorsoCollezione);
}

void ArchivioDVD::recuperaCartella(const QString &cartella, QStringList *avvisi) {
    const QDir dir(cartella);
    for (const QString &nome :
         dir.entryList({QStringLiteral("*.giornale")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString collezione = dir.absoluteFilePath(nome.chopped(9));
        try {
            recuperaInterrotta(collezione);
        } catch (const ErroreOccupato &) {
            // A journal whose lock is held belongs to a live writer, which settles it itself: nothing to say.
        } catch (const ErroreCinarca &errore) {
            if (avvisi)
                avvisi->append(QString::fromUtf8(errore.what()));
        }
    }
    // Folders a restore unpacks into before anything is put in place: one whose restore was killed is litter. A
    // live restore holds the lock inside its folder; one without a lock (an older program's) goes once it is old.
    const QDateTime vecchio = QDateTime::currentDateTimeUtc().addSecs(-kEtaResti);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral(".cinarca-ripristino-*")},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isSymLink())
            continue;
        QLockFile attivo(info.absoluteFilePath() + u'/' + QLatin1String(kBloccoEstrazione));
        if (QFileInfo::exists(attivo.fileName()) ? !attivo.tryLock(0) : info.lastModified().toUTC() >= vecchio)
            continue;
        QDir(info.absoluteFilePath()).removeRecursively();
    }
    if (avvisi)
        avvisi->append(Giornale::prendiAvvisi());
}

std::string ArchivioDVD::descrivi(const char *cosa) const {
    return std::string(cosa) + ": " + m_file.fileName().toStdString() + ": " +
           Motivo::italiano(m_file.errorString()).toStdString();
}

void ArchivioDVD::fallisci(const char *cosa) const {
    throw ErroreAccesso(descrivi(cosa));
}

void ArchivioDVD::apri(const QString &percorso, QIODevice::OpenMode modo) {
    subChiudiArchivio();
    m_file.setFileName(percorso);
    // Unbuffered: our own read blocks do the buffering, and a partial write must show in the write's count.
    if (QFileInfo(percorso).isDir())
        throw ErroreAccesso("apertura: " + percorso.toStdString() + ": è una cartella");
    // Fixed now, so a change of working folder cannot point a later write at another lock.
    m_percorsoBlocco = percorsoBlocco(percorso);
    m_percorsoGiornale = Giornale::percorso(percorso);
    if (!percorso.isEmpty())
        recuperaInterrotta(percorso);
    m_modo = modo | QIODevice::Unbuffered;
    if (percorso.isEmpty() || !m_file.open(m_modo))
        fallisci("apertura");
    m_contaSicura = m_file.size() / kDimensioneScheda;
}

void ArchivioDVD::riapri() {
    m_file.close();
    m_blocco.clear();
    m_schedeBlocco = 0;
    m_ultimaLetta = -1;
    if (!m_file.open(m_modo))
        fallisci("apertura");
    m_contaSicura = m_file.size() / kDimensioneScheda;
}

void ArchivioDVD::preparaSottoBlocco() {
    // What was read before the lock may have changed since.
    m_schedeBlocco = 0;
    m_ultimaLetta = -1;
    if (Giornale::esiste(m_percorsoGiornale))
        Giornale::recupera(m_file.fileName());
    // A file another process deleted a record from is a new file under the same name.
    if (!Piattaforma::stessoFileAperto(m_file, m_file.fileName()) && QFileInfo::exists(m_file.fileName()))
        riapri();
}

void ArchivioDVD::subApriArchivio(const QString &percorso) {
    // ReadWrite creates a missing file empty: the open-or-create rule.
    apri(percorso, QIODevice::ReadWrite);
    // What killed writes left is cleared at the first action on a collection in this process, not at every
    // action: its folders may hold many thousand posters.
    static std::mutex guardia;
    static QSet<QString> ripulite;
    const QString assoluto = QFileInfo(percorso).absoluteFilePath();
    {
        const std::lock_guard<std::mutex> chiave(guardia);
        if (ripulite.contains(assoluto))
            return;
        ripulite.insert(assoluto);
    }
    rimuoviResti(assoluto);
}

QStringList ArchivioDVD::rimuoviResti(const QString &percorsoCollezione) {
    const QDir cartella = QFileInfo(percorsoCollezione).absoluteDir();
    QStringList rimossi;
    for (const QString &sotto : {QString(), QStringLiteral("Collezione_DVD"), QStringLiteral("Documenti_Allegati")}) {
        QStringList qui;
        const QString dove = sotto.isEmpty() ? cartella.path() : cartella.filePath(sotto);
        FileSicuro::rimuoviAbbandonati(dove, kEtaResti, &qui);
        qui.sort();
        for (const QString &nome : qui)
            rimossi.append(sotto.isEmpty() ? nome : sotto + u'/' + nome);
    }
    return rimossi;
}

void ArchivioDVD::apriInLettura(const QString &percorso) {
    apri(percorso, QIODevice::ReadOnly);
}

void ArchivioDVD::richiediAperto() const {
    if (!m_file.isOpen())
        throw ErroreAccesso("archivio non aperto");
}

qint64 ArchivioDVD::subContaSchede() const {
    richiediAperto();
    // Asks the system each time: other programs may have appended since the file was opened. Not while a
    // journal is beside the file: a batch is being appended, and may yet be undone.
    if (!Giornale::esiste(m_percorsoGiornale))
        m_contaSicura = m_file.size() / kDimensioneScheda;
    return m_contaSicura;
}

qint64 ArchivioDVD::byteResidui() const {
    return m_file.isOpen() ? m_file.size() % kDimensioneScheda : 0;
}

bool ArchivioDVD::leggiA(qint64 inizio, char *dest, qint64 quanti) {
    if (!m_file.seek(inizio))
        return false;
    qint64 letti = 0;
    while (letti < quanti) {
        const qint64 r = m_file.read(dest + letti, quanti - letti);
        if (r <= 0)
            return false;
        letti += r;
    }
    return true;
}

VistaScheda ArchivioDVD::leggiVista(qint64 n) {
    // Inside the current block the record is known to exist; the size is asked only when reading.
    if (n < m_primoBlocco || n >= m_primoBlocco + m_schedeBlocco) {
        const qint64 conta = subContaSchede();
        if (n < 1 || n > conta)
            throw ErroreAccesso("posizione fuori dall'archivio");
        // A read right after the previous one is a scan: fetch a whole block. Otherwise just the record.
        const qint64 quante = (n == m_ultimaLetta + 1) ? std::min(kSchedePerBlocco, conta - n + 1) : 1;
        m_blocco.resize(quante * kDimensioneScheda);
        m_schedeBlocco = 0;
        if (!m_file.seek((n - 1) * kDimensioneScheda))
            fallisci("posizionamento");
        qint64 letti = 0;
        while (letti < m_blocco.size()) {
            const qint64 r = m_file.read(m_blocco.data() + letti, m_blocco.size() - letti);
            if (r <= 0)
                break;
            letti += r;
        }
        if (letti < kDimensioneScheda)
            fallisci("lettura incompleta");
        m_primoBlocco = n;
        m_schedeBlocco = letti / kDimensioneScheda;
    }
    m_ultimaLetta = n;
    return VistaScheda(m_blocco.constData() + (n - m_primoBlocco) * kDimensioneScheda);
}

void ArchivioDVD::scorri(qint64 da, qint64 a, int utili, const std::function<void(const VistaScheda &, qint64)> &fai) {
    utili = std::clamp(utili, 1, kDimensioneScheda);
    // A few records' worth, reused: it stays in the processor's cache, and fresh memory is costly to touch.
    // Not filled first: a search calls this for every piece of the file, and the reads fill it.
    const auto teste =
        std::make_unique_for_overwrite<char[]>(std::size_t(Piattaforma::kTesteMassime) * std::size_t(utili));
    for (qint64 n = da; n <= a;) {
        const qint64 quante = std::min(Piattaforma::kTesteMassime, a - n + 1);
        leggiSchede(n, quante, teste.get(), utili);
        for (qint64 k = 0; k < quante; ++k)
            fai(VistaScheda(teste.get() + k * utili), n + k);
        n += quante;
    }
}

void ArchivioDVD::leggiSchede(qint64 da, qint64 quante, char *dest, int utili) {
    richiediAperto();
    utili = std::clamp(utili, 1, kDimensioneScheda);
    // The count the caller took: two threads may read parts of the file at once, and asking again would write.
    if (da < 1 || quante < 0 || da + quante - 1 > m_contaSicura)
        throw ErroreAccesso("posizione fuori dall'archivio");
    while (quante > 0) {
        QString motivo;
        const qint64 lette = Piattaforma::leggiTeste(m_file, (da - 1) * kDimensioneScheda, quante, kDimensioneScheda,
                                                     utili, dest, &motivo);
        if (lette < 0)
            throw ErroreAccesso("lettura: " + m_file.fileName().toStdString() + ": " + motivo.toStdString());
        if (lette == 0)
            fallisci("lettura incompleta");
        da += lette;
        quante -= lette;
        dest += lette * utili;
    }
}

SchedaDVD ArchivioDVD::subLeggiScheda(qint64 n) {
    return SchedaDVD::daByte(leggiVista(n).dati());
}

ArchivioDVD::Ripristino ArchivioDVD::preparaScrittura(qint64 inizio, qint64 quanti) {
    m_schedeBlocco = 0; // the buffer may hold the old bytes
    Ripristino r{m_file.size(), inizio, {}};
    // The old bytes the write covers (a record rewritten, or the partial tail an append goes over), kept
    // so that a failure part-way leaves the file as it was.
    r.vecchi.resize(std::clamp<qint64>(r.lunghezza - inizio, 0, quanti));
    if (!r.vecchi.isEmpty() && !leggiA(inizio, r.vecchi.data(), r.vecchi.size()))
        fallisci("lettura");
    if (!m_file.seek(inizio))
        fallisci("posizionamento");
    return r;
}

std::string ArchivioDVD::scriviQui(const char *dati, qint64 quanti) {
    for (qint64 scritti = 0; scritti < quanti;) {
        const qint64 w = m_file.write(dati + scritti, quanti - scritti);
        if (w <= 0)
            return descrivi("scrittura");
        scritti += w;
    }
    return {};
}

void ArchivioDVD::concludiScrittura(const Ripristino &r, std::string errore) {
    // A record confirmed as saved must survive a crash right after.
    QString erroreDisco;
    if (errore.empty() && !Piattaforma::scriviSuDisco(m_file, &erroreDisco))
        errore = "scrittura su disco: " + m_file.fileName().toStdString() + ": " + erroreDisco.toStdString();
    if (errore.empty())
        return;
    ripristina(r);
    throw ErroreAccesso(errore);
}

void ArchivioDVD::ripristina(const Ripristino &r) {
    // Best effort: if the file refuses even this, the error already on its way is the one to report.
    if (m_file.size() > r.lunghezza)
        m_file.resize(r.lunghezza);
    if (!r.vecchi.isEmpty() && m_file.seek(r.inizio))
        m_file.write(r.vecchi);
    Piattaforma::scriviSuDisco(m_file);
}

void ArchivioDVD::scriviA(qint64 inizio, const char *dati, qint64 quanti) {
    const Ripristino r = preparaScrittura(inizio, quanti);
    concludiScrittura(r, scriviQui(dati, quanti));
}

void ArchivioDVD::subScriviScheda(qint64 n, const SchedaDVD &scheda) {
    richiediAperto();
    if (n < 1)
        throw ErroreAccesso("posizione fuori dall'archivio");
    QLockFile blocco(m_percorsoBlocco);
    blocca(blocco);
    preparaSottoBlocco();
    // Counted under the lock: another program may have cut the file since this one last looked.
    if (n > subContaSchede())
        throw ErroreAccesso("posizione fuori dall'archivio");
    scriviA((n - 1) * kDimensioneScheda, scheda.dati(), kDimensioneScheda);
}

qint64 ArchivioDVD::subAccodaScheda(const SchedaDVD &scheda) {
    return accodaSchede(scheda.dati(), 1);
}

qint64 ArchivioDVD::accodaSchede(const char *dati, qint64 quante) {
    QByteArray byte = QByteArray::fromRawData(dati, quante > 0 ? quante * kDimensioneScheda : 0);
    QBuffer fonte(&byte);
    fonte.open(QIODevice::ReadOnly);
    return accodaDa(fonte, quante);
}

qint64 ArchivioDVD::accodaDa(QIODevice &fonte, qint64 quante) {
    richiediAperto();
    if (quante <= 0)
        return subContaSchede() + 1;
    QLockFile blocco(m_percorsoBlocco);
    blocca(blocco);
    preparaSottoBlocco();
    // The size now, under the lock, and not any earlier count: another writer may have appended since.
    const qint64 n = subContaSchede() + 1;
    // One record is one write, and a reader ignores a partial one; a batch could be cut between its blocks.
    const bool giornale = quante > 1;
    if (giornale) {
        Giornale::Accodamento a{(n - 1) * kDimensioneScheda, quante, Giornale::improntaDi(m_file.fileName(), n - 1)};
        a.impronta.dimensione = a.lunghezza;
        Giornale::scrivi(m_file.fileName(), a);
    }
    const auto senzaGiornale = [&] {
        if (giornale) {
            try {
                Giornale::rimuovi(m_file.fileName());
            } catch (const ErroreAccesso &) {
                // Left, it only cuts back to the records before the batch, which is what the file holds.
            }
        }
    };
    try {
        const Ripristino r = preparaScrittura((n - 1) * kDimensioneScheda, quante * kDimensioneScheda);
        std::string errore;
        QByteArray pezzo;
        for (qint64 fatte = 0; fatte < quante && errore.empty();) {
            const qint64 k = std::min<qint64>(kSchedePerBlocco, quante - fatte);
            pezzo.resize(k * kDimensioneScheda);
            if (fonte.read(pezzo.data(), pezzo.size()) != pezzo.size())
                errore = "lettura delle schede da accodare: " + Motivo::italiano(fonte.errorString()).toStdString();
            else
                errore = scriviQui(pezzo.constData(), pezzo.size());
            fatte += k;
            if (giornale)
                Giornale::sonda("blocco");
        }
        concludiScrittura(r, errore);
        if (giornale) {
            try {
                Giornale::rimuovi(m_file.fileName());
            } catch (const ErroreAccesso &) {
                // The journal would undo the batch at the next open: undone now, and said.
                ripristina(r);
                throw;
            }
        }
    } catch (const ErroreAccesso &) {
        senzaGiornale();
        throw;
    }
    m_contaSicura = m_file.size() / kDimensioneScheda;
    return n;
}

std::string ArchivioDVD::copiaTranne(qint64 n, qint64 conta, FileSicuro &nuovo) {
    QByteArray pezzo(kSchedePerCopia * kDimensioneScheda, Qt::Uninitialized);
    const std::pair<qint64, qint64> tratti[] = {{1, n - 1}, {n + 1, conta}};
    for (const auto &[primo, ultimo] : tratti) {
        for (qint64 k = primo; k <= ultimo; k += kSchedePerCopia) {
            const qint64 byte = std::min(kSchedePerCopia, ultimo - k + 1) * kDimensioneScheda;
            if (!leggiA((k - 1) * kDimensioneScheda, pezzo.data(), byte))
                return descrivi("lettura");
            if (!nuovo.scrivi(pezzo.constData(), byte))
                return "scrittura: " + nuovo.percorso().toStdString() + ": " + nuovo.errore().toStdString();
        }
    }
    if (!nuovo.sincronizza())
        return "scrittura su disco: " + nuovo.percorso().toStdString() + ": " + nuovo.errore().toStdString();
    return {};
}

QString ArchivioDVD::messaggioCambiata(qint64 n) {
    return QStringLiteral("La scheda %1 è stata cambiata o eliminata da un altro programma dopo essere stata letta: "
                          "non è stato scritto né eliminato niente.")
        .arg(n);
}

qint64 ArchivioDVD::posizioneUguale(qint64 n, QByteArrayView letta) {
    if (letta.size() != kDimensioneScheda)
        return 0;
    const qint64 conta = subContaSchede();
    if (n >= 1 && n <= conta && QByteArrayView(leggiVista(n).dati(), kDimensioneScheda) == letta)
        return n;
    // Moved: records before it were deleted (it went up), or it is elsewhere for another reason. It counts only
    // when exactly one record holds those bytes.
    qint64 trovata = 0;
    for (qint64 k = 1; k <= conta; ++k) {
        if (k == n || QByteArrayView(leggiVista(k).dati(), kDimensioneScheda) != letta)
            continue;
        if (trovata != 0)
            return -1;
        trovata = k;
    }
    return trovata;
}

qint64 ArchivioDVD::trovaUguale(qint64 n, QByteArrayView letta) {
    richiediAperto();
    return posizioneUguale(n, letta);
}

qint64 ArchivioDVD::bloccaUguale(QLockFile &blocco, qint64 n, QByteArrayView letta) {
    richiediAperto();
    blocca(blocco);
    preparaSottoBlocco();
    const qint64 dove = posizioneUguale(n, letta);
    if (dove <= 0)
        throw ErroreSchedaCambiata(messaggioCambiata(n).toStdString());
    return dove;
}

qint64 ArchivioDVD::scriviSeUguale(qint64 n, QByteArrayView letta, const SchedaDVD &scheda) {
    QLockFile blocco(m_percorsoBlocco);
    const qint64 dove = bloccaUguale(blocco, n, letta);
    scriviA((dove - 1) * kDimensioneScheda, scheda.dati(), kDimensioneScheda);
    return dove;
}

std::map<qint64, qsizetype> ArchivioDVD::sceltePerIdentita(const QList<Riscrittura> &riscritture, qint64 conta) {
    const auto vista = [&](qint64 k) { return QByteArrayView(leggiVista(k).dati(), kDimensioneScheda); };
    // Records that moved are looked up by a hash of their bytes, built once and only when one has moved.
    std::vector<std::pair<std::size_t, qint64>> impronte;
    const auto altrove = [&](QByteArrayView letta) -> qint64 {
        if (impronte.empty()) {
            impronte.reserve(std::size_t(conta));
            for (qint64 k = 1; k <= conta; ++k)
                impronte.emplace_back(qHash(vista(k)), k);
            std::sort(impronte.begin(), impronte.end());
        }
        const std::size_t h = qHash(letta);
        auto it = std::lower_bound(impronte.begin(), impronte.end(), std::pair<std::size_t, qint64>(h, 0));
        qint64 trovata = 0;
        for (; it != impronte.end() && it->first == h; ++it) {
            if (vista(it->second) != letta)
                continue;
            if (trovata != 0)
                return 0;
            trovata = it->second;
        }
        return trovata;
    };
    std::map<qint64, qsizetype> scelte; // position -> entry
    std::set<qint64> contese;
    for (qsizetype i = 0; i < riscritture.size(); ++i) {
        const Riscrittura &r = riscritture[i];
        if (r.letta.size() != kDimensioneScheda)
            continue;
        const qint64 p = r.n >= 1 && r.n <= conta && vista(r.n) == QByteArrayView(r.letta) ? r.n : altrove(r.letta);
        if (p <= 0)
            continue;
        // Two entries for one record: neither is the person's clear choice.
        if (!scelte.emplace(p, i).second)
            contese.insert(p);
    }
    for (const qint64 p : contese)
        scelte.erase(p);
    return scelte;
}

void ArchivioDVD::copiaConScelte(qint64 conta, const std::map<qint64, qsizetype> &scelte,
                                 const QList<Riscrittura> &riscritture,
                                 const std::function<void(const char *, qint64)> &scrivi) {
    QByteArray pezzo(kSchedePerCopia * kDimensioneScheda, Qt::Uninitialized);
    auto prossima = scelte.begin();
    for (qint64 k = 1; k <= conta; k += kSchedePerCopia) {
        const qint64 quante = std::min(kSchedePerCopia, conta - k + 1);
        if (!leggiA((k - 1) * kDimensioneScheda, pezzo.data(), quante * kDimensioneScheda))
            throw ErroreAccesso(descrivi("lettura"));
        for (; prossima != scelte.end() && prossima->first < k + quante; ++prossima)
            std::memcpy(pezzo.data() + (prossima->first - k) * kDimensioneScheda,
                        riscritture[prossima->second].scheda.dati(), kDimensioneScheda);
        scrivi(pezzo.constData(), quante * kDimensioneScheda);
    }
}

QList<qint64> ArchivioDVD::scriviMolteSeUguali(const QList<Riscrittura> &riscritture, const QString &nomeCollezione,
                                               qint64 *locandine) {
    richiediAperto();
    if (locandine)
        *locandine = 0;
    if (std::any_of(riscritture.begin(), riscritture.end(),
                    [](const Riscrittura &r) { return !r.locandina.isEmpty(); }))
        return scriviMolteConLocandine(riscritture, nomeCollezione, locandine);
    QLockFile blocco(m_percorsoBlocco);
    blocca(blocco);
    preparaSottoBlocco();
    const qint64 conta = subContaSchede();
    const std::map<qint64, qsizetype> scelte = sceltePerIdentita(riscritture, conta);
    QList<qint64> dove(riscritture.size(), 0);
    if (scelte.empty())
        return dove;

    const QString percorso = m_file.fileName();
    FileSicuro nuovo(percorso, FileSicuro::Bersaglio::Collezione);
    if (!nuovo.apri())
        throw ErroreAccesso("scrittura: " + percorso.toStdString() + ": " + nuovo.errore().toStdString());
    copiaConScelte(conta, scelte, riscritture, [&](const char *dati, qint64 quanti) {
        if (!nuovo.scrivi(dati, quanti))
            throw ErroreAccesso("scrittura: " + nuovo.percorso().toStdString() + ": " + nuovo.errore().toStdString());
    });
    Giornale::sonda("riscrittura");
    if (!nuovo.conferma())
        throw ErroreAccesso("scrittura: " + percorso.toStdString() + ": " + nuovo.errore().toStdString());
    Giornale::sonda("riscritte");
    for (const auto &[p, i] : scelte)
        dove[i] = p;
    m_schedeBlocco = 0;
    riapri();
    return dove;
}

QList<qint64> ArchivioDVD::scriviMolteConLocandine(const QList<Riscrittura> &riscritture, const QString &nomeCollezione,
                                                   qint64 *locandine) {
    if (nomeCollezione.isEmpty())
        throw ErroreAccesso("locandine senza il nome della collezione");
    const QString percorso = m_file.fileName();
    // The lock, and whatever a killed writer left settled; from here the journal covers the file and the posters.
    Trasloco trasloco(percorso);
    riapri();
    const qint64 conta = trasloco.schedePrima();
    const std::map<qint64, qsizetype> scelte = sceltePerIdentita(riscritture, conta);
    QList<qint64> dove(riscritture.size(), 0);
    if (scelte.empty())
        return dove;
    const QString appoggio = trasloco.appoggio() + u'/';
    const auto scriviTutto = [](QFile &f, const char *dati, qint64 quanti) { return f.write(dati, quanti) == quanti; };
    const auto nonScritto = [](const QFile &f) {
        return ErroreAccesso(QStringLiteral("scrittura: %1: %2")
                                 .arg(QDir::toNativeSeparators(f.fileName()), Motivo::italiano(f.errorString()))
                                 .toStdString());
    };
    {
        QFile nuovo(appoggio + QStringLiteral("collezione"));
        if (!nuovo.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw nonScritto(nuovo);
        copiaConScelte(conta, scelte, riscritture, [&](const char *dati, qint64 quanti) {
            if (!scriviTutto(nuovo, dati, quanti))
                throw nonScritto(nuovo);
        });
        nuovo.close();
        if (nuovo.error() != QFileDevice::NoError)
            throw nonScritto(nuovo);
    }
    Giornale::sonda("riscrittura");
    qint64 posate = 0;
    for (const auto &[p, i] : scelte) {
        const Riscrittura &r = riscritture[i];
        const QString bersaglio = Percorsi::percorsoFoto(nomeCollezione, p);
        if (r.locandina.isEmpty() || (!r.sopraLocandina && QFileInfo::exists(bersaglio)))
            continue;
        QFile foto(appoggio + QString::number(p) + QStringLiteral(".jpg"));
        if (!foto.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !scriviTutto(foto, r.locandina.constData(), r.locandina.size()))
            throw nonScritto(foto);
        foto.close();
        if (foto.error() != QFileDevice::NoError)
            throw nonScritto(foto);
        // The poster it replaces goes with the staging folder, as one a person replaces in the record window.
        trasloco.metti(foto.fileName(), bersaglio);
        ++posate;
    }
    trasloco.metti(appoggio + QStringLiteral("collezione"), percorso);
    trasloco.concludi();
    Giornale::sonda("riscritte");
    for (const auto &[p, i] : scelte)
        dove[i] = p;
    if (locandine)
        *locandine = posate;
    m_schedeBlocco = 0;
    riapri();
    return dove;
}

qint64 ArchivioDVD::eliminaSeUguale(qint64 n, QByteArrayView letta, const QString &nomeCollezione) {
    QLockFile blocco(m_percorsoBlocco);
    const qint64 dove = bloccaUguale(blocco, n, letta);
    eliminaSottoBlocco(dove, nomeCollezione);
    return dove;
}

void ArchivioDVD::eliminaScheda(qint64 n, const QString &nomeCollezione) {
    richiediAperto();
    QLockFile blocco(m_percorsoBlocco);
    blocca(blocco);
    preparaSottoBlocco();
    eliminaSottoBlocco(n, nomeCollezione);
}

void ArchivioDVD::eliminaSottoBlocco(qint64 n, const QString &nomeCollezione) {
    const qint64 conta = subContaSchede();
    if (n < 1 || n > conta)
        throw ErroreAccesso("posizione fuori dall'archivio");
    m_schedeBlocco = 0;
    const QString percorso = m_file.fileName();
    Giornale::Eliminazione e{m_file.size(),
                             conta,
                             n,
                             Percorsi::cartellaFoto() + nomeCollezione + QStringLiteral("_Foto_"),
                             {},
                             {},
                             {},
                             0,
                             {}};
    // The shorter collection is written into a new file while the posters move (the two waits overlap); the
    // new file's rename over the old is the moment of the change.
    FileSicuro nuovo(percorso, FileSicuro::Bersaglio::Collezione);
    if (!nuovo.apri())
        throw ErroreAccesso("eliminazione: " + percorso.toStdString() + ": " + nuovo.errore().toStdString());
    // Which file the journal is for, before and after: an open must never replay it onto another. Read before the
    // copy starts: while it runs, nothing else may touch the open file.
    const auto somma = [&](qint64 k) {
        return k < 1 ? QByteArray()
                     : QCryptographicHash::hash(QByteArrayView(leggiVista(k).dati(), kDimensioneScheda),
                                                QCryptographicHash::Sha1)
                           .toHex();
    };
    e.dopo.dimensione = (conta - 1) * kDimensioneScheda;
    e.dopo.prima = somma(n == 1 ? (conta > 1 ? 2 : 0) : 1);
    e.dopo.ultima = somma(n == conta ? conta - 1 : conta);
    // The record goes to the bin, under the journal: an undone deletion takes it out again.
    const QByteArray eliminata(leggiVista(n).dati(), kDimensioneScheda);
    e.cestino = Cestino::prossimoId(percorso);
    e.nomeCollezione = nomeCollezione;
    m_schedeBlocco = 0;
    std::string erroreCopia;
    std::thread copia([&] { erroreCopia = copiaTranne(n, conta, nuovo); });
    const auto senzaGiornale = [&] {
        try {
            Cestino::togli(percorso, nomeCollezione, e.cestino);
            Giornale::rimuovi(percorso);
        } catch (const ErroreAccesso &) {
            // Left, it finds nothing moved and only goes away at the next open.
        }
    };
    try {
        e.presenti = Giornale::locandinePresenti(e.prefisso, conta);
        // Through a file of its own, not the one the copy reads.
        e.prima = Giornale::improntaDi(percorso, conta);
        Giornale::scrivi(percorso, e);
        Giornale::sonda("giornale");
        Cestino::aggiungi(percorso, nomeCollezione, e.cestino, eliminata, Giornale::percorsoLocandina(e.prefisso, n));
        Giornale::sonda("cestino");
        Giornale::spostaLocandine(e);
    } catch (...) {
        copia.join();
        senzaGiornale();
        throw;
    }
    copia.join();
    if (erroreCopia.empty())
        Giornale::sonda("copiata");
    if (!erroreCopia.empty() || !nuovo.conferma()) {
        try {
            Giornale::annullaLocandine(e);
            senzaGiornale();
        } catch (const ErroreAccesso &) {
            // Posters that could not go back are left to the journal, for the next open to try again.
        }
        throw ErroreAccesso(!erroreCopia.empty()
                                ? erroreCopia
                                : "eliminazione: " + percorso.toStdString() + ": " + nuovo.errore().toStdString());
    }
    Giornale::sonda("confermata");
    // The deletion is made. The set-aside poster goes once the new file's name is on the disk; what cannot be
    // finished now is left to the journal, for the next open.
    try {
        if (Piattaforma::scriviCartellaSuDisco(QFileInfo(percorso).absolutePath())) {
            Giornale::concludiLocandine(e);
            Giornale::rimuovi(percorso);
        }
    } catch (const ErroreAccesso &) {
    }
    m_ultimoCestino = e.cestino;
    riapri();
}

void ArchivioDVD::subChiudiArchivio() {
    if (m_file.isOpen())
        m_file.close();
    m_percorsoBlocco.clear();
    m_blocco.clear();
    m_primoBlocco = 0;
    m_schedeBlocco = 0;
    m_ultimaLetta = -1;
}
