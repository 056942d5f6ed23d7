/*
 * Edits a record's three attachment slots: each slot has a read-only file name, a description, and
 * buttons to remove the name, browse for a file and open it. Sfoglia copies the chosen file into
 * the attachments folder under the name the record can keep, through copiaSicura, and restores the
 * slot's previous name when that fails. Applica stores the six trimmed texts in m_applicati and
 * closes only when the window was opened from a record (lblMemory holding "dvd"); otherwise it
 * does nothing. Removing a slot only clears its name; files in the folder are never deleted here.
 */
#include "AllegaCartella.h"

#include "Allegati.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "FileSicuro.h"
#include "Messaggi.h"
#include "Motivo.h"
#include "OpenURL.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "Testo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kSovrascrivi =
    QStringLiteral("Attenzione: nella cartella dei documenti allegati è presente un file con lo stesso nome.\r\n\r\n"
                   "Si vuole sovrascrivere il file esistente?");
const QString kCopiaFallita =
    QStringLiteral("Attenzione: non è stato possibile copiare il file nella cartella dei documenti allegati.");
const QString kTitoloDialogo = QStringLiteral("Selezionare il file da allegare:");
const QString kFiltroDialogo = QStringLiteral("Tutti i file (*.*)|*.*");
const QString kModoDVD = QStringLiteral("dvd");
// %1 is the name the file is actually stored under.
const QString kNomeAdattato =
    QStringLiteral("Il nome del file è troppo lungo o contiene caratteri che la scheda non può conservare: il file "
                   "viene allegato con il nome «%1».");

// The slots, top to bottom: their number in the names and captions, the two record fields they edit.
struct DefinizioneAllegato {
    const char *numero;
    Campo file, descrizione;
};
// Row order is both screen order and the index into allegati; campo() maps record fields back to
// slots through it.
constexpr DefinizioneAllegato kAllegati[] = {
    {"01", Campo::File01, Campo::Desc01},
    {"02", Campo::File02, Campo::Desc02},
    {"03", Campo::File03, Campo::Desc03},
};

// Pixels: slot n starts at kPrimoY + n * kPasso, so the third at 80 + 2 * 119 = 318, and the
// buttons sit at 80 + 3 * 119 + 10 = 447.
constexpr int kSinistra = 16, kPrimoY = 80, kAltezzaBox = 113, kPasso = 119, kLarghezzaBox = 577;

// Copies through a temporary file in the target folder and a rename: a failure or a crash leaves the
// file that was there, never half a file.
bool copiaSicura(const QString &sorgente, const QString &destinazione, QString *errore) {
    QFile ingresso(sorgente);
    // A named pipe or a device would keep the window waiting for ever, or never end.
    if (!Piattaforma::apriFileNormale(ingresso, errore))
        return false;
    FileSicuro uscita(destinazione, FileSicuro::Bersaglio::Allegato);
    if (!uscita.apri()) {
        *errore = uscita.errore();
        return false;
    }
    // One reused 1 MiB buffer, left uninitialized because each read overwrites what it uses.
    QByteArray blocco(1 << 20, Qt::Uninitialized);
    for (;;) {
        // read gives -1 on error and 0 at the end of the file.
        const qint64 letti = ingresso.read(blocco.data(), blocco.size());
        if (letti < 0) {
            *errore = Motivo::italiano(ingresso.errorString());
            return false; // the temporary file goes with the writer
        }
        if (letti == 0)
            break;
        if (!uscita.scrivi(blocco.constData(), letti)) {
            *errore = uscita.errore();
            return false;
        }
    }
    if (!uscita.conferma()) {
        *errore = uscita.errore();
        return false;
    }
    return true;
}
} // namespace

