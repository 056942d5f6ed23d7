#pragma once

#include "Comuni.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>

#include <array>
#include <vector>

class Collezione;
class QTableView;

// The export grid's content: the collection's records read once and kept as their trimmed code-page bytes
// (a few bytes per cell, no object per cell), and the texts typed over them, which exist only here.
class ModelloSchede final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColonne = 21;
    // Columns from this one on accept typing.
    static constexpr int kPrimaScrivibile = 10;

    explicit ModelloSchede(QObject *padre = nullptr);

    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &indice, const QVariant &valore, int ruolo = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo = Qt::DisplayRole) const override;

    // Reads every record of the collection in file order, creating a missing file. On a failure the grid holds
    // no row, not even blank ones, and errore() says why.
    void carica(const QString &percorso);
    // Why the last carica() could not read the collection, in Italian; empty when it did.
    QString errore() const { return m_errore; }
    QString testo(int riga, int colonna) const;
    // True when the person typed over some cell.
    bool scritto() const { return !m_scritte.isEmpty(); }
    // The 20 exported cells of a row as code-page bytes; typed cells are encoded into *appoggio, which must
    // outlive the views.
    std::array<QByteArrayView, 20> celle(int riga, std::array<QByteArray, 20> *appoggio) const;

private:
    QByteArrayView byteCella(int riga, int campo) const;
    static qsizetype chiave(int riga, int colonna) { return qsizetype(riga) * kColonne + colonna; }

    int m_righe;
    int m_lette = 0;
    QByteArray m_testo;                  // the cells of the rows read, one after the other
    std::vector<qsizetype> m_inizi;      // where each row read starts in m_testo
    std::vector<quint8> m_lunghezze;     // 20 per row read (a field holds at most 255 bytes)
    QHash<qsizetype, QString> m_scritte; // typed cells, by chiave()
    QString m_errore;
};

// Spreadsheet export window: the whole collection in a grid, written to the program folder's spreadsheet
// file. A modal window: its caller creates a new one per use for the open collection.
class TfrmExpDVD final : public FinestraBase {
    Q_OBJECT
public:
    // It follows the collection while open: a change made elsewhere fills the grid again, unless the person has
    // typed over it (the typed texts exist only here and are never dropped).
    TfrmExpDVD(QWidget *proprietario, Collezione &collezione);
    ModelloSchede *modello() const { return m_modello; }
    // Fills the grid from the collection file (the window does it when shown, from its own collection).
    void subRiempiGriglia(const QString &percorso);

private:
    Rettangolo *shpBianco;
    Immagine *icoLogo, *icoMano;
    PulsanteFigura *cmdEsporta, *cmdGuida, *cmdEsci;
    QTableView *grdRecords;
    Rettangolo *shpInfo;
    QLabel *panInfo;

    void cmdEsportaClick();
    void cmdGuidaClick();
    void cmdEsciClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildTesta(QWidget *p);
    void buildGriglia(QWidget *p);
    void buildBarraStato(QWidget *p);
    void FormShow();
    void FormMouseMove();
    // Writes the grid to the export file; false when the file could not be written (the old one stays).
    bool subScriviFile();

    ModelloSchede *m_modello;
    QString m_percorso;
};
