/*
 * Runs the startup window that lists the DVD collection files in the program folder, and lets the
 * person open, delete, back up or restore one. Each time the window is shown, FormShow settles
 * interrupted operations in the folder and rebuilds the list. Every action on a listed collection
 * first passes subSceltaUsabile, which also offers to rename a file whose name is not UTF-8. Two
 * hidden labels carry the outcome to closing: lblFile holds the chosen path and lblMemory the mode
 * tag. Opening sets the tag to "dvd" and closes; closeEvent then calls FormClose, which emits
 * collezioneScelta for that tag and chiusa otherwise.
 */
#include "ApriDVD.h"

#include "Archivio.h"
#include "CopiaSicurezza.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "DisegniImporta.h"
#include "Domande.h"
#include "Guida.h"
#include "Messaggi.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tuple>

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
const QString kNessunaDaCopiare = QStringLiteral("Attenzione: selezionare dall'elenco la collezione di DVD di cui "
                                                 "salvare la copia di sicurezza.");
const QString kTitoloSalva = QStringLiteral(" Salva copia di sicurezza");
const QString kTitoloRipristina = QStringLiteral(" Ripristina copia di sicurezza");
const QString kFiltroCopia = QStringLiteral("Copia di sicurezza di Cinarca (*.zip)|*.zip");
// lblMemory holds one of these two tags. Only "dvd", present at close, makes FormClose report a
// chosen collection.
const QString kModoAvvio = QStringLiteral("avvio");
const QString kModoDVD = QStringLiteral("dvd");
} // namespace

// Lays out every control at fixed coordinates inside the container panel. The constructor leaves
// the list empty: FormShow fills it on each show.
TfrmApriDVD::TfrmApriDVD()
    : FinestraBase(QStringLiteral("frmApriDVD"), QStringLiteral(" Cinarca 5.0 - Apertura collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {995, 692}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite) {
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
    btnSalvaCopia = new PulsanteFigura(
        p, QStringLiteral("btnSalvaCopia"), {819, 188, 44, 44}, Disegni::copiaSicurezza(44, false),
        QStringLiteral("Salva copia di sicurezza"),
        QStringLiteral("Salva in un file zip la collezione selezionata con le sue locandine e i suoi allegati."));
    btnRipristinaCopia = new PulsanteFigura(
        p, QStringLiteral("btnRipristinaCopia"), {871, 188, 44, 44}, Disegni::copiaSicurezza(44, true),
        QStringLiteral("Ripristina copia"),
        QStringLiteral("Ripristina una collezione, con locandine e allegati, da una copia di sicurezza."));
    // Pictures a person must find without knowing them: a word under each and their hover text as a tooltip.
    for (auto [pulsante, nome, parola, x] : {std::tuple{btnSalvaCopia, "lblSalvaCopia", "Salva copia", 811},
                                             std::tuple{btnRipristinaCopia, "lblRipristinaCopia", "Ripristina", 867}}) {
        pulsante->setToolTip(pulsante->accessibleDescription());
        QLabel *l = etichetta(p, QLatin1String(nome), QString::fromUtf8(parola), {x, 233, 56, 14},
                              carattere(QStringLiteral("Verdana"), 7), Colori::blu, Qt::AlignCenter);
        // The word under the picture gets the button's accessible name, so both announce the same
        // action.
        l->setAccessibleName(pulsante->accessibleName());
    }
    imgGuida = new PulsanteFigura(p, QStringLiteral("imgGuida"), {923, 188, 44, 44},
                                  Disegni::icona(Disegni::Icona::Guida, 44), QStringLiteral("Guida"));
    QLabel *lblElenco = etichetta(p, QStringLiteral("lblElenco"), QStringLiteral("Collezioni di DVD disponibili"),
                                  {136, 196, 660, 28}, carattere(QStringLiteral("Verdana"), 12, true), Colori::blu);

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
    // Hidden labels used as state. lblFile receives the selected path just before it is reported
    // or deleted; lblMemory starts in the "avvio" mode.
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), QString());
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"), kModoAvvio);

    connect(btnApri, &QAbstractButton::clicked, this, &TfrmApriDVD::btnApriClick);
    // Enter or a double click on a collection opens it, as the button does.
    connect(lstFiles, &QListWidget::itemActivated, this, &TfrmApriDVD::btnApriClick);
    connect(btnElimina, &QAbstractButton::clicked, this, &TfrmApriDVD::btnEliminaClick);
    connect(btnSalvaCopia, &QAbstractButton::clicked, this, &TfrmApriDVD::btnSalvaCopiaClick);
    connect(btnRipristinaCopia, &QAbstractButton::clicked, this, &TfrmApriDVD::btnRipristinaCopiaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &TfrmApriDVD::btnAnnullaClick);
    connect(imgGuida, &QAbstractButton::clicked, this, &TfrmApriDVD::imgGuidaClick);
}

void TfrmApriDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // Runs on every show, so a window shown again starts afresh, with its mode reset and the
    // folder read anew.
    FormShow();
}

void TfrmApriDVD::FormShow() {
    // Clears any earlier choice, so a plain close after reopening reports no collection.
    lblMemory->setText(kModoAvvio);
    lblFile->clear();
    // What a killed restore, import or deletion left is settled before the list is shown: a collection is
    // listed whole or not at all.
    QStringList avvisi;
    // Warnings are gathered rather than shown one by one, and appear in a single message only
    // after the list is filled.
    ArchivioDVD::recuperaCartella(Percorsi::cartellaProgramma(), &avvisi);
    subElencaCollezioni();
    if (!avvisi.isEmpty())
        subAvvisa(avvisi.join(QStringLiteral("\r\n\r\n")), this);
}

void TfrmApriDVD::subElencaCollezioni(const QString &daSelezionare) {
    lstFiles->clear();
    QStringList nomi = Percorsi::elencaCollezioni(Percorsi::cartellaProgramma());
    lstFiles->addItems(nomi);
    // Collections whose file name another system wrote (not UTF-8) come last, read as Windows-1252 and marked;
    // the program reaches them only once renamed, which the person is offered when choosing one.
    for (const Percorsi::CollezioneStraniera &c : Percorsi::collezioniStraniere(Percorsi::cartellaProgramma())) {
        auto *voce = new QListWidgetItem(c.lettura, lstFiles);
        // The raw name bytes in UserRole are what mark a row as foreign; subRinominaStraniera
        // tests for this data and rebuilds the name from it.
        voce->setData(Qt::UserRole, c.byte);
        voce->setToolTip(QStringLiteral("Il nome di questo file non è scritto in UTF-8: per usarla va rinominata."));
        // Appended to nomi too, so nomi keeps the same order as the rows and indexOf gives a row
        // number that can also match a foreign reading.
        nomi.append(c.lettura);
    }
    // The first collection (or the one just restored) is selected and the list has the focus: arrow keys
    // choose, Enter opens.
    const qsizetype scelta = nomi.indexOf(daSelezionare);
    // A name that is not found gives -1, which is raised to row 0. For example, with three rows
    // and no match the first row is selected; an empty list gets -1, which leaves no current row.
    lstFiles->setCurrentRow(lstFiles->count() > 0 ? int(qMax<qsizetype>(0, scelta)) : -1);
    lstFiles->setFocus();
    // The count includes the foreign rows.
    lblCreati->setText(QStringLiteral("Sono state create ") + QString::number(lstFiles->count()) +
                       QStringLiteral(" collezioni di DVD."));
}

// The row text is a file name including its extension, joined to the program folder. Gives an
// empty string when nothing is selected.
QString TfrmApriDVD::percorsoSelezionato() const {
    const QList<QListWidgetItem *> scelte = lstFiles->selectedItems();
    return scelte.isEmpty() ? QString() : Percorsi::cartellaProgramma() + Testo::subTrim(scelte.first()->text());
}

