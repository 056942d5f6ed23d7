// cinarca-tool: the command-line companion for people who script their catalogue. Each command lives in its
// own file under comandi/; this file picks one and turns its failures into an exit status.
#include "Caratteri.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "comandi/Strumento.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <vector>

using namespace Strumento;

namespace {

const std::vector<Comando> &comandi() {
    static const std::vector<Comando> c = {comandoList(),        comandoShow(),    comandoAdd(),    comandoSearch(),
                                           comandoSheet(),       comandoSummary(), comandoExport(), comandoSample(),
                                           comandoCheck(),       comandoImport(),  comandoBackup(), comandoRestore(),
                                           comandoListRecords(), comandoDelete()};
    return c;
}

const Comando *trova(const QString &nome) {
    for (const Comando &c : comandi())
        if (c.nome == nome)
            return &c;
    return nullptr;
}

void aiutoGenerale() {
    QTextStream out(stdout);
    out << "uso: cinarca-tool COMANDO [ARGOMENTI]\n\ncomandi:\n";
    for (const Comando &c : comandi())
        out << "  " << c.uso << "\n";
    out << "\ncinarca-tool COMANDO --help descrive un comando.\n";
}

// Qt's own notices (a runtime folder it would like, and the like) would mix with the tool's one line per
// problem on stderr; only its grave errors are let through.
void soloErroriGravi(QtMsgType tipo, const QMessageLogContext &, const QString &messaggio) {
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        avvisa(messaggio);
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
            aiutoGenerale();
            return 0;
        }
        const Comando *comando = trova(arg[0]);
        if (!comando)
            esci(kUso, QStringLiteral("comando sconosciuto: ") + arg[0]);
        arg.removeFirst();
        if (arg.contains(QStringLiteral("--help")) || arg.contains(QStringLiteral("-h"))) {
            QTextStream(stdout) << "uso: cinarca-tool " << comando->uso << "\n" << comando->descrizione << "\n";
            return 0;
        }
        const int codice = comando->esegui(arg);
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
