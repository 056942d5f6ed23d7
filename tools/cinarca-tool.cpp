// cinarca-tool: the command-line companion for people who script their catalogue.
#include "Archivio.h"
#include "Campione.h"
#include "Caratteri.h"
#include "Esportazione.h"
#include "ModelloRiepilogo.h"
#include "ModelloScheda.h"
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
#include <QTextStream>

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

[[noreturn]] void esci(int codice, const QString &messaggio) { throw Uscita{codice, messaggio}; }

// Qt's own notices (a runtime folder it would like, and the like) would mix with the tool's one line per
// problem on stderr; only its grave errors are let through.
void soloErroriGravi(QtMsgType tipo, const QMessageLogContext &, const QString &messaggio)
{
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        std::fprintf(stderr, "cinarca-tool: %s\n", messaggio.toLocal8Bit().constData());
}

// Something the user should know of a command that still succeeds: one line on stderr.
void avvisa(const QString &messaggio)
{
    std::fprintf(stderr, "cinarca-tool: %s\n", messaggio.toLocal8Bit().constData());
}

// Large stdout buffer: a search of every record prints hundreds of thousands of lines.
class Uscente final {
public:
    // Output already produced still goes out when a command stops on an error; a destructor must not throw.
    ~Uscente()
    {
        try {
            svuota();
        } catch (const Uscita &) {
        }
    }
    void riga(const QString &testo)
    {
        m_buffer += testo.toUtf8();
        fineRiga();
    }
    void rigaCp1252(QByteArrayView byte)
    {
        Testo::aggiungiUtf8(m_buffer, byte);
        fineRiga();
    }
    void fineRiga()
    {
        m_buffer += '\n';
        if (m_buffer.size() > (1 << 20))
            svuota();
    }
    void svuota()
    {
        if (!m_buffer.isEmpty() && std::fwrite(m_buffer.constData(), 1, m_buffer.size(), stdout) !=
                                       static_cast<size_t>(m_buffer.size()))
            esci(kErrore, QStringLiteral("scrittura sullo standard output non riuscita"));
        m_buffer.clear();
        std::fflush(stdout);
    }

private:
    QByteArray m_buffer;
};

