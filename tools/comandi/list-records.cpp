// list-records: the lines of the list window's table, for scripts.
#include "Strumento.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Elenco.h"
#include "Testo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

using namespace Strumento;

namespace {

// The table's columns as a new list window shows them, after the position.
constexpr std::array<Campo, 9> kColonne = {Campo::Titolo, Campo::Regista,      Campo::Anno,
                                           Campo::Genere, Campo::Protagonista, Campo::Nazione,
                                           Campo::Durata, Campo::Posizione,    Campo::Etichetta};
QString intestazione() {
    QString riga = QStringLiteral("N.");
    for (Campo c : kColonne)
        riga += u'\t' + Catalogo::intestazione(c);
    return riga;
}

// A field on one line of its own column, in UTF-8 at p (room for three bytes a byte): tabs and line breaks a
// record may hold become blanks. Returns the end.
char *cella(char *p, QByteArrayView cp1252) {
    char piano[256];
    const qsizetype n = std::min<qsizetype>(cp1252.size(), qsizetype(sizeof piano));
    for (qsizetype i = 0; i < n; ++i)
        piano[i] = static_cast<unsigned char>(cp1252[i]) < 0x20 ? ' ' : cp1252[i];
    return Testo::scriviUtf8(p, QByteArrayView(piano, n));
}

// The field a --sort names (as in show's keys, any case); N for the position. A leading '-' reverses.
int campoOrdine(QString nome, Qt::SortOrder &verso) {
    verso = Qt::AscendingOrder;
    if (nome.startsWith(u'-')) {
        verso = Qt::DescendingOrder;
        nome.remove(0, 1);
    }
    if (nome.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0 ||
        nome.compare(QStringLiteral("position"), Qt::CaseInsensitive) == 0)
        return -1;
    for (const Campo c : Elenco::kCampiFiltro) {
        const std::string_view n = info(c).nome;
        if (nome.compare(QLatin1String(n.data(), qsizetype(n.size())), Qt::CaseInsensitive) == 0)
            return int(c);
    }
    esci(kUso, QStringLiteral("campo di ordinamento sconosciuto: ") + nome);
}

int esegui(const QStringList &arg) {
    QString file, filtro;
    QString ordine = QStringLiteral("N");
    for (qsizetype i = 0; i < arg.size(); ++i) {
        const bool conValore = arg[i] == QStringLiteral("--sort") || arg[i] == QStringLiteral("--filter");
        if (conValore && i + 1 >= arg.size())
            esci(kUso, QStringLiteral("manca il valore di ") + arg[i]);
        if (arg[i] == QStringLiteral("--sort"))
            ordine = arg[++i];
        else if (arg[i] == QStringLiteral("--filter"))
            filtro = arg[++i];
        else if (arg[i].startsWith(QStringLiteral("--")) || !file.isEmpty())
            esci(kUso, QStringLiteral("argomento in più: ") + arg[i]);
        else
            file = arg[i];
    }
    if (file.isEmpty())
        esci(kUso, QStringLiteral("uso: list-records FILE.dvd [--sort CAMPO] [--filter TESTO]"));
    Qt::SortOrder verso;
    const int campo = campoOrdine(ordine, verso);

    ArchivioDVD archivio;
    apriEsistente(archivio, file, false);
    const qint64 conta = std::min<qint64>(archivio.subContaSchede(), std::numeric_limits<qint32>::max());

    // One read of the file, in file order: the sort column's ranks and the filter as the window has them, and
    // each kept record's line, written once into blocks that never move. Per record an offset, a length and a
    // rank are held beside the output itself.
    std::array<std::optional<Elenco::Classifica>, 2> classifiche;
    if (campo >= 0) {
        classifiche[0].emplace(Campo(campo));
        classifiche[0]->riserva(conta);
        classifiche[1].emplace(Campo(campo));
    }
    std::optional<QByteArray> ago;
    int utili = campo >= 0 ? info(Campo(campo)).offset + 1 + info(Campo(campo)).capacita : 1;
    for (Campo c : kColonne)
        utili = std::max(utili, info(c).offset + 1 + info(c).capacita);
    if (!filtro.isEmpty()) {
        ago = Elenco::piegaTesto(filtro);
        utili = std::max(utili, Elenco::kByteFiltro);
    }
    constexpr std::size_t kBlocco = std::size_t(16) << 20;
    // The longest line: the position, then each column in UTF-8 (three bytes a character) after a tab.
    constexpr std::size_t kRigaMassima = 16 + kColonne.size() * (1 + 3 * 256) + 1;
    // Each half of the file writes into blocks of its own.
    struct Blocchi {
        std::vector<std::unique_ptr<char[]>> blocchi;
        std::size_t usati = kBlocco;
    };
    std::array<Blocchi, 2> scritti;
    std::vector<const char *> inizi(std::size_t(conta), nullptr);
    std::vector<quint32> lunghezze(std::size_t(conta), 0);
    Elenco::scorriInDue(archivio, conta, utili, nullptr, [&](const VistaScheda &v, qint64 n, int meta) {
        if (classifiche[meta])
            classifiche[meta]->aggiungi(Elenco::grezzoTrim(v, Campo(campo)));
        if (!filtro.isEmpty() && !(ago && Elenco::contiene(v, *ago)))
            return;
        Blocchi &b = scritti[meta];
        if (kBlocco - b.usati < kRigaMassima) {
            b.blocchi.push_back(std::make_unique_for_overwrite<char[]>(kBlocco));
            b.usati = 0;
        }
        char *const inizio = b.blocchi.back().get() + b.usati;
        char *p = std::to_chars(inizio, inizio + 16, n).ptr;
        for (Campo c : kColonne) {
            *p++ = '\t';
            p = cella(p, Elenco::grezzoTrim(v, c));
        }
        *p++ = '\n';
        inizi[std::size_t(n - 1)] = inizio;
        lunghezze[std::size_t(n - 1)] = quint32(p - inizio);
        b.usati += std::size_t(p - inizio);
    });
    archivio.subChiudiArchivio();

    std::vector<qint32> ordinate;
    if (classifiche[0]) {
        classifiche[0]->accoda(std::move(*classifiche[1]));
        classifiche[0]->concludi();
        ordinate = classifiche[0]->ordine(verso);
    } else {
        ordinate.resize(std::size_t(conta));
        std::iota(ordinate.begin(), ordinate.end(), 0);
        if (verso == Qt::DescendingOrder)
            std::reverse(ordinate.begin(), ordinate.end());
    }
    Uscente out;
    out.riga(intestazione());
    constexpr std::size_t kGruppo = 4096;
    for (std::size_t da = 0; da < ordinate.size(); da += kGruppo) {
        out.righeScritte([&](QByteArray &dest) {
            for (std::size_t k = da; k < std::min(ordinate.size(), da + kGruppo); ++k) {
                const std::size_t i = std::size_t(ordinate[k]);
                if (lunghezze[i] > 0)
                    dest.append(inizi[i], qsizetype(lunghezze[i]));
            }
        });
    }
    return 0;
}

} // namespace

Comando comandoListRecords() {
    return {QStringLiteral("list-records"), QStringLiteral("list-records FILE.dvd [--sort CAMPO] [--filter TESTO]"),
            QStringLiteral("Stampa le righe della tabella della finestra Elenco, separate da tabulazioni, dopo una "
                           "riga di intestazione: posizione, titolo, regista, anno, genere, protagonista, nazione, "
                           "durata, posizione su scaffale, codice su etichetta. --sort ordina per un campo (Titolo, "
                           "Anno, Durata... o N, la posizione; con '-' davanti al contrario) come un clic "
                           "sull'intestazione: titoli senza l'articolo iniziale, anni e durate per numero. --filter "
                           "tiene le schede che contengono TESTO in uno dei 20 campi, senza badare a maiuscole e "
                           "accenti."),
            esegui};
}
