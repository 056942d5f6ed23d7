/*
 * Ends the program through the termination hook when one is set, else quits Qt's event loop.
 */
#include "Uscita.h"

#include "Cuciture.h"

#include <QCoreApplication>

void subTermina() {
    if (cuciture().terminazione)
        cuciture().terminazione();
    else
        QCoreApplication::quit();
}
