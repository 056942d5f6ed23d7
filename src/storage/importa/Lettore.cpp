/*
 * Shared helpers for the import readers. Errors here are thrown as ErroreImportazione through
 * rifiuta. Compositore stores each field value into a SchedaDVD, counting every transliteration or
 * over-long value and warning about it. Warnings beyond the first 200 are appended to a temporary
 * file as length-prefixed UTF-8 records, which chiudi flushes. LetturaFile reads block by block,
 * checking before each block the cancel flag that the innermost Annullabile on the thread has
 * installed.
 */
#include "Lettore.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

namespace Importazione {

namespace {
// Beyond this many warnings the rest wait in a temporary file: a hostile file may cause one per line.
constexpr qsizetype kAvvisiInMemoria = 200;
} // namespace

void rifiuta(const QString &messaggio) {
    throw ErroreImportazione(messaggio.toStdString());
}

// Whole MiB rounded down from 1,048,576 bytes up: 3,500,000 gives "3 MB"; below that the exact
// count in bytes.
QString capacitaTesto(qint64 byte) {
    return byte >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(byte / (1024 * 1024))
                               : QStringLiteral("%1 byte").arg(byte);
}

// Validates without decoding: lead byte, continuation bytes, then the decoded value.
bool utf8Valido(QByteArrayView b, bool parziale) {
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int seguiti = 0;
        unsigned minimo = 0;
        unsigned punto = 0;
        // C0 and C1 can only start overlong encodings and F5 to FF lie beyond U+10FFFF, so those
        // leads fail at once; minimo catches the remaining overlong forms, e.g. E0 80 80 decodes
        // to 0, below 0x800.
        if (c >= 0xC2 && c <= 0xDF) {
            seguiti = 1;
            minimo = 0x80;
            punto = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            seguiti = 2;
            minimo = 0x800;
            punto = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            seguiti = 3;
            minimo = 0x10000;
            punto = c & 0x07;
        } else {
            return false;
        }
        // A lead whose continuation bytes would run past the end returns parziale; e.g. a lone C3
        // as the last byte is valid only when the caller says the view may be cut.
        if (i + seguiti >= n)
            return parziale;
        for (int k = 1; k <= seguiti; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            punto = (punto << 6) | (p[i + k] & 0x3F);
        }
        if (punto < minimo || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF))
            return false;
        i += seguiti + 1;
    }
    return true;
}

// The limit applies to the trimmed bytes; an over-long value is counted and warned about, then
// handed to setGrezzo as it is here.
void Compositore::grezzo(SchedaDVD &s, Campo c, QByteArrayView byte) {
    byte = Testo::trimByte(byte);
    if (byte.size() > info(c).capacita) {
        ++m_r.tagliati;
        avvisa(QStringLiteral("Riga %1: il campo %2 è stato tagliato a %3 caratteri.")
                   .arg(riga)
                   .arg(Catalogo::nomeNeiMessaggi(c))
                   .arg(info(c).capacita));
    }
    s.setGrezzo(c, byte);
}

// The warning quotes at most 60 characters of the value before and after; the result goes through
// grezzo, so the length check is on the CP1252 bytes.
void Compositore::testo(SchedaDVD &s, Campo c, QStringView valore) {
    QString t = Testo::subTrim(valore);
    if (!Testo::rappresentabile(t)) {
        ++m_r.traslitterati;
        const QString prima = t;
        t = Testo::traslittera(t);
        avvisa(QStringLiteral("Riga %1: nel campo %2 «%3» diventa «%4».")
                   .arg(riga)
                   .arg(Catalogo::nomeNeiMessaggi(c), prima.left(60), t.left(60)));
    }
    grezzo(s, c, Testo::aCp1252(t));
}

// numeroAvvisi counts all warnings, including those past memory; the temporary file is created
// only on the 201st, and a failure to create or write it throws.
void Compositore::avvisa(const QString &testo) {
    ++m_r.numeroAvvisi;
    if (m_r.avvisi.size() < kAvvisiInMemoria) {
        m_r.avvisi.append(testo);
        return;
    }
    if (!m_r.altriAvvisi) {
        m_r.altriAvvisi = std::make_shared<QTemporaryFile>();
        if (!m_r.altriAvvisi->open())
            rifiuta(QStringLiteral("Impossibile creare un file temporaneo per gli avvisi: %1")
                        .arg(Motivo::italiano(m_r.altriAvvisi->errorString())));
    }
    // Its length first: a warning may quote a value holding a line break.
    const QByteArray utf8 = testo.toUtf8();
    // A 4-byte little-endian length ahead of the bytes lets a reader split records however the
    // text is made.
    const quint32 n = qToLittleEndian(static_cast<quint32>(utf8.size()));
    if (m_r.altriAvvisi->write(reinterpret_cast<const char *>(&n), sizeof n) != sizeof n ||
        m_r.altriAvvisi->write(utf8) != utf8.size())
        rifiuta(QStringLiteral("Impossibile scrivere un file temporaneo per gli avvisi: %1")
                    .arg(Motivo::italiano(m_r.altriAvvisi->errorString())));
}

// Must run after the last avvisa, so buffered records reach the file before it is read back.
void Compositore::chiudi() {
    if (m_r.altriAvvisi && !m_r.altriAvvisi->flush())
        rifiuta(QStringLiteral("Impossibile scrivere un file temporaneo per gli avvisi: %1")
                    .arg(Motivo::italiano(m_r.altriAvvisi->errorString())));
}

// canonicalFilePath resolves links and "..", and is empty for a path that does not exist, so a
// missing file or folder is never inside.
bool dentroCartella(const QString &file, const QString &cartella) {
    const QString f = QFileInfo(file).canonicalFilePath();
    const QString c = QFileInfo(cartella).canonicalFilePath();
    if (f.isEmpty() || c.isEmpty())
        return false;
    // The slash keeps siblings apart: "/a/bc/x" does not start with "/a/b/", though it does with
    // "/a/b".
    return f == c || f.startsWith(c.endsWith(u'/') ? c : c + u'/');
}

QString fuoriCartella() {
    return QStringLiteral("fuori dalla cartella del file");
}

LetturaFile::LetturaFile(const QString &percorso) : m_file(percorso) {
    if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
        rifiuta(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
}

namespace {
// Per thread, so a cancel flag set for one reading never stops another; null means nothing to
// cancel.
thread_local const std::atomic<bool> *t_annulla = nullptr;
} // namespace

// Keeps the pointer it replaces and the destructor restores it, so nested Annullabile scopes stack
// and unwind in order.
Annullabile::Annullabile(const std::atomic<bool> *annulla) : m_prima(std::exchange(t_annulla, annulla)) {}

Annullabile::~Annullabile() {
    t_annulla = m_prima;
}

void Annullabile::controlla() {
    if (t_annulla && t_annulla->load(std::memory_order_relaxed))
        rifiuta(QStringLiteral("Lettura annullata."));
}

// A cancel is seen between blocks, never inside one; a read error throws, and a read of 0 bytes
// means end of file and returns false.
bool LetturaFile::riempi() {
    Annullabile::controlla();
    m_buffer.resize(kBlocco);
    const qint64 letti = m_file.read(m_buffer.data(), kBlocco);
    if (letti < 0)
        rifiuta(QStringLiteral("Impossibile leggere %1: %2")
                    .arg(m_file.fileName(), Motivo::italiano(m_file.errorString())));
    m_buffer.resize(letti);
    m_pos = 0;
    return letti > 0;
}

} // namespace Importazione
