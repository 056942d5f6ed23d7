// The online film source's readers of TMDb's answers (a search, a film with its credits): any bytes give films or
// the source's own error, never a crash or a hang.
#include "Comune.h"

#include "Tmdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti) {
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(dati), qsizetype(quanti));
    try {
        for (const Fonti::Candidato &c : Fonti::FonteTmdb::leggiRicerca(json))
            FUZZ_VERO(!c.titolo.isEmpty() && !c.id.isEmpty());
    } catch (const Fonti::ErroreFonte &) {
    }
    try {
        QString locandina;
        const Fonti::Mappatura::DatiFilm f = Fonti::FonteTmdb::leggiFilm(json, &locandina);
        // A poster's path never leaves the image base.
        FUZZ_VERO(locandina.isEmpty() || (locandina.startsWith(u'/') && !locandina.contains(QStringLiteral(".."))));
        Fonti::Mappatura::proposta(f);
    } catch (const Fonti::ErroreFonte &) {
    }
    return 0;
}
