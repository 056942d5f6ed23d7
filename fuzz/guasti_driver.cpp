// cinarca-guasti: one write of the storage core per run, for the fault matrix (fuzz/matrice) to break with
// kill -9, a file-size limit or a read-only folder. Exit 0 when the write was reported done, 1 with one line
// on stderr when it failed, 2 for a wrong call.
//   rewrite FILE N TITLE       the record N rewritten with TITLE as its title and its last field
//   rewrite-loop FILE PREFIX   every record rewritten so, round after round (PREFIX1, PREFIX2, ...), until killed
//   password STORE TEXT        the password store written with TEXT
//   password-loop STORE A B    the store written with A, then B, then A, ... until killed
//   poster FILE SOURCE         the picture SOURCE written to FILE as the record window saves a poster
//   scan-bomb FILE SCANS       a small progressive JPEG whose last scan is repeated up to SCANS scans in all
#include "Archivio.h"
#include "ArchivioPassword.h"
#include "Figura.h"
#include "Piattaforma.h"
#include "Testo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>

#include <cstdio>
#include <exception>

namespace {

// Title and last field: a record torn by a kill between its pages shows two different values.
void riscrivi(ArchivioDVD &archivio, qint64 n, const QString &titolo) {
    SchedaDVD scheda = archivio.subLeggiScheda(n);
    scheda.setCampo(Campo::Titolo, titolo);
    scheda.setCampo(Campo::Desc03, titolo);
    archivio.subScriviScheda(n, scheda);
}

// Each scan of a progressive JPEG is a pass over all of the picture's coefficients: repeated, a small file
// takes minutes to decode.
bool bombaDiScansioni(const QString &percorso, int scansioni) {
    QImage im(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            im.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    QImageWriter scrittore(&b, "jpeg");
    scrittore.setProgressiveScanWrite(true);
    if (!scrittore.write(im))
        return false;
    const qsizetype ultima = dati.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype fine = dati.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (ultima < 0 || fine < ultima)
        return false;
    const QByteArray scansione = dati.mid(ultima, fine - ultima);
    QByteArray bomba = dati.left(fine);
    for (int i = Figura::contaScansioni(dati); i < scansioni; ++i)
        bomba += scansione;
    bomba += QByteArray("\xFF\xD9", 2);
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(bomba) == bomba.size() && f.flush();
}

int esegui(const QStringList &a) {
    const QString comando = a.value(0);
    if (comando == QLatin1String("rewrite") && a.size() == 4) {
        bool ok = false;
        const qint64 n = a[2].toLongLong(&ok);
        if (!ok)
            return 2;
        ArchivioDVD archivio;
        archivio.subApriArchivio(a[1]);
        riscrivi(archivio, n, a[3]);
        return 0;
    }
    if (comando == QLatin1String("rewrite-loop") && a.size() == 3) {
        // Opened for each round, as the record window opens the file for each save.
        for (qint64 giro = 1;; ++giro) {
            ArchivioDVD archivio;
            archivio.subApriArchivio(a[1]);
            for (qint64 n = 1; n <= archivio.subContaSchede(); ++n)
                riscrivi(archivio, n, a[2] + QString::number(giro));
        }
    }
    if (comando == QLatin1String("password") && a.size() == 3) {
        ArchivioPassword::subScriviPassword(a[1], Testo::subTrim(Testo::maiuscoleAZ(a[2])));
        return 0;
    }
    if (comando == QLatin1String("password-loop") && a.size() == 4) {
        for (int i = 0;; i ^= 1)
            ArchivioPassword::subScriviPassword(a[1], Testo::subTrim(Testo::maiuscoleAZ(a[2 + i])));
    }
    if (comando == QLatin1String("poster") && a.size() == 3) {
        QString errore;
        const QImage foto = Figura::leggi(a[2], &errore).intera(&errore);
        if (foto.isNull()) {
            std::fprintf(stderr, "cinarca-guasti: immagine di partenza non leggibile: %s\n", qPrintable(errore));
            return 2;
        }
        if (!Figura(foto).salva(a[1], &errore)) {
            std::fprintf(stderr, "cinarca-guasti: locandina non salvata: %s\n", qPrintable(errore));
            return 1;
        }
        return 0;
    }
    if (comando == QLatin1String("scan-bomb") && a.size() == 3) {
        if (bombaDiScansioni(a[1], a[2].toInt()))
            return 0;
        std::fprintf(stderr, "cinarca-guasti: bomba non scritta\n");
        return 1;
    }
    std::fprintf(stderr, "uso: cinarca-guasti rewrite FILE N TITOLO | rewrite-loop FILE PREFISSO | password "
                         "ARCHIVIO TESTO | password-loop ARCHIVIO A B | poster FILE IMMAGINE | scan-bomb FILE "
                         "PASSATE\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // A write past the file-size limit must fail with a message, as in the program and the tool.
    Piattaforma::ignoraLimiteDimensione();
    QCoreApplication app(argc, argv);
    try {
        return esegui(QCoreApplication::arguments().mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cinarca-guasti: %s\n", e.what());
        return 1;
    }
}
