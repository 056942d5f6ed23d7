// One line of cinarca-tool add's JSON-lines input, as the tool reads it.
#include "RigaJson.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti)
{
    const QByteArray ingresso = QByteArray::fromRawData(reinterpret_cast<const char *>(dati), qsizetype(quanti));
    for (const QByteArray &riga : ingresso.split('\n')) {
        const QByteArray pulita = riga.trimmed();
        if (pulita.isEmpty())
            continue;
        SchedaDVD scheda;
        QString errore;
        if (!RigaJson::leggi(pulita, &scheda, &errore) && errore.isEmpty())
            std::abort();
    }
    return 0;
}
