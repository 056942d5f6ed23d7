// The password store over arbitrary text: the INI reader, the cipher both ways, and a rewrite that keeps
// every other line.
#include "Comune.h"

#include "ArchivioPassword.h"
#include "Crypt.h"
#include "Errori.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dati, size_t quanti)
{
    const QByteArray byte(reinterpret_cast<const char *>(dati), qsizetype(quanti));
    const QString percorso = Fuzz::scriviFile(QStringLiteral("unins000.dll"), dati, quanti);

    ArchivioPassword::leggiValore(percorso, QStringLiteral("Accesso"), QStringLiteral("Valore"));
    ArchivioPassword::subLeggiCifrata(percorso);
    try {
        ArchivioPassword::subLeggiPassword(percorso);
    } catch (const ErroreConversione &) {
    }
    for (const QString &testo : {QString::fromUtf8(byte), QString::fromLatin1(byte)}) {
        try {
            Crypt::subDecifra(testo);
        } catch (const ErroreConversione &) {
        }
    }

    // Any text the cipher takes comes back whole.
    const QString chiaro = QString::fromLatin1(byte.left(Crypt::kLunghezzaMassima));
    FUZZ_VERO(Crypt::subDecifra(Crypt::subCifra(chiaro)) == chiaro);

    // Whatever else the store holds, a password written into it is the one read back.
    ArchivioPassword::subScriviPassword(percorso, QStringLiteral("PROVA"));
    FUZZ_VERO(ArchivioPassword::subLeggiPassword(percorso) == QStringLiteral("PROVA"));
    return 0;
}
