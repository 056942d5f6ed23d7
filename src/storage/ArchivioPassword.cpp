/*
 * Reads and writes single keys of a small INI store, and the password kept under one of them. The
 * bytes are split into lines that keep their own endings, and trova finds the first matching
 * section and the first matching key in it. scriviValore edits or inserts one line and joins the
 * lines back, so the other bytes stay as they were. subScriviPassword checks the password with
 * motivoPasswordNonAmmessa, then ciphers and writes it.
 */
#include "ArchivioPassword.h"

#include "Crypt.h"
#include "Errori.h"
#include "FileSicuro.h"
#include "Testo.h"

#include <QFileInfo>
#include <QList>

#include <optional>

namespace ArchivioPassword {

namespace {

constexpr QLatin1StringView kSezione("Accesso");
constexpr QLatin1StringView kChiave("Valore");

struct Riga {
    QByteArray testo; // without its line ending
    QByteArray fine;  // "\r\n", "\n" or nothing on the last line
};

// Joining each line's testo and fine gives back the input exactly: "a\r\nb" gives {"a","\r\n"} and
// {"b",""}, "a\n" gives only {"a","\n"}, and empty data gives no lines.
QList<Riga> righeDi(const QByteArray &dati) {
    QList<Riga> righe;
    qsizetype inizio = 0;
    while (inizio < dati.size()) {
        qsizetype a = dati.indexOf('\n', inizio);
        if (a < 0) {
            righe.append({dati.mid(inizio), {}});
            break;
        }
        // Only a '\r' just before the '\n' belongs to the ending; on an empty line (a == inizio)
        // the byte before it belongs to the previous line and is not looked at.
        qsizetype fineTesto = (a > inizio && dati[a - 1] == '\r') ? a - 1 : a;
        righe.append({dati.mid(inizio, fineTesto - inizio), dati.mid(fineTesto, a + 1 - fineTesto)});
        inizio = a + 1;
    }
    return righe;
}

// INI names compare without regard to case, as the Windows profile routines do.
bool nomeUguale(QByteArrayView a, const QString &b) {
    return QString::fromLatin1(a.trimmed()).compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or null.
std::optional<QByteArrayView> sezioneDi(const QByteArray &riga) {
    // "[Accesso] ; nota" gives "Accesso", since text after the first ']' is ignored; "[]" gives an
    // empty name, and a '[' with no ']' is no section.
    const QByteArrayView t = QByteArrayView(riga).trimmed();
    if (t.startsWith('[')) {
        const qsizetype chiusa = t.indexOf(']');
        if (chiusa > 0)
            return t.sliced(1, chiusa - 1);
    }
    return std::nullopt;
}

// The name is what comes before the first '=', so "Valore = x" matches "valore", and a line with
// no '=' is never a key.
bool eChiave(const QByteArray &riga, const QString &chiave) {
    const qsizetype uguale = riga.indexOf('=');
    return uguale >= 0 && nomeUguale(QByteArrayView(riga).first(uguale), chiave);
}

struct Posto {
    qsizetype sezione = -1;     // index of the section line
    qsizetype chiave = -1;      // index of the key line
    qsizetype ultimaUtile = -1; // last non-blank line of the section
};

// The search stops at the first section header after the matching one, and of two keys with the
// same name in that section the first one wins.
Posto trova(const QList<Riga> &righe, const QString &sezione, const QString &chiave) {
    Posto p;
    bool dentro = false;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (auto nome = sezioneDi(righe[i].testo)) {
            if (p.sezione >= 0 && dentro)
                break; // a later section of the same name is not looked at
            dentro = nomeUguale(*nome, sezione);
            if (dentro) {
                p.sezione = i;
                // Starting at the header means that a section with no lines yet takes a new key
                // right below it.
                p.ultimaUtile = i;
            }
            continue;
        }
        if (!dentro)
            continue;
        if (!righe[i].testo.trimmed().isEmpty())
            p.ultimaUtile = i;
        if (p.chiave < 0 && eChiave(righe[i].testo, chiave))
            p.chiave = i;
    }
    return p;
}

// The store as it stands; empty when there is none. A store that is not a regular file, or larger than any
// store the program writes, is refused at once rather than read (a named pipe would wait for ever).
QByteArray leggiArchivio(const QString &percorso) {
    const QFileInfo info(percorso);
    // A missing path is an empty store; a dangling symbolic link does not count as missing and
    // goes on to the read.
    if (!info.exists() && !info.isSymLink())
        return {};
    try {
        return FileSicuro::leggiIntero(percorso, kLimiteArchivio);
    } catch (const ErroreLettura &e) {
        throw ErroreLettura("impossibile leggere " + percorso.toStdString() + ": " + e.what());
    }
}

} // namespace

QString leggiValore(const QString &percorso, const QString &sezione, const QString &chiave,
                    const QString &predefinito) {
    const QList<Riga> righe = righeDi(leggiArchivio(percorso));
    const Posto p = trova(righe, sezione, chiave);
    if (p.chiave < 0)
        return predefinito;
    const QByteArray &riga = righe[p.chiave].testo;
    // The value is everything after the first '=', trimmed: "Valore = 3F2A " gives "3F2A".
    return Testo::daCp1252(riga.mid(riga.indexOf('=') + 1).trimmed());
}

void scriviValore(const QString &percorso, const QString &sezione, const QString &chiave, const QString &valore) {
    QByteArray vecchio;
    try {
        // A failed read becomes ErroreScrittura, so callers of the write handle one kind of error.
        vecchio = leggiArchivio(percorso);
    } catch (const ErroreLettura &e) {
        throw ErroreScrittura(e.what());
    }
    QList<Riga> righe = righeDi(vecchio);
    // A new or empty store, or one with any "\r\n", gets "\r\n" on added lines, and otherwise
    // "\n"; so a new store becomes "[Accesso]\r\nValore=…\r\n".
    const QByteArray aCapo = vecchio.contains("\r\n") || vecchio.isEmpty() ? "\r\n" : "\n";
    const QByteArray nuova = Testo::aCp1252(chiave) + '=' + Testo::aCp1252(valore);
    const Posto p = trova(righe, sezione, chiave);
    if (p.chiave >= 0) {
        const QByteArray &riga = righe[p.chiave].testo;
        // The key as spelled, the spacing up to the '=' and the line ending all stay: "valore =
        // old\n" becomes "valore =NEW\n".
        righe[p.chiave].testo = riga.left(riga.indexOf('=') + 1) + Testo::aCp1252(valore);
    } else {
        // Without this, the next line added would run on into the old last line.
        if (!righe.isEmpty() && righe.last().fine.isEmpty())
            righe.last().fine = aCapo;
        if (p.sezione >= 0) {
            if (righe[p.ultimaUtile].fine.isEmpty())
                righe[p.ultimaUtile].fine = aCapo;
            // Inserting after the last non-blank line keeps the blank lines that part this section
            // from the next one below the new key.
            righe.insert(p.ultimaUtile + 1, {nuova, aCapo});
        } else {
            righe.append({'[' + Testo::aCp1252(sezione) + ']', aCapo});
            righe.append({nuova, aCapo});
        }
    }
    QByteArray dati;
    for (const Riga &r : righe)
        dati += r.testo + r.fine;

    try {
        FileSicuro::scriviIntero(percorso, dati, FileSicuro::Bersaglio::ArchivioPassword);
    } catch (const ErroreScrittura &e) {
        throw ErroreScrittura("impossibile scrivere " + percorso.toStdString() + ": " + e.what());
    }
}

bool carattereAmmesso(QChar c) {
    const char16_t u = c.unicode();
    // Both must hold: the code lies in 0x20-0x7E or 0xA0-0xFF, which leaves out 0x7F and
    // 0x80-0x9F, and QChar::isPrint accepts it.
    return ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF)) && c.isPrint();
}

