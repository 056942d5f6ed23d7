#include "ApriDVD.h"

#include "Disegni.h"
#include "Guida.h"
#include "Messaggi.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QCloseEvent>
#include <QFile>

namespace {
const QString kElencoVuoto = QStringLiteral("Attenzione: l'elenco non contiene nessuna collezione di DVD.");
const QString kNessunaDaAprire = QStringLiteral("Attenzione: selezionare la collezione di DVD dall'elenco prima di "
                                                "premere il pulsante Apri archivio.");
const QString kNessunaDaEliminare = QStringLiteral("Attenzione: selezionare dall'elenco la collezione di DVD da "
                                                   "eliminare prima di premere il pulsante del cestino.");
const QString kConfermaElimina = QStringLiteral(
    "Si sta per eliminare la collezione di DVD selezionata. Si ricorda che il file eliminato non potrà essere "
    "recuperato.\r\n\r\nSi conferma l'eliminazione dell'archivio?");
const QString kEliminata = QStringLiteral("La collezione di DVD è stata eliminata con successo.");
const QString kNonEliminata =
    QStringLiteral("Attenzione: non è stato possibile eliminare la collezione di DVD selezionata.");
const QString kModoAvvio = QStringLiteral("avvio");
const QString kModoDVD = QStringLiteral("dvd");
} // namespace

TfrmApriDVD::TfrmApriDVD()
    : FinestraBase(QStringLiteral("frmApriDVD"), QStringLiteral(" Cinarca 5.0 - Apertura collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {995, 692}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite) {
    chiudiConEsc();
    QWidget *p = panContainer();
    riempi(p, Colori::claSteelblue);
    new Rettangolo(p, QStringLiteral("bkgIstruzioni"), {16, 16, 963, 150}, Colori::claWhite);
    new Rettangolo(p, QStringLiteral("bkgElenco"), {16, 182, 963, 408}, Colori::claWhite);
    bkgLista = new Rettangolo(p, QStringLiteral("bkgLista"), {26, 238, 943, 318}, Colori::claBlanchedalmond, QColor(),
                              QColor(0xE0, 0xC8, 0xA0));
    bkgAnnulla = new Rettangolo(p, QStringLiteral("bkgAnnulla"), {16, 604, 300, 76}, Colori::claBlanchedalmond,
                                QColor(), Colori::claWhite);
    bkgApri = new Rettangolo(p, QStringLiteral("bkgApri"), {679, 604, 300, 76}, Colori::claBlanchedalmond, QColor(),
                             Colori::claWhite);

    icoIstruzioni = new Immagine(
        p, QStringLiteral("icoIstruzioni"), {24, 20, 800, 142},
        Disegni::istruzioni(
            {800, 142}, QStringLiteral("Apertura collezione DVD"),
            {QStringLiteral("Selezionare la collezione di DVD nell'elenco sottostante e premere Apri archivio."),
             QStringLiteral("Fare clic sull'icona del cestino per eliminare la collezione di DVD selezionata."),
             QStringLiteral("Premere Annulla per uscire da questa schermata senza aprire una collezione di DVD.")}));
    icoIcona04 = new Immagine(p, QStringLiteral("icoIcona04"), {851, 84, 72, 72}, Disegni::disco(72));
    icoMano = new Immagine(p, QStringLiteral("icoMano"), {84, 190, 42, 42}, Disegni::mano(42));
    btnElimina = new PulsanteFigura(p, QStringLiteral("btnElimina"), {30, 188, 44, 44}, Disegni::cestino(44),
                                    QStringLiteral("Elimina collezione"));
    imgGuida = new PulsanteFigura(p, QStringLiteral("imgGuida"), {923, 188, 44, 44},
                                  Disegni::icona(Disegni::Icona::Guida, 44), QStringLiteral("Guida"));
    QLabel *lblElenco = etichetta(p, QStringLiteral("lblElenco"), QStringLiteral("Collezioni di DVD disponibili"),
                                  {136, 196, 700, 28}, carattere(QStringLiteral("Verdana"), 12, true), Colori::blu);

    lstFiles = new QListWidget(p);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setGeometry(34, 248, 926, 298);
    lstFiles->setFont(carattere(QStringLiteral("Courier New"), 14));
    lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFiles->setStyleSheet(QStringLiteral("QListWidget { color: #000000; background: white; }"));
    didascalia(lblElenco, lstFiles);
    lblCreati = etichetta(p, QStringLiteral("lblCreati"), QStringLiteral("Sono state create 0 collezioni di DVD."),
                          {34, 558, 926, 26}, carattere(QStringLiteral("Verdana"), 11, true), Colori::claGreen);

    btnAnnulla = new PulsanteFigura(p, QStringLiteral("btnAnnulla"), {36, 616, 260, 52},
                                    Disegni::pulsanteLargo({260, 52}, QStringLiteral("Annulla"), true),
                                    QStringLiteral("Annulla"));
    btnApri = new PulsanteFigura(p, QStringLiteral("btnApri"), {699, 616, 260, 52},
                                 Disegni::pulsanteLargo({260, 52}, QStringLiteral("Apri archivio")),
                                 QStringLiteral("Apri archivio"));
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), QString());
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"), kModoAvvio);

    connect(btnApri, &QAbstractButton::clicked, this, &TfrmApriDVD::btnApriClick);
    connect(btnElimina, &QAbstractButton::clicked, this, &TfrmApriDVD::btnEliminaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &TfrmApriDVD::btnAnnullaClick);
    connect(imgGuida, &QAbstractButton::clicked, this, &TfrmApriDVD::imgGuidaClick);
}

void TfrmApriDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    FormShow();
}

void TfrmApriDVD::FormShow() {
    lblMemory->setText(kModoAvvio);
    lblFile->clear();
    subElencaCollezioni();
}

void TfrmApriDVD::subElencaCollezioni() {
    lstFiles->clear();
    const QStringList nomi = Percorsi::elencaCollezioni(Percorsi::cartellaProgramma());
    lstFiles->addItems(nomi);
    // The first collection is selected and the list has the focus: arrow keys choose, Enter opens.
    lstFiles->setCurrentRow(lstFiles->count() > 0 ? 0 : -1);
    lstFiles->setFocus();
    lblCreati->setText(QStringLiteral("Sono state create ") + QString::number(lstFiles->count()) +
                       QStringLiteral(" collezioni di DVD."));
}

QString TfrmApriDVD::percorsoSelezionato() const {
    const QList<QListWidgetItem *> scelte = lstFiles->selectedItems();
    return scelte.isEmpty() ? QString() : Percorsi::cartellaProgramma() + Testo::subTrim(scelte.first()->text());
}

void TfrmApriDVD::btnApriClick() {
    if (lstFiles->count() == 0) {
        subAvvisa(kElencoVuoto, this);
        return;
    }
    if (lstFiles->selectedItems().isEmpty()) {
        subAvvisa(kNessunaDaAprire, this);
        return;
    }
    lblFile->setText(percorsoSelezionato());
    lblMemory->setText(kModoDVD);
    close();
}

void TfrmApriDVD::btnEliminaClick() {
    if (lstFiles->count() == 0) {
        subAvvisa(kElencoVuoto, this);
        return;
    }
    if (lstFiles->selectedItems().isEmpty()) {
        subAvvisa(kNessunaDaEliminare, this);
        return;
    }
    if (!subChiedi(kConfermaElimina, this))
        return;
    lblFile->setText(percorsoSelezionato());
    QFile file(lblFile->text());
    if (!file.remove()) {
        // The list then shows the folder as it is: the file may have gone, or may still be there.
        subErrore(kNonEliminata + QStringLiteral("\r\n\r\n") + Motivo::italiano(file.errorString()), this);
    } else {
        subInforma(kEliminata, this);
    }
    lblMemory->setText(kModoAvvio);
    lblFile->clear();
    subElencaCollezioni();
}

void TfrmApriDVD::btnAnnullaClick() {
    close();
}

void TfrmApriDVD::imgGuidaClick() {
    apriModale<TfrmGuida>(this, Guida::Argomento::Collezione);
}

void TfrmApriDVD::FormClose() {
    if (Testo::subTrim(lblMemory->text()) != kModoDVD || lstFiles->selectedItems().isEmpty()) {
        emit chiusa();
        return;
    }
    const QString riga = lstFiles->selectedItems().first()->text();
    lblFile->setText(percorsoSelezionato());
    emit collezioneScelta(lblFile->text(), riga.left(riga.size() - 4));
}

void TfrmApriDVD::closeEvent(QCloseEvent *e) {
    FormClose();
    e->accept();
}
