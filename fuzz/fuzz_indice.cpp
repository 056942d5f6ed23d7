// The local film index reader on any bytes: each file is refused with a message at the open or at the search
// that meets the damage, or searched and read, never a crash, a read past the end of the map or a hang.
#include "Comune.h"

#include "IndiceLocale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti) {
    const QString percorso = Fuzz::scriviFile(QStringLiteral("filmdb.cinarca-indice"), dati, quanti);
    try {
        const Fonti::IndiceLocale indice(percorso);
        FUZZ_VERO(indice.info().byte == qint64(quanti));
        for (const char *testo : {"a", "the godf", "padrino", "amelie poul", "1972", "x y z"}) {
            try {
                const QList<Fonti::Candidato> candidati = indice.cerca(QString::fromUtf8(testo));
                FUZZ_VERO(candidati.size() <= Fonti::kMassimoCandidati);
                for (const Fonti::Candidato &c : candidati) {
                    const Fonti::Proposta p = indice.dettagli(c.id);
                    FUZZ_VERO(p.id == c.id);
                }
            } catch (const ErroreCinarca &e) {
                FUZZ_VERO(*e.what() != '\0');
            }
        }
        try {
            indice.dettagli(QStringLiteral("tt0000001"));
        } catch (const ErroreCinarca &e) {
            FUZZ_VERO(*e.what() != '\0');
        }
    } catch (const ErroreCinarca &e) {
        FUZZ_VERO(*e.what() != '\0');
    }
    return 0;
}
