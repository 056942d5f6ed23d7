#include "ImportaDVD.h"

#include "Catalogo.h"
#include "Dialoghi.h"
#include "Esportazione.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

namespace {
// Preview columns: the 20 exported fields, then whether a poster comes with the record.
constexpr int kColonneAnteprima = 21;
// Progress is looked at every so many records.
constexpr qint64 kOgni = 256;

} // namespace

int ModelloAnteprima::rowCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : static_cast<int>(m_anteprima.schede.size());
}

int ModelloAnteprima::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : kColonneAnteprima;
}

QVariant ModelloAnteprima::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole))
        return {};
    if (indice.column() == kColonneAnteprima - 1)
        return m_anteprima.conLocandina.value(indice.row()) ? QStringLiteral("sì") : QString();
    return m_anteprima.schede[indice.row()].campo(Esportazione::kColonne[std::size_t(indice.column())].campo);
}

QVariant ModelloAnteprima::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole)
        return {};
    if (verso == Qt::Vertical)
        return sezione + 1;
    if (sezione == kColonneAnteprima - 1)
        return QStringLiteral("Locandina");
    return Catalogo::intestazione(Esportazione::kColonne[std::size_t(sezione)].campo);
}

void ModelloAnteprima::imposta(const Importazione::Anteprima &anteprima) {
    beginResetModel();
    m_anteprima = anteprima;
    endResetModel();
}

TfrmImportaDVD::TfrmImportaDVD(QWidget *proprietario, const QString &collezioneProposta)
    : FinestraBase(QStringLiteral("frmImportaDVD"), QStringLiteral(" Importa schede"), {862, 560}, Presentazione::Fissa,
                   {837, 533}, QColor(0xEE, 0xED, 0xED), QColor(0xEE, 0xED, 0xED), proprietario) {
    chiudiConEsc();
    QWidget *p = panContainer();
    const QFont testo = carattere(QStringLiteral("Tahoma"), 10);
    const QFont grassetto = carattere(QStringLiteral("Tahoma"), 10, true);

    lblFile =
        etichetta(p, QStringLiteral("lblFile"), QStringLiteral("File da importare:"), {10, 10, 150, 26}, grassetto);
    txtFile = new QLineEdit(p);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setGeometry(165, 10, 560, 26);
    txtFile->setReadOnly(true);
    didascalia(lblFile, txtFile);
    btnScegli = pulsante(p, QStringLiteral("btnScegli"), QStringLiteral("Scegli..."), {735, 9, 92, 28});
    QStringList nomiFormati;
    for (const Importazione::Formato &f : Importazione::formati())
        nomiFormati.append(f.nomeItaliano());
    lblFormato = etichetta(p, QStringLiteral("lblFormato"),
                           QStringLiteral("Formati: ") + nomiFormati.join(QStringLiteral(", ")) + u'.',
                           {10, 42, 817, 22}, testo);

    lblAnteprima = etichetta(p, QStringLiteral("lblAnteprima"),
                             QStringLiteral("Le prime 20 schede come saranno salvate:"), {10, 68, 500, 22}, grassetto);
    m_modello = new ModelloAnteprima(this);
    grdAnteprima = new QTableView(p);
    grdAnteprima->setObjectName(QStringLiteral("grdAnteprima"));
    grdAnteprima->setGeometry(10, 92, 817, 220);
    grdAnteprima->setModel(m_modello);
    grdAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAnteprima->setAlternatingRowColors(true);
    grdAnteprima->verticalHeader()->setDefaultSectionSize(21);
    grdAnteprima->horizontalHeader()->setDefaultSectionSize(160);
    didascalia(lblAnteprima, grdAnteprima);

    lblMappatura = etichetta(p, QStringLiteral("lblMappatura"),
                             QStringLiteral("Colonne del file e campi della scheda:"), {10, 320, 400, 22}, grassetto);
    grdMappatura = new QTableWidget(0, 2, p);
    grdMappatura->setObjectName(QStringLiteral("grdMappatura"));
    grdMappatura->setGeometry(10, 344, 420, 176);
    grdMappatura->setHorizontalHeaderLabels({QStringLiteral("Colonna del file"), QStringLiteral("Campo della scheda")});
    grdMappatura->horizontalHeader()->setStretchLastSection(true);
    grdMappatura->horizontalHeader()->setDefaultSectionSize(180);
    grdMappatura->verticalHeader()->hide();
    grdMappatura->setEditTriggers(QAbstractItemView::NoEditTriggers);
    didascalia(lblMappatura, grdMappatura);

    lblCollezione =
        etichetta(p, QStringLiteral("lblCollezione"), QStringLiteral("Collezione di destinazione (esistente o nuova):"),
                  {445, 320, 382, 22}, grassetto);
    cmbCollezione = new QComboBox(p);
    cmbCollezione->setObjectName(QStringLiteral("cmbCollezione"));
    cmbCollezione->setGeometry(445, 344, 382, 28);
    cmbCollezione->setEditable(true);
    cmbCollezione->setInsertPolicy(QComboBox::NoInsert);
    for (const QString &file : Percorsi::elencaCollezioni(Percorsi::cartellaProgramma()))
        cmbCollezione->addItem(QFileInfo(file).fileName().chopped(4));
    cmbCollezione->setCurrentText(collezioneProposta);
    didascalia(lblCollezione, cmbCollezione);
    chkDoppioni = new QCheckBox(QStringLiteral("Salta i film già presenti (stesso titolo, regista e anno)"), p);
    chkDoppioni->setObjectName(QStringLiteral("chkDoppioni"));
    chkDoppioni->setGeometry(445, 380, 382, 26);
    chkDoppioni->setFont(testo);

    btnImporta = pulsante(p, QStringLiteral("btnImporta"), QStringLiteral("Importa"), {605, 490, 108, 32});
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {719, 490, 108, 32});

    connect(btnScegli, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnScegliClick);
    connect(btnImporta, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnImportaClick);
    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnChiudiClick);
}

