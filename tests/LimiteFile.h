#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// While alive, a file may grow only to the given size: writes past it fail as on a full disk, even for root.
// Only Unix has such a limit; elsewhere it does nothing, and tests check disponibile() to skip.
class LimiteFile final {
public:
#ifdef Q_OS_UNIX
    static constexpr bool disponibile() {
        return true;
    }
    explicit LimiteFile(qint64 byte) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_vecchio);
        rlimit nuovo = m_vecchio;
        nuovo.rlim_cur = static_cast<rlim_t>(byte);
        setrlimit(RLIMIT_FSIZE, &nuovo);
    }
    ~LimiteFile() {
        setrlimit(RLIMIT_FSIZE, &m_vecchio);
    }
#else
    static constexpr bool disponibile() {
        return false;
    }
    explicit LimiteFile(qint64) {}
#endif
    LimiteFile(const LimiteFile &) = delete;
    LimiteFile &operator=(const LimiteFile &) = delete;

private:
#ifdef Q_OS_UNIX
    rlimit m_vecchio{};
#endif
};
