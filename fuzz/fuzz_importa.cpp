// The import readers (CSV and its dialects, our spreadsheet export, Tellico, GCstar) on any bytes: the first
// byte picks the format, the rest is the file. Each input is refused with a message or imported whole into a
// fresh collection, never a crash, a hang or a half-written collection.
#include "Comune.h"

#include "Archivio.h"
#include "Importazione.h"
#include "Percorsi.h"
#include "SchedaDVD.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti)
{
    if (quanti == 0)
        return 0;
    // Automatico (a .txt file), then each format of the table under its first pattern's name.
    using Importazione::Formato;
    static const QList<Formato> formati = QList<Formato>{Formato::Automatico} << Importazione::formati();
    const Formato formato = formati[dati[0] % formati.size()];
    const QString estensione =
        formato == Formato::Automatico ? QStringLiteral(".txt") : formato.filtri().value(0).mid(1);
    static bool pronta = false;
    if (!pronta) {
        Percorsi::impostaCartellaProgramma(Fuzz::cartella() + u'/');
        // Small limits keep each run short; the refusals are the same as at full size.
        Importazione::impostaLimiteRiga(64 * 1024);
        pronta = true;
    }
    const QString sorgente =
        Fuzz::scriviFile(QStringLiteral("ingresso") + estensione, dati + 1, quanti - 1);
    const QString collezione = Fuzz::cartella() + QStringLiteral("/Prova.dvd");
    QFile::remove(collezione);
    Importazione::Opzioni opzioni;
    opzioni.formato = formato;
    try {
        const Importazione::Anteprima a = Importazione::anteprima(sorgente, opzioni);
        FUZZ_VERO(a.schede.size() <= 20);
        FUZZ_VERO(a.conLocandina.size() == a.schede.size());
    } catch (const ErroreCinarca &e) {
        FUZZ_VERO(*e.what() != '\0');
    }
    try {
        const Importazione::Resoconto r = Importazione::importa(sorgente, collezione, opzioni);
        FUZZ_VERO(r.importate <= r.lette);
        const qint64 dimensione = QFileInfo(collezione).size();
        FUZZ_VERO(dimensione == r.importate * kDimensioneScheda);
    } catch (const ErroreCinarca &e) {
        FUZZ_VERO(*e.what() != '\0');
        // Refused: nothing written.
        FUZZ_VERO(QFileInfo(collezione).size() == 0);
    }
    return 0;
}
