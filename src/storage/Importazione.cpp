#include "Importazione.h"

#include "Archivio.h"
#include "FileSicuro.h"
#include "Giornale.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Trasloco.h"
#include "importa/Lettore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// What every import does whatever its format: the records one reader (importa/) gives are counted, checked
// for duplicates and held in a temporary file, their posters copied, and all of it written at once.
namespace Importazione {

namespace {

// A poster larger than this is no poster.
constexpr qint64 kLimiteLocandina = 256LL * 1024 * 1024;
qint64 g_limiteRiga = 1024 * 1024;

// The reader of the format the options name, or of the one the file is recognised as.
std::unique_ptr<Lettore> apriLettore(const QString &sorgente, const Opzioni &o, Compositore &comp, Formato *usato) {
    if (!QFileInfo(sorgente).isFile())
        rifiuta(QStringLiteral("Il file %1 non esiste o non è un file.").arg(sorgente));
    const Formato f = o.formato == Formato::Automatico ? riconosci(sorgente) : o.formato;
    const RigaFormato *riga = rigaDi(f);
    if (!riga)
        rifiuta(QStringLiteral("Il formato del file %1 non è tra quelli che si possono importare.").arg(sorgente));
    if (usato)
        *usato = f;
    return riga->apri({sorgente, o, comp});
}

// Title, director and year, A-Z folded: what makes two records the same film.
QByteArray chiave(const VistaScheda &s) {
    const std::array<QByteArrayView, 3> parti = {Testo::trimByte(s.grezzo(Campo::Titolo)),
                                                 Testo::trimByte(s.grezzo(Campo::Regista)),
                                                 Testo::trimByte(s.grezzo(Campo::Anno))};
    // Sized once and filled in place: it is made for every record read and every record already there.
    QByteArray k(parti[0].size() + parti[1].size() + parti[2].size() + 3, Qt::Uninitialized);
    char *p = k.data();
    for (const QByteArrayView b : parti) {
        for (char ch : b)
            *p++ = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
        *p++ = '\0';
    }
    return k;
}

quint32 le32(const QByteArray &b, qsizetype i) {
    return qFromLittleEndian<quint32>(b.constData() + i);
}
quint16 le16(const QByteArray &b, qsizetype i) {
    return qFromLittleEndian<quint16>(b.constData() + i);
}

// The pictures are decoded by the program's picture reader, outside this QtCore library; here a file must carry a
// picture's whole signature and a header that agrees with itself and with its size, so a text file that starts
// with "BM" or "GIF8" is no poster.
bool sembraImmagine(const QByteArray &testa, qint64 dimensione) {
    if (testa.startsWith("\xFF\xD8\xFF"))
        return testa.size() >= 4 && static_cast<unsigned char>(testa[3]) >= 0xC0 &&
               static_cast<unsigned char>(testa[3]) != 0xFF;
    if (testa.startsWith("\x89PNG\r\n\x1A\n"))
        return testa.mid(12, 4) == "IHDR";
    if (testa.startsWith("GIF87a") || testa.startsWith("GIF89a"))
        return testa.size() >= 10 && le16(testa, 6) > 0 && le16(testa, 8) > 0;
    if (testa.startsWith("BM") && testa.size() >= 30) {
        // File header: the size it declares, zeros, where the pixels start; then the picture's header.
        const quint32 intestazione = le32(testa, 14);
        const quint32 inizioPixel = le32(testa, 10);
        const quint16 bit = le16(testa, 28);
        const bool intestazioneNota = intestazione == 12 || intestazione == 40 || intestazione == 52 ||
                                      intestazione == 56 || intestazione == 64 || intestazione == 108 ||
                                      intestazione == 124;
        const quint16 piani = intestazione == 12 ? le16(testa, 22) : le16(testa, 26);
        const quint16 bitBmp = intestazione == 12 ? le16(testa, 24) : bit;
        return intestazioneNota && piani == 1 &&
               (bitBmp == 1 || bitBmp == 4 || bitBmp == 8 || bitBmp == 16 || bitBmp == 24 || bitBmp == 32) &&
               inizioPixel >= 14 + intestazione && inizioPixel < dimensione && le32(testa, 6) == 0;
    }
    return false;
}

// A poster copied into the staging folder of an import: done, refused because of the input's picture (the record
// still comes in, without it: the input's fault, reported), or not written (the whole import fails).
struct Copia {
    enum class Esito { Fatta, Fonte, Scrittura };
    Esito esito = Esito::Fatta;
    QString motivo;
};

// Qt's reason for a failed unbuffered write may be empty; the system's is then the one just set.
QString motivoScrittura(const QFileDevice &file) {
    const int numero = errno;
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QLatin1String("Unknown error") ? Motivo::diErrore(numero)
                                                                        : Motivo::italiano(motivo);
}

// The copies of an import, each on the disk before the moves begin. Each is sent towards the disk as it is
// written and waited for by a few threads of this class: one wait after another, as many as the posters, would
// make a large import many times slower, while waits made together are served together. A file stays open until
// its wait is over, so a failure the system met while writing it in the background is reported to it.
class Durevoli final {
public:
    Durevoli() = default;
    ~Durevoli() {
        {
            const std::lock_guard<std::mutex> blocco(m_mutex);
            m_fine = true;
        }
        m_cambio.notify_all();
        for (auto &t : m_thread)
            if (t.joinable())
                t.join();
    }
    Durevoli(const Durevoli &) = delete;
    Durevoli &operator=(const Durevoli &) = delete;

