// sheet, summary, import, backup and restore: their synopsis and help. They run in cinarca-pagine, a program of
// its own beside this one: Qt's painting and fonts, and the zip library, take longer to load than most commands
// take to run, so the other commands start without them. Here esegui is null, and the command goes on in that
// program.
#include "Strumento.h"

using namespace Strumento;

// Returns the name, the synopsis shown on a usage line, the help text and the caller's esegui as
// given, so the caller decides which function, if any, runs the command. The synopsis is the same
// text eseguiSheet prints after "uso: " when it does not get exactly three positional arguments,
// so the two must change together.
Comando comandoSheet(EseguiComando esegui) {
    return {QStringLiteral("sheet"), QStringLiteral("sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]"),
            QStringLiteral("Scrive in OUT.pdf la scheda stampata A4 verticale della scheda N, come la stampa la "
                           "finestra della scheda. La locandina è IMMAGINE (Jpeg, Bitmap o Png), altrimenti il file "
                           "della locandina della scheda (Collezione_DVD/<nome>_Foto_<N>.jpg nella cartella del "
                           "programma), altrimenti la figura segnaposto. Il PDF si scrive tutto o niente: se la "
                           "scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                           "schermo."),
            esegui};
}

// The filter part of the synopsis comes from usoFiltri(), as search's does, so both commands list
// the same filters. The order shown, with the collection first and OUT.pdf last, is the order
// eseguiSummary reads once leggiFiltri has taken the filters out.
Comando comandoSummary(EseguiComando esegui) {
    return {QStringLiteral("summary"), QStringLiteral("summary FILE.dvd ") + usoFiltri() + QStringLiteral(" OUT.pdf"),
            QStringLiteral("Scrive in OUT.pdf il riepilogo A4 orizzontale delle righe che search stampa con gli "
                           "stessi filtri, come lo stampa la finestra di ricerca. Il PDF si scrive tutto o niente: "
                           "se la scrittura non riesce esce con 1 e un file precedente resta com'era. Non serve uno "
                           "schermo."),
            esegui};
}

// Only the texts are defined here. Each option in the synopsis is parsed where import runs, so a
// new or renamed option has to change there and in both strings here.
Comando comandoImport(EseguiComando esegui) {
    return {
        QStringLiteral("import"),
        QStringLiteral("import FILE.dvd INGRESSO [--format csv|xls|tellico|gcstar] [--map COLONNA=CAMPO]... "
                       "[--skip-duplicates] [--strict] [--dry-run]"),
        QStringLiteral("Aggiunge alla collezione le schede di un elenco CSV (separato da virgole, punti e "
                       "virgola o tabulazioni), di un'esportazione per Excel, di una collezione di Tellico (.tc) "
                       "o di GCstar (.gcs), con le loro locandine, tutte o nessuna: una locandina indicata ma "
                       "mancante, o che non è un'immagine, è segnalata e lasciata fuori; una che non si può "
                       "scrivere fa fallire l'importazione (esce con 1 e la collezione resta com'era). --map "
                       "assegna una colonna a un campo (CAMPO vuoto: colonna ignorata). --skip-duplicates unisce le "
                       "righe dello stesso film (stesso titolo, regista e anno) ripetute nel file, tenendo la più "
                       "completa con i campi vuoti presi dalle altre, e lascia fuori i film già presenti nella "
                       "collezione, che un'importazione non cambia mai; senza, ogni riga è una scheda. --strict "
                       "rifiuta "
                       "l'importazione se un campo andrebbe tagliato o cambiato; --dry-run conta senza scrivere."),
        esegui};
}

// Backup takes no options: the synopsis names just the collection file and the zip to write.
Comando comandoBackup(EseguiComando esegui) {
    return {QStringLiteral("backup"), QStringLiteral("backup FILE.dvd USCITA.zip"),
            QStringLiteral("Salva in un solo file zip la collezione, le sue locandine e gli allegati nominati dalle "
                           "sue schede, con un manifesto di nomi, dimensioni e somme di controllo SHA-256."),
            esegui};
}

// The synopsis is the same text eseguiRestore prints after "uso: " when it gets no positional
// argument or more than two. NUOVO-NOME is optional, and --into and --replace may stand anywhere
// among the arguments.
Comando comandoRestore(EseguiComando esegui) {
    return {QStringLiteral("restore"),
            QStringLiteral("restore INGRESSO.zip [NUOVO-NOME] [--into CARTELLA] [--replace]"),
            QStringLiteral("Ripristina una copia di sicurezza nella cartella del programma (o in CARTELLA), con le "
                           "locandine rinominate secondo il nuovo nome. Verifica prima tutte le somme di controllo; "
                           "una collezione già presente non è mai sostituita, se non con --replace, e allora è prima "
                           "spostata da parte."),
            esegui};
}
