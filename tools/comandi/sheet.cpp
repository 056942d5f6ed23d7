// sheet: a record's printed sheet as a PDF.
#include "StampaPdf.h"
#include "Strumento.h"

#include "Archivio.h"
#include "ModelloScheda.h"
#include "Percorsi.h"
#include "Report.h"
#include "SchedaDVD.h"
#include "Segnaposto.h"
#include "Testo.h"

#include <QFileInfo>
#include <QHash>

#include <string_view>

using namespace Strumento;

namespace {

// The collection's name as the record window shows it: the file's name without ".dvd".
QString nomeCollezione(const QString &percorso) {
    // The ".dvd" ending is dropped whatever its case, so "Film.DVD" gives "Film". A name with
    // another ending, such as "Film.dvd.bak", is kept whole.
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QStringLiteral(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

} // namespace

int eseguiSheet(const QStringList &arg) {
    QStringList posizionali;
    QString poster;
    // --poster needs a following file, and any other word starting with "--" is refused. Exactly
    // three positional arguments must remain: the collection, the record number and the PDF.
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QStringLiteral("--poster")) {
            if (i + 1 >= arg.size())
                esci(kUso, QStringLiteral("manca il file dopo --poster"));
            poster = arg[++i];
        } else if (arg[i].startsWith(QStringLiteral("--"))) {
            esci(kUso, QStringLiteral("opzione sconosciuta: ") + arg[i]);
        } else {
            posizionali.append(arg[i]);
        }
    }
    if (posizionali.size() != 3)
        esci(kUso, QStringLiteral("uso: sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]"));
    ArchivioDVD archivio;
    apriEsistente(archivio, posizionali[0], false);
    // Records are numbered from 1. With 12 records, N = 13 is refused with a message giving both
    // numbers, and this happens before the output path is checked.
    const qint64 n = numeroPositivo(posizionali[1], QStringLiteral("numero di scheda"));
    const qint64 conta = archivio.subContaSchede();
    if (n < 1 || n > conta)
        esci(kErrore, QStringLiteral("la scheda %1 non esiste: l'archivio ne contiene %2").arg(n).arg(conta));
    const QString uscita = posizionali[2];
    richiediUscita(uscita);

    // The texts the record window would show for the record: each object is named after its field.
    const QString nome = nomeCollezione(posizionali[0]);
    QHash<QString, QString> testi{{QStringLiteral("txtNome"), nome}};
    const VistaScheda scheda = archivio.leggiVista(n);
    for (const char *oggetto : ModelloScheda::kTesti) {
        // Each object name loses its first three characters before the field lookup, so an object
        // named "txtTitolo" looks up "Titolo". An object whose remaining name matches no field
        // gets no entry, and the lookup handed to compila then returns an empty string through
        // QHash::value.
        const std::string_view campo = std::string_view(oggetto).substr(3);
        if (const int i = indiceCampo(campo); i >= 0)
            testi.insert(QString::fromLatin1(oggetto), scheda.campo(campoN(i)));
    }

    Report::Modello foglio = ModelloScheda::modello();
    // Pictures are read for the size of the imgLogo object's area in the template, which is the
    // box the poster fills.
    const QSizeF riquadro = foglio.oggetto(QStringLiteral("imgLogo")).area.size();
    QImage figura;
    QString errore;
    // A poster given with --poster that cannot be read ends the command with an error. A record's
    // own poster file that cannot be read only brings a warning and the placeholder, so a sheet is
    // still written.
    if (!poster.isEmpty()) {
        figura = Report::leggiFigura(poster, riquadro, &errore);
        if (figura.isNull())
            esci(kErrore, QStringLiteral("locandina non leggibile: ") + poster + QStringLiteral(": ") + errore);
    } else {
        // The record's poster file by the record window's rule, else the placeholder it shows.
        const QString propria = Percorsi::percorsoFoto(Testo::subTrim(nome), n);
        if (QFileInfo::exists(propria)) {
            figura = Report::leggiFigura(propria, riquadro, &errore);
            if (figura.isNull())
                avvisa(QStringLiteral("locandina non leggibile, stampata quella segnaposto: ") + propria +
                       QStringLiteral(": ") + errore);
        }
        if (figura.isNull())
            figura = Segnaposto::locandina(Segnaposto::kScheda);
    }
    ModelloScheda::compila(foglio, figura, [&testi](const QString &oggetto) { return testi.value(oggetto); });
    salvaPdf(Report::Documento(foglio), uscita);
    return 0;
}
