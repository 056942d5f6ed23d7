#pragma once

#include "SchedaDVD.h"

#include <cstdint>

// Plausible synthetic film records for demos and benchmarks, the same for the same seed on every machine.
class GeneratoreCampione final {
public:
    explicit GeneratoreCampione(std::uint64_t seme) : m_stato(seme * 2654435761u + 0x9E3779B97F4A7C15ull) {}
    SchedaDVD prossima();

private:
    std::uint64_t numero();
    int tra(int quanti) { return static_cast<int>(numero() % static_cast<std::uint64_t>(quanti)); }
    std::uint64_t m_stato;
    std::uint64_t m_contatore = 0;
};
