#include "SchedaDVD.h"

#include "Testo.h"

#include <algorithm>
#include <cstring>

int indiceCampo(std::string_view nome) {
    for (int i = 0; i < kNumeroCampi; ++i)
        if (kCampi[i].nome == nome)
            return i;
    return -1;
}

QString VistaScheda::campo(Campo c) const {
    return Testo::subTrim(Testo::daCp1252(grezzo(c)));
}

SchedaDVD SchedaDVD::daByte(const char *dati) {
    SchedaDVD s;
    std::memcpy(s.m_dati.data(), dati, kDimensioneScheda);
    return s;
}

void SchedaDVD::setCampo(Campo c, QStringView testo) {
    setGrezzo(c, Testo::aCp1252(Testo::subTrim(testo)));
}

void SchedaDVD::setGrezzo(Campo c, QByteArrayView byte) {
    const InfoCampo &f = info(c);
    const int lunghezza = static_cast<int>(std::min<qsizetype>(byte.size(), f.capacita));
    char *p = m_dati.data() + f.offset;
    p[0] = static_cast<char>(lunghezza);
    // An empty view may carry no buffer at all, which memcpy must never be handed.
    if (lunghezza > 0)
        std::memcpy(p + 1, byte.data(), lunghezza);
    // Clear the rest so no earlier text lingers in the file.
    std::memset(p + 1 + lunghezza, 0, f.capacita - lunghezza);
}
