#include "Strumento.h"

#include "Percorsi.h"

#include "Archivio.h"
#include "Motivo.h"
#include "Report.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace Strumento {

namespace {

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

Uscente::~Uscente() {
    try {
        svuota();
    } catch (const Uscita &) {
    }
}

void Uscente::riga(const QString &testo) {
    m_buffer += testo.toUtf8();
    fineRiga();
}

void Uscente::rigaGrezza(QByteArrayView byte) {
    m_buffer += byte;
    fineRiga();
}

void Uscente::rigaCp1252(QByteArrayView byte) {
    Testo::aggiungiUtf8(m_buffer, byte);
    fineRiga();
}

void Uscente::fineRiga() {
    m_buffer += '\n';
    // A quarter of a megabyte, kept from one write to the next: it stays in the processor's cache, and
    // fresh memory is slow to touch.
    if (m_buffer.size() > (1 << 18))
        svuota();
}

void Uscente::svuota() {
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

void richiediNomeCreabile(const QString &percorso) {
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

// Qt's buffered writes may leave no reason of their own; the system's is then the one just set.
QString motivoDi(const QFileDevice &file) {
    const int numero = errno;
    const QString motivo = file.errorString();
    return motivo.isEmpty() || motivo == QStringLiteral("Unknown error") ? Motivo::diErrore(numero)
                                                                         : Motivo::italiano(motivo);
}

void richiediUscita(const QString &percorso) {
    const QFileInfo info(percorso);
    if (info.isDir())
        esci(kErrore, QStringLiteral("è una cartella: ") + percorso);
    if (!info.absoluteDir().exists())
        esci(kErrore, QStringLiteral("cartella non trovata: ") + QDir::toNativeSeparators(info.absolutePath()));
}

void salvaPdf(const Report::Documento &documento, const QString &percorso) {
    QString errore;
    if (Report::scriviPdf(documento, percorso, &errore) != Report::Esito::Fatto)
        esci(kErrore, QStringLiteral("PDF non scritto: ") + percorso + QStringLiteral(": ") + errore);
}

namespace {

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

} // namespace Strumento
