#include "Uscita.h"

#include <QCoreApplication>

namespace {
std::function<void()> g_terminazione;
}

void subTermina() {
    if (g_terminazione)
        g_terminazione();
    else
        QCoreApplication::quit();
}

void impostaTerminazione(std::function<void()> terminazione) {
    g_terminazione = std::move(terminazione);
}
