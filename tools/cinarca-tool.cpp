// cinarca-tool: the command-line companion for people who script their catalogue.
#include "Archivio.h"
#include "Campione.h"
#include "Caratteri.h"
#include "Esportazione.h"
#include "ModelloRiepilogo.h"
#include "ModelloScheda.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Report.h"
#include "Ricerca.h"
#include "RigaJson.h"
#include "Segnaposto.h"
#include "Testo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kErrore = 1;
constexpr int kUso = 2;

// Thrown for any failure the user must hear about: one line on stderr, a non-zero exit.
struct Uscita {
    int codice;
    QString messaggio;
};

[[noreturn]] void esci(int codice, const QString &messaggio) {
    throw Uscita{codice, messaggio};
}

// Something the user should know, a failure or a command that still succeeds: one line on stderr.
void avvisa(const QString &messaggio) {
    std::fprintf(stderr, "cinarca-tool: %s\n", messaggio.toLocal8Bit().constData());
}

// Qt's own notices (a runtime folder it would like, and the like) would mix with the tool's one line per
// problem on stderr; only its grave errors are let through.
void soloErroriGravi(QtMsgType tipo, const QMessageLogContext &, const QString &messaggio) {
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        avvisa(messaggio);
}

// The system's reason for the first failed write to stdout, kept for the message at the end.
int g_erroreUscita = 0;

void ricordaErroreUscita() {
    if (g_erroreUscita == 0)
        g_erroreUscita = errno;
}

[[noreturn]] void esciPerUscitaPersa() {
    esci(kErrore, QStringLiteral("scrittura sullo standard output non riuscita: ") + Motivo::diErrore(g_erroreUscita));
}

// Large stdout buffer: a search of every record prints hundreds of thousands of lines.
class Uscente final {
public:
    // Output already produced still goes out when a command stops on an error; a destructor must not throw.
    ~Uscente() {
        try {
            svuota();
        } catch (const Uscita &) {
        }
    }
    void riga(const QString &testo) {
        m_buffer += testo.toUtf8();
        fineRiga();
    }
    void rigaGrezza(QByteArrayView byte) {
        m_buffer += byte;
        fineRiga();
    }
    void rigaCp1252(QByteArrayView byte) {
        Testo::aggiungiUtf8(m_buffer, byte);
        fineRiga();
    }
    void fineRiga() {
        m_buffer += '\n';
        if (m_buffer.size() > (1 << 20))
            svuota();
    }
    void svuota() {
        const bool scritto = m_buffer.isEmpty() || std::fwrite(m_buffer.constData(), 1, m_buffer.size(), stdout) ==
                                                       static_cast<size_t>(m_buffer.size());
        if (!scritto)
            ricordaErroreUscita();
        m_buffer.clear();
        if (!scritto)
            esciPerUscitaPersa();
        // A failed flush is noticed at the end, through the stream's error flag.
        if (std::fflush(stdout) != 0)
            ricordaErroreUscita();
    }

private:
    QByteArray m_buffer;
};

