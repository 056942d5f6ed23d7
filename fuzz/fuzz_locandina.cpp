// A poster picture file, read as the record window reads it: the whole-picture reader and the view's load
// (decoded to the drawn size), under the same memory limit.
#include "Figura.h"
#include "Comune.h"

#include "Locandina.h"

#include <QApplication>

namespace {
VistaLocandina *g_vista = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    static VistaLocandina vista(nullptr, QStringLiteral("imgLocandina"), QRect(0, 0, 180, 240));
    g_vista = &vista;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti)
{
    const QString percorso = Fuzz::scriviFile(QStringLiteral("locandina"), dati, quanti);
    QString errore;
    const QImage foto = Figura::leggi(percorso, &errore).intera(&errore);
    if (foto.isNull() && errore.isEmpty())
        Fuzz::falso("a picture refused without a reason");
    if (!foto.isNull())
        FUZZ_VERO(qint64(foto.sizeInBytes()) <= qint64(Figura::kLimiteMegabyte) * 1024 * 1024);
    if (g_vista->caricaFile(percorso, &errore)) {
        g_vista->grab();
        g_vista->foto();
    }
    return 0;
}
