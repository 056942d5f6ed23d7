#include "Supporto.h"

#include "Archivio.h"
#include "ImportaDVD.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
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
QByteArray leggi(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(manca)");
}

bool scrivi(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size() && f.flush();
}

// A collection "Film" of two records, each with a poster, the first with an attachment.
void preparaFilm(const QString &cartella) {
    QVERIFY(QDir(cartella).mkpath("Collezione_DVD"));
    QVERIFY(QDir(cartella).mkpath("Documenti_Allegati"));
    ArchivioDVD a;
    a.subApriArchivio(cartella + "Film.dvd");
    for (int i = 1; i <= 2; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(i));
        if (i == 1)
            s.setCampo(Campo::File01, QStringLiteral("recensione.txt"));
        a.subAccodaScheda(s);
        QVERIFY(scrivi(cartella + QStringLiteral("Collezione_DVD/Film_Foto_%1.jpg").arg(i),
                       "\xFF\xD8\xFF" + QByteArray(100 * i, char(i))));
    }
    QVERIFY(scrivi(cartella + "Documenti_Allegati/recensione.txt", "ottima"));
}

TfrmApriDVD *apriElenco(Ambiente &amb) {
    amb.f().avvio()->mostra();
    controllo<QAbstractButton>(amb.f().avvio(), "btnApri")->click();
    return amb.f().apriDVD();
}
} // namespace

class TestImporta final : public QObject {
    Q_OBJECT
private slots:
    void anteprimaCorrispondenzaEImportazione();
    void secondaVoltaChiedeDiSaltare();
    void fileOstileSegnalato();
    void apertaDaAvvioEDallaScheda();
    void copiaDallaFinestraERipristino_data();
    void copiaDallaFinestraERipristino();
    void copiaRifiutata_data();
    void copiaRifiutata();
};

void TestImporta::anteprimaCorrispondenzaEImportazione() {
    Ambiente amb;
    const QString elenco = scriviElenco(25);
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return elenco; };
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
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
    QVERIFY(amb.messaggi()[0].testo.startsWith("Schede importate: 25."));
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
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return elenco; };
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    controllo<QPushButton>(&w, "btnImporta")->click();
    amb.messaggi().clear();
    amb.risposte = {Risposta::Si, Risposta::Ok};
    controllo<QPushButton>(&w, "btnImporta")->click();
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[0],
             (Messaggio{TipoMessaggio::Conferma, PulsantiMessaggio::SiNo,
                        "3 film sono già presenti nella collezione (stesso titolo, regista e anno).\r\n\r\nSi vuole "
                        "saltarli?"}));
    QVERIFY(amb.messaggi()[1].testo.contains("Schede saltate perché già presenti: 3."));
    QCOMPARE(conta(Percorsi::percorsoCollezione("Film")), 3);
}

void TestImporta::fileOstileSegnalato() {
    Ambiente amb;
    const QString percorso = Percorsi::cartellaProgramma() + "rotto.csv";
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFTitolo,Regista\nRotto \xC3\x28,Verdi\n");
    f.close();
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return percorso; };
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi()[0].testo.contains("UTF-8"));
    QVERIFY(!controllo<QPushButton>(&w, "btnImporta")->isEnabled());
    QVERIFY(!QFile::exists(Percorsi::percorsoCollezione("Film")));
}

