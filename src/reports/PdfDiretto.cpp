#include "PdfDiretto.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QScopeGuard>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace Report::PdfDiretto {

namespace {

// Qt's writer lays the texts out at this resolution; metrics taken at it give the same lines.
constexpr int kDpi = 1200;
constexpr double kPuntiPerUnita = 72.0 / kUnitaPerPollice;
constexpr double kPuntiPerPixel = 72.0 / kDpi;
// Text pages compress nearly as well at the fastest level, in a fraction of the time.
constexpr int kCompressione = 1;

// A device that only tells its resolution: font metrics and layouts as the writer's painter has them.
class Risoluzione final : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kDpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }
};

// Windows-1252 at 0x80..0x9F; 0 where it has no character.
constexpr char16_t kAlti[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t unicodeDi(int b) {
    return b >= 0x80 && b < 0xA0 ? kAlti[b - 0x80] : char16_t(b);
}

// The Windows-1252 byte of a character; 0 when there is none or Qt would not print it as it is (control
// characters, the soft hyphen).
uchar byteDi(char16_t c) {
    if (c >= 0x20 && c < 0x7F)
        return uchar(c);
    if (c >= 0xA0 && c <= 0xFF)
        return c == 0xAD ? 0 : uchar(c);
    if (c >= 0x152)
        for (int i = 0; i < 32; ++i)
            if (kAlti[i] == c)
                return uchar(0x80 + i);
    return 0;
}

quint16 u16(const QByteArray &t, qsizetype i) {
    if (i < 0 || i + 2 > t.size())
        return 0;
    return quint16(uchar(t[i]) << 8 | uchar(t[i + 1]));
}

qint16 i16(const QByteArray &t, qsizetype i) {
    return qint16(u16(t, i));
}

quint32 u32(const QByteArray &t, qsizetype i) {
    return quint32(u16(t, i)) << 16 | u16(t, i + 2);
}

void metti32(QByteArray &t, qsizetype i, quint32 v) {
    t[i] = char(v >> 24);
    t[i + 1] = char(v >> 16);
    t[i + 2] = char(v >> 8);
    t[i + 3] = char(v);
}

// The sum of a table as big-endian words, its end padded with zeros.
quint32 sommaDi(const char *dati, qsizetype n) {
    quint32 somma = 0;
    for (qsizetype i = 0; i < n; i += 4) {
        quint32 parola = 0;
        for (int k = 0; k < 4; ++k)
            parola = parola << 8 | (i + k < n ? uchar(dati[i + k]) : 0u);
        somma += parola;
    }
    return somma;
}

void numero(QByteArray &o, double v) {
    char buf[48];
    if (std::abs(v) < 5e-5)
        v = 0;
    const auto [fine, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    if (ec != std::errc()) {
        o += '0';
        return;
    }
    const char *f = fine;
    while (f[-1] == '0')
        --f;
    if (f[-1] == '.')
        --f;
    o.append(buf, f - buf);
}

void numeri(QByteArray &o, std::initializer_list<double> v) {
    for (double x : v) {
        numero(o, x);
        o += ' ';
    }
}

void colore(QByteArray &o, const QColor &c, const char *operatore) {
    numeri(o, {c.redF(), c.greenF(), c.blueF()});
    o += operatore;
    o += '\n';
}

void stringa(QByteArray &o, const char *testo, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        const char b = testo[i];
        if (b == '(' || b == ')' || b == '\\')
            o += '\\';
        o += b;
    }
}

// A text string of the Info dictionary: UTF-16 with its byte order mark, any character kept.
QByteArray testoInfo(const QString &s) {
    QByteArray o = "<FEFF";
    for (QChar c : s)
        o += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return o + '>';
}

struct Tabella {
    quint32 tag;
    QByteArray dati;
};

// One font as embedded: its TrueType tables, the characters the pages use, and what the font dictionary tells
// of it, in 1/1000 em.
struct Carattere {
    QByteArray nome; // PostScript name
    std::vector<Tabella> tabelle;
    std::array<double, 256> larghezze{};
    std::array<quint32, 256> glifi{}; // 0: the font has no glyph for it
    std::array<bool, 256> usati{};
    double bbox[4] = {};
    double ascent = 0, descent = 0, capHeight = 0, angolo = 0, stemV = 80;
    bool fisso = false;
};

quint32 tagDi(const char *nome) {
    return quint32(uchar(nome[0])) << 24 | quint32(uchar(nome[1])) << 16 | quint32(uchar(nome[2])) << 8 |
           uchar(nome[3]);
}

const QByteArray &tabellaDi(const std::vector<Tabella> &tabelle, const char *nome) {
    static const QByteArray nessuna;
    const quint32 tag = tagDi(nome);
    const auto t = std::find_if(tabelle.begin(), tabelle.end(), [&](const Tabella &x) { return x.tag == tag; });
    return t == tabelle.end() ? nessuna : t->dati;
}

QByteArray nomePostScript(const QByteArray &name) {
    const int conta = u16(name, 2);
    const int inizio = u16(name, 4);
    for (int i = 0; i < conta; ++i) {
        const int r = 6 + 12 * i;
        if (u16(name, r + 6) != 6)
            continue;
        const int piattaforma = u16(name, r);
        const QByteArray byte = name.mid(inizio + u16(name, r + 10), u16(name, r + 8));
        QByteArray nome;
        const bool utf16 = piattaforma == 0 || piattaforma == 3;
        for (qsizetype k = utf16 ? 1 : 0; k < byte.size(); k += utf16 ? 2 : 1) {
            const char c = byte[k];
            if (c > 32 && c < 127 && !QByteArray("()<>[]{}/%#").contains(c))
                nome += c;
        }
        if (!nome.isEmpty())
            return nome;
    }
    return {};
}

// The outlines of the glyphs in use and of those they are made of, the others left empty: every table and glyph
// number stays as it was, at a fraction of the size. False, with nothing changed, for tables it cannot read.
bool sfoltisci(std::vector<Tabella> &tabelle, const std::vector<quint32> &usati) {
    const auto tabella = [&](const char *nome) -> QByteArray & {
        return const_cast<QByteArray &>(tabellaDi(tabelle, nome));
    };
    QByteArray &glyf = tabella("glyf");
    QByteArray &loca = tabella("loca");
    const bool lunghi = i16(tabella("head"), 50) == 1;
    const int n = u16(tabella("maxp"), 4);
    if (loca.size() < (n + 1) * (lunghi ? 4 : 2))
        return false;
    const auto posto = [&](int g) -> qsizetype { return lunghi ? qsizetype(u32(loca, 4 * g)) : 2 * u16(loca, 2 * g); };
    std::vector<bool> tenuti(size_t(n), false);
    std::vector<quint32> daFare = usati;
    daFare.push_back(0);
    while (!daFare.empty()) {
        const quint32 g = daFare.back();
        daFare.pop_back();
        if (g >= quint32(n) || tenuti[g])
            continue;
        tenuti[g] = true;
        const qsizetype inizio = posto(int(g)), fine = posto(int(g) + 1);
        if (inizio > fine || fine > glyf.size())
            return false;
        if (fine - inizio < 10 || i16(glyf, inizio) >= 0)
            continue;
        // A composite glyph: its parts, each after its flags.
        for (qsizetype q = inizio + 10; q + 4 <= fine;) {
            const int flag = u16(glyf, q);
            daFare.push_back(u16(glyf, q + 2));
            q += 4 + ((flag & 0x0001) ? 4 : 2);
            q += (flag & 0x0008) ? 2 : (flag & 0x0040) ? 4 : (flag & 0x0080) ? 8 : 0;
            if (!(flag & 0x0020))
                break;
        }
    }
    QByteArray nuovoGlyf, nuovaLoca(lunghi ? 4 * (n + 1) : 2 * (n + 1), '\0');
    for (int g = 0; g <= n; ++g) {
        if (lunghi)
            metti32(nuovaLoca, 4 * g, quint32(nuovoGlyf.size()));
        else {
            nuovaLoca[2 * g] = char(nuovoGlyf.size() / 2 >> 8);
            nuovaLoca[2 * g + 1] = char(nuovoGlyf.size() / 2);
        }
        if (g < n && tenuti[size_t(g)]) {
            nuovoGlyf += glyf.mid(posto(g), posto(g + 1) - posto(g));
            if (nuovoGlyf.size() % 2)
                nuovoGlyf += '\0';
        }
    }
    glyf = nuovoGlyf;
    loca = nuovaLoca;
    return true;
}

// The sfnt file: header, table directory sorted by tag, the tables 4-byte aligned, the outlines of the
// characters not used left out.
QByteArray fileTrueType(const Carattere &c) {
    std::vector<Tabella> tabelle = c.tabelle;
    std::vector<quint32> usati;
    for (int b = 0; b < 256; ++b)
        if (c.usati[size_t(b)])
            usati.push_back(c.glifi[size_t(b)]);
    sfoltisci(tabelle, usati);
    QByteArray &head = const_cast<QByteArray &>(tabellaDi(tabelle, "head"));
    metti32(head, 8, 0);
    const int n = int(tabelle.size());
    int potenza = 1, esponente = 0;
    while (potenza * 2 <= n) {
        potenza *= 2;
        ++esponente;
    }
    QByteArray f;
    f.reserve(12 + 16 * n +
              std::accumulate(tabelle.begin(), tabelle.end(), qsizetype(0),
                              [](qsizetype s, const Tabella &t) { return s + t.dati.size() + 3; }));
    f.resize(12);
    metti32(f, 0, 0x00010000);
    const auto metti16 = [&](qsizetype i, int v) {
        f[i] = char(v >> 8);
        f[i + 1] = char(v);
    };
    metti16(4, n);
    metti16(6, potenza * 16);
    metti16(8, esponente);
    metti16(10, n * 16 - potenza * 16);
    qsizetype posto = 12 + 16 * n;
    qsizetype posizioneHead = 0;
    for (const Tabella &t : tabelle) {
        QByteArray voce(16, '\0');
        metti32(voce, 0, t.tag);
        metti32(voce, 4, sommaDi(t.dati.constData(), t.dati.size()));
        metti32(voce, 8, quint32(posto));
        metti32(voce, 12, quint32(t.dati.size()));
        f += voce;
        if (t.tag == tagDi("head"))
            posizioneHead = posto;
        posto += (t.dati.size() + 3) & ~qsizetype(3);
    }
    for (const Tabella &t : tabelle) {
        f += t.dati;
        f.append((4 - t.dati.size() % 4) % 4, '\0');
    }
    metti32(f, posizioneHead + 8, 0xB1B0AFBAu - sommaDi(f.constData(), f.size()));
    return f;
}

// A font with TrueType outlines read for embedding; false for any other.
bool leggiCarattere(const QRawFont &raw, Carattere &c) {
    static const char *const kTabelle[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                                           "name", "post", "OS/2", "cvt ", "fpgm", "prep", "gasp"};
    static const char *const kNecessarie = "cmap glyf head hhea hmtx loca maxp";
    std::vector<Tabella> &tabelle = c.tabelle;
    for (const char *nome : kTabelle) {
        const QByteArray dati = raw.fontTable(nome);
        if (dati.isEmpty()) {
            if (std::strstr(kNecessarie, nome))
                return false;
            continue;
        }
        tabelle.push_back({tagDi(nome), dati});
    }
    std::sort(tabelle.begin(), tabelle.end(), [](const Tabella &a, const Tabella &b) { return a.tag < b.tag; });
    const auto tabella = [&](const char *nome) -> const QByteArray & { return tabellaDi(tabelle, nome); };
    const QByteArray &head = tabella("head");
    const QByteArray &hhea = tabella("hhea");
    const QByteArray &hmtx = tabella("hmtx");
    const int unita = u16(head, 18);
    const int metriche = u16(hhea, 34);
    if (head.size() < 54 || hhea.size() < 36 || unita == 0 || metriche == 0 || hmtx.size() < 4 * metriche)
        return false;

    const double scala = 1000.0 / unita;
    for (int k = 0; k < 4; ++k)
        c.bbox[k] = i16(head, 36 + 2 * k) * scala;
    c.ascent = i16(hhea, 4) * scala;
    c.descent = i16(hhea, 6) * scala;
    c.capHeight = c.ascent;
    const QByteArray &os2 = tabella("OS/2");
    if (u16(os2, 0) >= 2 && os2.size() >= 90)
        c.capHeight = i16(os2, 88) * scala;
    const int peso = os2.size() >= 6 ? u16(os2, 4) : 400;
    c.stemV = std::round(50 + (peso / 65.0) * (peso / 65.0));
    const QByteArray &post = tabella("post");
    c.angolo = qint32(u32(post, 4)) / 65536.0;
    c.fisso = u32(post, 12) != 0;
    c.nome = nomePostScript(tabella("name"));
    if (c.nome.isEmpty())
        c.nome = raw.familyName().toLatin1().replace(' ', "");

    for (int b = 32; b < 256; ++b) {
        const QChar ch(unicodeDi(b));
        if (ch.isNull() || byteDi(ch.unicode()) != b)
            continue;
        quint32 glifo = 0;
        int quanti = 1;
        if (!raw.glyphIndexesForChars(&ch, 1, &glifo, &quanti) || quanti != 1 || glifo == 0)
            continue;
        const int voce = int(std::min<quint32>(glifo, quint32(metriche - 1)));
        c.glifi[size_t(b)] = glifo;
        c.larghezze[size_t(b)] = u16(hmtx, 4 * voce) * scala;
    }
    return true;
}

// An object as written: its font, and what of its text is worked out once.
struct Preparato {
    int carattere = -1;
    double punti = 0;
    // Memo: the baseline under the top of each row's slot. Text: its line's start from the box's top left.
    double x = 0, y = 0;
    QByteArray testo; // text: the operand of its TJ
};

struct Stato {
    std::vector<Carattere> caratteri;
    QHash<QString, int> perNome; // family and face as Qt found them
    QHash<const Oggetto *, Preparato> preparati;
    Risoluzione risoluzione;
};

// The font embedded for an object's font, -1 when it cannot be.
int carattereDi(Stato &s, const Oggetto &o) {
    const QFont font = carattere(o);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return -1;
    // A face Qt makes bold or slanted itself is drawn otherwise than its file.
    if ((font.bold() && raw.weight() < QFont::DemiBold) || raw.style() != QFont::StyleNormal)
        return -1;
    const QString chiave = raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight());
    const auto trovato = s.perNome.constFind(chiave);
    if (trovato != s.perNome.cend())
        return *trovato;
    Carattere c;
    const int indice = leggiCarattere(raw, c) ? int(s.caratteri.size()) : -1;
    if (indice >= 0)
        s.caratteri.push_back(std::move(c));
    s.perNome.insert(chiave, indice);
    return indice;
}

