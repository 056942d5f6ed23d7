/*
 * Shows the warnings of an import, one per line, in a read-only box where they can be selected and
 * copied, and saves them on request. Saving asks for a file name, writes the whole list as UTF-8
 * text and reports success or failure in a message. The window stays open either way.
 */
#include "AvvisiImporta.h"

#include "Dialoghi.h"
#include "Disegni.h"
#include "DisegniElenco.h"
#include "Errori.h"
#include "FileSicuro.h"
#include "Messaggi.h"

#include <QDir>
#include <QPlainTextEdit>

TfrmAvvisiImporta::TfrmAvvisiImporta(QWidget *proprietario, const QStringList &avvisi)
    : FinestraBase(QStringLiteral("frmAvvisiImporta"), QStringLiteral(" Avvisi dell'importazione"), {640, 440},
                   Presentazione::Fissa, {620, 420}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite, proprietario),
      m_avvisi(avvisi) {
    QWidget *p = panContainer();
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    const QFont testo = carattere(QStringLiteral("Verdana"), 9);
    // The count comes from the list passed in: three warnings read "Tutti gli avvisi (3):".
    QLabel *lblAvvisi =
        etichetta(p, QStringLiteral("lblAvvisi"), QStringLiteral("Tutti gli avvisi (%1):").arg(avvisi.size()),
                  {20, 14, 580, 22}, carattere(QStringLiteral("Verdana"), 9, true), Colori::blu);
    txtAvvisi = new QPlainTextEdit(p);
    txtAvvisi->setObjectName(QStringLiteral("txtAvvisi"));
    txtAvvisi->setGeometry(20, 40, 580, 314);
    txtAvvisi->setFont(testo);
    txtAvvisi->setReadOnly(true);
    // Read-only text still takes the keys that move through it and select it for copying.
    txtAvvisi->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Tab leaves the box: it has nothing to indent.
    txtAvvisi->setTabChangesFocus(true);
    // Without wrapping, each warning stays on one line, so line n of the box is warning n.
    txtAvvisi->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtAvvisi->setPlainText(avvisi.join(u'\n'));
    didascalia(lblAvvisi, txtAvvisi);

    btnSalva = pulsante(p, QStringLiteral("btnSalva"), QStringLiteral("Salva..."), {372, 368, 108, 34});
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {492, 368, 108, 34});
    Disegni::aspettoPulsante(btnSalva);
    Disegni::aspettoPulsante(btnChiudi, true);
    btnSalva->setToolTip(QStringLiteral("Salva gli avvisi in un file di testo."));
    btnChiudi->setToolTip(QStringLiteral("Chiude la finestra."));
    // Enter presses whichever of the two buttons has the focus.
    for (QPushButton *b : {btnSalva, btnChiudi})
        b->setAutoDefault(true);
    connect(btnSalva, &QAbstractButton::clicked, this, &TfrmAvvisiImporta::btnSalvaClick);
    connect(btnChiudi, &QAbstractButton::clicked, this, &QWidget::close);
    txtAvvisi->setFocus();
}

void TfrmAvvisiImporta::btnSalvaClick() {
    DialogoFile d;
    d.tipo = DialogoFile::Tipo::Salva;
    d.titolo = QStringLiteral("Salva gli avvisi");
    d.filtro = QStringLiteral("Testo|*.txt|Tutti i file|*.*");
    // The proposed file sits in the documents folder, and the person is asked before an existing
    // file is overwritten.
    d.nomeProposto = QDir(cartellaDocumenti()).filePath(QStringLiteral("Avvisi importazione.txt"));
    d.estensione = QStringLiteral("txt");
    d.chiediSovrascrittura = true;
    const QString percorso = subScegliFile(d, this);
    // An empty path means the person cancelled the file dialog.
    if (percorso.isEmpty())
        return;
    const QString fine = QStringLiteral("\n");
    try {
        // Every warning ends with a newline, the last one included: ["a", "b"] is written as
        // "a\nb\n".
        FileSicuro::scriviIntero(percorso, (m_avvisi.join(fine) + fine).toUtf8());
        subMessaggio(TipoMessaggio::Informazione, PulsantiMessaggio::Ok,
                     QStringLiteral("Avvisi salvati in %1.").arg(QDir::toNativeSeparators(percorso)), this);
    } catch (const ErroreCinarca &e) {
        // Only an ErroreCinarca is caught here; the message names both the path and the reason.
        subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::Ok,
                     QStringLiteral("Impossibile salvare gli avvisi in %1: %2")
                         .arg(QDir::toNativeSeparators(percorso), QString::fromUtf8(e.what())),
                     this);
    }
    // The focus returns to "Salva..." after either message.
    btnSalva->setFocus();
}
