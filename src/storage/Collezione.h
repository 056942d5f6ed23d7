#pragma once

#include "Archivio.h"
#include "Cestino.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// The collection a person has open, one object shared by every window that shows or changes its records.
//
// Contract:
// - Every read and write of the windows goes through it; positions are 1-based and mean what they meant at the
//   last signal.
// - salva() and elimina() act by identity: they take the record's bytes as the window read them, and write or
//   delete that record wherever it now stands (ArchivioDVD::scriviSeUguale). They return the position acted
//   on; ErroreSchedaCambiata when the record was changed or deleted elsewhere, and then nothing was written.
//   Every other failure is an ErroreCinarca too. Nothing is emitted for what was not done.
// - After a change made through it: aggiunte(prima, quante) (a new record saved, records imported), salvata(n)
//   (a record rewritten; for a few rewritten at once, one each, for many ricaricata()), eliminata(n) (the records after
//   n moved up one). After a change made by someone else (another process, or a write in this one that did not go
//   through this object): ricaricata(), and every position may now name another film. cambiata() follows each of them,
//   for listeners that only read again.
// - Another process's change is noticed by watching the file and, at the latest, at the next call: each call
//   first compares the file with what this object last saw.
// - Listeners keep the person's unsaved edits and selection; the object holds no record of its own.
class Collezione final : public QObject {
    Q_OBJECT
public:
    Collezione(const QString &percorso, const QString &nome, QObject *padre = nullptr);

    QString percorso() const { return m_percorso; }
    QString nome() const { return m_nome; }

    qint64 conta();
    // The record at n; throws when there is none.
    SchedaDVD leggi(qint64 n);
    // Where the record with those bytes now is (n when still there); 0 for nowhere, -1 for several places.
    qint64 trova(qint64 n, const QByteArray &letta);
    // n == 0: a new record, appended. Otherwise the record read as `letta` at n, rewritten.
    qint64 salva(qint64 n, const QByteArray &letta, const SchedaDVD &scheda);
    qint64 elimina(qint64 n, const QByteArray &letta);
    // The bin (Cestino.h): what elimina put there, newest last; the entry the last elimina of this object made
    // (0 after it was put back or the bin emptied); a film put back at the end (announced as aggiunte); all gone.
    QList<Cestino::Voce> cestino();
    qint64 ultimoCestino() const { return m_ultimoCestino; }
    qint64 ripristina(qint64 id);
    // Ctrl+Z of a window: entry `id` put back only while it is still the last deletion this object made; 0 for
    // nothing done.
    qint64 annullaEliminazione(qint64 id);
    void svuotaCestino();
    // Many records rewritten at once by identity, all or nothing (ArchivioDVD::scriviMolteSeUguali): for each,
    // the position written, 0 for one changed or deleted elsewhere and left out. Posters the entries bring go
    // in with them (counted in `locandine`), under this collection's name.
    QList<qint64> salvaMolte(const QList<ArchivioDVD::Riscrittura> &riscritture, qint64 *locandine = nullptr);
    // Records appended by a writer of this process that does not go through here (an import): announced.
    void annunciaAggiunte(qint64 prima, qint64 quante);
    // Compares the file with what was last seen: ricaricata() when someone else changed it. True when it did.
    bool controlla();

signals:
    void aggiunte(qint64 prima, qint64 quante);
    void salvata(qint64 posizione);
    void eliminata(qint64 posizione);
    void ricaricata();
    void cambiata();
    // A journal of an interrupted operation did not fit the file and was set aside (Italian, for the person).
    void avviso(const QString &testo);

private:
    void ricorda();
    void osserva();
    // Opens the file for one call, passing on what its recovery had to say.
    void apri(ArchivioDVD &archivio);

    QString m_percorso, m_nome;
    Piattaforma::IdentitaFile m_noto;
    QFileSystemWatcher m_osservatore;
    QTimer m_ritardo;
    qint64 m_ultimoCestino = 0;
};