QString stringaJson(const QString &testo) {
    // QJsonDocument escapes exactly as JSON needs; strip the array brackets around the one value.
    const QByteArray a = QJsonDocument(QJsonArray{testo}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

void richiediFile(const QString &percorso) {
    const QFileInfo info(percorso);
    if (!info.exists())
        esci(kErrore, QStringLiteral("file non trovato: ") + percorso);
    if (!info.isFile())
        esci(kErrore, QStringLiteral("non è un file: ") + percorso);
}

void apriEsistente(ArchivioDVD &archivio, const QString &percorso, bool scrittura) {
    richiediFile(percorso);
    if (scrittura)
        archivio.subApriArchivio(percorso);
    else
        archivio.apriInLettura(percorso);
}

qint64 numeroPositivo(const QString &testo, const QString &cosa) {
    bool ok = false;
    const qint64 n = testo.toLongLong(&ok);
    if (!ok || n < 0)
        esci(kUso, cosa + QStringLiteral(" non valido: ") + testo);
    return n;
}

struct Comando {
    const char *uso;
    const char *descrizione;
    std::function<int(const QStringList &)> esegui;
};

// A file name as one unambiguous line: bytes that are not valid UTF-8 and control characters (a newline
// among them) are written as \xNN, and the backslash itself as \\.
QByteArray nomeStampabile(QByteArrayView nome) {
    QByteArray r;
    const auto byte = [&nome](qsizetype i) { return i < nome.size() ? static_cast<unsigned char>(nome[i]) : 0u; };
    const auto esadecimale = [&r](unsigned char b) {
        r += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    };
    for (qsizetype i = 0; i < nome.size();) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                esadecimale(b);
            else if (b == '\\')
                r += "\\\\";
            else
                r += char(b);
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here (no overlong forms, no surrogates), or 0.
        const unsigned char b1 = byte(i + 1);
        const auto segue = [&](qsizetype k) { return (byte(i + k) & 0xC0) == 0x80; };
        qsizetype n = 0;
        if (b >= 0xC2 && b <= 0xDF && segue(1))
            n = 2;
        else if (b >= 0xE0 && b <= 0xEF && segue(1) && segue(2) && !(b == 0xE0 && b1 < 0xA0) &&
                 !(b == 0xED && b1 > 0x9F))
            n = 3;
        else if (b >= 0xF0 && b <= 0xF4 && segue(1) && segue(2) && segue(3) && !(b == 0xF0 && b1 < 0x90) &&
                 !(b == 0xF4 && b1 > 0x8F))
            n = 4;
        // C1 controls and the two Unicode line separators break a line as surely as a newline.
        const bool controllo =
            (b == 0xC2 && b1 < 0xA0) || (b == 0xE2 && b1 == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9));
        if (n == 0 || controllo) {
            for (qsizetype k = 0; k < std::max<qsizetype>(n, 1); ++k)
                esadecimale(byte(i + k));
            i += std::max<qsizetype>(n, 1);
        } else {
            r += nome.sliced(i, n);
            i += n;
        }
    }
    return r;
}

int cmdList(const QStringList &arg) {
    if (arg.size() > 1)
        esci(kUso, QStringLiteral("troppi argomenti"));
    const QString cartella = arg.isEmpty() ? Percorsi::cartellaProgramma() : arg[0];
    if (!QFileInfo(cartella).isDir())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + cartella);
    // The names as stored, so that one that is not valid text is still listed.
    QList<QByteArray> nomi;
    if (!Piattaforma::nomiDiFileNormali(cartella, &nomi))
        esci(kErrore,
             QStringLiteral("cartella non leggibile: ") + cartella + QStringLiteral(": ") + Motivo::diErrore(errno));
    nomi.removeIf([](const QByteArray &nome) { return nome.size() < 4 || nome.right(4).toLower() != ".dvd"; });
    // The open window's order, by the name as text, then by its bytes for names that read the same.
    std::sort(nomi.begin(), nomi.end(), [](const QByteArray &a, const QByteArray &b) {
        const QString ta = QString::fromUtf8(a), tb = QString::fromUtf8(b);
        if (Testo::precedeAZ(ta, tb))
            return true;
        return !Testo::precedeAZ(tb, ta) && a < b;
    });
    Uscente out;
    for (const QByteArray &nome : nomi)
        out.rigaGrezza(nomeStampabile(nome));
    return 0;
}

void stampaScheda(Uscente &out, qint64 posizione, const VistaScheda &scheda) {
    QString riga = QStringLiteral("{\"position\":") + QString::number(posizione);
    for (int i = 0; i < kNumeroCampi; ++i)
        riga += QStringLiteral(",\"") + QString::fromLatin1(kCampi[i].nome.data(), kCampi[i].nome.size()) +
                QStringLiteral("\":") + stringaJson(scheda.campo(campoN(i)));
    out.riga(riga + u'}');
}

