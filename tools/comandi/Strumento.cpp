/*
 * Shared machinery of the tool's commands. Failures travel as a thrown Uscita, which avvia catches
 * and turns into one stderr line and an exit status. Uscente gathers standard output into 64 KiB
 * pieces, and a second thread writes each piece while the next one fills. The errno of the first
 * lost write is kept in one file-wide variable so the final message can name it, and both Uscente
 * and avvia check for lost output before a command counts as successful. Alongside sit the checks
 * of paths and numbers, the parsing of the search-filter options, and the once-a-run settling of a
 * collection's folder that opening a collection triggers first.
 */
#include "Strumento.h"

#include "Percorsi.h"
#include "Piattaforma.h"

#include "Archivio.h"
#include "Motivo.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

namespace Strumento {

namespace {

// errno of the first failed write to stdout. Zero means none has been recorded yet, and later
// failures leave it unchanged.
int g_erroreUscita = 0;

} // namespace

void esci(int codice, const QString &messaggio) {
    throw Uscita{codice, messaggio};
}

void avvisa(const QString &messaggio) {
    std::fprintf(stderr, "cinarca-tool: %s\n", messaggio.toLocal8Bit().constData());
}

void ricordaErroreUscita() {
    if (g_erroreUscita == 0)
        g_erroreUscita = errno;
}

void esciPerUscitaPersa() {
    esci(kErrore, QStringLiteral("scrittura sullo standard output non riuscita: ") + Motivo::diErrore(g_erroreUscita));
}

// The svuota call's Uscita is swallowed, since a destructor must not throw. svuota has already
// waited out any piece in flight, so m_fine finds the writer idle: its wait wakes with nothing
// busy, it returns, and join completes.
Uscente::~Uscente() {
    try {
        svuota();
    } catch (const Uscita &) {
    }
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> blocco(m_mutex);
            m_fine = true;
        }
        m_cambio.notify_all();
        m_thread.join();
    }
}

// The writer thread's loop sleeps until a piece is handed over or the end is asked. It returns
// only when nothing is busy, so a piece handed over before m_fine is still written. fwrite runs
// with the lock released so the main thread can keep filling m_buffer meanwhile.
void Uscente::scrivente() {
    std::unique_lock<std::mutex> blocco(m_mutex);
    for (;;) {
        m_cambio.wait(blocco, [this] { return m_fine || m_occupato; });
        if (!m_occupato)
            return;
        blocco.unlock();
        const bool scritto = std::fwrite(m_inViaggio.constData(), 1, std::size_t(m_inViaggio.size()), stdout) ==
                             std::size_t(m_inViaggio.size());
        if (!scritto)
            ricordaErroreUscita();
        // Cleared before m_occupato drops, so the buffer consegna swaps back into m_buffer always
        // starts empty.
        m_inViaggio.resize(0);
        blocco.lock();
        // A failure is sticky: once m_persa is set, every later attendiLibero ends the command.
        m_persa = m_persa || !scritto;
        m_occupato = false;
        m_cambio.notify_all();
    }
}

// Precondition: blocco holds m_mutex. The pending lines are dropped so nothing more is written
// after a lost piece. Because m_persa stays set, the destructor's svuota throws here again, where
// the exception is swallowed.
void Uscente::attendiLibero(std::unique_lock<std::mutex> &blocco) {
    m_cambio.wait(blocco, [this] { return !m_occupato; });
    if (m_persa) {
        blocco.unlock();
        m_buffer.resize(0);
        esciPerUscitaPersa();
    }
}

// The writer thread is started only at the first handover, so a short output never creates one and
// svuota writes it directly. After the previous piece is done, the full buffer becomes
// m_inViaggio, and m_occupato wakes the writer.
void Uscente::consegna() {
    if (!m_thread.joinable())
        m_thread = std::thread([this] { scrivente(); });
    std::unique_lock<std::mutex> blocco(m_mutex);
    attendiLibero(blocco);
    // Both buffers keep their room from one piece to the next.
    std::swap(m_buffer, m_inViaggio);
    m_occupato = true;
    m_cambio.notify_all();
}

void Uscente::riga(const QString &testo) {
    m_buffer += testo.toUtf8();
    fineRiga();
}

void Uscente::rigaGrezza(QByteArrayView byte) {
    m_buffer += byte;
    fineRiga();
}

void Uscente::fineRiga() {
    m_buffer += '\n';
    forseConsegna();
}

void Uscente::forseConsegna() {
    // 64 KiB, kept from one write to the next: it stays in the processor's cache, and fresh memory is slow to
    // touch.
    if (m_buffer.size() > (1 << 16))
        consegna();
}

