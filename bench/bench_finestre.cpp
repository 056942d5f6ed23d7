/*
 * Runs every registered window measure on one collection and prints, per measure, its name, median
 * seconds and target on one line. Measures fill misure() through static RegistraMisura objects
 * before main runs; main then sets the program folder, a message hook answering Ok and the shared
 * windows behind flusso(), and no measure runs before those are in place.
 */
#include "Caratteri.h"
#include "Cuciture.h"
#include "Flusso.h"
#include "Messaggi.h"
#include "Misure.h"
#include "Percorsi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
std::unique_ptr<Flusso> g_flusso;
}

Flusso &flusso()
{
    return *g_flusso;
}

std::vector<Misura> &misure()
{
    // A function-local static, so registration from other files' static objects finds it built
    // whatever their initialization order.
    static std::vector<Misura> m;
    return m;
}

double mediana(int n, const std::function<void()> &f)
{
    // One untimed warm-up run; an n below 1 still times one run.
    f();
    std::vector<double> tempi;
    for (int i = 0; i < std::max(1, n); ++i) {
        QElapsedTimer t;
        t.start();
        f();
        tempi.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(tempi.begin(), tempi.end());
    // The upper middle for even counts: 4 times give index 2.
    return tempi[tempi.size() / 2];
}

// Usage: bench-finestre COLLECTION.dvd [REPEATS [MEASURE]]. The program folder is the collection's folder. With
// MEASURE, only the measures whose names begin with it run.
int main(int argc, char *argv[])
{
    // Set before QApplication exists, since the platform is chosen when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench-finestre COLLEZIONE.dvd [RIPETIZIONI]\n");
        return 2;
    }
    const QString collezione = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int ripetizioni = argc > 2 ? std::atoi(argv[2]) : 7;
    const QString scelta = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    sostituisciCaratteri();
    Percorsi::impostaCartellaProgramma(QFileInfo(collezione).absolutePath());
    // Messages are counted, never shown.
    Cuciture::Guardia cuciture;
    cuciture->messaggio = [](TipoMessaggio, PulsantiMessaggio, const QString &) { return Risposta::Ok; };
    g_flusso = std::make_unique<Flusso>();
    QTextStream out(stdout);
    for (const Misura &m : misure()) {
        // An empty choice is a prefix of every name, so all measures run.
        if (!m.nome.startsWith(scelta))
            continue;
        const double s = m.esegui(collezione, ripetizioni);
        out << QStringLiteral("%1 %2 %3\n").arg(m.nome, -44).arg(s, 10, 'f', 4).arg(m.obiettivo, 10);
        out.flush();
    }
    g_flusso.reset();
    return 0;
}