int cmdShow(const QStringList &arg) {
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: show FILE.dvd [N]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    const qint64 conta = archivio.subContaSchede();
    Uscente out;
    if (arg.size() == 2) {
        const qint64 n = numeroPositivo(arg[1], QStringLiteral("numero di scheda"));
        if (n < 1 || n > conta)
            esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
        stampaScheda(out, n, archivio.leggiVista(n));
        return 0;
    }
    for (qint64 n = 1; n <= conta; ++n)
        stampaScheda(out, n, archivio.leggiVista(n));
    return 0;
}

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

// The reason a file failed, in Italian. Qt's buffered writes may leave no reason of their own; the
// system's is then the one just set.
QString motivoDi(const QFileDevice &file) {
    const int numero = errno;
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QStringLiteral("Unknown error") ? Motivo::diErrore(numero)
                                                                         : Motivo::italiano(motivo);
}

int cmdAdd(const QStringList &arg) {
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

// The search filters (--Titolo TESTO and the others of the search window) among the arguments, set into
// `criteri`; with `soloConta`, also --count. The other arguments are returned in order.
QStringList leggiFiltri(const QStringList &arg, Ricerca::Criteri &criteri, bool *soloConta = nullptr) {
    QStringList posizionali;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        const QString &a = arg[i];
        if (soloConta && a == QStringLiteral("--count")) {
            *soloConta = true;
        } else if (a.startsWith(QStringLiteral("--"))) {
            const int campo = indiceCampo(a.mid(2).toStdString());
            const bool filtrabile = campo >= 0 && std::find(Ricerca::kCampiFiltro.begin(), Ricerca::kCampiFiltro.end(),
                                                            campoN(campo)) != Ricerca::kCampiFiltro.end();
            if (!filtrabile)
                esci(kUso, QStringLiteral("opzione sconosciuta: ") + a);
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il testo dopo ") + a);
            criteri.imposta(campoN(campo), arg[++i]);
        } else {
            posizionali.append(a);
        }
    }
    return posizionali;
}

int cmdSearch(const QStringList &arg) {
    bool soloConta = false;
    Ricerca::Criteri criteri;
    const QStringList posizionali = leggiFiltri(arg, criteri, &soloConta);
    if (posizionali.size() > 1)
        esci(kUso, QStringLiteral("argomento in più: ") + posizionali[1]);
    if (posizionali.isEmpty())
        esci(kUso, QStringLiteral("uso: search FILE.dvd [--Titolo TESTO] ... [--count]"));
    const QString file = posizionali[0];
    ArchivioDVD archivio;
    apriEsistente(archivio, file, false);
    const Ricerca::Risultati righe = Ricerca::cerca(archivio, criteri);
    Uscente out;
    if (soloConta) {
        out.riga(QString::number(righe.size()));
        return 0;
    }
    QByteArray riga;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        righe.riga(i, riga);
        out.rigaCp1252(riga);
    }
    return 0;
}

int cmdExport(const QStringList &arg) {
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: export FILE.dvd [OUT]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    const QString uscita = arg.size() == 2 ? arg[1] : Percorsi::percorsoEsportazione();
    QString errore;
    if (!Esportazione::esportaArchivio(archivio, uscita, &errore))
        esci(kErrore, QStringLiteral("esportazione non riuscita: ") + uscita + QStringLiteral(": ") + errore);
    return 0;
}