QString stringaJson(const QString &testo)
{
    // QJsonDocument escapes exactly as JSON needs; strip the array brackets around the one value.
    const QByteArray a = QJsonDocument(QJsonArray{testo}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

void richiediFile(const QString &percorso)
{
    const QFileInfo info(percorso);
    if (!info.exists())
        esci(kErrore, QStringLiteral("file non trovato: ") + percorso);
    if (!info.isFile())
        esci(kErrore, QStringLiteral("non è un file: ") + percorso);
}

void apriEsistente(ArchivioDVD &archivio, const QString &percorso, bool scrittura)
{
    richiediFile(percorso);
    if (scrittura)
        archivio.subApriArchivio(percorso);
    else
        archivio.apriInLettura(percorso);
}

qint64 numeroPositivo(const QString &testo, const QString &cosa)
{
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

int cmdList(const QStringList &arg)
{
    if (arg.size() > 1)
        esci(kUso, QStringLiteral("troppi argomenti"));
    const QString cartella = arg.isEmpty() ? Percorsi::cartellaProgramma() : arg[0];
    if (!QFileInfo(cartella).isDir())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + cartella);
    Uscente out;
    for (const QString &nome : Percorsi::elencaCollezioni(cartella))
        out.riga(nome);
    return 0;
}

void stampaScheda(Uscente &out, qint64 posizione, const VistaScheda &scheda)
{
    QString riga = QStringLiteral("{\"position\":") + QString::number(posizione);
    for (int i = 0; i < kNumeroCampi; ++i)
        riga += QStringLiteral(",\"") + QString::fromLatin1(kCampi[i].nome.data(), kCampi[i].nome.size()) +
                QStringLiteral("\":") + stringaJson(scheda.campo(campoN(i)));
    out.riga(riga + u'}');
}

int cmdShow(const QStringList &arg)
{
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

QByteArray leggiIngresso(const QString &percorso)
{
    QFile file;
    bool ok = percorso.isEmpty() || percorso == QStringLiteral("-")
                  ? file.open(stdin, QIODevice::ReadOnly)
                  : (richiediFile(percorso), file.setFileName(percorso), file.open(QIODevice::ReadOnly));
    if (!ok)
        esci(kErrore, QStringLiteral("lettura non riuscita: ") + percorso);
    return file.readAll();
}

int cmdAdd(const QStringList &arg)
{
    if (arg.isEmpty() || arg.size() > 2)
        esci(kUso, QStringLiteral("uso: add FILE.dvd [JSONL]"));
    const QByteArray ingresso = leggiIngresso(arg.size() == 2 ? arg[1] : QString());
    // The whole batch is checked before anything is written.
    QByteArray schede;
    const QList<QByteArray> righe = ingresso.split('\n');
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QByteArray riga = righe[i].trimmed();
        if (riga.isEmpty())
            continue;
        SchedaDVD scheda;
        QString errore;
        if (!RigaJson::leggi(riga, &scheda, &errore))
            esci(kErrore, QStringLiteral("riga %1: ").arg(i + 1) + errore);
        schede.append(scheda.dati(), kDimensioneScheda);
    }
    ArchivioDVD archivio;
    apriEsistente(archivio, arg[0], true);
    const qint64 quante = schede.size() / kDimensioneScheda;
    const qint64 prima = archivio.accodaSchede(schede.constData(), quante);
    Uscente out;
    for (qint64 n = 0; n < quante; ++n)
        out.riga(QString::number(prima + n));
    return 0;
}

// The search filters (--Titolo TESTO and the others of the search window) among the arguments, set into
// `criteri`; with `soloConta`, also --count. The other arguments are returned in order.
QStringList leggiFiltri(const QStringList &arg, Ricerca::Criteri &criteri, bool *soloConta = nullptr)
{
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

int cmdSearch(const QStringList &arg)
{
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

int cmdExport(const QStringList &arg)
{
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

int cmdSample(const QStringList &arg)
{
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
    if (QFileInfo(posizionali[0]).isDir())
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

int cmdCheck(const QStringList &arg)
{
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
void richiediUscita(const QString &percorso)
{
    const QFileInfo info(percorso);
    if (info.isDir())
        esci(kErrore, QStringLiteral("è una cartella: ") + percorso);
    if (!info.absoluteDir().exists())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + QDir::toNativeSeparators(info.absolutePath()));
}

// Whole or not at all: any earlier file of that name survives a failure.
void salvaPdf(const Report::Documento &documento, const QString &percorso)
{
    QString errore;
    if (Report::scriviPdf(documento, percorso, &errore) != Report::Esito::Fatto)
        esci(kErrore, QStringLiteral("PDF non scritto: ") + percorso + QStringLiteral(": ") + errore);
}

// The collection's name as the record window shows it: the file's name without ".dvd".
QString nomeCollezione(const QString &percorso)
{
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QStringLiteral(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

int cmdSheet(const QStringList &arg)
{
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

int cmdSummary(const QStringList &arg)
{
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

const std::map<QString, Comando> &comandi()
{
    static const std::map<QString, Comando> c = {
        {"list", {"list [CARTELLA]",
                  "Elenca le collezioni della cartella (predefinita: la cartella del programma), una per riga.",
                  cmdList}},
        {"show", {"show FILE.dvd [N]",
                  "Stampa la scheda N, o tutte, come un oggetto JSON per riga: \"position\" e i 26 campi.", cmdShow}},
        {"add", {"add FILE.dvd [JSONL]",
                 "Accoda le schede lette come righe JSON (da JSONL o dallo standard input) e stampa le nuove "
                 "posizioni. Una riga non valida o con un campo sconosciuto annulla l'intero lotto. Il lotto "
                 "si scrive tutto o niente: se la scrittura non riesce (disco pieno) l'archivio resta com'era. "
                 "Mentre scrive tiene bloccata la collezione; se un altro programma la tiene bloccata per "
                 "più di 5 secondi, non scrive nulla e lo segnala.",
                 cmdAdd}},
        {"search", {"search FILE.dvd [--Titolo TESTO] [--Regista TESTO] [--Genere TESTO] [--Anno TESTO] "
                    "[--Nazione TESTO] [--Protagonista TESTO] [--Cast TESTO] [--Etichetta TESTO] [--Premi TESTO] "
                    "[--Note TESTO] [--count]",
                    "Stampa le righe dei risultati in ordine di elenco; con --count solo il loro numero.",
                    cmdSearch}},
        {"export", {"export FILE.dvd [OUT]",
                    "Scrive il file di esportazione per Excel dell'intera collezione (predefinito: "
                    "Collezione_DVD.xls nella cartella del programma).",
                    cmdExport}},
        {"sample", {"sample FILE.dvd N [--seed S]",
                    "Accoda N schede di film sintetiche e verosimili, sempre le stesse per lo stesso seme.",
                    cmdSample}},
        {"sheet", {"sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]",
                   "Scrive in OUT.pdf la scheda stampata A4 verticale della scheda N, come la stampa la finestra "
                   "della scheda. La locandina è IMMAGINE (Jpeg, Bitmap o Png), altrimenti il file della "
                   "locandina della scheda (Collezione_DVD/<nome>_Foto_<N>.jpg nella cartella del programma), "
                   "altrimenti la figura segnaposto. Il PDF si scrive tutto o niente: se la scrittura non "
                   "riesce esce con 1 e un file precedente resta com'era. Non serve uno schermo.",
                   cmdSheet}},
        {"summary", {"summary FILE.dvd [--Titolo TESTO] [--Regista TESTO] [--Genere TESTO] [--Anno TESTO] "
                     "[--Nazione TESTO] [--Protagonista TESTO] [--Cast TESTO] [--Etichetta TESTO] "
                     "[--Premi TESTO] [--Note TESTO] OUT.pdf",
                     "Scrive in OUT.pdf il riepilogo A4 orizzontale delle righe che search stampa con gli "
                     "stessi filtri, come lo stampa la finestra di ricerca. Il PDF si scrive tutto o niente: se "
                     "la scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                     "schermo.",
                     cmdSummary}},
        {"check", {"check FILE.dvd",
                   "Riporta il numero di schede, i byte di una scheda incompleta in coda e ogni lunghezza oltre "
                   "la capacità del campo; esce con 0 solo per un archivio senza difetti.",
                   cmdCheck}},
    };
    return c;
}

void aiutoGenerale()
{
    QTextStream out(stdout);
    out << "uso: cinarca-tool COMANDO [ARGOMENTI]\n\ncomandi:\n";
    for (const auto &[nome, c] : comandi())
        out << "  " << c.uso << "\n";
    out << "\ncinarca-tool COMANDO --help descrive un comando.\n";
}

} // namespace

int main(int argc, char *argv[])
{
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
        return it->second.esegui(arg);
    } catch (const Uscita &u) {
        std::fprintf(stderr, "cinarca-tool: %s\n", u.messaggio.toLocal8Bit().constData());
        return u.codice;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cinarca-tool: %s\n", QString::fromUtf8(e.what()).toLocal8Bit().constData());
        return kErrore;
    }
}
