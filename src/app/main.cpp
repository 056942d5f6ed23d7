#include "Caratteri.h"
#include "Flusso.h"
#include "Messaggi.h"
#include "Piattaforma.h"
#include "UnaCopia.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[]) {
    // A file-size limit makes a write fail with an error the windows report, not end the program.
    Piattaforma::ignoraLimiteDimensione();
    // Software rendering: the windows draw the same on every graphics card.
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Cinarca"));
    // Hidden windows (the login window above all) must not keep the program alive, and closing the last
    // visible one must not end it by itself: the window flow decides.
    app.setQuitOnLastWindowClosed(false);

    // One copy per user: a second start brings the running copy's window to the front and ends here, before
    // any window of its own exists.
    UnaCopia unaCopia;
    const UnaCopia::Esito esito = unaCopia.avvia();
    if (esito == UnaCopia::Esito::GiaAvviata)
        return 0;
    sostituisciCaratteri();

    // Qt's own dialogs speak Italian too.
    QTranslator traduzione;
    if (traduzione.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traduzione);

    if (esito == UnaCopia::Esito::NonRisponde) {
        subAvvisa(QStringLiteral("Cinarca è già aperto ma non risponde. Riprovare tra qualche istante."));
        return 1;
    }
    QObject::connect(&unaCopia, &UnaCopia::attivazioneRichiesta, &unaCopia, &UnaCopia::portaAvanti);

    Flusso flusso;
    flusso.avvia();
    return app.exec();
}
