#pragma once

#include <QString>

class QWidget;

enum class TipoMessaggio { Informazione, Avviso, Errore, Conferma, Semplice };
enum class PulsantiMessaggio { OkAnnulla, SiNo, Ok, SiNoAnnulla };
enum class Risposta { Ok, Annulla, Si, No };

// The one message routine: shows the text with the kind's icon and the button set, returns the button
// pressed. Plain messages carry no icon. `predefinita` is the button Enter presses (the first when it is not
// in the set).
Risposta subMessaggio(TipoMessaggio tipo, PulsantiMessaggio pulsanti, const QString &testo, QWidget *padre = nullptr,
                      Risposta predefinita = Risposta::Ok);

// Shortcuts for the conventions: notices, warnings and errors with OK + Cancel, questions with Yes + No,
// plain messages with OK only.
void subInforma(const QString &testo, QWidget *padre = nullptr);
void subAvvisa(const QString &testo, QWidget *padre = nullptr);
void subErrore(const QString &testo, QWidget *padre = nullptr);
void subMostra(const QString &testo, QWidget *padre = nullptr);
// True only for Yes. Enter presses `predefinita`: No where Yes destroys something.
bool subChiedi(const QString &testo, QWidget *padre = nullptr, Risposta predefinita = Risposta::Si);
// A question with Yes, No and Cancel; closing the box is Cancel. Enter presses `predefinita`: the safe answer
// where Yes destroys something.
Risposta subChiediOAnnulla(const QString &testo, QWidget *padre = nullptr, Risposta predefinita = Risposta::Si);
// What the windows beyond the original set tell the person when something is done: information with OK only,
// since there is nothing left to cancel.
void subNotifica(const QString &testo, QWidget *padre = nullptr);

// "\r\n", "\n\r" and a lone "\r" become one line break, so texts written for the other platform show
// their empty lines and no stray characters.
QString testoDaMostrare(const QString &testo);
