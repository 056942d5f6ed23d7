#pragma once

#include "Errori.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFont;
class QPainter;
class QPagedPaintDevice;

// A small banded report engine: a template is data (named objects with rectangles in report units), the
// program fills it by name, prepares the pages and paints them on any paged device through Qt's painter.
namespace Report {

// Report units are pixels at 96 per inch, the unit the templates are drawn in.
inline constexpr double kUnitaPerPollice = 96.0;
inline constexpr double kUnitaPerMm = kUnitaPerPollice / 25.4;
constexpr double mm(double millimetri) {
    return millimetri * kUnitaPerMm;
}
// Pictures are kept at no more than this resolution at their printed size.
inline constexpr double kDpiFigure = 300.0;

// A template without the object or band asked for, or a page that cannot be laid out.
class ErroreReport final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

enum class Genere {
    Testo,    // one line, clipped at its own edges
    Memo,     // one line per row at a fixed pitch from the top, each clipped; split between rows across pages
    Riquadro, // fill and frame only
    Figura,   // a picture fitted into the box
};

enum class Adattamento {
    Stira,         // fills the box
    Proporzionale, // as large as fits keeping its proportions, centred
};

struct Oggetto {
    QString nome;
    Genere genere = Genere::Testo;
    QRectF area;                  // report units, from the top left of its band or of the printable area
    QColor riempimento;           // invalid: none
    QColor cornice;               // invalid: none
    double spessoreCornice = 1.0; // report units, centred on the edge

    QStringList righe; // a text object uses the first one only
    QString famiglia = QStringLiteral("Arial");
    double punti = 10.0;
    bool grassetto = false;
    QColor colore = Qt::black;
    Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter;
    double interlinea = 0.0; // Memo: the pitch of its rows in report units

    QImage figura;
    Adattamento adattamento = Adattamento::Proporzionale;

    // The whole text; a memo takes one row per line.
    void setTesto(const QString &testo);
    QString testo() const { return righe.join(u'\n'); }
};

enum class Ruolo {
    Titolo, // once, at the top of the first page
    Dati,   // once, after the title
    Piede,  // once, after the data
};

struct Banda {
    QString nome;
    Ruolo ruolo = Ruolo::Dati;
    double altezza = 0.0;    // report units
    bool divisibile = false; // may continue on the next page, cut between memo rows
    QList<Oggetto> oggetti;
};

struct Modello {
    QString nome; // the print job's title and the preview's caption
    QPageSize::PageSizeId formato = QPageSize::A4;
    QPageLayout::Orientation orientamento = QPageLayout::Portrait;
    QMarginsF margini{10, 10, 10, 10}; // millimetres
    QList<Oggetto> oggetti;            // standing on the first page at their places
    QList<Banda> bande;                // in print order

    // By name, on the page or in a band; ErroreReport when there is none.
    Oggetto &oggetto(const QString &nome);
    const Oggetto &oggetto(const QString &nome) const;
    Banda &banda(const QString &nome);
    QSizeF foglio() const;             // the paper as oriented, in report units
    QRectF stampabile() const;         // inside the margins, in report units
    QPageLayout impaginazione() const; // the paper in full-page mode: the origin is its corner
};

// The pages of a filled template, laid out once. Later changes to the template do not reach them.
class Documento final {
public:
    Documento() = default;
    // Lays out the pages; ErroreReport when the template cannot be laid out.
    explicit Documento(const Modello &modello);

    int pagine() const { return int(m_pagine.size()); }
    QString nome() const;
    QPageLayout impaginazione() const;
    // Paints one page (0-based) in the painter's device units, the paper's corner at the origin.
    void disegna(QPainter &p, int pagina) const;

    // What a page shows: each object with the origin of its band on the paper (report units) and the part of
    // the band shown, in painting order.
    struct Collocato {
        const Oggetto *oggetto;
        QPointF origine;
        double da, a;
    };
    QList<Collocato> collocati(int pagina) const;

private:
    // One band (or the page objects, banda -1) placed on a page: its top on the page in report units,
    // and the part of the band shown.
    struct Posa {
        int banda;
        double y;
        double da, a;
    };
    void disegnaOggetto(QPainter &p, const Oggetto &o, QPointF origine, double da, double a) const;

    std::shared_ptr<const Modello> m_modello;
    QList<QList<Posa>> m_pagine;
    // Pictures reduced to their print resolution and made opaque, by their object in m_modello.
    QHash<const Oggetto *, QImage> m_figure;
};

// The font an object's text is painted in.
QFont carattere(const Oggetto &o);
// The part of an object shown when the part da..a of its band is, placed as the object in its band; none when
// nothing of it is.
std::optional<QRectF> parteMostrata(const Oggetto &o, double da, double a);
// The memo rows (0-based, end excluded) whole inside the part da..a of its band.
std::pair<qsizetype, qsizetype> righeMostrate(const Oggetto &o, double da, double a);

// Told after each page; returning false stops the run.
using Avanzamento = std::function<bool(int fatte, int totale)>;
enum class Esito { Fatto, Interrotto, Fallito };

// Paints the pages on the device set to the document's paper in full-page mode: the pages chosen (1-based),
// else all. `fermato` is called when `avanza` stops the run, before the painter lets the device go.
// Fallito when the device refused to paint.
Esito dipingi(const Documento &d, QPagedPaintDevice *dispositivo, const Avanzamento &avanza = {},
              const QPageRanges &scelte = {}, const std::function<void()> &fermato = {});
// The same on any device, a printer included: there, when no pages are chosen, those its dialog chose; a
// stopped run aborts the job, and a job the printer reports in error is Fallito. (Apart from the rest, in
// the part of the library that links Qt's printing support.)
Esito stampa(const Documento &d, QPagedPaintDevice *dispositivo, const Avanzamento &avanza = {},
             const QPageRanges &scelte = {});
// Writes the pages as a PDF file whole or not at all: an earlier file survives any failure or stop. Pages of
// texts, fills and frames in Windows-1252 go through the direct writer (PdfDiretto.h), others through Qt's.
Esito scriviPdf(const Documento &d, const QString &percorso, QString *errore = nullptr, const Avanzamento &avanza = {},
                const QPageRanges &scelte = {});
namespace detail {
// For tests: scriviPdf always through Qt's PDF writer, as for a document the direct writer does not take.
void setPdfSoloQt(bool soloQt);
} // namespace detail

// One page as a picture at the given resolution in dots per inch, on white.
QImage immagine(const Documento &d, int pagina, int dpi);

// Reads a JPEG, BMP or PNG picture file for a box of that size in report units, fitted keeping its
// proportions: a picture larger than the print resolution at its printed size is decoded straight to that
// resolution (a JPEG then decodes only the detail printed), a smaller one whole. A null image when the file
// is missing, unreadable, damaged, not such a picture or too large, with the reason in *errore.
QImage leggiFigura(const QString &percorso, const QSizeF &riquadro, QString *errore = nullptr);
// The pixel size a picture of that size is kept at for printing in a box of that size in report units,
// fitted keeping its proportions: the print resolution at its printed size, or its own size when smaller.
QSize dimensioneDiStampa(QSize figura, const QSizeF &riquadro);

} // namespace Report