Importazione::Opzioni TfrmImportaDVD::opzioni() const {
    Importazione::Opzioni o;
    o.formato = m_formato;
    o.mappa = m_mappa;
    o.saltaDoppioni = chkDoppioni->isChecked();
    return o;
}

void TfrmImportaDVD::btnScegliClick() {
    DialogoFile d;
    d.titolo = QStringLiteral("Scegli il file da importare");
    QStringList modelli;
    for (const Importazione::Formato &f : Importazione::formati())
        modelli += f.filtri();
    d.filtro = QStringLiteral("Elenchi e collezioni|") + modelli.join(u';') + QStringLiteral("|Tutti i file|*.*");
    const QString scelto = subScegliFile(d, this);
    if (scelto.isEmpty())
        return;
    m_sorgente = scelto;
    m_mappa.clear();
    m_formato = Importazione::riconosci(scelto);
    txtFile->setText(QDir::toNativeSeparators(scelto));
    subAggiornaAnteprima();
    subRiempiMappatura();
}

void TfrmImportaDVD::subAggiornaAnteprima() {
    try {
        const Importazione::Anteprima a = Importazione::anteprima(m_sorgente, opzioni());
        m_modello->imposta(a);
        lblFormato->setText(QStringLiteral("Formato riconosciuto: ") + a.descrizione + u'.');
        btnImporta->setEnabled(true);
        // The file's columns and their fields, when the format has columns.
        if (m_mappa.isEmpty())
            for (qsizetype i = 0; i < a.colonne.size(); ++i)
                m_mappa.append({a.colonne[i], a.mappatura.value(i, -1)});
    } catch (const ErroreCinarca &e) {
        m_modello->imposta({});
        lblFormato->setText(QStringLiteral("File non importabile."));
        btnImporta->setEnabled(false);
        subErrore(QString::fromUtf8(e.what()), this);
    }
}

