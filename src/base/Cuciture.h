#pragma once

#include "Dialoghi.h"
#include "Messaggi.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The places where a test stands in for the person or the desktop, in one set. In the program every one is empty
// and the real dialog, desktop or wait answers. Nothing sets them one by one: a Cuciture::Guardia keeps the set in
// force, lets its holder change it, and puts the kept set back when it goes, a failed check included.
struct Cuciture {
    // A message box: the button the person would press.
    std::function<Risposta(TipoMessaggio, PulsantiMessaggio, const QString &testo)> messaggio;
    // A file dialog: the path as the person would choose it, empty for cancel.
    std::function<QString(const DialogoFile &)> file;
    // A number question: the number typed, nothing for cancel; the routine still keeps it within the limits.
    std::function<std::optional<qint64>(const QString &titolo, const QString &testo)> numero;
    // A text question: the text as the person would leave it, nothing for cancel.
    std::function<std::optional<QString>(const QString &titolo, const QString &testo, const QString &proposto)> testo;
    // The desktop's open of a document, an address or a mail: recorded instead of opened; it then fails, as on a
    // desktop with no program for it, when aperturaFallita is set.
    std::function<void(const QString &comando, const QUrl &url)> apertura;
    bool aperturaFallita = false;
    // The request to end the program.
    std::function<void()> terminazione;
    // A window of the program shown modally: operated by this instead of a person while it is shown; it is closed
    // afterwards if left open.
    std::function<void(QWidget *finestra)> modale;
    // The print dialog: true prints with the printer as the answer left it, false cancels, nothing stands for a
    // machine with no printer (the pages go to a PDF file the person names). While set, the machine's printers
    // are not asked.
    std::function<std::optional<bool>(QPrinter &stampante)> stampa;

    class Guardia;
};

// The set in force, read by the routines.
const Cuciture &cuciture();

class Cuciture::Guardia final {
public:
    // Keeps the set in force; the holder changes it through ->.
    Guardia();
    ~Guardia();
    Guardia(const Guardia &) = delete;
    Guardia &operator=(const Guardia &) = delete;

    // The set in force while this guard lives.
    Cuciture *operator->();

private:
    Cuciture m_prima;
};
