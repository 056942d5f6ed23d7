#pragma once

#include <QString>

// The maker's addresses, in one place.
namespace Marchio {
inline const QString kNomeVersione = QStringLiteral("Cinarca 5.0");
inline const QString kSitoWeb = QStringLiteral("https://www.cinarca.it");
inline const QString kSitoBreve = QStringLiteral("www.cinarca.it");
inline const QString kPostaElettronica = QStringLiteral("info@cinarca.it");
} // namespace Marchio