void TfrmImportaDVD::subRiempiMappatura() {
    grdMappatura->setRowCount(static_cast<int>(m_mappa.size()));
    for (int r = 0; r < m_mappa.size(); ++r) {
        auto *nome = new QTableWidgetItem(m_mappa[r].first);
        grdMappatura->setItem(r, 0, nome);
        auto *scelta = new QComboBox(grdMappatura);
        scelta->setObjectName(QStringLiteral("cmbCampo%1").arg(r + 1));
        scelta->setAccessibleName(QStringLiteral("Campo per la colonna ") + m_mappa[r].first);
        scelta->addItem(QStringLiteral("(non importare)"), -1);
        // The attachment fields are past the catalogue's text fields: they go by their name in the layout.
        for (int c = 0; c < kNumeroCampi; ++c)
            scelta->addItem(c < static_cast<int>(Catalogo::kVoci.size()) ? Catalogo::intestazione(campoN(c))
                                                                         : Catalogo::nomeNeiMessaggi(campoN(c)),
                            c);
        scelta->setCurrentIndex(scelta->findData(m_mappa[r].second));
        connect(scelta, &QComboBox::currentIndexChanged, this, [this, r, scelta] {
            m_mappa[r].second = scelta->currentData().toInt();
            subAggiornaAnteprima();
        });
        grdMappatura->setCellWidget(r, 1, scelta);
    }
    lblMappatura->setVisible(!m_mappa.isEmpty());
    grdMappatura->setVisible(!m_mappa.isEmpty());
}

void TfrmImportaDVD::btnImportaClick() {
    if (m_sorgente.isEmpty()) {
        subAvvisa(QStringLiteral("Scegliere prima il file da importare."), this);
        btnScegli->setFocus();
        return;
    }
    const QString nome = Testo::subTrim(cmbCollezione->currentText());
    static const QString kVietati = QStringLiteral("\\/:*?\"<>|");
    if (nome.isEmpty() || std::any_of(nome.cbegin(), nome.cend(), [](QChar c) { return kVietati.contains(c); })) {
        subAvvisa(QStringLiteral("Indicare il nome della collezione in cui importare le schede (senza i caratteri "
                                 "\\ / : * ? \" < > |)."),
                  this);
        cmbCollezione->setFocus();
        return;
    }
    const QString percorso = Percorsi::percorsoCollezione(nome);
    Importazione::Opzioni o = opzioni();
    QProgressDialog avanzamento(QStringLiteral("Importazione delle schede in corso..."), QStringLiteral("Annulla"), 0,
                                0, this);
    avanzamento.setWindowTitle(QStringLiteral(" Importa schede"));
    avanzamento.setObjectName(QStringLiteral("dlgAvanzamento"));
    avanzamento.setWindowModality(Qt::WindowModal);
    avanzamento.setMinimumDuration(0);
    avanzamento.reset();
    QElapsedTimer tempo;
    tempo.start();
    // Shown only for an import longer than half a second.
    o.avanzamento = [&](qint64 lette) {
        if (lette % kOgni == 0) {
            if (!avanzamento.isVisible() && tempo.elapsed() > 500)
                avanzamento.show();
            avanzamento.setLabelText(QStringLiteral("Importazione delle schede in corso: %1 lette...").arg(lette));
            QApplication::processEvents();
        }
        return !avanzamento.wasCanceled();
    };
    try {
        if (!o.saltaDoppioni && QFileInfo::exists(percorso)) {
            Importazione::Opzioni prova = o;
            prova.prova = true;
            const Importazione::Resoconto r = Importazione::importa(m_sorgente, percorso, prova);
            if (r.doppioni > 0 &&
                subChiedi(QStringLiteral("%1 film sono già presenti nella collezione (stesso titolo, regista e anno)."
                                         "\r\n\r\nSi vuole saltarli?")
                              .arg(r.doppioni),
                          this))
                o.saltaDoppioni = true;
        }
        const Importazione::Resoconto r = Importazione::importa(m_sorgente, percorso, o);
        avanzamento.hide();
        m_importate = r.importate;
        m_percorsoImportato = percorso;
        QString riepilogo = r.riepilogo();
        if (!r.avvisi.isEmpty())
            riepilogo += QStringLiteral("\r\n\r\n") + r.avvisi.mid(0, 8).join(QStringLiteral("\r\n"));
        if (r.avvisi.size() > 8)
            riepilogo += QStringLiteral("\r\n… e altri %1 avvisi.").arg(r.avvisi.size() - 8);
        subInforma(riepilogo, this);
    } catch (const ErroreCinarca &e) {
        avanzamento.hide();
        subErrore(QString::fromUtf8(e.what()), this);
    }
}

void TfrmImportaDVD::btnChiudiClick() {
    close();
}
