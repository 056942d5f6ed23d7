#include "Collezione.h"

#include "Archivio.h"
#include "Errori.h"
#include "Giornale.h"

#include <QFileInfo>

#include <algorithm>

Collezione::Collezione(const QString &percorso, const QString &nome, QObject *padre)
    : QObject(padre), m_percorso(percorso), m_nome(nome) {
    // Several notices come for one write (and a deletion renames a new file over the name): one look after them.
    m_ritardo.setSingleShot(true);
    m_ritardo.setInterval(150);
    connect(&m_ritardo, &QTimer::timeout, this, [this] {
        osserva();
        controlla();
    });
    connect(&m_osservatore, &QFileSystemWatcher::fileChanged, this, [this] { m_ritardo.start(); });
    connect(&m_osservatore, &QFileSystemWatcher::directoryChanged, this, [this] { m_ritardo.start(); });
    ricorda();
    osserva();
}

void Collezione::osserva() {
    // A file replaced by a rename is no longer watched under its name: watched again, with its folder, which
    // sees the rename.
    const QString cartella = QFileInfo(m_percorso).absolutePath();
    if (!m_osservatore.directories().contains(cartella))
        m_osservatore.addPath(cartella);
    if (QFileInfo::exists(m_percorso) && !m_osservatore.files().contains(m_percorso))
        m_osservatore.addPath(m_percorso);
}

void Collezione::apri(ArchivioDVD &archivio) {
    archivio.subApriArchivio(m_percorso);
    if (const QStringList avvisi = Giornale::prendiAvvisi(); !avvisi.isEmpty())
        emit avviso(avvisi.join(QStringLiteral("\n\n")));
}

void Collezione::ricorda() {
    m_noto = Piattaforma::identitaFile(m_percorso);
}

bool Collezione::controlla() {
    if (Piattaforma::identitaFile(m_percorso) == m_noto)
        return false;
    ricorda();
    emit ricaricata();
    emit cambiata();
    return true;
}

qint64 Collezione::conta() {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    const qint64 n = archivio.subContaSchede();
    // Opening may have created the file or settled an interrupted operation.
    controlla();
    return n;
}

SchedaDVD Collezione::leggi(qint64 n) {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    if (n < 1 || n > archivio.subContaSchede())
        throw ErroreAccesso("posizione fuori dall'archivio");
    const SchedaDVD s = archivio.subLeggiScheda(n);
    controlla();
    return s;
}

qint64 Collezione::trova(qint64 n, const QByteArray &letta) {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    return archivio.trovaUguale(n, letta);
}

qint64 Collezione::salva(qint64 n, const QByteArray &letta, const SchedaDVD &scheda) {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    // Anything changed by others until the lock is taken is caught by the identity check, not by this look.
    const qint64 scritta = n > 0 ? archivio.scriviSeUguale(n, letta, scheda) : archivio.subAccodaScheda(scheda);
    archivio.subChiudiArchivio();
    ricorda();
    if (n > 0 && scritta != n)
        emit ricaricata();
    else if (n > 0)
        emit salvata(scritta);
    else
        emit aggiunte(scritta, 1);
    emit cambiata();
    return scritta;
}

qint64 Collezione::elimina(qint64 n, const QByteArray &letta) {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    const qint64 dove = archivio.eliminaSeUguale(n, letta, m_nome);
    m_ultimoCestino = archivio.ultimoCestino();
    archivio.subChiudiArchivio();
    ricorda();
    osserva();
    // Found elsewhere: others moved records since the listeners last read, so they read everything again.
    if (dove == n)
        emit eliminata(dove);
    else
        emit ricaricata();
    emit cambiata();
    return dove;
}

namespace {
// Beyond this many records rewritten at once, listeners are told to read everything again.
constexpr qsizetype kSalvateAUnaAUna = 20;
} // namespace

QList<qint64> Collezione::salvaMolte(const QList<ArchivioDVD::Riscrittura> &riscritture, qint64 *locandine) {
    controlla();
    ArchivioDVD archivio;
    apri(archivio);
    const QList<qint64> scritte = archivio.scriviMolteSeUguali(riscritture, m_nome, locandine);
    archivio.subChiudiArchivio();
    ricorda();
    osserva();
    bool spostate = false, alcuna = false;
    for (qsizetype i = 0; i < scritte.size(); ++i) {
        spostate |= scritte[i] > 0 && scritte[i] != riscritture[i].n;
        alcuna |= scritte[i] > 0;
    }
    if (!alcuna)
        return scritte;
    // Found elsewhere: others moved records since the listeners last read. Many: read again at once, not one by one.
    if (spostate || std::count_if(scritte.begin(), scritte.end(), [](qint64 p) { return p > 0; }) > kSalvateAUnaAUna)
        emit ricaricata();
    else
        for (const qint64 p : scritte)
            if (p > 0)
                emit salvata(p);
    emit cambiata();
    return scritte;
}

QList<Cestino::Voce> Collezione::cestino() {
    return Cestino::leggi(m_percorso);
}

qint64 Collezione::ripristina(qint64 id) {
    controlla();
    const qint64 posizione = Cestino::ripristina(m_percorso, m_nome, id);
    if (id == m_ultimoCestino)
        m_ultimoCestino = 0;
    annunciaAggiunte(posizione, 1);
    return posizione;
}

qint64 Collezione::annullaEliminazione(qint64 id) {
    return id > 0 && id == m_ultimoCestino ? ripristina(id) : 0;
}

void Collezione::svuotaCestino() {
    Cestino::svuota(m_percorso, m_nome);
    m_ultimoCestino = 0;
}

void Collezione::annunciaAggiunte(qint64 prima, qint64 quante) {
    ricorda();
    if (quante <= 0)
        return;
    emit aggiunte(prima, quante);
    emit cambiata();
}
