#pragma once

#include <QString>

#include <cstdint>

// The password cipher. The three constants are part of the password store's file format: changing any
// of them locks out every existing installation.
namespace Crypt {

inline constexpr std::uint16_t kChiaveIniziale = 29513;
inline constexpr std::uint16_t kMoltiplicatore = 40503;
inline constexpr std::uint16_t kAddendo = 11351;
// The cipher counts characters in 8 bits.
inline constexpr int kLunghezzaMassima = 255;

// Plain text to upper-case hex, two digits per character (low 8 bits of each code).
// Throws ErroreConversione for a text longer than kLunghezzaMassima.
QString subCifra(const QString &testo);
// Hex text back to plain text; an unpaired last digit is ignored. Throws ErroreConversione on a non-hex pair.
QString subDecifra(const QString &hex);

} // namespace Crypt