// Waits for any piece still with the writer, so lines keep their order, then writes the rest from
// this thread. An empty buffer counts as written without calling fwrite. The buffer is cleared
// before the throw, so a later svuota cannot write it twice.
void Uscente::svuota() {
    if (m_thread.joinable()) {
        std::unique_lock<std::mutex> blocco(m_mutex);
        attendiLibero(blocco);
    }
    const bool scritto = m_buffer.isEmpty() || std::fwrite(m_buffer.constData(), 1, m_buffer.size(), stdout) ==
                                                   static_cast<size_t>(m_buffer.size());
    if (!scritto)
        ricordaErroreUscita();
    m_buffer.resize(0);
    if (!scritto)
        esciPerUscitaPersa();
    // A failed flush is noticed at the end, through the stream's error flag.
    if (std::fflush(stdout) != 0)
        ricordaErroreUscita();
}

void richiediFile(const QString &percorso) {
    const QFileInfo info(percorso);
    if (!info.exists())
        esci(kErrore, QStringLiteral("file non trovato: ") + percorso);
    if (!info.isFile())
        esci(kErrore, QStringLiteral("non è un file: ") + percorso);
}

// The static list lasts the whole run and is keyed by the absolute folder. A collection opened
// twice (complete opens it for reading and again for writing), or two collections in one folder,
// settle that folder once.
void sistemaCartella(const QString &percorsoCollezione) {
    static QStringList fatte;
    const QString cartella = QFileInfo(percorsoCollezione).absolutePath();
    if (fatte.contains(cartella))
        return;
    fatte.append(cartella);
    QStringList avvisi;
    ArchivioDVD::recuperaCartella(cartella, &avvisi);
    for (const QString &avviso : avvisi)
        avvisa(avviso);
}

