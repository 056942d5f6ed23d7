/*
 * Encrypts short texts with a running 16-bit key and decrypts them back. For each character, the
 * low byte is XORed with the key's high byte, and the key then advances from the resulting cipher
 * byte. Because subCifra and subDecifra both start from kChiaveIniziale and both advance from the
 * same cipher byte, they walk the same key sequence.
 */
#include "Crypt.h"

#include "Errori.h"

namespace Crypt {

namespace {

std::uint16_t avanza(std::uint16_t chiave, std::uint8_t cifrato) {
    // The product is formed in unsigned int and cast to 16 bits, so the key wraps modulo 65536 at
    // each step.
    return static_cast<std::uint16_t>((cifrato + chiave) * static_cast<unsigned>(kMoltiplicatore) + kAddendo);
}

int valoreHex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString subCifra(const QString &testo) {
    if (testo.size() > kLunghezzaMassima)
        throw ErroreConversione("testo troppo lungo per la cifratura");
    static constexpr char kCifre[] = "0123456789ABCDEF";
    QString hex;
    hex.reserve(testo.size() * 2);
    std::uint16_t chiave = kChiaveIniziale;
    for (QChar ch : testo) {
        // Only the low 8 bits of the code are kept, so a character above U+00FF comes back as a
        // different one.
        const auto c = static_cast<std::uint8_t>((ch.unicode() & 0xFF) ^ (chiave >> 8));
        hex.append(QLatin1Char(kCifre[c >> 4])).append(QLatin1Char(kCifre[c & 0xF]));
        chiave = avanza(chiave, c);
    }
    return hex;
}

QString subDecifra(const QString &hex) {
    // Integer division drops an odd last digit.
    const qsizetype coppie = hex.size() / 2;
    QString testo;
    testo.reserve(coppie);
    std::uint16_t chiave = kChiaveIniziale;
    for (qsizetype i = 0; i < coppie; ++i) {
        const int alta = valoreHex(hex[2 * i]);
        const int bassa = valoreHex(hex[2 * i + 1]);
        if (alta < 0 || bassa < 0)
            throw ErroreConversione("coppia non esadecimale nel valore cifrato");
        const auto c = static_cast<std::uint8_t>(alta * 16 + bassa);
        testo.append(QChar(char16_t(c ^ (chiave >> 8))));
        // The key advances from the cipher byte, not from the decrypted one, which keeps it in
        // step with subCifra.
        chiave = avanza(chiave, c);
    }
    return testo;
}

} // namespace Crypt