int cmdSample(const QStringList &arg) {
    QStringList posizionali;
    std::uint64_t seme = 1;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QStringLiteral("--seed")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il valore dopo --seed"));
            seme = static_cast<std::uint64_t>(numeroPositivo(arg[++i], QStringLiteral("seme")));
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: sample FILE.dvd N [--seed S]"));
    const qint64 quante = numeroPositivo(posizionali[1], QStringLiteral("numero di schede"));
    // A sample may start a new collection file.
    ArchivioDVD archivio;
    if (const QFileInfo info(posizionali[0]); info.exists() && !info.isFile())
        esci(kErrore, QStringLiteral("non è un file: ") + posizionali[0]);
    GeneratoreCampione generatore(seme);
    archivio.subApriArchivio(posizionali[0]);
    constexpr qint64 kLotto = 1024;
    QByteArray lotto;
    for (qint64 fatte = 0; fatte < quante; fatte += kLotto) {
        lotto.clear();
        const qint64 n = std::min(kLotto, quante - fatte);
        for (qint64 i = 0; i < n; ++i)
            lotto.append(generatore.prossima().dati(), kDimensioneScheda);
        archivio.accodaSchede(lotto.constData(), n);
    }
    return 0;
}

int cmdCheck(const QStringList &arg) {
    if (arg.size() != 1)
        esci(kUso, QStringLiteral("uso: check FILE.dvd"));
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], false);
    Uscente out;
    const qint64 conta = archivio.subContaSchede();
    bool pulito = true;
    out.riga(QStringLiteral("schede: %1").arg(conta));
    if (const qint64 residui = archivio.byteResidui()) {
        out.riga(QStringLiteral("byte di una scheda incompleta in coda: %1").arg(residui));
        pulito = false;
    }
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda scheda = archivio.leggiVista(n);
        for (int i = 0; i < kNumeroCampi; ++i) {
            const int l = scheda.lunghezzaDichiarata(campoN(i));
            if (l > kCampi[i].capacita) {
                out.riga(QStringLiteral("scheda %1, campo %2: lunghezza %3 oltre la capacità %4")
                             .arg(n)
                             .arg(QString::fromLatin1(kCampi[i].nome.data(), kCampi[i].nome.size()))
                             .arg(l)
                             .arg(kCampi[i].capacita));
                pulito = false;
            }
        }
    }
    out.riga(pulito ? QStringLiteral("nessun difetto") : QStringLiteral("archivio con difetti"));
    return pulito ? 0 : kErrore;
}

// Refuses at once a PDF that could not be put there, before the pages are made (the write checks again).
void richiediUscita(const QString &percorso) {
    const QFileInfo info(percorso);
    if (info.isDir())
        esci(kErrore, QStringLiteral("è una cartella: ") + percorso);
    if (!info.absoluteDir().exists())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + QDir::toNativeSeparators(info.absolutePath()));
}

// Whole or not at all: any earlier file of that name survives a failure.
void salvaPdf(const Report::Documento &documento, const QString &percorso) {
    QString errore;
    if (Report::scriviPdf(documento, percorso, &errore) != Report::Esito::Fatto)
        esci(kErrore, QStringLiteral("PDF non scritto: ") + percorso + QStringLiteral(": ") + errore);
}

