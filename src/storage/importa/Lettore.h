#pragma once

// What the import readers share, inside the storage library: the interface the common part (Importazione.cpp)
// reads records through, the store rule every value goes through, the bounded reading of a file, and the row a
// format has in the table of formats (Formati.cpp). A format is one file in this folder and one row of the table.

#include "Catalogo.h"
#include "Importazione.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <memory>

namespace Importazione {

// Bytes read from a file at a time.
constexpr qint64 kBlocco = 64 * 1024;

// Refuses the input (what() is the Italian message); nothing has been written.
[[noreturn]] void rifiuta(const QString &messaggio);

// The cancel flag of the read this thread is making (Opzioni::annulla), for the places that read the file's
// blocks: set, they stop the read with rifiuta().
class Annullabile final {
public:
    explicit Annullabile(const std::atomic<bool> *annulla);
    ~Annullabile();
    Annullabile(const Annullabile &) = delete;
    Annullabile &operator=(const Annullabile &) = delete;
    static void controlla();

private:
    const std::atomic<bool> *m_prima;
};
// "2 MB" or "512 byte", for the limits messages name.
QString capacitaTesto(qint64 byte);
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. With `parziale`, a sequence cut at
// the end is accepted (a sample of the file).
bool utf8Valido(QByteArrayView b, bool parziale = false);

// ---- The store rule, counted: every cut and changed letter is reported, with the row it happened on.

class Compositore final {
public:
    explicit Compositore(Resoconto &r) : m_r(r) {}
    // The row (or entry) of the input the next values come from, 1-based, as the warnings name it.
    qint64 riga = 0;

    // Bytes already in the record's code page.
    void grezzo(SchedaDVD &s, Campo c, QByteArrayView byte);
    // Text: letters the code page lacks become their nearest form.
    void testo(SchedaDVD &s, Campo c, QStringView valore);
    // A warning for the summary (columns and fields left out, posters). The first ones are kept in the summary,
    // the rest in a temporary file, so every one can be read whatever their number.
    void avvisa(const QString &testo);
    // The last warnings written to their file.
    void chiudi();

private:
    Resoconto &m_r;
};

// ---- Buffered bytes of a regular file, read in blocks.

class LetturaFile final {
public:
    explicit LetturaFile(const QString &percorso);
    int prossimo() {
        if (m_pos >= m_buffer.size() && !riempi())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    int guarda() {
        if (m_pos >= m_buffer.size() && !riempi())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    // The bytes read and not yet consumed (refilled when none are left; empty at the end), for readers that
    // take a run of plain bytes at once; salta() consumes them.
    QByteArrayView pronti() {
        if (m_pos >= m_buffer.size() && !riempi())
            return {};
        return QByteArrayView(m_buffer).sliced(m_pos);
    }
    void salta(qsizetype n) { m_pos += n; }
    // The first bytes, without consuming them.
    QByteArray campione(qsizetype quanti) { return m_file.peek(quanti); }

private:
    bool riempi();
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// ---- A reader: one per format.

struct Voce {
    SchedaDVD scheda;
    QString locandina; // a key the reader resolves once every record is read
};

// Opened on a file, a reader has read what comes before the first record (a header, a collection's type) and
// refused the file if it is not its format. Values go into the record through the Compositore it was given,
// and so do its warnings.
class Lettore {
public:
    virtual ~Lettore() = default;
    // The next record; false at the end of the input.
    virtual bool prossima(Voce &voce) = 0;
    // The poster file for a key a record gave, or empty when there is none (then `motivo` may say why, e.g. it
    // lies outside the imported file's folder); asked after the last record.
    virtual QString risolvi(const QString &chiave, QString &motivo) {
        Q_UNUSED(motivo);
        return chiave;
    }
    // What the preview says was found, e.g. "Collezione di film di GCstar".
    virtual QString descrizione() const = 0;
    // For formats with columns: the header, and per column the field index or -1.
    virtual QStringList colonne() const { return {}; }
    virtual QList<int> mappatura() const { return {}; }
};

// What a reader is opened with.
struct Apertura {
    QString percorso;
    const Opzioni &opzioni;
    Compositore &compositore;
};

// How strongly a file speaks for a format. The detection takes the strongest; a tie goes to the earlier row.
enum class Somiglianza {
    Nessuna,
    // Any file might be one: the format read when nothing else is recognised.
    Ripiego,
    // The file's name matches the row's patterns (given by the detection, not by a recogniser).
    Nome,
    // Markup that files of other formats may hold too (an HTML table).
    Marcatura,
    // Bytes only this format starts with or declares.
    Firma,
};

// The first bytes of a file, as read and in lower case.
struct Testa {
    QByteArray byte;
    QByteArray minuscolo;
};

// One row of the table of formats.
struct RigaFormato {
    const char *nome;         // the tool's --format and Formato's name: lower case ASCII
    QStringView nomeItaliano; // as the import window lists it
    QStringView filtri;       // "*.csv;*.tsv": the file dialog's patterns, also a weak sign for the detection
    Somiglianza (*riconosci)(const Testa &testa);
    std::unique_ptr<Lettore> (*apri)(const Apertura &apertura);
};

// True when `file` exists and is `cartella` or below it once ".." and symbolic links are resolved.
bool dentroCartella(const QString &file, const QString &cartella);
// The reason given for a picture refused because of where it lies.
QString fuoriCartella();

// The row of a format of the table, or null (Automatico, a name not in the table).
const RigaFormato *rigaDi(Formato formato);

} // namespace Importazione
