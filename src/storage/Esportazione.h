#pragma once

#include "Archivio.h"
#include "Catalogo.h"
#include "FileSicuro.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Esportazione {

struct Colonna {
    Campo campo;
    int larghezzaGriglia; // the export window's grid
    int larghezzaFile;    // the exported header cell
};

// The 20 exported columns, in order, headed by the catalogue's words; the grid's column 0 (row number) is not
// exported.
inline constexpr std::array<Colonna, 20> kColonne = {{
    {Campo::Titolo, 300, 350},      {Campo::Regista, 250, 250},       {Campo::Nazione, 250, 250},
    {Campo::Anno, 180, 200},        {Campo::Protagonista, 250, 250},  {Campo::Cast, 300, 400},
    {Campo::Genere, 250, 250},      {Campo::Distribuzione, 250, 250}, {Campo::Lingua, 250, 250},
    {Campo::Originale, 300, 350},   {Campo::AltreLingue, 300, 300},   {Campo::Collana, 250, 350},
    {Campo::Sottotitoli, 300, 300}, {Campo::Posizione, 250, 350},     {Campo::Etichetta, 180, 250},
    {Campo::Premi, 250, 300},       {Campo::Durata, 200, 250},        {Campo::Prezzo, 150, 200},
    {Campo::Giudizio, 300, 350},    {Campo::Note, 300, 400},
}};
// An empty collection shows (and exports) this many blank grid rows.
inline constexpr int kRigheVuote = 10;

// The document's text: rows of cells, trimmed and escaped for HTML, appended to a buffer that makes room when
// past its mark.
class Impaginatore {
public:
    virtual ~Impaginatore() = default;
    void aggiungi(QByteArrayView byte);
    void aggiungiCella(QByteArrayView testo);
    // One data row from bytes already in the code page.
    void aggiungiRiga(const std::array<QByteArrayView, 20> &celle);

protected:
    // Where the next bytes go; at least kMargine bytes of room.
    char *spazio() {
        if (m_pos >= m_segno)
            pieno();
        return m_dati + m_pos;
    }
    // Past the mark: room made (the bytes handed on, or the buffer grown).
    virtual void pieno() = 0;

    char *m_dati = nullptr;
    qsizetype m_pos = 0;
    qsizetype m_segno = 0;
};

// Writes the export document (one line, Windows-1252) through buffers of fixed size into a temporary file
// that replaces the target only when complete. A thread of its own writes each filled buffer while the next
// one fills.
class Scrittore final : public Impaginatore {
public:
    explicit Scrittore(const QString &percorso);
    ~Scrittore() override;
    Scrittore(const Scrittore &) = delete;
    Scrittore &operator=(const Scrittore &) = delete;
    bool inizia();
    // One data row of 20 cell texts of any length (missing cells are empty).
    bool riga(const QStringList &celle);
    // One data row from bytes already in the code page.
    bool rigaGrezza(const std::array<QByteArrayView, 20> &celle);
    bool rigaVuota();
    // Bytes made elsewhere, written after everything before them; they must stay as they are until
    // attendi(the number returned) has returned.
    qint64 accoda(const char *dati, qsizetype quanti);
    void attendi(qint64 biglietto);
    bool ok() const { return m_ok; }
    // Writes the closing pieces and replaces the target; false leaves the old file untouched.
    bool termina();
    // After termina().
    QString errore() const { return m_file.errore(); }

private:
    void pieno() override;
    // Hands the filled buffer to the writing thread and goes on in a free one.
    bool svuota();
    void scrivente();
    void avviaScrivente();
    void fermaScrivente();

    struct Pezzo {
        int proprio; // index in m_buffer, or -1 for bytes from accoda
        const char *dati;
        qsizetype quanti;
    };
    FileSicuro m_file;
    std::array<QByteArray, 3> m_buffer;
    int m_corrente = 0;
    bool m_ok = true;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::deque<Pezzo> m_pieni;
    std::vector<int> m_liberi;
    qint64 m_accodati = 0;
    qint64 m_scrittiAccodati = 0;
    bool m_fine = false;
    bool m_fallita = false; // a write failed: nothing more is written
    std::thread m_thread;
};

// Exports every record of the open collection, or kRigheVuote blank rows when it holds none: what the
// export window writes for an untouched grid. Throws ErroreScrittura, what() the Italian reason, when the file
// could not be written (the old one stays), and ErroreAccesso when the collection could not be read.
void esportaArchivio(ArchivioDVD &archivio, const QString &percorso);

} // namespace Esportazione