// The collection's name as the record window shows it: the file's name without ".dvd".
QString nomeCollezione(const QString &percorso) {
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QStringLiteral(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

int cmdSheet(const QStringList &arg) {
    QStringList posizionali;
    QString poster;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QStringLiteral("--poster")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il file dopo --poster"));
            poster = arg[++i];
        } else if (arg[i].startsWith(QStringLiteral("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: ") + arg[i]);
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 3)
        esci(kUso, QStringLiteral("uso: sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], false);
    const qint64 n = numeroPositivo(posizionali[1], QStringLiteral("numero di scheda"));
    const qint64 conta = archivio.subContaSchede();
    if (n < 1 || n > conta)
        esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
    const QString uscita = posizionali[2];
    richiediUscita(uscita);

    // The texts the record window would show for the record: each object is named after its field.
    const QString nome = nomeCollezione(posizionali[0]);
    QHash<QString, QString> testi{{QStringLiteral("txtNome"), nome}};
    const VistaScheda scheda = archivio.leggiVista(n);
    for (const char *oggetto : ModelloScheda::kTesti) {
        const std::string_view campo = std::string_view(oggetto).substr(3);
        if (const int i = indiceCampo(campo); i >= 0)
            testi.insert(QString::fromLatin1(oggetto), scheda.campo(campoN(i)));
    }

    Report::Modello foglio = ModelloScheda::modello();
    const QSizeF riquadro = foglio.oggetto(QStringLiteral("imgLogo")).area.size();
    QImage figura;
    QString errore;
    if (!poster.isEmpty()) {
        figura = Report::leggiFigura(poster, riquadro, &errore);
        if (figura.isNull())
            esci(kErrore, QStringLiteral("locandina non leggibile: ") + poster + QStringLiteral(": ") + errore);
    } else {
        // The record's poster file by the record window's rule, else the placeholder it shows.
        const QString propria = Percorsi::percorsoFoto(Testo::subTrim(nome), n);
        if (QFileInfo::exists(propria)) {
            figura = Report::leggiFigura(propria, riquadro, &errore);
            if (figura.isNull())
                avvisa(QStringLiteral("locandina non leggibile, stampata quella segnaposto: ") + propria +
                       QStringLiteral(": ") + errore);
        }
        if (figura.isNull())
            figura = Segnaposto::locandina(Segnaposto::kScheda);
    }
    ModelloScheda::compila(foglio, figura, [&testi](const QString &oggetto) { return testi.value(oggetto); });
    salvaPdf(Report::Documento(foglio), uscita);
    return 0;
}

int cmdSummary(const QStringList &arg) {
    Ricerca::Criteri criteri;
    const QStringList posizionali = leggiFiltri(arg, criteri);
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: summary FILE.dvd [--Titolo TESTO] ... OUT.pdf"));
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], false);
    const QString uscita = posizionali[1];
    richiediUscita(uscita);
    const QStringList righe = Ricerca::cerca(archivio, criteri).elenco();
    archivio.subChiudiArchivio();
    salvaPdf(ModelloRiepilogo::prepara(righe), uscita);
    return 0;
}

const std::map<QString, Comando> &comandi() {
    static const std::map<QString, Comando> c = {
        {"list",
         {"list [CARTELLA]",
          "Elenca le collezioni della cartella (predefinita: la cartella del programma), una per riga: "
          "i file normali il cui nome finisce per .dvd. Nei nomi, i caratteri di controllo (un a capo "
          "compreso) e i byte che non sono UTF-8 valido si scrivono \\xNN, la barra rovescia \\\\.",
          cmdList}},
        {"show",
         {"show FILE.dvd [N]", "Stampa la scheda N, o tutte, come un oggetto JSON per riga: \"position\" e i 26 campi.",
          cmdShow}},
        {"add",
         {"add FILE.dvd [JSONL] [--strict]",
          "Accoda le schede lette come righe JSON (da JSONL o dallo standard input) e stampa le nuove "
          "posizioni. Una riga non valida, più lunga di 1 MiB o con un campo sconosciuto annulla l'intero "
          "lotto. Un testo più lungo del suo campo viene tagliato e un carattere fuori dalla codifica "
          "Windows-1252 diventa \"?\": ogni cambio è segnalato sullo standard error (riga e campo); con "
          "--strict annulla invece l'intero lotto. Il lotto "
          "si scrive tutto o niente: se la scrittura non riesce (disco pieno) l'archivio resta com'era. "
          "Mentre scrive tiene bloccata la collezione; se un altro programma la tiene bloccata per "
          "più di 5 secondi, non scrive nulla e lo segnala.",
          cmdAdd}},
        {"search",
         {"search FILE.dvd [--Titolo TESTO] [--Regista TESTO] [--Genere TESTO] [--Anno TESTO] "
          "[--Nazione TESTO] [--Protagonista TESTO] [--Cast TESTO] [--Etichetta TESTO] [--Premi TESTO] "
          "[--Note TESTO] [--count]",
          "Stampa le righe dei risultati in ordine di elenco; con --count solo il loro numero.", cmdSearch}},
        {"export",
         {"export FILE.dvd [OUT]",
          "Scrive il file di esportazione per Excel dell'intera collezione (predefinito: "
          "Collezione_DVD.xls nella cartella del programma).",
          cmdExport}},
        {"sample",
         {"sample FILE.dvd N [--seed S]",
          "Accoda N schede di film sintetiche e verosimili, sempre le stesse per lo stesso seme.", cmdSample}},
        {"sheet",
         {"sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]",
          "Scrive in OUT.pdf la scheda stampata A4 verticale della scheda N, come la stampa la finestra "
          "della scheda. La locandina è IMMAGINE (Jpeg, Bitmap o Png), altrimenti il file della "
          "locandina della scheda (Collezione_DVD/<nome>_Foto_<N>.jpg nella cartella del programma), "
          "altrimenti la figura segnaposto. Il PDF si scrive tutto o niente: se la scrittura non "
          "riesce esce con 1 e un file precedente resta com'era. Non serve uno schermo.",
          cmdSheet}},
        {"summary",
         {"summary FILE.dvd [--Titolo TESTO] [--Regista TESTO] [--Genere TESTO] [--Anno TESTO] "
          "[--Nazione TESTO] [--Protagonista TESTO] [--Cast TESTO] [--Etichetta TESTO] "
          "[--Premi TESTO] [--Note TESTO] OUT.pdf",
          "Scrive in OUT.pdf il riepilogo A4 orizzontale delle righe che search stampa con gli "
          "stessi filtri, come lo stampa la finestra di ricerca. Il PDF si scrive tutto o niente: se "
          "la scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
          "schermo.",
          cmdSummary}},
        {"check",
         {"check FILE.dvd",
          "Riporta il numero di schede, i byte di una scheda incompleta in coda e ogni lunghezza oltre "
          "la capacità del campo; esce con 0 solo per un archivio senza difetti.",
          cmdCheck}},
    };
    return c;
}

void aiutoGenerale() {
    QTextStream out(stdout);
    out << "uso: cinarca-tool COMANDO [ARGOMENTI]\n\ncomandi:\n";
    for (const auto &[nome, c] : comandi())
        out << "  " << c.uso << "\n";
    out << "\ncinarca-tool COMANDO --help descrive un comando.\n";
}

} // namespace

