#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Window benchmarks: each measure registers itself from its own file and is run by bench-finestre, offscreen,
// on a collection the bench script made. A measure returns the median seconds of its runs.
struct Misura {
    QString nome;     // what is measured, as printed
    QString obiettivo; // the target, as printed ("< 0.05")
    std::function<double(const QString &collezione, int ripetizioni)> esegui;
};

std::vector<Misura> &misure();

struct RegistraMisura {
    explicit RegistraMisura(Misura m) { misure().push_back(std::move(m)); }
};

class Flusso;
// The program's windows, made once before the measures run.
Flusso &flusso();

// A control of a window by its name.
template <class T>
T *controllo(const QObject *finestra, const char *nome) {
    return finestra->findChild<T *>(QLatin1String(nome));
}

// Median of the seconds taken by f over n runs, after one warm-up run.
double mediana(int n, const std::function<void()> &f);
