#pragma once

#include "Archivio.h"
#include "FileSicuro.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace Esportazione {

struct Colonna {
    Campo campo;
    const char *intestazione;
    int larghezzaGriglia; // the export window's grid
    int larghezzaFile;    // the exported header cell
};

// The 20 exported columns, in order; the grid's column 0 (row number) is not exported.
inline constexpr std::array<Colonna, 20> kColonne = {{
    {Campo::Titolo, "Titolo DVD", 300, 350},
    {Campo::Regista, "Regista", 250, 250},
    {Campo::Nazione, "Nazione", 250, 250},
    {Campo::Anno, "Anno produzione", 180, 200},
    {Campo::Protagonista, "Protagonista", 250, 250},
    {Campo::Cast, "Cast", 300, 400},
    {Campo::Genere, "Genere", 250, 250},
    {Campo::Distribuzione, "Distribuzione", 250, 250},
    {Campo::Lingua, "Lingua originale", 250, 250},
    {Campo::Originale, "Titolo originale", 300, 350},
    {Campo::AltreLingue, "Altre lingue", 300, 300},
    {Campo::Collana, "Collana", 250, 350},
    {Campo::Sottotitoli, "Sottotitoli", 300, 300},
    {Campo::Posizione, "Posizione su scaffale", 250, 350},
    {Campo::Etichetta, "Codice su etichetta", 180, 250},
    {Campo::Premi, "Premi e riconoscimenti", 250, 300},
    {Campo::Durata, "Durata", 200, 250},
    {Campo::Prezzo, "Prezzo", 150, 200},
    {Campo::Giudizio, "Giudizio", 300, 350},
    {Campo::Note, "Note", 300, 400},
}};
// An empty collection shows (and exports) this many blank grid rows.
inline constexpr int kRigheVuote = 10;

// Writes the export document (one line, Windows-1252) through a buffer of fixed size into a temporary file
// that replaces the target only when complete. Cell texts, of any length, are trimmed and escaped for HTML.
class Scrittore final {
public:
    explicit Scrittore(const QString &percorso);
    bool inizia();
    // One data row of 20 cell texts of any length (missing cells are empty).
    bool riga(const QStringList &celle);
    // One data row from bytes already in the code page.
    bool rigaGrezza(const std::array<QByteArrayView, 20> &celle);
    bool rigaVuota();
    // Writes the closing pieces and replaces the target; false leaves the old file untouched.
    bool termina();
    QString errore() const { return m_file.errore(); }

private:
    // Where the next bytes go; at least kMargine bytes of room.
    char *spazio();
    void aggiungi(QByteArrayView byte);
    void aggiungiCella(QByteArrayView testo);
    bool svuota();

    FileSicuro m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Exports every record of the open collection, or kRigheVuote blank rows when it holds none: what the
// export window writes for an untouched grid.
bool esportaArchivio(ArchivioDVD &archivio, const QString &percorso, QString *errore = nullptr);

} // namespace Esportazione
