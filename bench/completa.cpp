// Makes the collection "Completa schede" is measured on: N records titled as the first films of a generated
// title.basics.tsv.gz, a year on three of four (one of ten a year off, as a DVD's release), no other field.
//   bench-completa title.basics.tsv.gz OUT.dvd N
#include "Archivio.h"
#include "SchedaDVD.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "uso: bench-completa title.basics.tsv.gz OUT.dvd N\n");
        return 2;
    }
    const long quante = std::strtol(argv[3], nullptr, 10);
    gzFile in = gzopen(argv[1], "rb");
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "bench-completa: file non leggibile o non scrivibile\n");
        return 1;
    }
    char riga[8192];
    gzgets(in, riga, sizeof riga); // the header
    long fatte = 0;
    while (fatte < quante && gzgets(in, riga, sizeof riga)) {
        const QList<QByteArray> c = QByteArray(riga).trimmed().split('\t');
        if (c.size() < 9 || c[1] != "movie" || c[4] != "0")
            continue;
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QString::fromUtf8(c[2]));
        if (fatte % 4 != 0 && c[5] != "\\N")
            s.setCampo(Campo::Anno, QString::number(c[5].toInt() + (fatte % 10 == 3 ? 1 : 0)));
        if (out.write(s.dati(), kDimensioneScheda) != kDimensioneScheda)
            return 1;
        ++fatte;
    }
    gzclose(in);
    std::printf("%ld schede\n", fatte);
    return out.flush() ? 0 : 1;
}
