#pragma once

#include "Errori.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// One collection file, open for the length of one user action. Every fault is an ErroreAccesso.
// Positions are 1-based. Reads in file order are served from a large block, not one call per record.
class ArchivioDVD final {
public:
    ArchivioDVD() = default;
    ~ArchivioDVD() { subChiudiArchivio(); }
    ArchivioDVD(const ArchivioDVD &) = delete;
    ArchivioDVD &operator=(const ArchivioDVD &) = delete;

    // Opens for reading and writing; a missing file is created empty.
    void subApriArchivio(const QString &percorso);
    // Opens an existing file for reading only (tools that must not create or change anything).
    void apriInLettura(const QString &percorso);
    qint64 subContaSchede() const;
    SchedaDVD subLeggiScheda(qint64 n);
    // The record's bytes inside the read buffer; valid until the next call on this object.
    VistaScheda leggiVista(qint64 n);
    void subScriviScheda(qint64 n, const SchedaDVD &scheda);
    qint64 subAccodaScheda(const SchedaDVD &scheda);
    // Appends many records with one write and one flush to disk; returns the position of the first.
    qint64 accodaSchede(const char *dati, qint64 quante);
    void subChiudiArchivio();
    bool aperto() const { return m_file.isOpen(); }
    // Bytes after the last whole record.
    qint64 byteResidui() const;

private:
    void apri(const QString &percorso, QIODevice::OpenMode modo);
    void scriviA(qint64 n, const char *dati, qint64 quante);
    [[noreturn]] void fallisci(const char *cosa) const;

    QFile m_file;
    QByteArray m_blocco;
    qint64 m_primoBlocco = 0; // position of the first record in m_blocco
    qint64 m_schedeBlocco = 0;
    qint64 m_ultimaLetta = -1;
};
