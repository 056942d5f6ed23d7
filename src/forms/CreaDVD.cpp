/*
 * Builds the maximised window where a person names a new collection, and creates that collection's
 * empty file. The name field drops forbidden characters both as they are typed (txtFileKeyDown,
 * through tastoGiu) and after a paste (filtraIncollato). The create button, or Enter in the field,
 * runs btnApplicaClick. It checks the trimmed name, keeps the derived path in the hidden lblFile,
 * and creates the file only when nothing is at that path; on success it informs the person and
 * closes. Every close goes through closeEvent, which emits chiusa, and every show empties and
 * focuses the field.
 */
#include "CreaDVD.h"

#include "Disegni.h"
#include "Guida.h"
#include "Messaggi.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

namespace {
// Messages of btnApplicaClick; kNonCreata is followed by the Italian reason of the file error.
const QString kNomeVuoto = QStringLiteral(
    "Attenzione: per creare il nuovo archivio è necessario indicare il nome della nuova collezione di DVD.");
const QString kNomeUsato = QStringLiteral(
    "Attenzione: il nome della collezione di DVD indicato è già stato utilizzato in precedenza.\r\n\r\nInserire un "
    "nome diverso oppure, se si desidera aprire una collezione di DVD già creata, premere il pulsante Apri "
    "collezione esistente.");
const QString kNomeNonAmmesso =
    QStringLiteral("Attenzione: il nome della collezione di DVD contiene caratteri non ammessi.");
const QString kCreata = QStringLiteral(
    "Il file di archivio relativo alla nuova collezione di DVD è stato creato con successo.\r\n\r\nE' ora possibile "
    "visualizzarlo nell'elenco delle collezioni esistenti.");
const QString kNonCreata =
    QStringLiteral("Attenzione: non è stato possibile creare il file di archivio della nuova collezione di DVD.");
} // namespace

TfrmCreaDVD::TfrmCreaDVD()
    : FinestraBase(QStringLiteral("frmCreaDVD"), QStringLiteral(" Cinarca 5.0 - Creazione collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {995, 692}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite) {
    // Every control is a child of the 995 by 692 panel, so the coordinates below are panel
    // coordinates.
    QWidget *p = panContainer();
    const QColor almond = QColor(0xFF, 0xEB, 0xCD);
    bkgSfondo01 = new Rettangolo(p, QStringLiteral("bkgSfondo01"), {0, 0, 995, 692}, Colori::claSteelblue);
    bkgSfondo02 = new Rettangolo(p, QStringLiteral("bkgSfondo02"), {16, 16, 963, 150}, Colori::claWhite);
    bkgSfondo03 = new Rettangolo(p, QStringLiteral("bkgSfondo03"), {16, 182, 963, 402}, Colori::claWhite);
    bkgSfondo04 =
        new Rettangolo(p, QStringLiteral("bkgSfondo04"), {16, 600, 300, 76}, almond, QColor(), Colori::claWhite);
    bkgSfondo05 =
        new Rettangolo(p, QStringLiteral("bkgSfondo05"), {679, 600, 300, 76}, almond, QColor(), Colori::claWhite);

    icoIstruzioni =
        new Immagine(p, QStringLiteral("icoIstruzioni"), {24, 22, 800, 138},
                     Disegni::istruzioni(
                         {800, 138}, QStringLiteral("Creazione collezione DVD"),
                         {QStringLiteral("Digitare il nome della nuova collezione di DVD e premere Crea collezione."),
                          QStringLiteral("Premere Annulla per tornare alla schermata iniziale senza creare una "
                                         "collezione di DVD.")}));
    imgGuida = new PulsanteFigura(p, QStringLiteral("imgGuida"), {919, 26, 48, 48},
                                  Disegni::icona(Disegni::Icona::Guida, 48), QStringLiteral("Guida"));
    icoIcona04 = new Immagine(p, QStringLiteral("icoIcona04"), {851, 84, 72, 72}, Disegni::disco(72));
    icoIcona03 = new Immagine(p, QStringLiteral("icoIcona03"), {407, 200, 180, 180}, Disegni::illustrazioneCrea(180));

    QLabel *lblNomeCollezione =
        etichetta(p, QStringLiteral("lblNomeCollezione"), QStringLiteral("Nome della nuova collezione di DVD:"),
                  {110, 400, 775, 28}, carattere(QStringLiteral("Verdana"), 12, true), Colori::blu);
    icoMano = new Immagine(p, QStringLiteral("icoMano"), {40, 436, 60, 60}, Disegni::mano(60));
    bkgFile = new Rettangolo(p, QStringLiteral("bkgFile"), {110, 432, 775, 68}, Colori::claSteelblue, Colori::claWhite,
                             Colori::claSteelblue);
    txtFile = new CampoTesto(p, QStringLiteral("txtFile"), {124, 444, 747, 44},
                             carattere(QStringLiteral("Verdana"), 16, true));
    stileCampo(txtFile);
    didascalia(lblNomeCollezione, txtFile);
    // Hidden working state: btnApplicaClick empties it first, then holds the full path of the file
    // about to be created.
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), QString());

    btnAnnulla = new PulsanteFigura(p, QStringLiteral("btnAnnulla"), {36, 612, 260, 52},
                                    Disegni::pulsanteLargo({260, 52}, QStringLiteral("Annulla"), true),
                                    QStringLiteral("Annulla"));
    btnApplica = new PulsanteFigura(p, QStringLiteral("btnApplica"), {699, 612, 260, 52},
                                    Disegni::pulsanteLargo({260, 52}, QStringLiteral("Crea collezione")),
                                    QStringLiteral("Crea collezione"));

    // FormCreate: the name is at most 250 characters.
    txtFile->setMaxLength(250);
    // A true return swallows the key, so a typed forbidden character never reaches the field.
    txtFile->tastoGiu = [this](QKeyEvent *e) { return txtFileKeyDown(e); };
    // textEdited comes from the person's edits, pastes included, but not from setText, so the
    // setText inside filtraIncollato does not call it again.
    connect(txtFile, &QLineEdit::textEdited, this, &TfrmCreaDVD::filtraIncollato);
    connect(btnApplica, &QAbstractButton::clicked, this, &TfrmCreaDVD::btnApplicaClick);
    // Enter in the name creates the collection, as the button does.
    connect(txtFile, &QLineEdit::returnPressed, this, &TfrmCreaDVD::btnApplicaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &TfrmCreaDVD::btnAnnullaClick);
    connect(imgGuida, &QAbstractButton::clicked, this, &TfrmCreaDVD::imgGuidaClick);
}

void TfrmCreaDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    FormShow();
}

// Runs on every show, so a window shown again never keeps the previous name.
void TfrmCreaDVD::FormShow() {
    txtFile->clear();
    activateWindow();
    txtFile->setFocus();
}

// The key's text may hold several characters; one forbidden among them swallows the whole key.
// Keys with no text, such as arrows or Backspace, pass because any_of over an empty range is
// false.
bool TfrmCreaDVD::txtFileKeyDown(QKeyEvent *e) {
    const QString testo = e->text();
    return std::any_of(testo.begin(), testo.end(), Percorsi::carattereVietato);
}

void TfrmCreaDVD::filtraIncollato(const QString &testo) {
    // Text that arrives by pasting passes the same filter as typed text.
    QString pulito = testo;
    pulito.removeIf(Percorsi::carattereVietato);
    if (pulito == testo)
        return;
    // The cursor moves back by the number of characters removed, never below 0: five characters
    // with two removed and the cursor at 5 leave three characters with the cursor at 3.
    const int cursore = txtFile->cursorPosition() - int(testo.size() - pulito.size());
    txtFile->setText(pulito);
    txtFile->setCursorPosition(std::max(0, cursore));
}

// Checks run in order (empty, not admitted, too long, already present), and each failure warns and
// returns before any file is touched.
void TfrmCreaDVD::btnApplicaClick() {
    lblFile->clear();
    const QString nome = Testo::subTrim(txtFile->text());
    if (nome.isEmpty()) {
        subAvvisa(kNomeVuoto, this);
        txtFile->setFocus();
        return;
    }
    // The name becomes a file name in the program folder: it may not lead out of it.
    if (!Percorsi::nomeAmmesso(nome)) {
        subAvvisa(kNomeNonAmmesso, this);
        txtFile->setFocus();
        return;
    }
    // Every file the collection brings with it must be possible: a name that fits only the collection file
    // would fail at the first save or poster.
    if (const QString motivo = Percorsi::motivoNomeTroppoLungo(nome); !motivo.isEmpty()) {
        subAvvisa(motivo, this);
        txtFile->setFocus();
        return;
    }
    lblFile->setText(Percorsi::percorsoCollezione(nome));
    // The path is read back from the label, so the path tested and the path opened are the same
    // trimmed text.
    const QString percorso = Testo::subTrim(lblFile->text());
    // A link whose target is missing makes exists() false, so isSymLink is tested too and such a
    // name counts as used.
    if (QFileInfo::exists(percorso) || QFileInfo(percorso).isSymLink()) {
        subAvvisa(kNomeUsato, this);
        return;
    }
    QFile file(percorso);
    // NewOnly: never empty a file that appeared meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        subErrore(kNonCreata + QStringLiteral("\r\n\r\n") + Motivo::italiano(file.errorString()), this);
        txtFile->setFocus();
        return;
    }
    // Nothing is written: the new collection file has zero bytes, a collection with no records.
    file.close();
    subInforma(kCreata, this);
    // Closing goes through closeEvent, so the opener hears chiusa after a successful creation too.
    close();
}

void TfrmCreaDVD::btnAnnullaClick() {
    close();
}

// The help window is modal and is destroyed as soon as it closes.
void TfrmCreaDVD::imgGuidaClick() {
    apriModale<TfrmGuida>(this, Guida::Argomento::Collezione);
}

void TfrmCreaDVD::FormClose() {
    emit chiusa();
}

// The close is never refused; chiusa is emitted before the window goes.
void TfrmCreaDVD::closeEvent(QCloseEvent *e) {
    FormClose();
    e->accept();
}
