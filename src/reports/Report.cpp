#include "Report.h"

#include "Figura.h"
#include "PdfDiretto.h"

#include "FileSicuro.h"
#include "Motivo.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <limits>

namespace Report {

namespace {

// Room for rounding in sums of report units (a memo row of 12.822 units times thousands of rows).
constexpr double kEps = 1e-6;

// The picture as large as fits in the box keeping its proportions, centred.
QRectF adatta(QSizeF figura, const QRectF &riquadro) {
    if (figura.isEmpty() || riquadro.isEmpty())
        return {};
    const double k = std::min(riquadro.width() / figura.width(), riquadro.height() / figura.height());
    const QSizeF dentro = figura * k;
    return {riquadro.center() - QPointF(dentro.width() / 2, dentro.height() / 2), dentro};
}

QRectF rettangoloFigura(const Oggetto &o) {
    return o.adattamento == Adattamento::Stira ? o.area : adatta(QSizeF(o.figura.size()), o.area);
}

// The pixels of an area in report units at the print resolution.
QSize pixelDiStampa(const QSizeF &area) {
    return {std::max(1, int(std::ceil(area.width() / kUnitaPerPollice * kDpiFigure))),
            std::max(1, int(std::ceil(area.height() / kUnitaPerPollice * kDpiFigure)))};
}

// The copy that is printed: no larger than the print resolution at its printed size (a 6000 x 9000 poster
// would make the pages slow and the PDF huge), on white where the picture is transparent.
QImage perLaStampa(const Oggetto &o) {
    const QSize massima = pixelDiStampa(rettangoloFigura(o).size());
    QImage figura = o.figura;
    if (figura.width() > massima.width() && figura.height() > massima.height())
        figura = figura.scaled(massima, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (figura.hasAlphaChannel()) {
        QImage opaca(figura.size(), QImage::Format_RGB32);
        opaca.fill(Qt::white);
        QPainter p(&opaca);
        p.drawImage(0, 0, figura);
        p.end();
        figura = opaca;
    }
    if (figura.isNull())
        throw ErroreReport("picture too large to prepare");
    return figura;
}

// The band's rows never cut: the highest place at or above `taglio` that falls between the rows of every memo.
double tagliaTraRighe(const Banda &b, double taglio) {
    for (const Oggetto &o : b.oggetti) {
        if (o.genere != Genere::Memo || o.interlinea <= 0)
            continue;
        const double fine = o.area.top() + o.righe.size() * o.interlinea;
        if (taglio > o.area.top() + kEps && taglio < fine - kEps) {
            const double riga = std::floor((taglio - o.area.top()) / o.interlinea + kEps);
            taglio = std::min(taglio, o.area.top() + riga * o.interlinea);
        }
    }
    return taglio;
}

} // namespace

QFont carattere(const Oggetto &o) {
    QFont f(o.famiglia);
    f.setPointSizeF(o.punti);
    f.setBold(o.grassetto);
    // A memo's rows are plain text at a fixed pitch, where shaping finds nothing to do: left out, it no longer
    // costs a quarter of the time of a long summary.
    if (o.genere == Genere::Memo)
        f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

std::optional<QRectF> parteMostrata(const Oggetto &o, double da, double a) {
    const double alto = std::max(o.area.top(), da);
    const double basso = std::min(o.area.bottom(), a);
    if (basso <= alto + kEps && o.area.height() > 0)
        return std::nullopt;
    return QRectF(o.area.left(), alto, o.area.width(), basso - alto);
}

std::pair<qsizetype, qsizetype> righeMostrate(const Oggetto &o, double da, double a) {
    if (o.interlinea <= 0)
        return {0, 0};
    const double alto = std::max(o.area.top(), da);
    const double basso = std::min(o.area.bottom(), a);
    const qsizetype prima = std::max<qsizetype>(0, qsizetype(std::ceil((alto - o.area.top()) / o.interlinea - kEps)));
    const qsizetype ultima =
        std::min<qsizetype>(o.righe.size(), qsizetype(std::floor((basso - o.area.top()) / o.interlinea + kEps)));
    return {prima, std::max(prima, ultima)};
}

void Oggetto::setTesto(const QString &testo) {
    righe = genere == Genere::Memo ? testo.split(u'\n') : QStringList{testo};
}

Oggetto &Modello::oggetto(const QString &cercato) {
    // Non-const walks: the lists detach from a prepared document's copy before they change.
    for (Oggetto &o : oggetti)
        if (o.nome == cercato)
            return o;
    for (Banda &b : bande)
        for (Oggetto &o : b.oggetti)
            if (o.nome == cercato)
                return o;
    throw ErroreReport("no report object " + cercato.toStdString());
}

const Oggetto &Modello::oggetto(const QString &cercato) const {
    for (const Oggetto &o : oggetti)
        if (o.nome == cercato)
            return o;
    for (const Banda &b : bande)
        for (const Oggetto &o : b.oggetti)
            if (o.nome == cercato)
                return o;
    throw ErroreReport("no report object " + cercato.toStdString());
}

Banda &Modello::banda(const QString &cercato) {
    for (Banda &b : bande)
        if (b.nome == cercato)
            return b;
    throw ErroreReport("no report band " + cercato.toStdString());
}

QPageLayout Modello::impaginazione() const {
    QPageLayout l(QPageSize(formato), orientamento, QMarginsF(), QPageLayout::Millimeter);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

QSizeF Modello::foglio() const {
    return impaginazione().fullRect(QPageLayout::Millimeter).size() * kUnitaPerMm;
}

QRectF Modello::stampabile() const {
    const QSizeF f = foglio();
    return QRectF(QPointF(mm(margini.left()), mm(margini.top())),
                  QPointF(f.width() - mm(margini.right()), f.height() - mm(margini.bottom())));
}

Documento::Documento(const Modello &modello) : m_modello(std::make_shared<const Modello>(modello)) {
    const Modello &m = *m_modello;
    const double altezza = m.stampabile().height();
    if (altezza <= 0)
        throw ErroreReport("no printable area");
    for (const Oggetto &o : m.oggetti)
        if (o.genere == Genere::Figura && !o.figura.isNull())
            m_figure.insert(&o, perLaStampa(o));
    for (const Banda &b : m.bande)
        for (const Oggetto &o : b.oggetti)
            if (o.genere == Genere::Figura && !o.figura.isNull())
                m_figure.insert(&o, perLaStampa(o));

    const double tutto = std::numeric_limits<double>::infinity();
    m_pagine.append(QList<Posa>());
    if (!m.oggetti.isEmpty())
        m_pagine.last().append({-1, 0, 0, tutto});
    double y = 0;
    auto nuovaPagina = [&] {
        m_pagine.append(QList<Posa>());
        y = 0;
    };
    for (int i = 0; i < m.bande.size(); ++i) {
        const Banda &b = m.bande[i];
        if (b.altezza <= 0)
            continue;
        if (!b.divisibile || b.altezza <= altezza - y + kEps) {
            if (y > 0 && y + b.altezza > altezza + kEps)
                nuovaPagina();
            m_pagine.last().append({i, y, 0, b.altezza});
            y += b.altezza;
            continue;
        }
        // The band continues page after page, cut between memo rows.
        double fatto = 0;
        while (b.altezza - fatto > altezza - y + kEps) {
            double taglio = tagliaTraRighe(b, fatto + altezza - y);
            if (taglio <= fatto + kEps) {
                if (y > 0) {
                    nuovaPagina();
                    continue;
                }
                // A row taller than a whole page: it is cut where the page ends.
                taglio = fatto + altezza;
            }
            m_pagine.last().append({i, y - fatto, fatto, taglio});
            fatto = taglio;
            nuovaPagina();
        }
        m_pagine.last().append({i, y - fatto, fatto, b.altezza});
        y += b.altezza - fatto;
    }
}

QString Documento::nome() const {
    return m_modello ? m_modello->nome : QString();
}

QPageLayout Documento::impaginazione() const {
    return m_modello ? m_modello->impaginazione() : QPageLayout();
}

void Documento::disegna(QPainter &p, int pagina) const {
    if (!m_modello || pagina < 0 || pagina >= m_pagine.size())
        return;
    for (const Collocato &c : collocati(pagina))
        disegnaOggetto(p, *c.oggetto, c.origine, c.da, c.a);
}

QList<Documento::Collocato> Documento::collocati(int pagina) const {
    QList<Collocato> elenco;
    if (!m_modello || pagina < 0 || pagina >= m_pagine.size())
        return elenco;
    const QPointF inizio = m_modello->stampabile().topLeft();
    for (const Posa &posa : m_pagine[pagina]) {
        const QList<Oggetto> &lista = posa.banda < 0 ? m_modello->oggetti : m_modello->bande[posa.banda].oggetti;
        for (const Oggetto &o : lista)
            elenco.append({&o, inizio + QPointF(0, posa.y), posa.da, posa.a});
    }
    return elenco;
}

void Documento::disegnaOggetto(QPainter &p, const Oggetto &o, QPointF origine, double da, double a) const {
    // Millimetres become device units here, each value on its own: a scaled painter would scale the fonts too.
    const double sx = p.device()->logicalDpiX() / kUnitaPerPollice;
    const double sy = p.device()->logicalDpiY() / kUnitaPerPollice;
    auto dispositivo = [&](const QRectF &r) {
        const QRectF s = r.translated(origine);
        return QRectF(QPointF(s.left() * sx, s.top() * sy), QPointF(s.right() * sx, s.bottom() * sy));
    };
    const std::optional<QRectF> parte = parteMostrata(o, da, a);
    if (!parte)
        return;
    const QRectF r = dispositivo(o.area);
    const QRectF visibile = dispositivo(*parte);

    p.save();
    p.setClipRect(visibile, Qt::IntersectClip);
    if (o.riempimento.isValid())
        p.fillRect(r, o.riempimento);
    switch (o.genere) {
    case Genere::Testo:
        if (!o.righe.isEmpty() && !o.righe.first().isEmpty()) {
            p.setFont(carattere(o));
            p.setPen(o.colore);
            p.drawText(r, int(o.allineamento) | Qt::TextSingleLine, o.righe.first());
        }
        break;
    case Genere::Memo: {
        if (o.interlinea <= 0 || o.righe.isEmpty())
            break;
        p.setFont(carattere(o));
        p.setPen(o.colore);
        const QFontMetricsF fm(p.font(), p.device());
        const double passo = o.interlinea * sy;
        // Each row is centred in its own slot of the pitch, on a common baseline offset.
        const double base = (passo - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
        const auto [prima, ultima] = righeMostrate(o, da, a);
        for (qsizetype k = prima; k < ultima; ++k)
            p.drawText(QPointF(r.left(), r.top() + k * passo + base), o.righe[k]);
        break;
    }
    case Genere::Figura: {
        const auto figura = m_figure.constFind(&o);
        if (figura != m_figure.cend())
            p.drawImage(dispositivo(rettangoloFigura(o)), *figura);
        break;
    }
    case Genere::Riquadro:
        break;
    }
    if (o.cornice.isValid() && o.spessoreCornice > 0) {
        // Inside the box, so the clip of the box keeps all of it.
        const double w = o.spessoreCornice * sx;
        p.setPen(QPen(o.cornice, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    p.restore();
}

Esito dipingi(const Documento &d, QPagedPaintDevice *dispositivo, const Avanzamento &avanza, const QPageRanges &scelte,
              const std::function<void()> &fermato) {
    if (d.pagine() == 0)
        return Esito::Fallito;
    const QPageLayout impaginazione = d.impaginazione();
    if (!dispositivo->setPageLayout(impaginazione)) {
        // A printer that refuses the whole layout may still take the paper and the orientation.
        dispositivo->setPageSize(impaginazione.pageSize());
        dispositivo->setPageOrientation(impaginazione.orientation());
    }
    QList<int> pagine;
    for (int i = 0; i < d.pagine(); ++i)
        if (scelte.isEmpty() || scelte.contains(i + 1))
            pagine.append(i);
    if (pagine.isEmpty())
        return Esito::Fatto;

    QPainter p;
    if (!p.begin(dispositivo))
        return Esito::Fallito;
    for (int k = 0; k < pagine.size(); ++k) {
        if (k > 0 && !dispositivo->newPage()) {
            p.end();
            return Esito::Fallito;
        }
        d.disegna(p, pagine[k]);
        if (avanza && !avanza(k + 1, int(pagine.size()))) {
            if (fermato)
                fermato();
            p.end();
            return Esito::Interrotto;
        }
    }
    return p.end() ? Esito::Fatto : Esito::Fallito;
}

namespace {
bool pdfSoloQt = false;

// The file written whole; the result a report gives, with the Italian reason on failure.
Esito scriviFile(const QString &percorso, const QByteArray &dati, QString *errore) {
    try {
        FileSicuro::scriviIntero(percorso, dati);
        return Esito::Fatto;
    } catch (const ErroreScrittura &e) {
        if (errore)
            *errore = QString::fromUtf8(e.what());
        return Esito::Fallito;
    }
}
} // namespace

void detail::setPdfSoloQt(bool soloQt) {
    pdfSoloQt = soloQt;
}

Esito scriviPdf(const Documento &d, const QString &percorso, QString *errore, const Avanzamento &avanza,
                const QPageRanges &scelte) {
    // The whole file is made in memory and then written through a temporary file and a rename.
    QList<int> pagine;
    for (int i = 0; i < d.pagine(); ++i)
        if (scelte.isEmpty() || scelte.contains(i + 1))
            pagine.append(i);
    if (!pdfSoloQt) {
        QByteArray pdf;
        switch (PdfDiretto::scrivi(d, pagine, avanza, &pdf)) {
        case PdfDiretto::Risultato::Fatto:
            return scriviFile(percorso, pdf, errore);
        case PdfDiretto::Risultato::Interrotto:
            return Esito::Interrotto;
        case PdfDiretto::Risultato::NonAdatto:
            break;
        }
    }
    QBuffer memoria;
    memoria.open(QIODevice::WriteOnly);
    Esito esito;
    {
        QPdfWriter pdf(&memoria);
        pdf.setResolution(1200);
        pdf.setTitle(d.nome());
        pdf.setCreator(QStringLiteral("Cinarca 5.0"));
        esito = dipingi(d, &pdf, avanza, scelte);
    }
    if (esito != Esito::Fatto) {
        if (errore && esito == Esito::Fallito)
            *errore = QStringLiteral("PDF non generato");
        return esito;
    }
    return scriviFile(percorso, memoria.data(), errore);
}

QImage immagine(const Documento &d, int pagina, int dpi) {
    const QSizeF millimetri = d.impaginazione().fullRect(QPageLayout::Millimeter).size();
    QImage img(qRound(millimetri.width() / 25.4 * dpi), qRound(millimetri.height() / 25.4 * dpi), QImage::Format_RGB32);
    if (img.isNull())
        return img;
    // Point sizes follow the resolution the image reports.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    d.disegna(p, pagina);
    return img;
}

QSize dimensioneDiStampa(QSize figura, const QSizeF &riquadro) {
    const QRectF stampata = adatta(QSizeF(figura), QRectF(QPointF(), riquadro));
    const QSize massima = pixelDiStampa(stampata.size());
    if (stampata.isEmpty() || figura.width() <= massima.width() || figura.height() <= massima.height())
        return figura;
    return massima;
}

QImage leggiFigura(const QString &percorso, const QSizeF &riquadro, QString *errore) {
    QString motivo;
    const Figura figura = Figura::leggi(percorso, &motivo);
    // The resolution Documento keeps it at, reached without decoding the rest.
    const QImage letta =
        figura.isNull() ? QImage() : figura.entro(dimensioneDiStampa(figura.dimensione(), riquadro), &motivo);
    // The reason follows a colon here.
    if (letta.isNull() && errore && !motivo.isEmpty())
        *errore = motivo.left(1).toLower() + motivo.mid(1);
    return letta;
}

} // namespace Report