// Whether the font prints every character of the text as it is; those it does are marked in use.
bool rappresentabile(const QString &testo, Carattere &c) {
    for (QChar ch : testo) {
        const uchar b = byteDi(ch.unicode());
        if (b == 0 || c.glifi[b] == 0)
            return false;
        c.usati[b] = true;
    }
    return true;
}

bool opaco(const QColor &c) {
    return !c.isValid() || c.alpha() == 255;
}

// A text object's line as Qt's painter lays it out: aligned in its box on the line's height, each character
// where Qt places it (kerning included), the TJ adjustments bringing the font's own advances there.
void preparaTesto(Stato &s, const Oggetto &o, Preparato &p) {
    const QString &testo = o.righe.first();
    const Carattere &c = s.caratteri[p.carattere];
    QTextLayout layout(testo, carattere(o), &s.risoluzione);
    QTextOption opzioni;
    opzioni.setWrapMode(QTextOption::NoWrap);
    opzioni.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(opzioni);
    layout.beginLayout();
    QTextLine riga = layout.createLine();
    riga.setLineWidth(0x01000000);
    layout.endLayout();

    const double scala = kUnitaPerPollice / kDpi; // device pixels to report units
    const QSizeF area = o.area.size() / scala;
    const double larghezza = riga.naturalTextWidth();
    double dx = 0, dy = 0;
    if (o.allineamento & Qt::AlignRight)
        dx = area.width() - larghezza;
    else if (o.allineamento & Qt::AlignHCenter)
        dx = (area.width() - larghezza) / 2;
    if (o.allineamento & Qt::AlignBottom)
        dy = area.height() - riga.height();
    else if (o.allineamento & Qt::AlignVCenter)
        dy = (area.height() - riga.height()) / 2;
    const double inizio = riga.cursorToX(0);
    p.x = (dx + inizio) * kPuntiPerPixel;
    p.y = (dy + riga.ascent()) * kPuntiPerPixel;

    const double em = p.punti / kPuntiPerPixel;
    double penna = inizio;
    QByteArray &tj = p.testo;
    tj = "[(";
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const uchar b = byteDi(testo[i].unicode());
        if (i > 0) {
            const int scarto = qRound((penna - riga.cursorToX(int(i))) / em * 1000);
            if (scarto != 0) {
                tj += ")" + QByteArray::number(scarto) + "(";
                penna -= scarto * em / 1000;
            }
        }
        const char byte = char(b);
        stringa(tj, &byte, 1);
        penna += c.larghezze[b] * em / 1000;
    }
    tj += ")]";
}

