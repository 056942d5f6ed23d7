#pragma once
// The film source a command names with --source: the local index (filmdb, the default) or TMDb, whose key and
// addresses come from the user's settings or the environment (CINARCA_TMDB_KEY, CINARCA_TMDB_API,
// CINARCA_TMDB_IMMAGINI).
#include "Strumento.h"

#include "IndiceLocale.h"
#include "Tmdb.h"

#include <memory>

namespace Strumento {

inline std::unique_ptr<Fonti::Fonte> apriFonte(const QString &nome) {
    if (nome.isEmpty() || nome == QLatin1String("filmdb"))
        return std::make_unique<Fonti::IndiceLocale>();
    if (nome == QLatin1String("tmdb")) {
        const Fonti::ConfigTmdb config = Fonti::ConfigTmdb::dalleImpostazioni();
        if (config.chiave.isEmpty())
            esci(kErrore, QStringLiteral("manca la chiave TMDb: impostarla nella finestra Dati del film («Chiave "
                                         "TMDb...») o nella variabile d'ambiente CINARCA_TMDB_KEY"));
        return std::make_unique<Fonti::FonteTmdb>(config);
    }
    esci(kUso, QStringLiteral("fonte sconosciuta: %1 (filmdb o tmdb)").arg(nome));
}

} // namespace Strumento
