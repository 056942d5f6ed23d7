// The collection reader over arbitrary bytes: open, count, every record, the search and the export.
#include "Comune.h"

#include "Archivio.h"
#include "Errori.h"
#include "Esportazione.h"
#include "Ricerca.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti) {
    const QString percorso = Fuzz::scriviFile(QStringLiteral("collezione.dvd"), dati, quanti);
    ArchivioDVD archivio;
    archivio.apriInLettura(percorso);
    const qint64 conta = archivio.subContaSchede();
    FUZZ_VERO(conta == qint64(quanti) / kDimensioneScheda);
    FUZZ_VERO(archivio.byteResidui() == qint64(quanti) % kDimensioneScheda);
    for (qint64 n = 1; n <= conta; ++n) {
        const SchedaDVD scheda = archivio.subLeggiScheda(n);
        for (int c = 0; c < kNumeroCampi; ++c)
            FUZZ_VERO(scheda.campo(campoN(c)).size() <= 255);
        const VistaScheda vista = archivio.leggiVista(n);
        FUZZ_VERO(std::equal(vista.dati(), vista.dati() + kDimensioneScheda,
                             reinterpret_cast<const char *>(dati) + (n - 1) * kDimensioneScheda));
    }
    // A record past the end is a fault the reader reports, never a read outside the file.
    try {
        archivio.subLeggiScheda(conta + 1);
    } catch (const ErroreCinarca &) {
    }

    // Every record matches an empty search; a title filter taken from the input itself.
    Ricerca::Criteri tutti;
    const Ricerca::Risultati elenco = Ricerca::cerca(archivio, tutti);
    FUZZ_VERO(elenco.size() == conta);
    Ricerca::Criteri filtro;
    const QString ago =
        QString::fromLatin1(reinterpret_cast<const char *>(dati), qsizetype(std::min<size_t>(quanti, 3)));
    filtro.imposta(Campo::Titolo, ago);
    filtro.imposta(Campo::Note, QStringLiteral("a"));
    const QStringList righe = Ricerca::subCerca(archivio, filtro);
    FUZZ_VERO(righe.size() <= conta);
    if (elenco.size() > 0) {
        const qint64 posizione = Ricerca::subPosizioneRichiamo(archivio, elenco.testo(0), elenco.provenienza(0));
        FUZZ_VERO(posizione >= 1 && posizione <= conta);
        elenco.trova(ago, 0, true);
    }

    bool esportata = true;
    try {
        Esportazione::esportaArchivio(archivio, Fuzz::cartella() + QStringLiteral("/esportazione.xls"));
    } catch (const ErroreCinarca &) {
        esportata = false;
    }
    FUZZ_VERO(esportata);
    return 0;
}
