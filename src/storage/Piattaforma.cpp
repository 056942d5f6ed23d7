#include "Piattaforma.h"

#include <csignal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace Piattaforma {

bool scriviSuDisco(QFileDevice &file, QString *errore)
{
    const int descrittore = file.handle();
    bool ok = descrittore >= 0;
#ifdef Q_OS_WIN
    if (ok) {
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descrittore));
        ok = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
    }
#else
    if (ok) {
        int esito;
        do
            esito = ::fsync(descrittore);
        while (esito != 0 && errno == EINTR);
        ok = esito == 0;
    }
#endif
    if (!ok && errore)
        *errore = descrittore < 0 ? QStringLiteral("file non aperto") : qt_error_string();
    return ok;
}

void ignoraLimiteDimensione()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace Piattaforma
