#pragma once

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

// The fields of a film record, in file order.
enum class Campo : int {
    Titolo,
    Regista,
    Nazione,
    Anno,
    Protagonista,
    Cast,
    Genere,
    Distribuzione,
    Lingua,
    Originale,
    AltreLingue,
    Collana,
    Sottotitoli,
    Posizione,
    Etichetta,
    Premi,
    Durata,
    Prezzo,
    Giudizio,
    Note,
    File01,
    File02,
    File03,
    Desc01,
    Desc02,
    Desc03,
};

struct InfoCampo {
    std::string_view nome;
    int offset;   // of the length byte
    int capacita; // bytes of text after the length byte
};

namespace detail {
struct NomeCapacita {
    std::string_view nome;
    int capacita;
};
// The one table of the record layout; offsets follow from the capacities (packed, no padding).
inline constexpr std::array<NomeCapacita, 26> kTracciato = {{
    {"Titolo", 120},      {"Regista", 50},  {"Nazione", 50},       {"Anno", 20},       {"Protagonista", 50},
    {"Cast", 250},        {"Genere", 50},   {"Distribuzione", 50}, {"Lingua", 50},     {"Originale", 120},
    {"AltreLingue", 250}, {"Collana", 120}, {"Sottotitoli", 250},  {"Posizione", 120}, {"Etichetta", 50},
    {"Premi", 120},       {"Durata", 50},   {"Prezzo", 20},        {"Giudizio", 250},  {"Note", 250},
    {"File01", 250},      {"File02", 250},  {"File03", 250},       {"Desc01", 250},    {"Desc02", 250},
    {"Desc03", 250},
}};
constexpr std::array<InfoCampo, 26> calcolaCampi() {
    std::array<InfoCampo, 26> campi{};
    int offset = 0;
    for (std::size_t i = 0; i < kTracciato.size(); ++i) {
        campi[i] = {kTracciato[i].nome, offset, kTracciato[i].capacita};
        offset += 1 + kTracciato[i].capacita;
    }
    return campi;
}
} // namespace detail

inline constexpr std::array<InfoCampo, 26> kCampi = detail::calcolaCampi();
inline constexpr int kNumeroCampi = 26;
inline constexpr int kDimensioneScheda = kCampi.back().offset + 1 + kCampi.back().capacita;
static_assert(kDimensioneScheda == 3816);

inline const InfoCampo &info(Campo c) {
    return kCampi[static_cast<std::size_t>(c)];
}
inline Campo campoN(int i) {
    return static_cast<Campo>(i);
}
// The field of that name, or -1.
int indiceCampo(std::string_view nome);

// A read-only look at the 3816 bytes of a record, wherever they lie (a read buffer, a SchedaDVD).
class VistaScheda final {
public:
    explicit VistaScheda(const char *dati) : m_dati(dati) {}
    // The stored bytes of the field; a length byte over the capacity is clamped to it. Inline: searches and
    // exports call it for every field of every record.
    QByteArrayView grezzo(Campo c) const {
        const InfoCampo &f = info(c);
        return QByteArrayView(m_dati + f.offset + 1, std::min(lunghezzaDichiarata(c), f.capacita));
    }
    // Load rule: decoded from the code page and trimmed.
    QString campo(Campo c) const;
    // The length byte as it stands in the file, for diagnostics.
    int lunghezzaDichiarata(Campo c) const { return static_cast<unsigned char>(m_dati[info(c).offset]); }
    const char *dati() const { return m_dati; }

private:
    const char *m_dati;
};

class SchedaDVD final {
public:
    SchedaDVD() { m_dati.fill(0); }
    static SchedaDVD daByte(const char *dati);

    QByteArrayView grezzo(Campo c) const { return vista().grezzo(c); }
    QString campo(Campo c) const { return vista().campo(c); }
    // Store rule: trimmed, encoded to the code page, cut to the capacity.
    void setCampo(Campo c, QStringView testo);
    void setGrezzo(Campo c, QByteArrayView byte);

    VistaScheda vista() const { return VistaScheda(m_dati.data()); }
    const char *dati() const { return m_dati.data(); }
    char *dati() { return m_dati.data(); }

private:
    std::array<char, kDimensioneScheda> m_dati;
};