// Every object on the chosen pages worked out once; false at the first the writer cannot take.
bool prepara(const Documento &d, const QList<int> &pagine, Stato &s) {
    for (int pagina : pagine) {
        for (const Documento::Collocato &collocato : d.collocati(pagina)) {
            const Oggetto &o = *collocato.oggetto;
            if (s.preparati.contains(&o))
                continue;
            if (!opaco(o.riempimento) || !opaco(o.cornice))
                return false;
            Preparato p;
            const bool conTesto = o.genere == Genere::Testo  ? !o.righe.isEmpty() && !o.righe.first().isEmpty()
                                  : o.genere == Genere::Memo ? o.interlinea > 0 && !o.righe.isEmpty()
                                                             : false;
            if (o.genere == Genere::Figura && !o.figura.isNull())
                return false;
            if (conTesto) {
                if (!opaco(o.colore))
                    return false;
                p.carattere = carattereDi(s, o);
                if (p.carattere < 0)
                    return false;
                // Qt takes the font at a whole number of pixels of its resolution.
                p.punti = QRawFont::fromFont(QFont(carattere(o), &s.risoluzione)).pixelSize() * kPuntiPerPixel;
                Carattere &c = s.caratteri[size_t(p.carattere)];
                for (const QString &r : o.genere == Genere::Memo ? o.righe : o.righe.mid(0, 1))
                    if (!rappresentabile(r, c))
                        return false;
                if (o.genere == Genere::Testo) {
                    preparaTesto(s, o, p);
                } else {
                    const QFontMetricsF fm(carattere(o), &s.risoluzione);
                    const double passo = o.interlinea * kDpi / kUnitaPerPollice;
                    p.y = ((passo - (fm.ascent() + fm.descent())) / 2 + fm.ascent()) * kPuntiPerPixel;
                }
            }
            s.preparati.insert(&o, p);
        }
    }
    return true;
}

