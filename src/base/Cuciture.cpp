/*
 * One static set is in force; a Guardia copies it when built and moves the copy back when
 * destroyed.
 */
#include "Cuciture.h"

namespace {
Cuciture &inVigore() {
    static Cuciture c;
    return c;
}
} // namespace

const Cuciture &cuciture() {
    return inVigore();
}

Cuciture::Guardia::Guardia() : m_prima(inVigore()) {}

Cuciture::Guardia::~Guardia() {
    inVigore() = std::move(m_prima);
}

Cuciture *Cuciture::Guardia::operator->() {
    return &inVigore();
}
