// sample: synthetic records appended, for demos and benchmarks.
#include "Strumento.h"

#include "Archivio.h"
#include "Campione.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

using namespace Strumento;

namespace {

// Only --seed is taken as an option. Every other word, including one starting with "--", counts as
// positional, so "sample f.dvd 10 --foo" has three positional arguments and gets the usage
// message. Without --seed the seed is 1.
int esegui(const QStringList &arg) {
    QStringList posizionali;
    std::uint64_t seme = 1;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QStringLiteral("--seed")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il valore dopo --seed"));
            seme = static_cast<std::uint64_t>(numeroPositivo(arg[++i], QStringLiteral("seme")));
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 2)
        esci(kUso, QStringLiteral("uso: sample FILE.dvd N [--seed S]"));
    const qint64 quante = numeroPositivo(posizionali[1], QStringLiteral("numero di schede"));
    // A sample may start a new collection file.
    ArchivioDVD archivio;
    // An existing path that is not a regular file, such as a folder, is refused. A path that does
    // not exist yet passes here and must then be a name that can be created.
    if (const QFileInfo info(posizionali[0]); info.exists() && !info.isFile())
        esci(kErrore, QStringLiteral("non è un file: ") + posizionali[0]);
    richiediNomeCreabile(posizionali[0]);
    // Records come only from this generator seeded with S, so the same S gives the same records.
    GeneratoreCampione generatore(seme);
    archivio.subApriArchivio(posizionali[0]);
    // Records are appended in batches of at most 1024, each kDimensioneScheda bytes, with one
    // accodaSchede call per batch. For example, 2500 records are written as 1024, 1024 and 452.
    // The buffer is cleared and reused for each batch.
    constexpr qint64 kLotto = 1024;
    QByteArray lotto;
    for (qint64 fatte = 0; fatte < quante; fatte += kLotto) {
        lotto.clear();
        const qint64 n = std::min(kLotto, quante - fatte);
        for (qint64 i = 0; i < n; ++i)
            lotto.append(generatore.prossima().dati(), kDimensioneScheda);
        archivio.accodaSchede(lotto.constData(), n);
    }
    return 0;
}

} // namespace

Comando comandoSample() {
    return {QStringLiteral("sample"), QStringLiteral("sample FILE.dvd N [--seed S]"),
            QStringLiteral("Accoda N schede di film sintetiche e verosimili, sempre le stesse per lo stesso seme."),
            esegui};
}
