#pragma once

#include "Elenco.h"
#include "SchedaDVD.h"

#include <QAbstractTableModel>
#include <QByteArray>

#include <array>
#include <vector>

// Every record of one collection, read once, as the rows of a table: the position, then the 20 fields in
// record order. Sorting and filtering happen here, on the bytes held, so a keystroke never asks the view
// for its texts.
class ModelloElenco final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColonnaPosizione = 0;
    static constexpr int kColonne = 21;
    static int colonna(Campo c) { return int(c) + 1; }
    static Campo campo(int colonna) { return campoN(colonna - 1); }
    static QString intestazione(int colonna);

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo = Qt::DisplayRole) const override;
    void sort(int colonna, Qt::SortOrder verso = Qt::AscendingOrder) override;

    // Reads the whole collection; a failure of the storage core is thrown, the rows left empty.
    void carica(const QString &percorso);
    // Only the records containing the text in any field, case and accents aside; all for a blank text.
    void filtra(const QString &testo);
    // After a save of the record at that position (one past the last: a new record) and after a deletion.
    void sostituisci(qint64 posizione, const VistaScheda &scheda);
    void rimuovi(qint64 posizione);

    qint64 totale() const { return qint64(m_inizi.size()); }
    // The position of the record on a row, and the row of a position (-1 when filtered out).
    qint64 posizione(int riga) const;
    int riga(qint64 posizione) const;
    QString testo(qint64 posizione, Campo c) const;
    int colonnaOrdine() const { return m_colonnaOrdine; }
    Qt::SortOrder versoOrdine() const { return m_verso; }

private:
    void aggiungiByte(qsizetype indice, const VistaScheda &scheda);
    void ordina();
    void componi();

    // The trimmed bytes of the 20 fields of each record, one after another; a record changed by a save gets
    // new bytes at the end.
    QByteArray m_testo;
    std::vector<qsizetype> m_inizi;
    std::vector<std::array<quint8, 20>> m_lunghezze;
    Elenco::Pagliaio m_pagliaio;

    int m_colonnaOrdine = kColonnaPosizione;
    Qt::SortOrder m_verso = Qt::AscendingOrder;
    QString m_filtro;
    std::vector<qint32> m_ordine; // every record index, in the order of the sort
    std::vector<qint32> m_righe;  // the records shown, in that order
};
