// The table of import formats: the import window, the tool and the detection read it, and nothing else names
// a format. A new format is a file in this folder defining its namespace's two functions, and a row here.
#include "Lettore.h"

#include "Piattaforma.h"

#include <QFileInfo>

namespace Importazione {

// Each format's file defines these.
namespace Csv {
Somiglianza riconosci(const Testa &testa);
std::unique_ptr<Lettore> apri(const Apertura &apertura);
} // namespace Csv
namespace Xls {
Somiglianza riconosci(const Testa &testa);
std::unique_ptr<Lettore> apri(const Apertura &apertura);
} // namespace Xls
namespace Tellico {
Somiglianza riconosci(const Testa &testa);
std::unique_ptr<Lettore> apri(const Apertura &apertura);
} // namespace Tellico
namespace Gcstar {
Somiglianza riconosci(const Testa &testa);
std::unique_ptr<Lettore> apri(const Apertura &apertura);
} // namespace Gcstar

namespace {

constexpr RigaFormato kFormati[] = {
    {"csv", u"CSV", u"*.csv;*.tsv;*.txt", Csv::riconosci, Csv::apri},
    {"xls", u"esportazione per Excel", u"*.xls;*.htm;*.html", Xls::riconosci, Xls::apri},
    {"tellico", u"Tellico (.tc)", u"*.tc", Tellico::riconosci, Tellico::apri},
    {"gcstar", u"GCstar (.gcs)", u"*.gcs", Gcstar::riconosci, Gcstar::apri},
};

// Bytes a recogniser sees.
constexpr qint64 kTesta = 4096;

// The file's name ends as one of the patterns ("*.tc") says.
bool nomeCorrisponde(const QString &nome, QStringView filtri) {
    for (const QStringView filtro : filtri.split(u';'))
        if (filtro.startsWith(u'*') && nome.endsWith(filtro.mid(1), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

const RigaFormato *rigaDi(Formato formato) {
    for (const RigaFormato &r : kFormati)
        if (formato.nome() == QLatin1String(r.nome))
            return &r;
    return nullptr;
}

QString Formato::nomeItaliano() const {
    const RigaFormato *r = rigaDi(*this);
    return r ? r->nomeItaliano.toString() : QString();
}

QStringList Formato::filtri() const {
    const RigaFormato *r = rigaDi(*this);
    return r ? r->filtri.toString().split(u';') : QStringList();
}

QList<Formato> formati() {
    QList<Formato> tutti;
    for (const RigaFormato &r : kFormati)
        tutti.append(Formato(QLatin1String(r.nome)));
    return tutti;
}

Formato formatoDaNome(const QString &nome) {
    for (const RigaFormato &r : kFormati)
        if (nome == QLatin1String(r.nome))
            return Formato(QLatin1String(r.nome));
    return Formato::Automatico;
}

QString nomeFormato(Formato formato) {
    return formato == Formato::Automatico ? QStringLiteral("automatico") : QString(formato.nome());
}

Formato riconosci(const QString &percorso) {
    Testa testa;
    QFile f(percorso);
    if (Piattaforma::apriFileNormale(f))
        testa.byte = f.read(kTesta);
    testa.minuscolo = testa.byte.toLower();
    const QString nome = QFileInfo(percorso).fileName();
    const RigaFormato *scelta = nullptr;
    Somiglianza migliore = Somiglianza::Nessuna;
    for (const RigaFormato &r : kFormati) {
        Somiglianza s = r.riconosci(testa);
        if (s < Somiglianza::Nome && nomeCorrisponde(nome, r.filtri))
            s = Somiglianza::Nome;
        if (s > migliore) {
            migliore = s;
            scelta = &r;
        }
    }
    return scelta ? Formato(QLatin1String(scelta->nome)) : Formato::Automatico;
}

} // namespace Importazione
