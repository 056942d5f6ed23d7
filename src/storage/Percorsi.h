#pragma once

#include <QString>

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

// The collection files of a folder, in the order the open window lists them: files only (no folders),
// "*.dvd" matched without regard to case, sorted with A-Z folded.
QStringList elencaCollezioni(const QString &cartella);

} // namespace Percorsi
