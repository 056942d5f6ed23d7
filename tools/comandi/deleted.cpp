// deleted, undelete: the collection's bin, and a film put back from it.
#include "Strumento.h"

#include "Cestino.h"
#include "Errori.h"
#include "Percorsi.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

using namespace Strumento;

namespace {

// The entries newest first, as the list window shows them and both commands number them.
QList<Cestino::Voce> voci(const QString &percorso) {
    // The collection file is checked first, and its folder settled, before the bin is read.
    richiediFile(percorso);
    sistemaCartella(percorso);
    QList<Cestino::Voce> v;
    // A read error ends the command with kErrore and the error's own text, so no partial list is
    // printed.
    try {
        v = Cestino::leggi(percorso);
    } catch (const ErroreLettura &errore) {
        esci(kErrore, QString::fromUtf8(errore.what()));
    }
    // Reversing the order makes entry 1 the newest; deleted and undelete both number through this
    // function, so a number printed by one picks the same entry in the other.
    std::reverse(v.begin(), v.end());
    return v;
}

int eseguiDeleted(const QStringList &arg) {
    // Exactly one argument, and it may not look like an option.
    if (arg.size() != 1 || arg[0].startsWith(QLatin1String("--")))
        esci(kUso, QStringLiteral("uso: deleted FILE.dvd"));
    // The program folder becomes the collection's own folder with a trailing slash:
    // "/home/a/film.dvd" gives "/home/a/".
    Percorsi::impostaCartellaProgramma(QFileInfo(arg[0]).absolutePath() + u'/');
    const QList<Cestino::Voce> elenco = voci(arg[0]);
    Uscente uscita;
    // Numbering starts at 1: the entry at index 0 prints as 1, the N that undelete takes.
    for (qsizetype i = 0; i < elenco.size(); ++i) {
        QString titolo = elenco[i].titolo();
        // Characters below U+0020, tab and newline among them, become blanks, so a title can
        // neither split the tab-separated fields nor start a new line.
        for (QChar &c : titolo)
            if (c.unicode() < 0x20)
                c = u' ';
        // quando holds milliseconds since the epoch, shown as local time like 05/03/2024 18:07.
        uscita.riga(
            QStringLiteral("%1\t%2\t%3")
                .arg(i + 1)
                .arg(titolo,
                     QDateTime::fromMSecsSinceEpoch(elenco[i].quando).toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    }
    return 0;
}

int eseguiUndelete(const QStringList &arg) {
    // Two arguments, the collection and N, and the first may not look like an option.
    if (arg.size() != 2 || arg[0].startsWith(QLatin1String("--")))
        esci(kUso, QStringLiteral("uso: undelete FILE.dvd N"));
    const qint64 n = numeroPositivo(arg[1], QStringLiteral("numero nel cestino"));
    const QFileInfo file(arg[0]);
    // The posters live in the folders beside the collection, named after it.
    Percorsi::impostaCartellaProgramma(file.absolutePath() + u'/');
    const QList<Cestino::Voce> elenco = voci(arg[0]);
    // With three entries, N = 4 is refused and the count is given, while N = 3 picks elenco[2],
    // the oldest.
    if (n > elenco.size())
        esci(kErrore, QStringLiteral("il cestino non ha la voce %1: ne contiene %2").arg(n).arg(elenco.size()));
    try {
        // The restore is asked for the entry's id, not its number, together with the collection's
        // complete base name ("a.b" for "a.b.dvd"), and it returns the position that is printed.
        const qint64 posizione = Cestino::ripristina(arg[0], file.completeBaseName(), elenco[n - 1].id);
        Uscente uscita;
        uscita.riga(QString::number(posizione));
    } catch (const ErroreCinarca &errore) {
        esci(kErrore, QString::fromUtf8(errore.what()));
    }
    return 0;
}

} // namespace

// Name, usage line, help text and the function that runs deleted.
Comando comandoDeleted() {
    return {QStringLiteral("deleted"), QStringLiteral("deleted FILE.dvd"),
            QStringLiteral("Elenca il cestino della collezione, le schede eliminate dalla più recente: numero, "
                           "titolo e data dell'eliminazione, separati da tabulazioni."),
            eseguiDeleted};
}

// Name, usage line, help text and the function that runs undelete.
Comando comandoUndelete() {
    return {QStringLiteral("undelete"), QStringLiteral("undelete FILE.dvd N"),
            QStringLiteral("Rimette in fondo alla collezione la voce N del cestino (numerata come da deleted), con "
                           "la sua locandina, e la toglie dal cestino; stampa la posizione della scheda. Tutto o "
                           "niente, anche se il comando viene interrotto."),
            eseguiUndelete};
}