// Fixed-size window: builds the three slots in a loop, chains the tab order across them into
// Applica and Annulla, then fills the fields from testi.
TfrmAllegaCartella::TfrmAllegaCartella(QWidget *proprietario, Chiamante chiamante, const TestiAllegati &testi)
    : FinestraBase(QStringLiteral("frmAllegaCartella"), QStringLiteral(" Allega file"), {634, 534},
                   Presentazione::Fissa, {609, 503}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite, proprietario) {
    QWidget *p = panContainer();
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpLogo"), {kSinistra, 12, kLarghezzaBox, 60}, Colori::claSteelblue,
                   QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {kSinistra, 12, 250, 60}, Disegni::logo({250, 60}));

    const QFont titoletto = carattere(QStringLiteral("Verdana"), 9, true);
    const QFont nome = carattere(QStringLiteral("Verdana"), 10, true);
    const QFont descrizione = carattere(QStringLiteral("Verdana"), 12, true);
    QWidget *precedente = nullptr;
    for (int n = 0; n < 3; ++n) {
        const DefinizioneAllegato &d = kAllegati[n];
        const QString num = QString::fromLatin1(d.numero);
        // E.g. "2° file allegato:" for the second slot.
        const QString ordinale = QString::number(n + 1) + QStringLiteral("° file allegato:");
        const int y = kPrimoY + n * kPasso;
        new Rettangolo(p, QStringLiteral("shpAllegato") + num, {kSinistra, y, kLarghezzaBox, kAltezzaBox},
                       QColor(0xA8, 0xCA, 0xE5), Colori::claWhite, QColor(0xA8, 0xCA, 0xE5));
        const int x = kSinistra + 12;
        Allegato &a = allegati[std::size_t(n)];

        QLabel *capFile = etichetta(p, QStringLiteral("lblFile") + num, QStringLiteral("Nome ") + ordinale,
                                    {x, y + 6, 338, 18}, titoletto, Colori::blu);
        a.txtFile = new QLineEdit(p);
        a.txtFile->setObjectName(QStringLiteral("txtFile") + num);
        a.txtFile->setGeometry(x, y + 26, 338, 22);
        // Read-only: a name only comes from testi, from Sfoglia or from the delete picture.
        a.txtFile->setReadOnly(true);
        a.txtFile->setFont(nome);
        a.txtFile->setStyleSheet(QStringLiteral("QLineEdit { color: #808080; background: white; }"));
        didascalia(capFile, a.txtFile);
        a.imgCancella =
            new PulsanteFigura(p, QStringLiteral("imgCancella") + num, {x + 344, y + 26, 22, 22}, Disegni::cestino(22),
                               QStringLiteral("Togli ") + QString::number(n + 1) + QStringLiteral("° file"));
        a.btnSfoglia =
            pulsante(p, QStringLiteral("btnSfoglia") + num, QStringLiteral("Sfoglia..."), {x + 374, y + 23, 86, 28});
        a.btnApri = pulsante(p, QStringLiteral("btnApri") + num, QStringLiteral("Apri"), {x + 466, y + 23, 86, 28});
        // Starts disabled; the texts are filled only after the textChanged connections exist, so
        // txtFileChange enables Apri for every non-empty name.
        a.btnApri->setEnabled(false);
        QLabel *capDesc = etichetta(p, QStringLiteral("lblDesc") + num, QStringLiteral("Descrizione ") + ordinale,
                                    {x, y + 56, 552, 18}, titoletto, Colori::blu);
        a.txtDesc = new QLineEdit(p);
        a.txtDesc->setObjectName(QStringLiteral("txtDesc") + num);
        a.txtDesc->setGeometry(x, y + 76, 552, 22);
        a.txtDesc->setFont(descrizione);
        didascalia(capDesc, a.txtDesc);

        // Slot by slot: name, its delete picture, Sfoglia, Apri, description.
        for (QWidget *w : {static_cast<QWidget *>(a.txtFile), static_cast<QWidget *>(a.imgCancella),
                           static_cast<QWidget *>(a.btnSfoglia), static_cast<QWidget *>(a.btnApri),
                           static_cast<QWidget *>(a.txtDesc)}) {
            if (precedente)
                setTabOrder(precedente, w);
            precedente = w;
        }
        // n is captured by value, so each slot's handlers act on that slot only.
        connect(a.txtFile, &QLineEdit::textChanged, this, [this, n] { txtFileChange(n); });
        connect(a.imgCancella, &QAbstractButton::clicked, this, [this, n] { imgCancellaClick(n); });
        connect(a.btnSfoglia, &QAbstractButton::clicked, this, [this, n] { btnSfogliaClick(n); });
        connect(a.btnApri, &QAbstractButton::clicked, this, [this, n] { btnApriClick(n); });
    }
    txtFile01 = allegati[0].txtFile;
    txtFile02 = allegati[1].txtFile;
    txtFile03 = allegati[2].txtFile;
    txtDesc01 = allegati[0].txtDesc;
    txtDesc02 = allegati[1].txtDesc;
    txtDesc03 = allegati[2].txtDesc;

    const int basso = kPrimoY + 3 * kPasso + 10;
    const int destra = kSinistra + kLarghezzaBox;
    btnApplica =
        pulsante(p, QStringLiteral("btnApplica"), QStringLiteral("Applica e chiudi"), {destra - 154, basso, 154, 32});
    btnAnnulla =
        pulsante(p, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), {destra - 154 - 10 - 126, basso, 126, 32});
    setTabOrder(precedente, btnApplica);
    setTabOrder(btnApplica, btnAnnulla);
    // The hidden label records the caller, "dvd" for a record and "avvio" otherwise;
    // btnApplicaClick reads it back.
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"),
                                  chiamante == Chiamante::Scheda ? kModoDVD : QStringLiteral("avvio"));
    // testi[i] goes to the i-th field counted from File01, and campo() finds whichever slot field
    // that is.
    for (std::size_t i = 0; i < testi.size(); ++i)
        campo(campoN(int(Campo::File01) + int(i)))->setText(Testo::subTrim(testi[i]));

    connect(btnApplica, &QAbstractButton::clicked, this, &TfrmAllegaCartella::btnApplicaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &TfrmAllegaCartella::btnAnnullaClick);
}

