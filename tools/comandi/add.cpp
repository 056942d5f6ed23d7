// add: records appended from JSON lines, all or nothing, in bounded memory.
#include "Strumento.h"

#include "Archivio.h"
#include "Motivo.h"
#include "RigaJson.h"
#include "SchedaDVD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>

using namespace Strumento;

namespace {

// The lines of add's input, read a block at a time so that memory stays bounded whatever the input.
class LettoreRighe final {
public:
    static constexpr qsizetype kRigaMassima = 1 << 20;

    explicit LettoreRighe(QIODevice &ingresso) : m_ingresso(ingresso) {}

    // The next line without its newline; false at the end of the input.
    bool prossima(QByteArray &riga) {
        for (;;) {
            const qsizetype a = m_buffer.indexOf('\n', m_cercato);
            if (a >= 0) {
                riga = m_buffer.sliced(m_inizio, a - m_inizio);
                m_inizio = m_cercato = a + 1;
                ++m_numero;
                return true;
            }
            m_cercato = m_buffer.size();
            if (m_buffer.size() - m_inizio > kRigaMassima)
                esci(kErrore, QStringLiteral("riga %1: più lunga di %2 byte").arg(m_numero + 1).arg(kRigaMassima));
            if (m_fine) {
                if (m_inizio == m_buffer.size())
                    return false;
                riga = m_buffer.sliced(m_inizio);
                m_inizio = m_cercato = m_buffer.size();
                ++m_numero;
                return true;
            }
            m_buffer.remove(0, m_inizio);
            m_cercato -= m_inizio;
            m_inizio = 0;
            constexpr qsizetype kBlocco = 1 << 16;
            const qsizetype prima = m_buffer.size();
            m_buffer.resize(prima + kBlocco);
            const qint64 letti = m_ingresso.read(m_buffer.data() + prima, kBlocco);
            if (letti < 0)
                esci(kErrore, QStringLiteral("lettura non riuscita dopo la riga %1: ").arg(m_numero) +
                                  Motivo::italiano(m_ingresso.errorString()));
            m_buffer.resize(prima + letti);
            m_fine = letti == 0;
        }
    }
    qint64 numero() const { return m_numero; }

private:
    QIODevice &m_ingresso;
    QByteArray m_buffer;
    qsizetype m_inizio = 0;  // start of the next line
    qsizetype m_cercato = 0; // bytes before this hold no newline
    qint64 m_numero = 0;
    bool m_fine = false;
};

int esegui(const QStringList &arg) {
    QStringList posizionali = arg;
    const bool rigoroso = posizionali.removeAll(QStringLiteral("--strict")) > 0;
    if (posizionali.isEmpty() || posizionali.size() > 2)
        esci(kUso, QStringLiteral("uso: add FILE.dvd [JSONL] [--strict]"));
    richiediFile(posizionali[0]);
    QFile ingresso;
    const QString nomeIngresso = posizionali.size() == 2 ? posizionali[1] : QStringLiteral("-");
    if (nomeIngresso == QStringLiteral("-")) {
        if (!ingresso.open(stdin, QIODevice::ReadOnly))
            esci(kErrore, QStringLiteral("lettura dello standard input non riuscita"));
    } else {
        // Any readable source will do (a pipe from the shell among them); only a folder is no input.
        if (!QFileInfo::exists(nomeIngresso))
            esci(kErrore, QStringLiteral("file non trovato: ") + nomeIngresso);
        if (QFileInfo(nomeIngresso).isDir())
            esci(kErrore, QStringLiteral("è una cartella: ") + nomeIngresso);
        ingresso.setFileName(nomeIngresso);
        if (!ingresso.open(QIODevice::ReadOnly))
            esci(kErrore,
                 QStringLiteral("lettura non riuscita: ") + nomeIngresso + QStringLiteral(": ") + motivoDi(ingresso));
    }

    // The whole batch is checked before anything is written. Records wait in memory up to a block's worth,
    // then in a temporary file, so a batch of any size costs bounded memory.
    constexpr qint64 kLotto = 1024;
    constexpr int kAvvisiMostrati = 100;
    QByteArray lotto;
    qint64 quante = 0;
    qint64 avvisiTaciuti = 0;
    int avvisiMostrati = 0;
    std::unique_ptr<QTemporaryFile> deposito;
    const auto deposita = [&] {
        if (!deposito) {
            deposito = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/cinarca-tool-XXXXXX"));
            if (!deposito->open()) {
                const QString motivo = motivoDi(*deposito);
                esci(kErrore, QStringLiteral("file temporaneo non creato in ") + QDir::tempPath() +
                                  QStringLiteral(": ") + motivo);
            }
            // Nameless from now on where the system allows it: nothing is left behind even if killed.
            QFile::remove(deposito->fileName());
        }
        if (deposito->write(lotto) != lotto.size() || !deposito->flush()) {
            // Read before anything else can change the system's error number.
            const QString motivo = motivoDi(*deposito);
            esci(kErrore,
                 QStringLiteral("file temporaneo non scritto in ") + QDir::tempPath() + QStringLiteral(": ") + motivo);
        }
        lotto.clear();
    };
    LettoreRighe righe(ingresso);
    QByteArray riga;
    QStringList avvisi;
    while (righe.prossima(riga)) {
        // A file saved by a Windows editor may begin with the UTF-8 byte order mark.
        if (righe.numero() == 1 && riga.startsWith("\xEF\xBB\xBF"))
            riga.remove(0, 3);
        riga = riga.trimmed();
        if (riga.isEmpty())
            continue;
        SchedaDVD scheda;
        QString errore;
        avvisi.clear();
        if (!RigaJson::leggi(riga, &scheda, &errore, &avvisi))
            esci(kErrore, QStringLiteral("riga %1: ").arg(righe.numero()) + errore);
        for (const QString &avviso : std::as_const(avvisi)) {
            const QString testo = QStringLiteral("riga %1, ").arg(righe.numero()) + avviso;
            if (rigoroso)
                esci(kErrore, testo + QStringLiteral(" (con --strict il lotto non si scrive)"));
            if (avvisiMostrati < kAvvisiMostrati) {
                avvisa(testo);
                ++avvisiMostrati;
            } else {
                ++avvisiTaciuti;
            }
        }
        lotto.append(scheda.dati(), kDimensioneScheda);
        if (++quante % kLotto == 0)
            deposita();
    }
    if (avvisiTaciuti > 0)
        avvisa(QStringLiteral("e altri %1 avvisi come questi").arg(avvisiTaciuti));

    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], true);
    qint64 prima;
    if (!deposito) {
        prima = archivio.accodaSchede(lotto.constData(), quante);
    } else {
        deposita();
        if (!deposito->seek(0))
            esci(kErrore, QStringLiteral("file temporaneo non leggibile: ") + motivoDi(*deposito));
        prima = archivio.accodaDa(*deposito, quante);
    }
    Uscente out;
    for (qint64 n = 0; n < quante; ++n)
        out.riga(QString::number(prima + n));
    return 0;
}

} // namespace

Comando comandoAdd() {
    return {QStringLiteral("add"), QStringLiteral("add FILE.dvd [JSONL] [--strict]"),
            QStringLiteral("Accoda le schede lette come righe JSON (da JSONL o dallo standard input) e stampa le "
                           "nuove posizioni. Una riga non valida, più lunga di 1 MiB o con un campo sconosciuto "
                           "annulla l'intero lotto. Un testo più lungo del suo campo viene tagliato e un carattere "
                           "fuori dalla codifica Windows-1252 diventa \"?\": ogni cambio è segnalato sullo standard "
                           "error (riga e campo); con --strict annulla invece l'intero lotto. Il lotto si scrive "
                           "tutto o niente: se la scrittura non riesce (disco pieno) l'archivio resta com'era. "
                           "Mentre scrive tiene bloccata la collezione; se un altro programma la tiene bloccata per "
                           "più di 5 secondi, non scrive nulla e lo segnala."),
            esegui};
}
