// The floor a deletion's poster moves are held to: the same renames made with rename(2) in a plain loop, then
// one sync of the folder. The files go round (the first aside, each one place down, the first to the end), so
// the folder is as it was for the next run. Usage: rinomina FOLDER PREFIX N
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "uso: rinomina CARTELLA PREFISSO N\n");
        return 2;
    }
    const std::string cartella = argv[1], prefisso = cartella + "/" + argv[2];
    const long n = std::strtol(argv[3], nullptr, 10);
    const auto nome = [&prefisso](long k) { return prefisso + std::to_string(k) + ".jpg"; };
    const std::string da_parte = nome(1) + ".eliminata";
    if (std::rename(nome(1).c_str(), da_parte.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    for (long k = 2; k <= n; ++k)
        if (std::rename(nome(k).c_str(), nome(k - 1).c_str()) != 0) {
            std::perror("rename");
            return 1;
        }
    if (std::rename(da_parte.c_str(), nome(n).c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    const int fd = open(cartella.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || fsync(fd) != 0) {
        std::perror("fsync");
        return 1;
    }
    close(fd);
    return 0;
}
