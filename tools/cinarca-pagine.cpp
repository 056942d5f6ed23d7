// cinarca-pagine: the commands of cinarca-tool that paint pages (sheet, summary) or read and write zip files
// (import, backup, restore). cinarca-tool hands them over to this program, which alone loads Qt's painting and
// fonts and the zip library.
#include "Caratteri.h"
#include "Piattaforma.h"
#include "comandi/StampaPdf.h"
#include "comandi/Strumento.h"

#include <QGuiApplication>

namespace {

// Qt's own notices (a runtime folder it would like, and the like) would mix with the tool's one line per
// problem on stderr; only its grave errors are let through.
void soloErroriGravi(QtMsgType tipo, const QMessageLogContext &, const QString &messaggio) {
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        Strumento::avvisa(messaggio);
}

} // namespace

int main(int argc, char *argv[]) {
    Piattaforma::ignoraLimiteDimensione();
    // Printed pages need fonts and painting, so a GUI application; it shows nothing, and unless told to use
    // another platform it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(soloErroriGravi);
    QGuiApplication app(argc, argv);
    sostituisciCaratteri(); // the fonts the windows print with
    return Strumento::avvia(argc, argv,
                            {comandoSheet(eseguiSheet), comandoSummary(eseguiSummary), comandoImport(eseguiImport),
                             comandoBackup(eseguiBackup), comandoRestore(eseguiRestore)});
}
