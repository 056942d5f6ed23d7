// Build-time helper: lays down the initial password store of a program folder.
#include "ArchivioPassword.h"
#include "Errori.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments();
    if (argomenti.size() != 3) {
        std::fprintf(stderr, "uso: cinarca-crea-password STORE PASSWORD\n");
        return 2;
    }
    const QString percorso = argomenti[1];
    // The login compares with the upper-cased, trimmed input: store the same form.
    const QString password = Testo::subTrim(Testo::maiuscoleAZ(argomenti[2]));
    if (password.isEmpty()) {
        std::fprintf(stderr, "cinarca-crea-password: la password iniziale non può essere vuota\n");
        return 2;
    }
    if (const QString motivo = ArchivioPassword::motivoPasswordNonAmmessa(password); !motivo.isEmpty()) {
        std::fprintf(stderr, "cinarca-crea-password: %s\n", qPrintable(motivo.simplified()));
        return 2;
    }
    try {
        QFile::remove(percorso);
        ArchivioPassword::subScriviPassword(percorso, password);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cinarca-crea-password: %s\n", e.what());
        return 1;
    }
    return 0;
}