void TestImporta::apertaDaAvvioEDallaScheda() {
    Ambiente amb;
    QStringList aperte;
    Modali modali([&](FinestraBase *f) {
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

void TestImporta::copiaDallaFinestraERipristino_data() {
    QTest::addColumn<bool>("eliminataPrima");
    QTest::addColumn<Risposta>("risposta"); // to "exists already: replace?"
    QTest::addColumn<QString>("ripristinata");
    QTest::addColumn<QStringList>("elenco");
    QTest::addColumn<QStringList>("nuoviNomi"); // typed in turn when asked for another name («Film_2» proposed)
    QTest::newRow("la collezione non c'è più")
        << true << Risposta::Ok << "Film" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: con il nome proposto")
        << false << Risposta::No << "Film_2" << QStringList{"Film.dvd", "Film_2.dvd"} << QStringList{"Film_2"};
    QTest::newRow("c'è: un nome scelto, prima uno già usato")
        << false << Risposta::No << "Serata" << QStringList{"Film.dvd", "Serata.dvd"} << QStringList{"Film", "Serata"};
    QTest::newRow("c'è: nessun nome") << false << Risposta::No << "" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: sostituita") << false << Risposta::Si << "Film" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: annullato") << false << Risposta::Annulla << "" << QStringList{"Film.dvd"} << QStringList{};
}

// Saved from the open-collection window and restored there, byte for byte, whatever the person answers when
// the collection is still there.
void TestImporta::copiaDallaFinestraERipristino() {
    QFETCH(bool, eliminataPrima);
    QFETCH(Risposta, risposta);
    QFETCH(QString, ripristinata);
    QFETCH(QStringList, elenco);
    QFETCH(QStringList, nuoviNomi);
    QStringList daScrivere = nuoviNomi;
    Ambiente amb;
    const QString cartella = amb.cartella();
    preparaFilm(cartella);
    const QByteArray collezione = leggi(cartella + "Film.dvd");
    const QString zip = cartella + "fuori/copia";
    QVERIFY(QDir(cartella).mkpath("fuori"));
    QList<DialogoFile> dialoghi;
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &d) {
        dialoghi.append(d);
        return zip;
    };
    TfrmApriDVD *w = apriElenco(amb);
    auto *salva = controllo<PulsanteFigura>(w, "btnSalvaCopia");
    QCOMPARE(salva->accessibleName(), QStringLiteral("Salva copia di sicurezza"));
    salva->click();
    QCOMPARE(dialoghi.size(), 1);
    QCOMPARE(dialoghi[0].tipo, DialogoFile::Tipo::Salva);
    QVERIFY(dialoghi[0].chiediSovrascrittura);
    QVERIFY(QFileInfo(dialoghi[0].nomeProposto).fileName().startsWith("Film_copia_"));
    QVERIFY(QFileInfo::exists(zip + ".zip"));
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
    QVERIFY2(amb.messaggi()[0].testo.contains("Schede: 2. Locandine: 2. Allegati: 1."),
             qPrintable(amb.messaggi()[0].testo));

    if (eliminataPrima) {
        QVERIFY(QFile::remove(cartella + "Film.dvd"));
        QVERIFY(QFile::remove(cartella + "Collezione_DVD/Film_Foto_1.jpg"));
    } else {
        // Changed after the copy, so a replace shows.
        QVERIFY(scrivi(cartella + "Film.dvd", collezione + collezione));
    }
    const QByteArray attuale = leggi(cartella + "Film.dvd");
    amb.messaggi().clear();
    amb.risposte = {risposta, Risposta::Ok};
    cuciture->file = [&](const DialogoFile &d) {
        dialoghi.append(d);
        return zip + ".zip";
    };
    QStringList proposti;
    const bool nessunNome = risposta == Risposta::No && daScrivere.isEmpty();
    cuciture->testo = [&](const QString &, const QString &, const QString &proposto) {
        proposti.append(proposto);
        // A name already taken is refused with a warning, which the next answer follows.
        if (proposti.size() > 1)
            amb.risposte.prepend(Risposta::Ok);
        return daScrivere.isEmpty() ? std::optional<QString>() : std::optional<QString>(daScrivere.takeFirst());
    };
    controllo<PulsanteFigura>(w, "btnRipristinaCopia")->click();
    QCOMPARE(dialoghi.last().tipo, DialogoFile::Tipo::Apri);
    const qsizetype rifiutati = std::max<qsizetype>(0, proposti.size() - 1);
    QCOMPARE(amb.messaggi().size(), (eliminataPrima                                ? 1
                                     : risposta == Risposta::Annulla || nessunNome ? 1
                                                                                   : 2) +
                                        rifiutati);
    if (!eliminataPrima) {
        QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNoAnnulla);
        QVERIFY(amb.messaggi()[0].testo.startsWith("La collezione «Film» esiste già."));
        // Another name is asked for, «Film_2» proposed; a name taken is asked again.
        QCOMPARE(proposti.isEmpty(), risposta != Risposta::No);
        if (!proposti.isEmpty())
            QCOMPARE(proposti[0], QStringLiteral("Film_2"));
        if (rifiutati > 0)
            QVERIFY(amb.messaggi()[1].testo.contains("esiste già una collezione «Film»"));
    }
    QStringList nomi;
    auto *lista = controllo<QListWidget>(w, "lstFiles");
    for (int i = 0; i < lista->count(); ++i)
        nomi.append(lista->item(i)->text());
    QCOMPARE(nomi, elenco);
    if (ripristinata.isEmpty()) {
        QCOMPARE(leggi(cartella + "Film.dvd"), attuale);
        return;
    }
    QCOMPARE(amb.messaggi().last().tipo, TipoMessaggio::Informazione);
    QVERIFY(amb.messaggi().last().testo.startsWith(
        QStringLiteral("La copia di sicurezza è stata ripristinata nella collezione «%1».").arg(ripristinata)));
    QCOMPARE(lista->currentItem()->text(), ripristinata + ".dvd");
    QCOMPARE(leggi(cartella + ripristinata + ".dvd"), collezione);
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(leggi(cartella + QStringLiteral("Collezione_DVD/%1_Foto_%2.jpg").arg(ripristinata).arg(i)),
                 "\xFF\xD8\xFF" + QByteArray(100 * i, char(i)));
    QCOMPARE(leggi(cartella + "Documenti_Allegati/recensione.txt"), QByteArray("ottima"));
    if (risposta == Risposta::Si) {
        // The collection that was there is set aside, not lost.
        const QStringList messe = QDir(cartella).entryList({"Film.dvd.*.bak"}, QDir::Files);
        QCOMPARE(messe.size(), 1);
        QCOMPARE(leggi(cartella + messe[0]), attuale);
    } else if (risposta == Risposta::No) {
        QCOMPARE(leggi(cartella + "Film.dvd"), attuale);
    }
    QCOMPARE(amb.inattese, 0);
}