// The content of one page; y grows upwards from the paper's bottom edge.
void scriviPagina(const Documento &d, int pagina, const Stato &s, double altezza, QByteArray &o) {
    const auto rettangolo = [&](const QRectF &r) {
        numeri(o, {r.left() * kPuntiPerUnita, altezza - r.bottom() * kPuntiPerUnita, r.width() * kPuntiPerUnita,
                   r.height() * kPuntiPerUnita});
        o += "re ";
    };
    QByteArray riga;
    for (const Documento::Collocato &collocato : d.collocati(pagina)) {
        const Oggetto &ogg = *collocato.oggetto;
        const std::optional<QRectF> parte = parteMostrata(ogg, collocato.da, collocato.a);
        if (!parte)
            continue;
        const QRectF r = ogg.area.translated(collocato.origine);
        const Preparato p = s.preparati.value(&ogg);
        o += "q ";
        rettangolo(parte->translated(collocato.origine));
        o += "W n\n";
        if (ogg.riempimento.isValid()) {
            colore(o, ogg.riempimento, "rg");
            rettangolo(r);
            o += "f\n";
        }
        const auto inizia = [&](double x, double y) {
            o += "BT /F" + QByteArray::number(p.carattere) + ' ';
            numero(o, p.punti);
            o += " Tf ";
            colore(o, ogg.colore, "rg");
            numeri(o, {x, y});
            o += "Td\n";
        };
        if (p.carattere >= 0 && ogg.genere == Genere::Testo) {
            inizia(r.left() * kPuntiPerUnita + p.x, altezza - r.top() * kPuntiPerUnita - p.y);
            o += p.testo;
            o += " TJ ET\n";
        } else if (p.carattere >= 0 && ogg.genere == Genere::Memo) {
            const auto [prima, ultima] = righeMostrate(ogg, collocato.da, collocato.a);
            if (prima < ultima) {
                const double passo = ogg.interlinea * kPuntiPerUnita;
                inizia(r.left() * kPuntiPerUnita, altezza - (r.top() + prima * ogg.interlinea) * kPuntiPerUnita - p.y);
                numero(o, passo);
                o += " TL\n";
                for (qsizetype k = prima; k < ultima; ++k) {
                    // The blanks that pad a row out print nothing.
                    const QString &testo = ogg.righe[k];
                    qsizetype n = testo.size();
                    while (n > 0 && testo[n - 1] == u' ')
                        --n;
                    riga.resize(n);
                    for (qsizetype i = 0; i < n; ++i)
                        riga[i] = char(byteDi(testo[i].unicode()));
                    if (n == 0) {
                        if (k > prima)
                            o += "T*\n";
                        continue;
                    }
                    o += '(';
                    stringa(o, riga.constData(), n);
                    o += k > prima ? ")'\n" : ") Tj\n";
                }
                o += "ET\n";
            }
        }
        if (ogg.cornice.isValid() && ogg.spessoreCornice > 0) {
            // Inside the box, as Qt's painter draws it.
            const double w = ogg.spessoreCornice;
            colore(o, ogg.cornice, "RG");
            numero(o, w * kPuntiPerUnita);
            o += " w 0 j 2 J ";
            rettangolo(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
            o += "S\n";
        }
        o += "Q\n";
    }
}

// The file's objects in order, each where the cross-reference table says.
class File {
public:
    explicit File(qsizetype riserva) {
        m_dati.reserve(riserva);
        m_dati += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }
    QByteArray &oggetto(int numero) {
        if (m_posti.size() < numero)
            m_posti.resize(numero);
        m_posti[numero - 1] = m_dati.size();
        m_dati += QByteArray::number(numero) + " 0 obj\n";
        return m_dati;
    }
    void flusso(int numero, const QByteArray &dizionario, const char *dati, qsizetype n) {
        oggetto(numero) += "<< " + dizionario + " /Length " + QByteArray::number(n) + " >>\nstream\n";
        m_dati.append(dati, n);
        m_dati += "\nendstream\nendobj\n";
    }
    // A stream compressed: qCompress makes a zlib stream after its 4-byte length.
    void compresso(int numero, QByteArray dizionario, const QByteArray &qcompress) {
        // Nothing to compress gives the length alone.
        if (qcompress.size() <= 4)
            return flusso(numero, dizionario, nullptr, 0);
        flusso(numero, dizionario + " /Filter /FlateDecode", qcompress.constData() + 4, qcompress.size() - 4);
    }
    QByteArray chiudi(int radice, int info) {
        const qsizetype xref = m_dati.size();
        m_dati += "xref\n0 " + QByteArray::number(m_posti.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype posto : m_posti)
            m_dati += QByteArray::number(posto).rightJustified(10, '0') + " 00000 n \n";
        m_dati += "trailer\n<< /Size " + QByteArray::number(m_posti.size() + 1) + " /Root " +
                  QByteArray::number(radice) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
                  QByteArray::number(xref) + "\n%%EOF\n";
        return std::move(m_dati);
    }

private:
    QByteArray m_dati;
    QList<qsizetype> m_posti;
};

QByteArray dizionarioCarattere(const Carattere &c, const QByteArray &nome, int descrittore) {
    QByteArray o = "<< /Type /Font /Subtype /TrueType /BaseFont /" + nome +
                   " /FirstChar 32 /LastChar 255 /Encoding /WinAnsiEncoding /FontDescriptor " +
                   QByteArray::number(descrittore) + " 0 R\n/Widths [";
    for (int b = 32; b < 256; ++b) {
        numero(o, std::round(c.larghezze[b] * 100) / 100);
        o += b % 16 == 15 ? '\n' : ' ';
    }
    return o + "] >>\nendobj\n";
}

QByteArray descrittore(const Carattere &c, const QByteArray &nome, int file) {
    QByteArray o = "<< /Type /FontDescriptor /FontName /" + nome + " /Flags " +
                   QByteArray::number(32 | (c.fisso ? 1 : 0)) + " /FontBBox [";
    numeri(o, {std::round(c.bbox[0]), std::round(c.bbox[1]), std::round(c.bbox[2]), std::round(c.bbox[3])});
    o += "] /ItalicAngle ";
    numeri(o, {c.angolo});
    o += "/Ascent ";
    numeri(o, {std::round(c.ascent)});
    o += "/Descent ";
    numeri(o, {std::round(c.descent)});
    o += "/CapHeight ";
    numeri(o, {std::round(c.capHeight)});
    o += "/StemV ";
    numeri(o, {c.stemV});
    return o + "/FontFile2 " + QByteArray::number(file) + " 0 R >>\nendobj\n";
}

QByteArray dataPdf(const QDateTime &t) {
    const int scarto = t.offsetFromUtc() / 60;
    QByteArray o = "(D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    o += scarto == 0 ? QByteArray("Z")
                     : (scarto > 0 ? "+" : "-") + QByteArray::number(std::abs(scarto) / 60).rightJustified(2, '0') +
                           '\'' + QByteArray::number(std::abs(scarto) % 60).rightJustified(2, '0') + '\'';
    return o + ')';
}

} // namespace