QString motivoPasswordNonAmmessa(const QString &password) {
    // The checks run on the text as it is stored, after Testo::maiuscoleAZ and Testo::subTrim; the
    // length is counted in UTF-16 code units.
    const QString forma = Testo::subTrim(Testo::maiuscoleAZ(password));
    if (forma.size() > Crypt::kLunghezzaMassima)
        return QStringLiteral("Attenzione: la nuova password non può superare i %1 caratteri.")
            .arg(Crypt::kLunghezzaMassima);
    QStringList rifiutati;
    for (qsizetype i = 0; i < forma.size(); ++i) {
        if (carattereAmmesso(forma[i]))
            continue;
        // A character beyond the 16-bit range is one pair of code units: shown whole, once.
        const qsizetype passo = forma[i].isHighSurrogate() && i + 1 < forma.size() ? 2 : 1;
        const QString c = forma.mid(i, passo);
        i += passo - 1;
        // A single unprintable unit is shown by its code, so a tab reads "U+0009"; a surrogate
        // pair is shown as it is.
        const QString mostrato = c[0].isPrint() || c.size() == 2
                                     ? c
                                     : QStringLiteral("U+%1").arg(c[0].unicode(), 4, 16, QLatin1Char('0')).toUpper();
        // Each refused character is listed once, however often it occurs.
        if (!rifiutati.contains(mostrato))
            rifiutati.append(mostrato);
    }
    if (rifiutati.isEmpty())
        return {};
    return QStringLiteral("Attenzione: la nuova password contiene caratteri che non possono essere memorizzati "
                          "esattamente e che quindi non potrebbero più essere digitati per accedere: %1\r\n\r\n"
                          "Sono ammessi le lettere, le cifre, gli spazi interni, la punteggiatura comune e le lettere "
                          "accentate dell'Europa occidentale (come à, è, é, ì, ò, ù, ç, ñ, ß).")
        .arg(rifiutati.join(QStringLiteral(" ")));
}

QString subLeggiCifrata(const QString &percorso) {
    return leggiValore(percorso, kSezione, kChiave);
}

QString subLeggiPassword(const QString &percorso) {
    // The hex text is deciphered first, and the result then goes through Testo::subTrim.
    return Testo::subTrim(Crypt::subDecifra(subLeggiCifrata(percorso)));
}

void subScriviPassword(const QString &percorso, const QString &password) {
    // Never a password that could not be typed back.
    if (const QString motivo = motivoPasswordNonAmmessa(password); !motivo.isEmpty())
        throw ErroreConversione(motivo.toStdString());
    // The cipher gets the password as it was passed in, and its output is trimmed before it is
    // stored under kSezione and kChiave.
    scriviValore(percorso, kSezione, kChiave, Testo::subTrim(Crypt::subCifra(password)));
}

} // namespace ArchivioPassword
