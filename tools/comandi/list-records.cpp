// list-records: the lines of the list window's table, for scripts.
#include "Strumento.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Elenco.h"
#include "Testo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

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

// A field on one line of its own column, in UTF-8: tabs and line breaks a record may hold become blanks.
void cella(QByteArrayView cp1252, QByteArray &dest) {
    char piano[256];
    const qsizetype n = std::min<qsizetype>(cp1252.size(), qsizetype(sizeof piano));
    for (qsizetype i = 0; i < n; ++i)
        piano[i] = static_cast<unsigned char>(cp1252[i]) < 0x20 ? ' ' : cp1252[i];
    const qsizetype prima = dest.size();
    dest.resize(prima + 3 * n);
    dest.truncate(Testo::scriviUtf8(dest.data() + prima, QByteArrayView(piano, n)) - dest.constData());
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

    // The same order and the same filter as the window's, from the same ranks and the same read of the file:
    // per record a rank and a byte are held, and the texts are read again when the line is written.
    std::vector<qint32> ordinate;
    if (campo >= 0) {
        ordinate = Elenco::Classifica::leggi(archivio, conta, Campo(campo))->ordine(verso);
    } else {
        ordinate.resize(std::size_t(conta));
        std::iota(ordinate.begin(), ordinate.end(), 0);
        if (verso == Qt::DescendingOrder)
            std::reverse(ordinate.begin(), ordinate.end());
    }
    if (!filtro.isEmpty()) {
        const std::vector<char> dentro = *Elenco::filtraArchivio(archivio, conta, filtro);
        std::erase_if(ordinate, [&](qint32 i) { return !dentro[std::size_t(i)]; });
    }

    int utili = 1;
    for (Campo c : kColonne)
        utili = std::max(utili, info(c).offset + 1 + info(c).capacita);
    Uscente out;
    out.riga(intestazione());
    // The lines a group at a time: their records read in file order, then written in the list's.
    constexpr std::size_t kGruppo = 1024;
    std::vector<char> teste(kGruppo * std::size_t(utili));
    std::vector<std::pair<qint32, std::size_t>> lette;
    for (std::size_t inizio = 0; inizio < ordinate.size(); inizio += kGruppo) {
        const std::size_t quante = std::min(kGruppo, ordinate.size() - inizio);
        lette.clear();
        for (std::size_t k = 0; k < quante; ++k)
            lette.emplace_back(ordinate[inizio + k], k);
        std::sort(lette.begin(), lette.end());
        for (std::size_t j = 0; j < quante;) {
            // A run of consecutive records is one read.
            std::size_t fine = j + 1;
            while (fine < quante && lette[fine].first == lette[fine - 1].first + 1)
                ++fine;
            std::vector<char> corsa(std::size_t(fine - j) * std::size_t(utili));
            archivio.leggiSchede(lette[j].first + 1, qint64(fine - j), corsa.data(), utili);
            for (std::size_t r = j; r < fine; ++r)
                std::memcpy(teste.data() + lette[r].second * std::size_t(utili),
                            corsa.data() + (r - j) * std::size_t(utili), std::size_t(utili));
            j = fine;
        }
        out.righeScritte([&](QByteArray &dest) {
            for (std::size_t k = 0; k < quante; ++k) {
                const VistaScheda v(teste.data() + k * std::size_t(utili));
                const QByteArray numero = QByteArray::number(ordinate[inizio + k] + 1);
                Testo::riservaPer(dest, numero.size() + qsizetype(kColonne.size()) * (1 + 3 * 250) + 1);
                dest += numero;
                for (Campo c : kColonne) {
                    dest += '\t';
                    cella(Elenco::grezzoTrim(v, c), dest);
                }
                dest += '\n';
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