// Returns true when there is nothing to rename, meaning no selection or an ordinary row. Returns
// false when the person declines or the rename fails; callers then stop.
bool TfrmApriDVD::subRinominaStraniera() {
    QListWidgetItem *voce = lstFiles->selectedItems().value(0);
    if (!voce || !voce->data(Qt::UserRole).isValid())
        return true;
    const Percorsi::CollezioneStraniera c{voce->data(Qt::UserRole).toByteArray(), voce->text()};
    if (!subChiedi(QStringLiteral("Il nome del file della collezione «%1» non è scritto in UTF-8 (viene da un altro "
                                  "sistema) e il programma non può usarlo così com'è.\r\n\r\nRinominare il file "
                                  "in «%1», con le sue locandine?")
                       .arg(c.lettura),
                   this))
        return false;
    // The file is renamed to the very text shown in the list, so the row keeps its name and only
    // its bytes change.
    const QString motivo = Percorsi::rinominaStraniera(Percorsi::cartellaProgramma(), c, c.lettura);
    // The list is rebuilt before the error check, so it shows the folder as it now is in both
    // cases. On success the renamed row is selected, and percorsoSelezionato then reads it.
    subElencaCollezioni(c.lettura);
    if (!motivo.isEmpty()) {
        subErrore(QStringLiteral("Attenzione: non è stato possibile rinominare la collezione.\r\n\r\n") + motivo, this);
        return false;
    }
    return true;
}

// Checks in order: the list is not empty, then a row is selected, then a foreign name has been
// renamed. Only a true result lets a caller use percorsoSelezionato.
bool TfrmApriDVD::subSceltaUsabile(const QString &nessunaScelta) {
    if (lstFiles->count() == 0) {
        subAvvisa(kElencoVuoto, this);
        return false;
    }
    if (lstFiles->selectedItems().isEmpty()) {
        subAvvisa(nessunaScelta, this);
        return false;
    }
    return subRinominaStraniera();
}

void TfrmApriDVD::btnApriClick() {
    if (!subSceltaUsabile(kNessunaDaAprire))
        return;
    // Path and tag are set before close, because closeEvent passes them on through FormClose.
    lblFile->setText(percorsoSelezionato());
    lblMemory->setText(kModoDVD);
    close();
}

void TfrmApriDVD::btnEliminaClick() {
    if (!subSceltaUsabile(kNessunaDaEliminare))
        return;
    if (!subChiedi(kConfermaElimina, this))
        return;
    // lblFile is reused here only to hold the path during the deletion.
    lblFile->setText(percorsoSelezionato());
    QFile file(lblFile->text());
    if (!file.remove()) {
        // The list then shows the folder as it is: the file may have gone, or may still be there.
        subErrore(kNonEliminata + QStringLiteral("\r\n\r\n") + Motivo::italiano(file.errorString()), this);
    } else {
        subInforma(kEliminata, this);
    }
    // Reset whatever the deletion's outcome, so a later close cannot report the file that was just
    // deleted.
    lblMemory->setText(kModoAvvio);
    lblFile->clear();
    subElencaCollezioni();
}

