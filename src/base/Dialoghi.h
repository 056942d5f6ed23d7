#pragma once

#include <QString>

class QWidget;

// One file dialog: open or save, with the texts and settings the caller gives.
struct DialogoFile {
    enum class Tipo { Apri, Salva };
    Tipo tipo = Tipo::Apri;
    QString titolo;
    // Entries in the form "description|pattern|description|pattern", patterns separated by ';'.
    QString filtro;
    QString nomeProposto;
    // Added (without dot) to a name chosen without extension; empty for none.
    QString estensione;
    // Save only: the dialog asks before a file that exists is chosen.
    bool chiediSovrascrittura = false;
};

// The one routine for file dialogs: shows the dialog modally and returns the chosen path, or an empty text
// when the person cancels. A name chosen without extension gets the default one.
QString subScegliFile(const DialogoFile &dialogo, QWidget *padre = nullptr);

// The person's documents folder, else the home folder: where a file meant to leave the program is proposed.
QString cartellaDocumenti();

// The filter in Qt's form: "description (pattern pattern);;...". "*.*" becomes "*", which on every system
// shows every file.
QString filtroQt(const QString &filtro);
