#include "Supporto.h"

#include "Archivio.h"
#include "ImportaDVD.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

namespace {
QString scriviElenco(int righe) {
    const QString percorso = Percorsi::cartellaProgramma() + "elenco.csv";
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    f.write("Titolo;Regista;Anno;Scatola\n");
    for (int i = 0; i < righe; ++i)
        f.write(QStringLiteral("Film %1;Regista;1990;S%1\n").arg(i).toUtf8());
    return percorso;
}
qint64 conta(const QString &percorso) {
    ArchivioDVD a;
    a.apriInLettura(percorso);
    return a.subContaSchede();
}
} // namespace

class TestImporta final : public QObject {
    Q_OBJECT
private slots:
    void anteprimaCorrispondenzaEImportazione();
    void secondaVoltaChiedeDiSaltare();
    void fileOstileSegnalato();
    void apertaDaAvvioEDallaScheda();
};

void TestImporta::anteprimaCorrispondenzaEImportazione() {
    Ambiente amb;
    const QString elenco = scriviElenco(25);
    impostaRisponditoreFile([&](const DialogoFile &) { return elenco; });
    TfrmImportaDVD w(nullptr, QStringLiteral("Nuova"));
    QCOMPARE(w.objectName(), QStringLiteral("frmImportaDVD"));
    QCOMPARE(w.windowTitle(), QStringLiteral(" Importa schede"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    const QAbstractItemModel *m = controllo<QTableView>(&w, "grdAnteprima")->model();
    QCOMPARE(m->rowCount(), 20);
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("Film 0"));
    QCOMPARE(m->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Posizione su scaffale"));
    QVERIFY(m->data(m->index(0, 13)).toString().isEmpty());
    QVERIFY(controllo<QLabel>(&w, "lblFormato")->text().contains("punto e virgola"));
    // The unknown column, given a field, shows in the preview at once.
    QCOMPARE(controllo<QTableWidget>(&w, "grdMappatura")->rowCount(), 4);
    auto *campo = controllo<QComboBox>(&w, "cmbCampo4");
    QCOMPARE(campo->currentData().toInt(), -1);
    campo->setCurrentIndex(campo->findData(int(Campo::Posizione)));
    QCOMPARE(m->data(m->index(0, 13)).toString(), QStringLiteral("S0"));

    controllo<QPushButton>(&w, "btnImporta")->click();
    QCOMPARE(amb.messaggi.size(), 1);
    QCOMPARE(amb.messaggi[0].tipo, TipoMessaggio::Informazione);
    QVERIFY(amb.messaggi[0].testo.startsWith("Schede importate: 25."));
    QCOMPARE(w.importate(), 25);
    const QString nuova = Percorsi::percorsoCollezione("Nuova");
    QCOMPARE(conta(nuova), 25);
    ArchivioDVD a;
    a.apriInLettura(nuova);
    QCOMPARE(a.subLeggiScheda(25).campo(Campo::Posizione), QStringLiteral("S24"));
}

void TestImporta::secondaVoltaChiedeDiSaltare() {
    Ambiente amb;
    const QString elenco = scriviElenco(3);
    impostaRisponditoreFile([&](const DialogoFile &) { return elenco; });
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    controllo<QPushButton>(&w, "btnImporta")->click();
    amb.messaggi.clear();
    amb.risposte = {Risposta::Si, Risposta::Ok};
    controllo<QPushButton>(&w, "btnImporta")->click();
    QCOMPARE(amb.messaggi.size(), 2);
    QCOMPARE(amb.messaggi[0],
             (Messaggio{TipoMessaggio::Conferma, PulsantiMessaggio::SiNo,
                        "3 film sono già presenti nella collezione (stesso titolo, regista e anno).\r\n\r\nSi vuole "
                        "saltarli?"}));
    QVERIFY(amb.messaggi[1].testo.contains("Schede saltate perché già presenti: 3."));
    QCOMPARE(conta(Percorsi::percorsoCollezione("Film")), 3);
}

void TestImporta::fileOstileSegnalato() {
    Ambiente amb;
    const QString percorso = Percorsi::cartellaProgramma() + "rotto.csv";
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFTitolo,Regista\nRotto \xC3\x28,Verdi\n");
    f.close();
    impostaRisponditoreFile([&](const DialogoFile &) { return percorso; });
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    QCOMPARE(amb.messaggi.size(), 1);
    QCOMPARE(amb.messaggi[0].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi[0].testo.contains("UTF-8"));
    QVERIFY(!controllo<QPushButton>(&w, "btnImporta")->isEnabled());
    QVERIFY(!QFile::exists(Percorsi::percorsoCollezione("Film")));
}

void TestImporta::apertaDaAvvioEDallaScheda() {
    Ambiente amb;
    QStringList aperte;
    impostaPilotaModale([&](FinestraBase *f) {
        const auto *c = f->findChild<QComboBox *>(QStringLiteral("cmbCollezione"));
        aperte.append(f->objectName() + u'|' + (c ? c->currentText() : QString()));
    });
    auto *btn = controllo<QAbstractButton>(amb.f().avvio(), "btnImporta");
    QCOMPARE(btn->accessibleName(), QStringLiteral("Importa schede"));
    btn->click();
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    QApplication::setActiveWindow(dvd);
    QTest::keyClick(dvd, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(aperte, (QStringList{"frmImportaDVD|", "frmImportaDVD|Film"}));
}

QTEST_MAIN(TestImporta)
#include "tst_importa.moc"