void TfrmApriDVD::btnSalvaCopiaClick() {
    if (!subSceltaUsabile(kNessunaDaCopiare))
        return;
    const QString percorso = percorsoSelezionato();
    // completeBaseName drops only the last extension: "Film.dvd" gives "Film", and the proposed
    // file becomes "Film_copia_" followed by today's date as yyyy-MM-dd and ".zip".
    const QString nome = QFileInfo(percorso).completeBaseName();
    DialogoFile d;
    d.tipo = DialogoFile::Tipo::Salva;
    d.titolo = kTitoloSalva;
    d.filtro = kFiltroCopia;
    // Beside the documents, not in the program folder: a copy that goes with the folder is no copy.
    d.nomeProposto =
        QDir(cartellaDocumenti())
            .filePath(nome + QStringLiteral("_copia_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                      QStringLiteral(".zip"));
    d.estensione = QStringLiteral("zip");
    d.chiediSovrascrittura = true;
    const QString zip = subScegliFile(d, this);
    if (zip.isEmpty())
        return;
    CopiaSicurezza::Esito esito;
    // Set from inside the worker's progress callback. It stays true after a cancel, so the catch
    // below can tell a cancel from a failure.
    bool fermata = false;
    try {
        eseguiInDisparte(this, kTitoloSalva, QStringLiteral("Salvataggio della copia di sicurezza in corso..."), true,
                         [&](const std::atomic<bool> &annullato) {
                             // Each progress call reads the cancel flag and returns false once it
                             // is set, which asks salva to stop; the byte count passed in is
                             // ignored.
                             esito = CopiaSicurezza::salva(percorso, zip, [&](qint64) {
                                 fermata = annullato;
                                 return !fermata;
                             });
                         });
    } catch (const ErroreCinarca &e) {
        // A cancel leaves nothing behind and needs no message.
        if (!fermata)
            subErrore(QStringLiteral("Attenzione: non è stato possibile salvare la copia di sicurezza.\r\n\r\n") +
                          QString::fromUtf8(e.what()),
                      this);
        return;
    }
    subNotifica(QStringLiteral("La copia di sicurezza della collezione «%1» è stata salvata in %2.\r\n\r\n%3")
                    .arg(nome, QDir::toNativeSeparators(zip), riepilogoCopia(esito)),
                this);
}

// Builds the closing summary: the three counts, then the warnings. The path where a replaced
// collection was set aside is placed first among them. At most eight warnings are listed: with
// eleven, eight lines appear, followed by "… e altri 3 avvisi.".
QString TfrmApriDVD::riepilogoCopia(const CopiaSicurezza::Esito &esito) {
    QString testo = QStringLiteral("Schede: %1. Locandine: %2. Allegati: %3.")
                        .arg(esito.schede)
                        .arg(esito.locandine)
                        .arg(esito.allegati);
    QStringList avvisi = esito.avvisi;
    if (!esito.spostata.isEmpty())
        avvisi.prepend(QStringLiteral("La collezione che c'era è stata messa da parte in %1.")
                           .arg(QDir::toNativeSeparators(esito.spostata)));
    constexpr qsizetype kMostrati = 8;
    if (!avvisi.isEmpty())
        testo += QStringLiteral("\r\n\r\n") + avvisi.mid(0, kMostrati).join(QStringLiteral("\r\n"));
    if (avvisi.size() > kMostrati)
        testo += QStringLiteral("\r\n… e altri %1 avvisi.").arg(avvisi.size() - kMostrati);
    return testo;
}

void TfrmApriDVD::btnRipristinaCopiaClick() {
    DialogoFile d;
    d.tipo = DialogoFile::Tipo::Apri;
    d.titolo = kTitoloRipristina;
    d.filtro = kFiltroCopia;
    // Proposes only the documents folder, with a trailing separator and no file name.
    d.nomeProposto = cartellaDocumenti() + u'/';
    const QString zip = subScegliFile(d, this);
    if (zip.isEmpty())
        return;
    const QString cartella = Percorsi::cartellaProgramma();
    QString nuovoNome;
    bool sostituisci = false;
    CopiaSicurezza::Esito esito;
    // Each pass restores with the current name and mode. The first pass uses an empty name and no
    // replacement; only a name clash leads to another pass with the person's choice.
    for (;;) {
        try {
            eseguiInDisparte(this, kTitoloRipristina,
                             QStringLiteral("Verifica e ripristino della copia di sicurezza in corso..."), false,
                             [&](const std::atomic<bool> &) {
                                 esito = CopiaSicurezza::ripristina(zip, cartella, nuovoNome, sostituisci);
                             });
            break;
        } catch (const CopiaSicurezza::CollezioneEsistente &e) {
            // Nothing was put in place yet: ask, then restore again under the person's choice.
            QString libero;
            // Finds the first free suffix starting from 2: if "Film_2.dvd" exists and "Film_3.dvd"
            // does not, the proposal is "Film_3".
            for (int n = 2; libero.isEmpty() || QFileInfo::exists(cartella + libero + QStringLiteral(".dvd")); ++n)
                libero = e.nome() + u'_' + QString::number(n);
            // Enter keeps both: replacing is never the answer a hurried key gives.
            const Risposta r = subChiediOAnnulla(
                QStringLiteral("La collezione «%1» esiste già.\r\n\r\nSì: sostituirla con la copia (la collezione "
                               "attuale viene messa da parte, non eliminata).\r\nNo: ripristinare la copia come "
                               "nuova collezione, con un altro nome.\r\nAnnulla: non ripristinare nulla.")
                    .arg(e.nome()),
                this, Risposta::No);
            if (r == Risposta::Annulla)
                return;
            // Yes restores under the same name, replacing the collection. No asks for a new name
            // and, having set it, falls to the end of the loop body for another pass.
            sostituisci = r == Risposta::Si;
            if (sostituisci) {
                nuovoNome = e.nome();
                continue;
            }
            const std::optional<QString> nome = chiediNuovoNome(libero);
            if (!nome)
                return;
            nuovoNome = *nome;
        } catch (const ErroreCinarca &e) {
            subErrore(QStringLiteral("Attenzione: non è stato possibile ripristinare la copia di sicurezza.\r\n\r\n") +
                          QString::fromUtf8(e.what()),
                      this);
            return;
        }
    }
    // Selects the restored collection by its file name, which is how the list shows it.
    subElencaCollezioni(esito.nome + QStringLiteral(".dvd"));
    subNotifica(QStringLiteral("La copia di sicurezza è stata ripristinata nella collezione «%1».\r\n\r\n%2")
                    .arg(esito.nome, riepilogoCopia(esito)),
                this);
}

// Asks again until the name is allowed, short enough and not already in use, or until the person
// cancels, which gives nothing. Each new request starts from the trimmed text of the last attempt.
std::optional<QString> TfrmApriDVD::chiediNuovoNome(const QString &proposto) {
    QString nome = proposto;
    for (;;) {
        const std::optional<QString> scritto =
            subChiediTesto(kTitoloRipristina, QStringLiteral("Nome della nuova collezione:"), nome, this);
        if (!scritto)
            return std::nullopt;
        nome = Testo::subTrim(*scritto);
        QString motivo;
        // Only the first failing check is reported for each attempt.
        if (!Percorsi::nomeAmmesso(nome))
            motivo = QStringLiteral("Attenzione: il nome della collezione di DVD è vuoto o contiene caratteri non "
                                    "ammessi.");
        else if (const QString lungo = Percorsi::motivoNomeTroppoLungo(nome); !lungo.isEmpty())
            motivo = lungo;
        else if (QFileInfo::exists(Percorsi::percorsoCollezione(nome)))
            motivo = QStringLiteral("Attenzione: esiste già una collezione «%1». Scegliere un altro nome.").arg(nome);
        if (motivo.isEmpty())
            return nome;
        subAvvisa(motivo, this);
    }
}

void TfrmApriDVD::btnAnnullaClick() {
    close();
}

void TfrmApriDVD::imgGuidaClick() {
    apriModale<TfrmGuida>(this, Guida::Argomento::Collezione);
}

void TfrmApriDVD::FormClose() {
    // Any close without the "dvd" tag or without a selection, including Annulla and deletion, only
    // signals that the window closed.
    if (Testo::subTrim(lblMemory->text()) != kModoDVD || lstFiles->selectedItems().isEmpty()) {
        emit chiusa();
        return;
    }
    // The last four characters of the row are dropped as the extension: "Film.dvd" is reported as
    // "Film".
    const QString riga = lstFiles->selectedItems().first()->text();
    lblFile->setText(percorsoSelezionato());
    emit collezioneScelta(lblFile->text(), riga.left(riga.size() - 4));
}

void TfrmApriDVD::closeEvent(QCloseEvent *e) {
    FormClose();
    // The close is always accepted; FormClose cannot keep the window open.
    e->accept();
}
