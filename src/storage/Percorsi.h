#pragma once

#include <QString>
#include <QStringList>

// Every path of the program is built from the program folder: the folder of the running program file,
// always with its trailing separator.
namespace Percorsi {

QString cartellaProgramma();
// Tests and the command-line tool point the program at another folder.
void impostaCartellaProgramma(const QString &cartella);

QString percorsoCollezione(const QString &nome); // <folder><nome>.dvd
QString cartellaFoto();                          // <folder>Collezione_DVD/
QString percorsoFoto(const QString &nome, qint64 posizione);
QString cartellaAllegati();     // <folder>Documenti_Allegati/
QString percorsoPassword();     // <folder>unins000.dll
QString percorsoGuida();        // <folder>Guida.pdf
QString percorsoEsportazione(); // <folder>Collezione_DVD.xls

// The names of the files a collection of this name brings with it, each at its longest: the collection, its
// lock (and the lock's removal lock), its journal, the poster of the largest position a collection file can
// reach and that poster set aside by a deletion, and the temporary names of whole-file writes of them.
QStringList nomiDerivati(const QString &nome);
// Empty when every one of them fits the system's limit of 255 bytes per name; otherwise the Italian message,
// which says the limit and how long the collection name may be.
QString motivoNomeTroppoLungo(const QString &nome);

// The collection files of a folder, in the order the open window lists them: files only (no folders),
// "*.dvd" matched without regard to case, sorted with A-Z folded.
QStringList elencaCollezioni(const QString &cartella);

} // namespace Percorsi
