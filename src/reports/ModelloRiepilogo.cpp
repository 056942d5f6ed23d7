/*
 * Builds the search summary template and fills it. modello lays out three bands: a slate title
 * bar, a data band holding a single Courier New memo, and a footer bar. compila finds those
 * objects and the data band by the names modello gave them. prepara chains the two steps into a
 * Documento.
 */
#include "ModelloRiepilogo.h"

namespace ModelloRiepilogo {

namespace {

using Report::Genere;
using Report::mm;
using Report::Oggetto;

const QColor kSlategray{0x70, 0x80, 0x90};

// Used for both the title and the footer, so the two bars share white bold centred Verdana on
// slate gray.
Oggetto barra(const QString &nome, const QRectF &area, double punti, const QString &testo) {
    Oggetto o;
    o.nome = nome;
    o.genere = Genere::Testo;
    o.area = area;
    o.riempimento = kSlategray;
    o.famiglia = QStringLiteral("Verdana");
    o.punti = punti;
    o.grassetto = true;
    o.colore = Qt::white;
    o.allineamento = Qt::AlignCenter;
    o.setTesto(testo);
    return o;
}

} // namespace

Report::Modello modello() {
    Report::Modello m;
    m.nome = QStringLiteral("Riepilogo dati");
    m.formato = QPageSize::A4;
    m.orientamento = QPageLayout::Landscape;
    m.margini = {10, 10, 10, 10};

    Report::Banda titolo{QStringLiteral("ReportTitle"), Report::Ruolo::Titolo, mm(8), false, {}};
    titolo.oggetti.append(
        barra(QStringLiteral("txtTitolo"), {mm(2), mm(1), mm(273), mm(5)}, 9, QStringLiteral("Riepilogo")));

    Report::Banda dati{QStringLiteral("MasterData"), Report::Ruolo::Dati, mm(28), true, {}};
    Oggetto memo;
    memo.nome = QStringLiteral("txtRiepilogo");
    memo.genere = Genere::Memo;
    // A starting height only; compila sets the real one from the number of lines.
    memo.area = {mm(3), 0, mm(273), mm(27)};
    memo.famiglia = QStringLiteral("Courier New");
    memo.punti = 8;
    memo.colore = Qt::black;
    memo.allineamento = Qt::AlignLeft | Qt::AlignTop;
    // The line pitch equals kAltezzaRiga, so the height compila computes holds exactly
    // righe.size() rows.
    memo.interlinea = kAltezzaRiga;
    dati.oggetti.append(memo);

    Report::Banda piede{QStringLiteral("Footer"), Report::Ruolo::Piede, mm(8), false, {}};
    piede.oggetti.append(barra(QStringLiteral("txtPagina"), {mm(3), mm(2), mm(272), mm(5)}, 8,
                               QStringLiteral("Stampa eseguita in data [DATE]")));

    m.bande = {titolo, dati, piede};
    return m;
}

void compila(Report::Modello &riepilogo, const QStringList &righe, const QDate &giorno) {
    // The placeholder "Riepilogo" is replaced with the fixed title.
    riepilogo.oggetto(QStringLiteral("txtTitolo")).setTesto(QStringLiteral("Riepilogo DVD in archivio"));
    Oggetto &memo = riepilogo.oggetto(QStringLiteral("txtRiepilogo"));
    memo.righe = righe;
    Report::Banda &dati = riepilogo.banda(QStringLiteral("MasterData"));
    // With 10 lines, the memo is 128.22 units high and the band 138.22. With no lines, the memo is
    // 0 high and the band is 10.
    memo.area.setHeight(righe.size() * kAltezzaRiga);
    dati.altezza = memo.area.height() + kMargineDati;
    // The day is put in by us: the texts are never searched for placeholders.
    riepilogo.oggetto(QStringLiteral("txtPagina"))
        .setTesto(QStringLiteral("Stampa eseguita in data ") + giorno.toString(QStringLiteral("dd/MM/yyyy")));
}

Report::Documento prepara(const QStringList &righe, const QDate &giorno) {
    Report::Modello m = modello();
    compila(m, righe, giorno);
    return Report::Documento(m);
}

} // namespace ModelloRiepilogo