Risultato scrivi(const Documento &d, const QList<int> &pagine, const Avanzamento &avanza, QByteArray *pdf) {
    Stato s;
    if (pagine.isEmpty() || !prepara(d, pagine, s))
        return Risultato::NonAdatto;
    const QRect foglio = d.impaginazione().fullRectPoints();
    const double altezza = foglio.height();

    // The pages made and compressed by this thread and a helper, each taking the next one not yet taken; the
    // caller is told of them in order, as they are ready.
    const int n = int(pagine.size());
    std::vector<QByteArray> flussi(static_cast<size_t>(n));
    const std::unique_ptr<std::atomic<bool>[]> pronte(new std::atomic<bool>[size_t(n)]);
    for (int k = 0; k < n; ++k)
        pronte[k].store(false);
    std::atomic<int> prossima{0};
    std::atomic<bool> basta{false};
    std::exception_ptr guasto;
    const auto lavora = [&](std::exception_ptr &errore) {
        try {
            QByteArray contenuto;
            for (int k = prossima++; k < n && !basta.load(std::memory_order_relaxed); k = prossima++) {
                contenuto.clear();
                scriviPagina(d, pagine[k], s, altezza, contenuto);
                flussi[size_t(k)] = qCompress(contenuto, kCompressione);
                pronte[k].store(true, std::memory_order_release);
            }
        } catch (...) {
            errore = std::current_exception();
            basta = true;
        }
    };
    std::thread aiuto;
    if (n > 1 && std::thread::hardware_concurrency() > 1)
        aiuto = std::thread(lavora, std::ref(guasto));
    // Joined on every way out.
    const auto attendi = qScopeGuard([&] {
        basta = true;
        if (aiuto.joinable())
            aiuto.join();
    });

    int detti = 0;
    bool fermato = false;
    const auto riferisci = [&] {
        for (; !fermato && detti < n && pronte[detti].load(std::memory_order_acquire); ++detti)
            fermato = avanza && !avanza(detti + 1, n);
    };
    // This thread takes a page at a time, so the caller hears of each soon after it is ready.
    while (!fermato && !basta) {
        const int k = prossima++;
        if (k >= n)
            break;
        QByteArray contenuto;
        scriviPagina(d, pagine[k], s, altezza, contenuto);
        flussi[size_t(k)] = qCompress(contenuto, kCompressione);
        pronte[k].store(true, std::memory_order_release);
        riferisci();
    }
    // The helper's last pages; after a stop it only finishes the one in hand.
    if (fermato)
        basta = true;
    if (aiuto.joinable())
        aiuto.join();
    if (guasto)
        std::rethrow_exception(guasto);
    riferisci();
    if (fermato)
        return Risultato::Interrotto;

    // Catalog 1, pages 2, info 3, resources 4; each font its dictionary, descriptor and file; each page its
    // object and content.
    const int primoCarattere = 5;
    const int primaPagina = primoCarattere + 3 * int(s.caratteri.size());
    qsizetype totale = 4096;
    std::vector<QByteArray> fileCaratteri, nomi;
    std::vector<qsizetype> lunghezze;
    for (const Carattere &c : s.caratteri) {
        const QByteArray ttf = fileTrueType(c);
        lunghezze.push_back(ttf.size());
        fileCaratteri.push_back(qCompress(ttf, 6));
        totale += fileCaratteri.back().size() + 2000;
        // A font with only some of its glyphs is named with a tag of six capitals before its name.
        QByteArray tag;
        for (quint32 h = quint32(qHashBits(c.usati.data(), c.usati.size()) % 308915776u); tag.size() < 6; h /= 26)
            tag += char('A' + h % 26);
        nomi.push_back(tag + '+' + c.nome);
    }
    for (const QByteArray &f : flussi)
        totale += f.size() + 200;
    File file(totale);
    file.oggetto(1) += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    QByteArray figli;
    for (int k = 0; k < n; ++k)
        figli += QByteArray::number(primaPagina + 2 * k) + (k % 10 == 9 ? " 0 R\n" : " 0 R ");
    file.oggetto(2) += "<< /Type /Pages /Count " + QByteArray::number(n) + " /Kids [" + figli + "] >>\nendobj\n";
    file.oggetto(3) += "<< /Title " + testoInfo(d.nome()) + " /Creator " + testoInfo(QStringLiteral("Cinarca 5.0")) +
                       " /CreationDate " + dataPdf(QDateTime::currentDateTime()) + " >>\nendobj\n";
    QByteArray risorse = "<< /ProcSet [/PDF /Text] /Font <<";
    for (int i = 0; i < int(s.caratteri.size()); ++i)
        risorse += " /F" + QByteArray::number(i) + ' ' + QByteArray::number(primoCarattere + 3 * i) + " 0 R";
    file.oggetto(4) += risorse + " >> >>\nendobj\n";
    for (int i = 0; i < int(s.caratteri.size()); ++i) {
        const int numero = primoCarattere + 3 * i;
        file.oggetto(numero) += dizionarioCarattere(s.caratteri[size_t(i)], nomi[size_t(i)], numero + 1);
        file.oggetto(numero + 1) += descrittore(s.caratteri[size_t(i)], nomi[size_t(i)], numero + 2);
        file.compresso(numero + 2, "/Length1 " + QByteArray::number(lunghezze[size_t(i)]), fileCaratteri[size_t(i)]);
    }
    QByteArray mediaBox =
        "/MediaBox [0 0 " + QByteArray::number(foglio.width()) + ' ' + QByteArray::number(foglio.height()) + "]";
    for (int k = 0; k < n; ++k) {
        const int numero = primaPagina + 2 * k;
        file.oggetto(numero) += "<< /Type /Page /Parent 2 0 R /Resources 4 0 R " + mediaBox + " /Contents " +
                                QByteArray::number(numero + 1) + " 0 R >>\nendobj\n";
        file.compresso(numero + 1, QByteArray(), flussi[size_t(k)]);
        flussi[size_t(k)] = QByteArray();
    }
    *pdf = file.chiudi(1, 3);
    return Risultato::Fatto;
}

} // namespace Report::PdfDiretto