    // Empty, or the reason a copy handed over so far could not be made durable.
    QString aggiungi(std::unique_ptr<QFile> file) {
        // Started with the first copy: an import without posters has nothing to wait for.
        if (!m_thread.front().joinable())
            for (auto &t : m_thread)
                t = std::thread([this] { lavora(); });
        Piattaforma::avviaVersoDisco(*file, 0, file->size());
        std::unique_lock<std::mutex> blocco(m_mutex);
        // Few files open at once, whatever the number of posters.
        m_cambio.wait(blocco, [this] { return m_coda.size() < kInAttesa || !m_errore.isEmpty(); });
        m_coda.push_back(std::move(file));
        m_cambio.notify_all();
        return m_errore;
    }
    // Waits for every copy handed over; empty, or the first reason one could not be made durable.
    QString svuota() {
        std::unique_lock<std::mutex> blocco(m_mutex);
        m_cambio.wait(blocco, [this] { return (m_coda.empty() && m_attivi == 0) || !m_errore.isEmpty(); });
        return m_errore;
    }

private:
    void lavora() {
        std::unique_lock<std::mutex> blocco(m_mutex);
        for (;;) {
            m_cambio.wait(blocco, [this] { return m_fine || !m_coda.empty(); });
            if (m_coda.empty())
                return;
            std::unique_ptr<QFile> file = std::move(m_coda.front());
            m_coda.pop_front();
            ++m_attivi;
            blocco.unlock();
            QString motivo;
            if (!Piattaforma::scriviSuDisco(*file, &motivo))
                motivo = QDir::toNativeSeparators(file->fileName()) + QStringLiteral(": ") + motivo;
            file.reset();
            blocco.lock();
            --m_attivi;
            if (m_errore.isEmpty())
                m_errore = motivo;
            m_cambio.notify_all();
        }
    }
    static constexpr std::size_t kInAttesa = 128;
    std::array<std::thread, 4> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::deque<std::unique_ptr<QFile>> m_coda;
    int m_attivi = 0;
    QString m_errore;
    bool m_fine = false;
};

// The staging folder is removed whole if the import does not go through, so the copy is written in place
// (no temporary name and rename); `durevoli` makes it durable before the moves.
Copia copiaLocandina(const QString &da, const QString &a, Durevoli &durevoli) {
    using E = Copia::Esito;
    QFile ingresso(da);
    if (QString motivo; !Piattaforma::apriFileNormale(ingresso, &motivo))
        return {E::Fonte, motivo};
    if (ingresso.size() > kLimiteLocandina)
        return {E::Fonte, QStringLiteral("immagine troppo grande")};
    if (!sembraImmagine(ingresso.peek(32), ingresso.size()))
        return {E::Fonte, QStringLiteral("non è un'immagine JPEG, PNG, BMP o GIF")};
    auto uscita = std::make_unique<QFile>(a);
    // Unbuffered: a short write (a full disk, a file-size limit) shows in the write's own count.
    if (!uscita->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {E::Scrittura, motivoScrittura(*uscita)};
    QByteArray pezzo;
    for (;;) {
        pezzo = ingresso.read(1024 * 1024);
        if (pezzo.isEmpty())
            break;
        for (qint64 scritti = 0; scritti < pezzo.size();) {
            const qint64 w = uscita->write(pezzo.constData() + scritti, pezzo.size() - scritti);
            if (w <= 0)
                return {E::Scrittura, motivoScrittura(*uscita)};
            scritti += w;
        }
    }
    if (ingresso.error() != QFileDevice::NoError) {
        uscita->remove();
        return {E::Fonte, Motivo::italiano(ingresso.errorString())};
    }
    if (const QString motivo = durevoli.aggiungi(std::move(uscita)); !motivo.isEmpty())
        return {E::Scrittura, motivo};
    return {};
}

// The records waiting for the collection, kept in a temporary file without the zeros that pad their fields (a
// record is mostly padding: written whole, the waiting copy cost as much disk traffic as the collection itself),
// and read back as whole records. Each record is its compact length, then runs of zeros and bytes: a count of
// zeros, a count of bytes, the bytes. A record changed after it was written (a repeated row merged into it) is
// written again at the end, marked as out of sequence, and read back in its first place: a compact record changes
// size when it changes, so it cannot be rewritten where it lies.
class Attesa final : public QIODevice {
public:
    bool crea() {
        if (m_file.open())
            return true;
        setErrorString(m_file.errorString());
        return false;
    }
    // Appends a record; `posizione` is where it lies in the file, for leggi().
    bool aggiungi(const char *scheda, qint64 &posizione) { return scrivi(scheda, 0, posizione); }
    // The record at `posizione` (as aggiungi() or sostituisci() gave it), into `scheda`.
    bool leggi(qint64 posizione, char *scheda) {
        const qint64 qui = m_file.pos();
        quint32 segno = 0;
        if (!m_file.seek(posizione) || !leggiQui(scheda, segno) || !m_file.seek(qui))
            return rotta();
        return true;
    }
    // The new content of the record appended as the `indice`-th (from 0); `posizione` is where it now lies.
    bool sostituisci(qint64 indice, const char *scheda, qint64 &posizione) {
        if (!scrivi(scheda, kFuoriSequenza, posizione))
            return false;
        // One entry per record changed: bounded, as the import's set of keys is, by the films of the input.
        m_sostituite.insert(indice, posizione);
        return true;
    }
    // From the first record again, for reading.
    bool riavvolgi() {
        if (!m_file.flush() || !m_file.seek(0)) {
            setErrorString(m_file.errorString());
            return false;
        }
        m_pronti = 0;
        m_indice = 0;
        return isOpen() || open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *dati, qint64 quanti) override {
        qint64 fatti = 0;
        while (fatti < quanti) {
            if (m_pronti == 0 && !prossima())
                return fatti > 0 ? fatti : -1;
            const qint64 n = std::min<qint64>(m_pronti, quanti - fatti);
            std::memcpy(dati + fatti, m_scheda.data() + (kDimensioneScheda - m_pronti), static_cast<size_t>(n));
            m_pronti -= n;
            fatti += n;
        }
        return fatti;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // In a record's length: the record is a later content of an earlier one, read only in that one's place.
    static constexpr quint32 kFuoriSequenza = 0x80000000u;

    bool scrivi(const char *scheda, quint32 segno, qint64 &posizione) {
        m_compatta.resize(kMassimaCompatta);
        char *p = m_compatta.data() + 4;
        for (qsizetype i = 0; i < kDimensioneScheda;) {
            const qsizetype inizioZeri = i;
            while (i + 8 <= kDimensioneScheda && qFromUnaligned<quint64>(scheda + i) == 0)
                i += 8;
            while (i < kDimensioneScheda && scheda[i] == '\0')
                ++i;
            const qsizetype inizioByte = i;
            const void *zero = std::memchr(scheda + i, 0, static_cast<size_t>(kDimensioneScheda - i));
            i = zero ? static_cast<const char *>(zero) - scheda : kDimensioneScheda;
            qToLittleEndian(static_cast<quint16>(inizioByte - inizioZeri), p);
            qToLittleEndian(static_cast<quint16>(i - inizioByte), p + 2);
            std::memcpy(p + 4, scheda + inizioByte, static_cast<size_t>(i - inizioByte));
            p += 4 + (i - inizioByte);
        }
        m_compatta.resize(p - m_compatta.constData());
        qToLittleEndian(static_cast<quint32>(m_compatta.size() - 4) | segno, m_compatta.data());
        // Written at the end: a record read back for a merge leaves the position where it was.
        posizione = m_file.pos();
        if (m_file.write(m_compatta) == m_compatta.size())
            return true;
        setErrorString(m_file.errorString());
        return false;
    }
    // The next record in its place, whole, into m_scheda: its latest content.
    bool prossima() {
        quint32 segno = 0;
        do {
            if (!leggiQui(m_scheda.data(), segno))
                return rotta();
        } while (segno != 0);
        if (const auto s = m_sostituite.constFind(m_indice); s != m_sostituite.cend())
            if (!leggi(*s, m_scheda.data()))
                return false;
        ++m_indice;
        m_pronti = kDimensioneScheda;
        return true;
    }
    // The record at the file's position, whole, into `scheda`; `segno` says whether it is out of sequence.
    bool leggiQui(char *scheda, quint32 &segno) {
        quint32 lunghezza = 0;
        if (m_file.read(reinterpret_cast<char *>(&lunghezza), 4) != 4)
            return false;
        lunghezza = qFromLittleEndian(lunghezza);
        segno = lunghezza & kFuoriSequenza;
        lunghezza &= ~kFuoriSequenza;
        // Never longer than the worst a record packs to: a damaged length is no reason to take memory.
        if (lunghezza > m_letta.size() || m_file.read(m_letta.data(), lunghezza) != qint64(lunghezza))
            return false;
        const char *const compatta = m_letta.data();
        const qsizetype quanti = qsizetype(lunghezza);
        qsizetype da = 0, a = 0;
        while (da + 4 <= quanti) {
            const qsizetype zeri = qFromLittleEndian<quint16>(compatta + da);
            const qsizetype byte = qFromLittleEndian<quint16>(compatta + da + 2);
            da += 4;
            if (a + zeri + byte > kDimensioneScheda || da + byte > quanti)
                return false;
            std::memset(scheda + a, 0, static_cast<size_t>(zeri));
            std::memcpy(scheda + a + zeri, compatta + da, static_cast<size_t>(byte));
            a += zeri + byte;
            da += byte;
        }
        return a == kDimensioneScheda && da == quanti;
    }
    bool rotta() {
        setErrorString(m_file.error() != QFileDevice::NoError ? m_file.errorString()
                                                              : QStringLiteral("file temporaneo incompleto"));
        return false;
    }
    QTemporaryFile m_file;
    // At worst a run of zeros and a run of bytes, one byte each, alternate.
    static constexpr qsizetype kMassimaCompatta = 4 + (kDimensioneScheda / 2 + 1) * 4 + kDimensioneScheda;
    QByteArray m_compatta;
    std::array<char, kMassimaCompatta> m_letta{};
    std::array<char, kDimensioneScheda> m_scheda{};
    qint64 m_pronti = 0;
    // Records in sequence read so far.
    qint64 m_indice = 0;
    // Per record changed after it was written (its index from 0), where its latest content lies.
    QHash<qint64, qint64> m_sostituite;
};

// Fields with something in them.
int campiPieni(const VistaScheda &s) {
    int n = 0;
    for (int i = 0; i < kNumeroCampi; ++i)
        n += Testo::trimByte(s.grezzo(campoN(i))).isEmpty() ? 0 : 1;
    return n;
}

// Each empty field of `tenuta` takes the other's value; the names of the fields so filled.
QStringList riempiVuoti(SchedaDVD &tenuta, const VistaScheda &altra) {
    QStringList aggiunti;
    for (int i = 0; i < kNumeroCampi; ++i) {
        const Campo c = campoN(i);
        if (Testo::trimByte(tenuta.grezzo(c)).isEmpty() && !Testo::trimByte(altra.grezzo(c)).isEmpty()) {
            tenuta.setGrezzo(c, altra.grezzo(c));
            aggiunti.append(Catalogo::nomeNeiMessaggi(c));
        }
    }
    return aggiunti;
}

// «La dolce vita» (Federico Fellini, 1960): a film as the warnings name it.
QString nomeFilm(const VistaScheda &s) {
    QStringList tra;
    for (const Campo c : {Campo::Regista, Campo::Anno})
        if (const QString t = s.campo(c); !t.isEmpty())
            tra.append(t);
    QString nome = u'«' + s.campo(Campo::Titolo) + u'»';
    if (!tra.isEmpty())
        nome += QStringLiteral(" (") + tra.join(QStringLiteral(", ")) + u')';
    return nome;
}

QString nomeCollezione(const QString &percorso) {
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QLatin1String(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

} // namespace

QString Resoconto::riepilogo() const {
    QString t = QStringLiteral("Schede importate: %1.").arg(importate);
    if (ripetute > 0)
        t += giaPresentiSaltati
                 ? QStringLiteral("\nRighe ripetute nel file, unite: %1.").arg(ripetute)
                 : QStringLiteral("\nRighe ripetute nel file (stesso titolo, regista e anno), importate comunque: %1.")
                       .arg(ripetute);
    if (giaPresenti > 0)
        t += QStringLiteral("\nFilm già presenti nella collezione: %1 (%2).")
                 .arg(giaPresenti)
                 .arg(giaPresentiSaltati ? QStringLiteral("saltati") : QStringLiteral("importati comunque"));
    t += QStringLiteral("\nCampi tagliati alla loro lunghezza massima: %1.").arg(tagliati);
    t += QStringLiteral("\nCampi con lettere cambiate nella forma più vicina: %1.").arg(traslitterati);
    t += QStringLiteral("\nLocandine: %1.").arg(locandine);
    return t;
}

void Resoconto::perOgniAvviso(const std::function<bool(const QString &)> &ciascuno) const {
    for (const QString &a : avvisi)
        if (!ciascuno(a))
            return;
    if (!altriAvvisi)
        return;
    // Read through a handle of its own: the summary may be copied, and the writer's position is left alone.
    QFile f(altriAvvisi->fileName());
    if (!f.open(QIODevice::ReadOnly))
        rifiuta(QStringLiteral("Impossibile rileggere gli avvisi: %1").arg(Motivo::italiano(f.errorString())));
    for (qint64 letti = avvisi.size(); letti < numeroAvvisi; ++letti) {
        quint32 n = 0;
        if (f.read(reinterpret_cast<char *>(&n), sizeof n) != sizeof n)
            rifiuta(QStringLiteral("Impossibile rileggere gli avvisi: il file temporaneo è incompleto."));
        n = qFromLittleEndian(n);
        const QByteArray utf8 = f.read(n);
        if (utf8.size() != static_cast<qsizetype>(n))
            rifiuta(QStringLiteral("Impossibile rileggere gli avvisi: il file temporaneo è incompleto."));
        if (!ciascuno(QString::fromUtf8(utf8)))
            return;
    }
}

QStringList Resoconto::tuttiGliAvvisi() const {
    QStringList tutti;
    perOgniAvviso([&tutti](const QString &a) {
        tutti.append(a);
        return true;
    });
    return tutti;
}

void Resoconto::salvaAvvisi(const QString &percorso) const {
    FileSicuro file(percorso);
    bool ok = file.apri();
    perOgniAvviso([&](const QString &a) {
        // A line break inside a quoted value would split one warning in two lines.
        QString riga = a;
        riga.replace(u'\r', u' ').replace(u'\n', u' ');
        ok = ok && file.scrivi((riga + u'\n').toUtf8());
        return ok;
    });
    if (!ok || !file.conferma())
        throw ErroreScrittura(file.errore().toStdString());
}

qint64 limiteRiga() {
    return g_limiteRiga;
}
void impostaLimiteRiga(qint64 byte) {
    g_limiteRiga = byte;
}

Anteprima anteprima(const QString &sorgente, const Opzioni &opzioni, int righe) {
    const Annullabile annullabile(opzioni.annulla);
    Resoconto r;
    Compositore comp(r);
    Anteprima a;
    auto lettore = apriLettore(sorgente, opzioni, comp, &a.formato);
    a.descrizione = lettore->descrizione();
    a.colonne = lettore->colonne();
    a.mappatura = lettore->mappatura();
    Voce v;
    while (a.schede.size() < righe && lettore->prossima(v)) {
        a.schede.append(v.scheda);
        a.conLocandina.append(!v.locandina.isEmpty());
    }
    return a;
}

Resoconto importa(const QString &sorgente, const QString &percorsoCollezione, const Opzioni &opzioni) {
    const Annullabile annullabile(opzioni.annulla);
    Resoconto r;
    Compositore comp(r);
    auto lettore = apriLettore(sorgente, opzioni, comp, nullptr);

    QSet<QByteArray> presenti;
    if (QFileInfo::exists(percorsoCollezione)) {
        ArchivioDVD esistente;
        esistente.apriInLettura(percorsoCollezione);
        const qint64 conta = esistente.subContaSchede();
        for (qint64 n = 1; n <= conta; ++n)
            presenti.insert(chiave(esistente.leggiVista(n)));
    }

    // The records wait in a temporary file, so memory does not grow with the input.
    Attesa attesa;
    if (!attesa.crea())
        rifiuta(
            QStringLiteral("Impossibile creare un file temporaneo: %1").arg(Motivo::italiano(attesa.errorString())));
    const auto nonScritta = [&attesa] {
        rifiuta(
            QStringLiteral("Impossibile scrivere un file temporaneo: %1").arg(Motivo::italiano(attesa.errorString())));
    };
    QList<QPair<qint64, QString>> locandine;
    // Each film of the input by its key, so that a repeated row finds the record it belongs to: memory grows with
    // the films, as the keys of the collection above do, not with the rows.
    struct Posto {
        qint64 indice = -1;       // of its record among those waiting; -1: left out, already in the collection
        qint64 posizione = 0;     // where its record lies in the waiting file
        qint64 riga = 0;          // the row it first came from
        qsizetype locandina = -1; // its entry in `locandine`, or -1
    };
    QHash<QByteArray, Posto> film;
    const QByteArray kChiaveVuota("\0\0\0", 3);
    // A repeated row and the record waiting for its film become one: the record with more filled fields is kept
    // (the earlier on a tie), its empty fields filled from the other, and its poster, else the other's.
    SchedaDVD prima;
    const auto unisci = [&](Posto &p, Voce &ripetuta) {
        if (!attesa.leggi(p.posizione, prima.dati()))
            rifiuta(QStringLiteral("Impossibile rileggere un file temporaneo: %1")
                        .arg(Motivo::italiano(attesa.errorString())));
        const QString nome = nomeFilm(ripetuta.scheda.vista());
        const bool nuovaTenuta = campiPieni(ripetuta.scheda.vista()) > campiPieni(prima.vista());
        SchedaDVD &tenuta = nuovaTenuta ? ripetuta.scheda : prima;
        QStringList aggiunti = riempiVuoti(tenuta, nuovaTenuta ? prima.vista() : ripetuta.scheda.vista());
        const bool primaConLocandina = p.locandina >= 0;
        const bool ripetutaConLocandina = !ripetuta.locandina.isEmpty();
        if (ripetutaConLocandina && (nuovaTenuta || !primaConLocandina)) {
            if (primaConLocandina) {
                locandine[p.locandina].second = ripetuta.locandina;
            } else {
                p.locandina = locandine.size();
                locandine.append({p.indice, ripetuta.locandina});
            }
        }
        if (nuovaTenuta ? (primaConLocandina && !ripetutaConLocandina) : (ripetutaConLocandina && !primaConLocandina))
            aggiunti.append(QStringLiteral("Locandina"));
        if ((nuovaTenuta || !aggiunti.isEmpty()) && !attesa.sostituisci(p.indice, tenuta.dati(), p.posizione))
            nonScritta();
        const QString campi = aggiunti.isEmpty()
                                  ? QStringLiteral("nessun campo aggiunto")
                                  : QStringLiteral("campi aggiunti: ") + aggiunti.join(QStringLiteral(", "));
        if (nuovaTenuta)
            comp.avvisa(QStringLiteral("Riga %1: %2 ripetuta nel file: unita alla riga %3, di cui prende il posto "
                                       "perché più completa (%4 dalla riga %3).")
                            .arg(QString::number(comp.riga), nome, QString::number(p.riga), campi));
        else
            comp.avvisa(QStringLiteral("Riga %1: %2 ripetuta nel file: unita alla riga %3 (%4).")
                            .arg(QString::number(comp.riga), nome, QString::number(p.riga), campi));
    };
    Voce v;
    while (lettore->prossima(v)) {
        ++r.lette;
        if (opzioni.avanzamento && !opzioni.avanzamento(r.lette))
            rifiuta(QStringLiteral("Importazione annullata: nessuna scheda è stata aggiunta."));
        const QByteArray k = chiave(v.scheda.vista());
        // A row without title, director and year names no film: it is nobody's duplicate.
        const bool unFilm = k != kChiaveVuota;
        const auto trovato = unFilm ? film.find(k) : film.end();
        if (trovato != film.end())
            ++r.ripetute;
        // Merged only when asked: two rows of one film may be two copies a collector keeps apart (two editions,
        // two shelves), and a merge keeps one row's value of each field.
        if (trovato != film.end() && opzioni.saltaDoppioni) {
            Posto &p = *trovato;
            if (p.indice < 0) {
                comp.avvisa(QStringLiteral("Riga %1: %2 ripetuta nel file e già presente nella collezione: saltata.")
                                .arg(comp.riga)
                                .arg(nomeFilm(v.scheda.vista())));
                continue;
            }
            unisci(p, v);
            continue;
        }
        Posto p;
        p.riga = comp.riga;
        if (trovato != film.end()) {
            // Imported again as its own record, as asked: the first row stays the one a merge would look for.
        } else if (unFilm && presenti.contains(k)) {
            ++r.giaPresenti;
            if (opzioni.saltaDoppioni) {
                comp.avvisa(QStringLiteral("Riga %1: %2 già presente nella collezione: saltata.")
                                .arg(comp.riga)
                                .arg(nomeFilm(v.scheda.vista())));
                film.insert(k, p);
                continue;
            }
        }
        p.indice = r.importate;
        if (!attesa.aggiungi(v.scheda.dati(), p.posizione))
            nonScritta();
        if (!v.locandina.isEmpty()) {
            p.locandina = locandine.size();
            locandine.append({r.importate, v.locandina});
        }
        if (unFilm && trovato == film.end())
            film.insert(k, p);
        ++r.importate;
    }
    r.giaPresentiSaltati = opzioni.saltaDoppioni;
    if (opzioni.rigoroso && (r.tagliati > 0 || r.traslitterati > 0))
        rifiuta(QStringLiteral("Importazione rifiutata: %1 campi andrebbero tagliati e %2 avrebbero lettere "
                               "cambiate.\n%3")
                    .arg(r.tagliati)
                    .arg(r.traslitterati)
                    .arg(r.avvisi.mid(0, 10).join(u'\n')));
    // The posters are found before anything is written, so a dry run counts them too.
    QList<QPair<qint64, QString>> trovate;
    for (const auto &[indice, chiaveLocandina] : locandine) {
        QString motivo;
        const QString file = lettore->risolvi(chiaveLocandina, motivo);
        if (file.isEmpty() && motivo.isEmpty())
            comp.avvisa(QStringLiteral("Locandina «%1» non trovata.").arg(chiaveLocandina));
        else if (file.isEmpty())
            comp.avvisa(QStringLiteral("Locandina «%1» non importata: %2.").arg(chiaveLocandina, motivo));
        else
            trovate.append({indice, file});
    }
    if (opzioni.prova || r.importate == 0) {
        r.locandine = trovate.size();
        comp.chiudi();
        return r;
    }
    if (!attesa.riavvolgi())
        rifiuta(
            QStringLiteral("Impossibile rileggere un file temporaneo: %1").arg(Motivo::italiano(attesa.errorString())));
    const QString nome = nomeCollezione(percorsoCollezione);
    const auto nonRiuscita = [](const QString &motivo) {
        rifiuta(QStringLiteral("Importazione non riuscita, nessuna scheda è stata aggiunta e le locandine sono "
                               "rimaste come erano: %1")
                    .arg(motivo));
    };
    // A new collection is made empty first, so the change's journal is written for a file that is there.
    if (!QFileInfo::exists(percorsoCollezione)) {
        ArchivioDVD nuova;
        nuova.subApriArchivio(percorsoCollezione);
    }
    // Records and posters go in together, under the collection's lock from here to the end: the positions are
    // those under the lock, no other writer moves a poster meanwhile, and a kill at any instant leaves the
    // collection before or after, which the next open settles. Destroyed without concludi(), it changes nothing.
    Trasloco trasloco(percorsoCollezione);
    r.primaPosizione = trasloco.schedePrima() + 1;
    const qint64 ultima = trasloco.schedePrima() + r.importate;
    // A poster left at a new position from earlier is no film's: it goes with the staging folder, so a new
    // record never shows it, whether or not the input brings one of its own.
    const QString prefisso = Percorsi::cartellaFoto() + nome + QStringLiteral("_Foto_");
    QByteArray giaLi;
    try {
        giaLi = Giornale::locandinePresenti(prefisso, ultima);
    } catch (const ErroreAccesso &e) {
        nonRiuscita(QString::fromUtf8(e.what()));
    }
    const auto giaLa = [&giaLi](qint64 k) {
        return (static_cast<unsigned char>(giaLi[(k - 1) / 8]) >> ((k - 1) % 8)) & 1u;
    };
    QSet<qint64> conLocandina;
    Durevoli durevoli;
    for (const auto &[indice, file] : trovate) {
        const qint64 posizione = r.primaPosizione + indice;
        const QString nuova = trasloco.appoggio() + u'/' + QString::number(posizione) + QStringLiteral(".jpg");
        const Copia c = copiaLocandina(file, nuova, durevoli);
        if (c.esito == Copia::Esito::Scrittura)
            nonRiuscita(QStringLiteral("la locandina della scheda %1 (%2) non è stata scritta: %3")
                            .arg(posizione)
                            .arg(QFileInfo(file).fileName(), c.motivo));
        if (c.esito == Copia::Esito::Fonte) {
            comp.avvisa(QStringLiteral("Locandina della scheda %1 non importata (%2): %3")
                            .arg(posizione)
                            .arg(QFileInfo(file).fileName(), c.motivo));
            continue;
        }
        trasloco.metti(nuova, Percorsi::percorsoFoto(nome, posizione));
        conLocandina.insert(posizione);
        ++r.locandine;
    }
    if (const QString motivo = durevoli.svuota(); !motivo.isEmpty())
        nonRiuscita(QStringLiteral("le locandine non sono state scritte su disco: %1").arg(motivo));
    for (qint64 k = r.primaPosizione; k <= ultima; ++k)
        if (giaLa(k) && !conLocandina.contains(k))
            trasloco.togli(Percorsi::percorsoFoto(nome, k));
    trasloco.accoda(&attesa, r.importate);
    try {
        trasloco.concludi();
    } catch (const ErroreAccesso &e) {
        nonRiuscita(QString::fromUtf8(e.what()));
    }
    comp.chiudi();
    return r;
}

} // namespace Importazione
