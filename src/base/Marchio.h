#pragma once

#include <QString>

// The maker's addresses, in one place.
namespace Marchio {
inline const QString kNomeVersione = QStringLiteral("Cinarca 5.0");
inline const QString kSitoWeb = QStringLiteral("https://www.cinarca.it");
inline const QString kSitoBreve = QStringLiteral("www.cinarca.it");
inline const QString kPostaElettronica = QStringLiteral("info@cinarca.it");
// The credit notice of the credits window's caption and picture.
inline const QString kCrediti = QStringLiteral("Crediti e ringraziamenti");
inline const QString kAutore = QStringLiteral("Progettato e realizzato dal laboratorio Cinarca");
} // namespace Marchio
