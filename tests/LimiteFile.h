#pragma once

#include <csignal>
#include <sys/resource.h>

// While alive, a file may grow only to the given size: writes past it fail as on a full disk, even for root.
class LimiteFile final {
public:
    explicit LimiteFile(rlim_t byte)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_vecchio);
        rlimit nuovo = m_vecchio;
        nuovo.rlim_cur = byte;
        setrlimit(RLIMIT_FSIZE, &nuovo);
    }
    ~LimiteFile() { setrlimit(RLIMIT_FSIZE, &m_vecchio); }
    LimiteFile(const LimiteFile &) = delete;
    LimiteFile &operator=(const LimiteFile &) = delete;

private:
    rlimit m_vecchio{};
};