int main(int argc, char *argv[]) {
    // A full disk or a file-size limit must end in a message, not a silent death.
    Piattaforma::ignoraLimiteDimensione();
    // Printed pages need fonts and painting, so a GUI application; it shows nothing, and unless told to use
    // another platform it needs no display.
    const bool pagine = argc > 1 && (qstrcmp(argv[1], "sheet") == 0 || qstrcmp(argv[1], "summary") == 0);
    if (pagine) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(soloErroriGravi);
    }
    const std::unique_ptr<QCoreApplication> app =
        pagine ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (pagine)
        sostituisciCaratteri(); // the fonts the windows print with
    QStringList arg = QCoreApplication::arguments().mid(1);
    try {
        if (arg.isEmpty())
            esci(kUso, QStringLiteral("manca il comando (cinarca-tool --help)"));
        if (arg[0] == QStringLiteral("--help") || arg[0] == QStringLiteral("-h") || arg[0] == QStringLiteral("help")) {
            aiutoGenerale();
            return 0;
        }
        const auto it = comandi().find(arg[0]);
        if (it == comandi().end())
            esci(kUso, QStringLiteral("comando sconosciuto: ") + arg[0]);
        arg.removeFirst();
        if (arg.contains(QStringLiteral("--help")) || arg.contains(QStringLiteral("-h"))) {
            QTextStream(stdout) << "uso: cinarca-tool " << it->second.uso << "\n" << it->second.descrizione << "\n";
            return 0;
        }
        const int codice = it->second.esegui(arg);
        // What is still in the stream's buffer goes out only now: a full disk shows here, and a command
        // whose output was lost has not succeeded.
        if (std::fflush(stdout) != 0)
            ricordaErroreUscita();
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
