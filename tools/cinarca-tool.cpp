// cinarca-tool: the command-line companion for people who script their catalogue.
#include "Archivio.h"
#include "Campione.h"
#include "Esportazione.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Ricerca.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>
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
        const QString dove = QStringLiteral("riga %1: ").arg(i + 1);
        QJsonParseError errore{};
        const QJsonDocument doc = QJsonDocument::fromJson(riga, &errore);
        if (errore.error != QJsonParseError::NoError || !doc.isObject())
            esci(kErrore, dove + QStringLiteral("JSON non valido") +
                              (errore.error != QJsonParseError::NoError ? ": " + errore.errorString() : QString()));
        SchedaDVD scheda;
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (it.key() == QStringLiteral("position"))
                continue; // what "show" prints; the file decides positions
            const int campo = indiceCampo(it.key().toStdString());
            if (campo < 0)
                esci(kErrore, dove + QStringLiteral("campo sconosciuto: ") + it.key());
            if (!it.value().isString() && !it.value().isNull())
                esci(kErrore, dove + QStringLiteral("il campo %1 deve essere un testo").arg(it.key()));
            scheda.setCampo(campoN(campo), it.value().toString());
        }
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

int cmdSearch(const QStringList &arg)
{
    QString file;
    bool soloConta = false;
    Ricerca::Criteri criteri;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        const QString &a = arg[i];
        if (a == QStringLiteral("--count")) {
            soloConta = true;
        } else if (a.startsWith(QStringLiteral("--"))) {
            const int campo = indiceCampo(a.mid(2).toStdString());
            const bool filtrabile = campo >= 0 && std::find(Ricerca::kCampiFiltro.begin(), Ricerca::kCampiFiltro.end(),
                                                            campoN(campo)) != Ricerca::kCampiFiltro.end();
            if (!filtrabile)
                esci(kUso, QStringLiteral("opzione sconosciuta: ") + a);
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il testo dopo ") + a);
            criteri.imposta(campoN(campo), arg[++i]);
        } else if (file.isEmpty()) {
            file = a;
        } else {
            esci(kUso, QStringLiteral("argomento in più: ") + a);
        }
    }
    if (file.isEmpty())
        esci(kUso, QStringLiteral("uso: search FILE.dvd [--Titolo TESTO] ... [--count]"));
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
    QCoreApplication app(argc, argv);
    QStringList arg = app.arguments().mid(1);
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
