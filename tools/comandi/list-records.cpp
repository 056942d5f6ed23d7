// list-records: the lines of the list window's table, for scripts.
#include "Strumento.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Elenco.h"

#include <array>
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

// A field on one line of its own column: tabs and line breaks a record may hold become blanks.
QString cella(const QString &testo) {
    QString t = testo;
    for (QChar &c : t)
        if (c.unicode() < 0x20)
            c = u' ';
    return t;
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
    const qint64 conta = archivio.subContaSchede();
    std::vector<std::array<QString, kColonne.size()>> righe;
    righe.reserve(std::size_t(conta));
    QStringList chiavi;
    Elenco::Pagliaio pagliaio;
    pagliaio.riserva(conta);
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda v = archivio.leggiVista(n);
        std::array<QString, kColonne.size()> r;
        for (std::size_t k = 0; k < kColonne.size(); ++k)
            r[k] = v.campo(kColonne[k]);
        righe.push_back(std::move(r));
        if (campo >= 0)
            chiavi.append(v.campo(Campo(campo)));
        if (!filtro.isEmpty())
            pagliaio.aggiungi(v);
    }
    archivio.subChiudiArchivio();

    // The same order and the same filter as the window's.
    std::vector<qint32> ordinate;
    if (campo >= 0) {
        ordinate = Elenco::ordine(Campo(campo), chiavi, verso);
    } else {
        ordinate.resize(righe.size());
        std::iota(ordinate.begin(), ordinate.end(), 0);
        if (verso == Qt::DescendingOrder)
            std::reverse(ordinate.begin(), ordinate.end());
    }
    std::vector<char> dentro(righe.size(), filtro.isEmpty() ? 1 : 0);
    if (!filtro.isEmpty())
        for (const qint32 i : pagliaio.filtra(filtro))
            dentro[std::size_t(i)] = 1;

    Uscente out;
    out.riga(intestazione());
    for (const qint32 i : ordinate) {
        if (!dentro[std::size_t(i)])
            continue;
        QString riga = QString::number(i + 1);
        for (const QString &t : righe[std::size_t(i)])
            riga += u'\t' + cella(t);
        out.riga(riga);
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
