#pragma once

// The readers of formats made of rows and columns (the text lists, the spreadsheet export): each gives rows of
// cells, LettoreTabella maps the header to the record's fields and composes the rows.

#include "Lettore.h"

#include <QList>

#include <array>

namespace Importazione {

// Rows of cells from a table, in UTF-8 or Windows-1252.
class Tabella {
public:
    virtual ~Tabella() = default;
    // The next row's cells; false at the end.
    virtual bool riga(QList<QByteArray> &celle) = 0;
    bool utf8 = false;
    qint64 numeroRiga = 0; // of the last row read, 1-based
    QString descrizione;
    // Said once the reader is open (the encoding chosen and why).
    QStringList avvisi;
    // Control characters left out of the cells (no field can hold them), and the row of the first.
    qint64 controlliTolti = 0;
    qint64 rigaPrimoControllo = 0;
    void controlloTolto() {
        if (controlliTolti++ == 0)
            rigaPrimoControllo = numeroRiga;
    }
};

// The first row is the header: each column goes to the field it names (Catalogo's names and aliases) or to the
// one the options map it to.
class LettoreTabella final : public Lettore {
public:
    LettoreTabella(std::unique_ptr<Tabella> tabella, const Apertura &apertura);
    bool prossima(Voce &v) override;
    QString descrizione() const override { return m_t->descrizione; }
    QStringList colonne() const override { return m_colonne; }
    QList<int> mappatura() const override { return m_mappatura; }

private:
    std::unique_ptr<Tabella> m_t;
    Compositore &m_comp;
    QStringList m_colonne;
    QList<int> m_mappatura;
    std::array<QList<int>, kNumeroCampi> m_perCampo;
    // Kept from row to row, so a row costs no new list.
    QList<QByteArray> m_celle;
    bool m_detto = false;
};

} // namespace Importazione
