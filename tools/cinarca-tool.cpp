// cinarca-tool: the command-line companion for people who script their catalogue. Each command lives in its
// own file under comandi/; Strumento::avvia picks one and turns its failures into an exit status.
#include "Piattaforma.h"
#include "comandi/Strumento.h"

#include <QCoreApplication>

#include <vector>

int main(int argc, char *argv[]) {
    // A full disk or a file-size limit must end in a message, not a silent death.
    Piattaforma::ignoraLimiteDimensione();
    QCoreApplication app(argc, argv);
    // The program's name, so that the tool finds the program's data folder (the local film index) and no other.
    QCoreApplication::setApplicationName(QStringLiteral("Cinarca"));
    const std::vector<Comando> comandi = {comandoList(),        comandoShow(),    comandoAdd(),     comandoSearch(),
                                          comandoSheet(),       comandoSummary(), comandoExport(),  comandoSample(),
                                          comandoCheck(),       comandoImport(),  comandoBackup(),  comandoRestore(),
                                          comandoListRecords(), comandoDelete(),  comandoDeleted(), comandoUndelete(),
                                          comandoLookup(),      comandoFilmdb(),  comandoComplete()};
    return Strumento::avvia(argc, argv, comandi);
}
