#include "Archivio.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace {
// About 1 MiB: large enough that a sequential scan costs few system calls, small enough to stay in cache.
constexpr qint64 kSchedePerBlocco = 274;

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

// Takes the collection's lock for the length of one write, or throws without having touched anything.
// QLockFile removes a lock left by a process that died (its process is gone, or the file is older than the
// stale time); a live holder keeps the file open with a native lock, which stops that removal wherever the
// file system honours such locks (Windows shares always do).
void blocca(QLockFile &blocco) {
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
} // namespace

QString ArchivioDVD::percorsoBlocco(const QString &percorsoCollezione) {
    return QFileInfo(percorsoCollezione).absoluteFilePath() + QStringLiteral(".lock");
}

std::chrono::milliseconds ArchivioDVD::attesaBlocco() {
    return g_attesaBlocco;
}

void ArchivioDVD::impostaAttesaBlocco(std::chrono::milliseconds attesa) {
    g_attesaBlocco = attesa;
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
    if (percorso.isEmpty() || !m_file.open(modo | QIODevice::Unbuffered))
        fallisci("apertura");
    // Fixed now, so a change of working folder cannot point a later write at another lock.
    m_percorsoBlocco = percorsoBlocco(percorso);
}

void ArchivioDVD::subApriArchivio(const QString &percorso) {
    // ReadWrite creates a missing file empty: the open-or-create rule.
    apri(percorso, QIODevice::ReadWrite);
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
    // Asks the system each time: other programs may have appended since the file was opened.
    return m_file.size() / kDimensioneScheda;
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
    // Best effort: if the file refuses even this, the error already on its way is the one to report.
    if (m_file.size() > r.lunghezza)
        m_file.resize(r.lunghezza);
    if (!r.vecchi.isEmpty() && m_file.seek(r.inizio))
        m_file.write(r.vecchi);
    Piattaforma::scriviSuDisco(m_file);
    throw ErroreAccesso(errore);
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
    // The size now, under the lock, and not any earlier count: another writer may have appended since.
    const qint64 n = subContaSchede() + 1;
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
    }
    concludiScrittura(r, errore);
    return n;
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
