#include "Dialoghi.h"

#include "Cuciture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// The one naming rule, the dialog's own: a name without any dot gets the default extension; a name with one
// ("copia.", "copia.tar") is taken as the person typed it. Applied to the dialog's answer and to a test's.
QString conEstensione(const QString &percorso, const QString &estensione) {
    if (percorso.isEmpty() || estensione.isEmpty() || QFileInfo(percorso).fileName().contains(u'.'))
        return percorso;
    return percorso + u'.' + estensione;
}
} // namespace

QString cartellaDocumenti() {
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documenti.isEmpty() && QDir(documenti).exists() ? documenti : QDir::homePath();
}

QString filtroQt(const QString &filtro) {
    const QStringList parti = filtro.split(u'|');
    static const QRegularExpression parentesi(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList voci;
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2) {
        QStringList schemi;
        for (const QString &s : parti[i + 1].split(u';', Qt::SkipEmptyParts))
            schemi.append(s.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : s.trimmed());
        // Qt takes the patterns from the parentheses of the description: they must be its own.
        QString descrizione = parti[i];
        descrizione.remove(parentesi);
        voci.append(descrizione + QStringLiteral(" (") + schemi.join(u' ') + u')');
    }
    return voci.join(QStringLiteral(";;"));
}

QString subScegliFile(const DialogoFile &d, QWidget *padre) {
    if (cuciture().file)
        return conEstensione(cuciture().file(d), d.estensione);

    QFileDialog dialogo(padre, d.titolo);
    dialogo.setNameFilter(filtroQt(d.filtro));
    dialogo.setDefaultSuffix(d.estensione);
    if (d.tipo == DialogoFile::Tipo::Salva) {
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        dialogo.setOption(QFileDialog::DontConfirmOverwrite, !d.chiediSovrascrittura);
    } else {
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
    }
    if (!d.nomeProposto.isEmpty())
        dialogo.selectFile(d.nomeProposto);
    // exec(), not open(): the caller needs the path before it goes on.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    // The dialog adds the extension itself, before its overwrite question; the rule leaves its answer as it is.
    return conEstensione(dialogo.selectedFiles().constFirst(), d.estensione);
}
