#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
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
QString cartellaCestino();      // <folder>Cestino_DVD/: the posters of deleted records (Cestino.h)
QString percorsoPassword();     // <folder>unins000.dll
QString percorsoGuida();        // <folder>Guida.pdf
QString percorsoEsportazione(); // <folder>Collezione_DVD.xls

// The user's own settings (the list's columns, the film source chosen, its key): one INI file per user, apart
// from the program folder.
QSettings impostazioniUtente();

// The folder of the running program file, with its trailing separator: the program folder unless pointed
// elsewhere, and the one place the program's own executables and guide always are. Empty before the
// application object exists.
QString cartellaEseguibili();
// The names of the program's executables, with and without the ending some systems give them.
QStringList nomiEseguibili();

// The names of the files a collection of this name brings with it, each at its longest: the collection, its
// lock (and the lock's removal lock), its journal, the poster of the largest position a collection file can
// reach and that poster set aside by a deletion, and the temporary names of whole-file writes of them.
QStringList nomiDerivati(const QString &nome);
// Empty when every one of them fits the system's limit of 255 bytes per name; otherwise the Italian message,
// which says the limit and how long the collection name may be.
QString motivoNomeTroppoLungo(const QString &nome);
// A character a collection's name may not hold: the ones the systems refuse in file names, and letters the
// program's first version could not store in its list of collections.
bool carattereVietato(QChar c);
// Whether a trimmed name can be a collection's: not empty, no forbidden character, no way out of the folder.
bool nomeAmmesso(const QString &nome);

// The collection files of a folder, in the order the open window lists them: files only (no folders),
// "*.dvd" matched without regard to case, sorted with A-Z folded.
QStringList elencaCollezioni(const QString &cartella);

// True when a name (or path) the system gives comes back to the same bytes through Qt's file-name codec, so
// that every file operation of the program reaches that very file. A name written by another system (Latin-1
// "café" on a UTF-8 disk) does not: Qt reads it as "caf\uFFFD", which names another file.
bool nomeFedele(QByteArrayView byte);

// A collection of the folder whose file name does not pass nomeFedele.
struct CollezioneStraniera {
    QByteArray byte; // the file's name exactly as stored
    QString lettura; // the same bytes read as Windows-1252, the likely origin, ".dvd" included
};
QList<CollezioneStraniera> collezioniStraniere(const QString &cartella);
// Gives such a collection the name `nuovo` (ending ".dvd", no folder), its posters following. Never replaces a
// file. Empty on success, else the Italian reason (nothing renamed, or only what the reason says).
QString rinominaStraniera(const QString &cartella, const CollezioneStraniera &c, const QString &nuovo);

} // namespace Percorsi