void TestImporta::copiaRifiutata_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("inizio"); // of the one message
    QTest::newRow("nessuna selezionata") << "nessuna"
                                         << "Attenzione: selezionare dall'elenco la collezione di DVD di cui salvare";
    QTest::newRow("cartella della copia inesistente")
        << "cartella"
        << "Attenzione: non è stato possibile salvare la copia di sicurezza.";
    QTest::newRow("non è una copia") << "noncopia"
                                     << "Attenzione: non è stato possibile ripristinare la copia di sicurezza.";
    QTest::newRow("dialogo annullato") << "annullato"
                                       << "";
}

void TestImporta::copiaRifiutata() {
    QFETCH(QString, caso);
    QFETCH(QString, inizio);
    Ambiente amb;
    const QString cartella = amb.cartella();
    preparaFilm(cartella);
    QVERIFY(scrivi(cartella + "altro.zip", "PK\x03\x04 non proprio"));
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) {
        return caso == "cartella"   ? cartella + "manca/copia.zip"
               : caso == "noncopia" ? cartella + "altro.zip"
                                    : QString();
    };
    TfrmApriDVD *w = apriElenco(amb);
    if (caso == "nessuna")
        controllo<QListWidget>(w, "lstFiles")->clearSelection();
    const QStringList prima = QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    controllo<PulsanteFigura>(w, caso == "noncopia" ? "btnRipristinaCopia" : "btnSalvaCopia")->click();
    if (inizio.isEmpty()) {
        QVERIFY(amb.messaggi().isEmpty());
    } else {
        QCOMPARE(amb.messaggi().size(), 1);
        QVERIFY2(amb.messaggi()[0].testo.startsWith(inizio), qPrintable(amb.messaggi()[0].testo));
    }
    QCOMPARE(QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
}

QTEST_MAIN(TestImporta)
#include "tst_importa.moc"