// Null for a field that belongs to no slot.
QLineEdit *TfrmAllegaCartella::campo(Campo c) const {
    for (std::size_t n = 0; n < allegati.size(); ++n) {
        if (kAllegati[n].file == c)
            return allegati[n].txtFile;
        if (kAllegati[n].descrizione == c)
            return allegati[n].txtDesc;
    }
    return nullptr;
}

// Keeps the trimmed text after the last '/' or '\\', so "C:\\doc\\a.pdf" gives "a.pdf"; "." and
// ".." give empty, so a name cannot point at the folder or its parent.
QString TfrmAllegaCartella::nomeNudo(const QString &nome) {
    const QString t = Testo::subTrim(nome);
    const qsizetype taglio = std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\'));
    const QString nudo = Testo::subTrim(t.mid(taglio + 1));
    if (nudo == QStringLiteral(".") || nudo == QStringLiteral(".."))
        return {};
    return nudo;
}

void TfrmAllegaCartella::txtFileChange(int n) {
    Allegato &a = allegati[std::size_t(n)];
    a.btnApri->setEnabled(!Testo::subTrim(a.txtFile->text()).isEmpty());
}

void TfrmAllegaCartella::imgCancellaClick(int n) {
    // Only the slot forgets the file: another record may still refer to it.
    allegati[std::size_t(n)].txtFile->clear();
}

// A stored name that contains separators opens only its last component inside the attachments
// folder.
void TfrmAllegaCartella::btnApriClick(int n) {
    const QString nome = nomeNudo(allegati[std::size_t(n)].txtFile->text());
    if (nome.isEmpty())
        return;
    TMisc::Open(u'"' + Percorsi::cartellaAllegati() + nome + u'"');
}

void TfrmAllegaCartella::btnSfogliaClick(int n) {
    DialogoFile dialogo;
    dialogo.titolo = kTitoloDialogo;
    dialogo.filtro = kFiltroDialogo;
    const QString scelto = subScegliFile(dialogo, this);
    // An empty choice means the dialog was cancelled.
    if (scelto.isEmpty())
        return;
    const QString nomeScelto = nomeNudo(QFileInfo(scelto).fileName());
    if (nomeScelto.isEmpty())
        return;
    const QString cartella = Percorsi::cartellaAllegati();
    // The copy is made under the name the record keeps, so the record always names its file.
    const QString nome = Allegati::nomeConservato(nomeScelto, cartella);
    if (nome != nomeScelto)
        subInforma(kNomeAdattato.arg(nome), this);
    QLineEdit *txtFile = allegati[std::size_t(n)].txtFile;
    // Kept so a failed copy can put the slot back as it was.
    const QString prima = txtFile->text();
    txtFile->setText(nome);

    QString errore;
    const QString destinazione = cartella + nome;
    bool riuscita = true;
    if (!QDir().mkpath(cartella)) {
        errore = QStringLiteral("Impossibile creare la cartella ") + QDir::toNativeSeparators(cartella);
        riuscita = false;
    } else if (QFileInfo::exists(destinazione)) {
        // When the person declines, riuscita stays true and the slot names the file of that name
        // already in the folder.
        const bool sovrascrivi = subChiedi(kSovrascrivi, this);
        // A file chosen from the folder itself is already in place: copying it onto itself could only harm it.
        if (sovrascrivi && !Piattaforma::stessoFile(scelto, destinazione))
            riuscita = copiaSicura(scelto, destinazione, &errore);
    } else {
        riuscita = copiaSicura(scelto, destinazione, &errore);
    }
    if (!riuscita) {
        // The slot must not name a file that is not there.
        txtFile->setText(prima);
        subErrore(kCopiaFallita + QStringLiteral("\r\n\r\n") + errore, this);
    }
}

// The texts are trimmed before they are stored; when not opened from a record the window stays
// open and nothing is stored.
void TfrmAllegaCartella::btnApplicaClick() {
    if (Testo::subTrim(lblMemory->text()) != kModoDVD)
        return;
    TestiAllegati testi;
    for (std::size_t i = 0; i < testi.size(); ++i)
        testi[i] = Testo::subTrim(campo(campoN(int(Campo::File01) + int(i)))->text());
    m_applicati = testi;
    close();
}

// Closes without setting m_applicati.
void TfrmAllegaCartella::btnAnnullaClick() {
    close();
}
