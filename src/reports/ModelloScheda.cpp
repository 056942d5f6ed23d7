/*
 * Builds the record sheet template: a collection-name line, a royal blue title bar, the poster
 * area, then four objects for each field in kBlocchi. Those four are a bar, a caption, a framed
 * box and a value, named with the prefixes shp, lbl, bkg and txt before the field's message name.
 * compila puts the poster into imgLogo and sets each text named in kTesti from the caller's
 * function. Those names must match the txt objects that modello creates, because every lookup is
 * by name.
 */
#include "ModelloScheda.h"

#include "Catalogo.h"
#include "Testo.h"

namespace ModelloScheda {

namespace {

using Report::Genere;
using Report::Oggetto;

const QColor kRoyalblue{0x41, 0x69, 0xE1};

// Selects the horizontal span through orizzontale.
enum class Colonna { Sinistra, Destra, Intera };

// One caption-and-value block; tops in report units, as the sheet was drawn.
struct Blocco {
    // The caption is the field's header in capitals; its message name forms the object names.
    Campo campo; // captioned by its header in capitals
    Colonna colonna;
    // Tops of the bar, its caption, the box and the value. Paired fields share them, forming
    // two-column rows about 52.91 apart (525.35 - 472.44).
    double barra, testoBarra, riquadro, testoRiquadro;
};

constexpr Blocco kBlocchi[] = {
    {Campo::Regista, Colonna::Sinistra, 472.44, 474.71, 491.34, 495.12},
    {Campo::Nazione, Colonna::Destra, 472.44, 474.71, 491.34, 495.12},
    {Campo::Anno, Colonna::Sinistra, 525.35, 529.13, 544.25, 549.54},
    {Campo::Protagonista, Colonna::Destra, 525.35, 529.13, 544.25, 549.54},
    {Campo::Distribuzione, Colonna::Sinistra, 578.27, 582.05, 597.17, 602.46},
    {Campo::Genere, Colonna::Destra, 578.27, 582.05, 597.17, 602.46},
    {Campo::Lingua, Colonna::Sinistra, 631.18, 634.96, 650.08, 655.37},
    {Campo::AltreLingue, Colonna::Destra, 631.18, 634.96, 650.08, 655.37},
    {Campo::Originale, Colonna::Sinistra, 684.09, 687.87, 702.99, 708.28},
    {Campo::Sottotitoli, Colonna::Destra, 684.09, 687.87, 702.99, 708.28},
    {Campo::Collana, Colonna::Sinistra, 737.01, 739.28, 755.91, 759.69},
    {Campo::Premi, Colonna::Destra, 737.01, 739.28, 755.91, 759.69},
    {Campo::Posizione, Colonna::Sinistra, 789.92, 793.70, 808.82, 814.11},
    {Campo::Etichetta, Colonna::Destra, 789.92, 793.70, 808.82, 814.11},
    {Campo::Durata, Colonna::Sinistra, 842.84, 846.61, 861.73, 867.02},
    {Campo::Prezzo, Colonna::Destra, 842.84, 846.61, 861.73, 867.02},
    {Campo::Cast, Colonna::Intera, 895.75, 899.53, 914.65, 919.94},
    {Campo::Giudizio, Colonna::Intera, 948.66, 952.44, 967.56, 972.85},
    {Campo::Note, Colonna::Intera, 1001.58, 1003.84, 1020.47, 1024.25},
};

// Bars and boxes, then texts: left and width by column.
struct Orizzontale {
    double sinistra, larghezza, sinistraTesto, larghezzaTesto;
};
Orizzontale orizzontale(Colonna c) {
    switch (c) {
    case Colonna::Sinistra:
        return {3.78, 351.50, 7.56, 343.94};
    case Colonna::Destra:
        return {362.83, 351.50, 366.61, 343.94};
    case Colonna::Intera:
        break;
    }
    // Intera leaves the switch and takes the full width.
    return {3.78, 710.55, 7.56, 702.99};
}

// The caption (13.61) sits inside the bar (18.14), and the value (15.12) inside the box (22.68).
constexpr double kAltezzaBarra = 18.14, kAltezzaDidascalia = 13.61, kAltezzaRiquadro = 22.68, kAltezzaValore = 15.12;

// The horizontal alignment given is always combined with vertical centring.
Oggetto testo(const QString &nome, const QRectF &area, double punti, bool grassetto, const QColor &colore,
              const QString &contenuto = {}, Qt::Alignment allinea = Qt::AlignLeft) {
    Oggetto o;
    o.nome = nome;
    o.genere = Genere::Testo;
    o.area = area;
    o.famiglia = QStringLiteral("Arial");
    o.punti = punti;
    o.grassetto = grassetto;
    o.colore = colore;
    o.allineamento = allinea | Qt::AlignVCenter;
    o.setTesto(contenuto);
    return o;
}

Oggetto riquadro(const QString &nome, const QRectF &area, const QColor &riempimento, const QColor &cornice) {
    Oggetto o;
    o.nome = nome;
    o.genere = Genere::Riquadro;
    o.area = area;
    o.riempimento = riempimento;
    o.cornice = cornice;
    return o;
}

} // namespace

Report::Modello modello() {
    Report::Modello m;
    m.nome = QStringLiteral("Scheda DVD");
    m.formato = QPageSize::A4;
    m.orientamento = QPageLayout::Portrait;
    m.margini = {10, 10, 10, 10};

    m.oggetti.append(testo(QStringLiteral("txtNome"), {3.78, 1.89, 710.55, 15.12}, 7, false, Qt::black,
                           QStringLiteral("NOME ARCHIVIO")));
    // Fill and frame share the colour, so the bar shows no separate edge.
    m.oggetti.append(riquadro(QStringLiteral("shpTitolo"), {3.78, 18.90, 710.55, 30.24}, kRoyalblue, kRoyalblue));
    m.oggetti.append(testo(QStringLiteral("txtTitolo"), {7.56, 23.43, 702.99, 22.68}, 12, false, Qt::white,
                           QStringLiteral("TITOLO"), Qt::AlignHCenter));
    Oggetto logo;
    logo.nome = QStringLiteral("imgLogo");
    logo.genere = Genere::Figura;
    logo.area = {3.78, 60.47, 710.55, 400.63};
    logo.adattamento = Report::Adattamento::Proporzionale;
    m.oggetti.append(logo);

    for (const Blocco &b : kBlocchi) {
        const Orizzontale h = orizzontale(b.colonna);
        // Note compares against this name. kTesti lists "txt" followed by each of these names.
        const QString radice = Catalogo::nomeNeiMessaggi(b.campo);
        double larghezzaDidascalia = h.larghezzaTesto, larghezzaValore = h.larghezzaTesto;
        if (radice == QLatin1String("Note")) {
            // The notes' texts were drawn a hair narrower than the other full-width ones.
            larghezzaDidascalia = Report::mm(185.8);
            larghezzaValore = Report::mm(185.9);
        }
        m.oggetti.append(riquadro(QStringLiteral("shp") + radice, {h.sinistra, b.barra, h.larghezza, kAltezzaBarra},
                                  kRoyalblue, kRoyalblue));
        m.oggetti.append(testo(QStringLiteral("lbl") + radice,
                               {h.sinistraTesto, b.testoBarra, larghezzaDidascalia, kAltezzaDidascalia}, 8, true,
                               Qt::white, Catalogo::intestazione(b.campo).toUpper()));
        m.oggetti.append(riquadro(QStringLiteral("bkg") + radice,
                                  {h.sinistra, b.riquadro, h.larghezza, kAltezzaRiquadro}, QColor(), Qt::black));
        m.oggetti.append(testo(QStringLiteral("txt") + radice,
                               {h.sinistraTesto, b.testoRiquadro, larghezzaValore, kAltezzaValore}, 8, false,
                               Qt::black));
    }
    return m;
}

void compila(Report::Modello &scheda, const QImage &poster, const std::function<QString(const QString &)> &testo) {
    // Forces portrait whatever orientation the given model holds.
    scheda.orientamento = QPageLayout::Portrait;
    scheda.oggetto(QStringLiteral("imgLogo")).figura = poster;
    // Runs in kTesti order. txtTitolo and txtNome come from testo too, replacing "TITOLO" and
    // "NOME ARCHIVIO".
    for (const char *nome : kTesti) {
        const QString n = QString::fromLatin1(nome);
        // Set as they are: nothing in a text is read as an expression.
        scheda.oggetto(n).setTesto(Testo::subTrim(testo(n)));
    }
}

} // namespace ModelloScheda