// An existing name, even a dangling symbolic link, is left to the later open; only a name still to
// be created is checked. The extension is dropped case-insensitively, e.g. "Film.DVD" is checked
// as "Film".
void richiediNomeCreabile(const QString &percorso) {
    sistemaCartella(percorso);
    const QFileInfo info(percorso);
    if (info.exists() || info.isSymLink())
        return;
    QString nome = info.fileName();
    if (nome.endsWith(QLatin1String(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    if (const QString motivo = Percorsi::motivoNomeTroppoLungo(nome); !motivo.isEmpty())
        esci(kErrore, motivo.simplified());
}

void apriEsistente(ArchivioDVD &archivio, const QString &percorso, bool scrittura) {
    // First: a file a killed restore left half in place is taken back before it is looked at.
    sistemaCartella(percorso);
    richiediFile(percorso);
    if (scrittura)
        archivio.subApriArchivio(percorso);
    else
        archivio.apriInLettura(percorso);
}

// For the string a"b, the compact array text is ["a\"b"], and mid(1, size-2) keeps "a\"b" with its
// quotes and escapes.
QByteArray valoreJson(const QJsonValue &valore) {
    // The array's brackets around the one value go.
    const QByteArray a = QJsonDocument(QJsonArray{valore}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Zero passes. A negative number, an empty text or anything toLongLong rejects ends with the usage
// status.
qint64 numeroPositivo(const QString &testo, const QString &cosa) {
    bool ok = false;
    const qint64 n = testo.toLongLong(&ok);
    if (!ok || n < 0)
        esci(kUso, cosa + QStringLiteral(" non valido: ") + testo);
    return n;
}

// Qt's buffered writes may leave no reason of their own; the system's is then the one just set.
QString motivoDi(const QFileDevice &file) {
    // Copied before any other call can change it.
    const int numero = errno;
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QStringLiteral("Unknown error") ? Motivo::diErrore(numero)
                                                                         : Motivo::italiano(motivo);
}

// A path whose folder exists passes even if a file is already there; only a folder named as output
// or a missing parent folder is refused.
void richiediUscita(const QString &percorso) {
    const QFileInfo info(percorso);
    if (info.isDir())
        esci(kErrore, QStringLiteral("è una cartella: ") + percorso);
    if (!info.absoluteDir().exists())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + QDir::toNativeSeparators(info.absolutePath()));
}

namespace {

// Built the same way for the help text and for matching arguments, so the two always agree.
QString opzioneFiltro(Campo campo) {
    const std::string_view nome = info(campo).nome;
    return QStringLiteral("--") + QString::fromLatin1(nome.data(), static_cast<qsizetype>(nome.size()));
}

} // namespace

QString usoFiltri() {
    QStringList opzioni;
    for (const Campo campo : Ricerca::kCampiFiltro)
        opzioni.append(u'[' + opzioneFiltro(campo) + QStringLiteral(" TESTO]"));
    return opzioni.join(u' ');
}

// Without soloConta, --count matches no field and ends as an unknown option. A filter's value is
// the next argument taken as it is, even if it begins with "--"; a repeated filter calls imposta
// again.
QStringList leggiFiltri(const QStringList &arg, Ricerca::Criteri &criteri, bool *soloConta) {
    QStringList posizionali;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        const QString &a = arg[i];
        if (soloConta && a == QStringLiteral("--count")) {
            *soloConta = true;
        } else if (a.startsWith(QStringLiteral("--"))) {
            const auto filtro = std::find_if(Ricerca::kCampiFiltro.begin(), Ricerca::kCampiFiltro.end(),
                                             [&a](Campo campo) { return opzioneFiltro(campo) == a; });
            if (filtro == Ricerca::kCampiFiltro.end())
                esci(kUso, QStringLiteral("opzione sconosciuta: ") + a);
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il testo dopo ") + a);
            criteri.imposta(*filtro, arg[++i]);
        } else {
            posizionali.append(a);
        }
    }
    return posizionali;
}

namespace {

void aiutoGenerale(const std::vector<Comando> &comandi) {
    QTextStream out(stdout);
    out << "uso: cinarca-tool COMANDO [ARGOMENTI]\n\ncomandi:\n";
    for (const Comando &c : comandi)
        out << "  " << c.uso << "\n";
    out << "\ncinarca-tool COMANDO --help descrive un comando.\n";
}

} // namespace

// argv is checked byte by byte for faithful names, while arg comes from Qt's decoded list. A
// --help or -h anywhere after the command name shows that command's help instead of running it.
int avvia(int argc, char *argv[], const std::vector<Comando> &comandi) {
    QStringList arg = QCoreApplication::arguments().mid(1);
    try {
        // An argument that is not UTF-8 (a file name another system wrote) would reach the commands as other
        // text, and a path as another file: refused before anything is read or written.
        for (int i = 1; i < argc; ++i)
            if (!Percorsi::nomeFedele(argv[i]))
                esci(kErrore, QStringLiteral("l'argomento %1 («%2») non è testo UTF-8: se è il nome di un file scritto "
                                             "da un altro sistema, rinominarlo prima (la finestra di apertura delle "
                                             "collezioni lo propone)")
                                  .arg(i)
                                  .arg(QString::fromLatin1(argv[i])));
        if (arg.isEmpty())
            esci(kUso, QStringLiteral("manca il comando (cinarca-tool --help)"));
        if (arg[0] == QStringLiteral("--help") || arg[0] == QStringLiteral("-h") || arg[0] == QStringLiteral("help")) {
            aiutoGenerale(comandi);
            return 0;
        }
        const auto comando =
            std::find_if(comandi.begin(), comandi.end(), [&arg](const Comando &c) { return c.nome == arg[0]; });
        if (comando == comandi.end())
            esci(kUso, QStringLiteral("comando sconosciuto: ") + arg[0]);
        arg.removeFirst();
        if (arg.contains(QStringLiteral("--help")) || arg.contains(QStringLiteral("-h"))) {
            QTextStream(stdout) << "uso: cinarca-tool " << comando->uso << "\n" << comando->descrizione << "\n";
            return 0;
        }
        // A command without a routine is run again in cinarca-pagine with the same argc and argv.
        // A negative code means it could not be started; otherwise its exit status is passed on.
        if (!comando->esegui) {
            QString motivo;
            const int codice = Piattaforma::eseguiAccanto(QStringLiteral("cinarca-pagine"), argc, argv, &motivo);
            if (codice < 0)
                esci(kErrore, QStringLiteral("cinarca-pagine non avviato: ") + motivo);
            return codice;
        }
        const int codice = comando->esegui(arg);
        // What is still in the stream's buffer goes out only now: a full disk shows here, and a command
        // whose output was lost has not succeeded.
        if (std::fflush(stdout) != 0)
            ricordaErroreUscita();
        // The error flag also catches a failed fflush that svuota only noted, so the command fails
        // even if it returned 0.
        if (std::ferror(stdout))
            esciPerUscitaPersa();
        return codice;
    } catch (const Uscita &u) {
        avvisa(u.messaggio);
        return u.codice;
    } catch (const std::bad_alloc &) {
        avvisa(QStringLiteral("memoria insufficiente"));
        return kErrore;
    } catch (const std::exception &e) {
        avvisa(Motivo::italiano(QString::fromUtf8(e.what())));
        return kErrore;
    }
}

} // namespace Strumento
