#include "Archivio.h"
#include "Esportazione.h"
#include "LimiteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray leggi(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QByteArray golden(const char *nome)
{
    return leggi(QStringLiteral(CINARCA_TEST_DATA "/") + QLatin1String(nome));
}

// Three records: an escaped title, accents and blanks around a value, a field holding markup.
void riempiTre(ArchivioDVD &a)
{
    const QStringList titoli = {"Fast & Furious", "  La vita è bella  ", "<b>Grassetto</b>"};
    for (int i = 0; i < 3; ++i) {
        SchedaDVD s;
        for (int c = 0; c < 20; ++c)
            s.setCampo(campoN(c), QStringLiteral("%1-%2").arg(i + 1).arg(c + 1));
        s.setCampo(Campo::Titolo, titoli[i]);
        s.setCampo(Campo::File01, QStringLiteral("allegato.pdf")); // never exported
        a.subAccodaScheda(s);
    }
}
} // namespace

class TestEsportazione final : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void collezioneVuota();
    void treSchede();
    void rigaDellaGrigliaUgualeAlFile();
    void erroreLasciaIlVecchioFile();

private:
    QString percorso(const char *nome) const { return m_dir.filePath(QLatin1String(nome)); }
    QTemporaryDir m_dir;
};

void TestEsportazione::collezioneVuota()
{
    ArchivioDVD a;
    a.subApriArchivio(percorso("vuota.dvd"));
    QVERIFY(Esportazione::esportaArchivio(a, percorso("vuota.xls")));
    const QByteArray dati = leggi(percorso("vuota.xls"));
    QCOMPARE(dati, golden("esportazione_vuota.xls"));
    QVERIFY(dati.startsWith("<html "));
    QVERIFY(dati.endsWith("</html>"));
    QVERIFY(!dati.contains('\n') && !dati.contains('\r'));
    QCOMPARE(dati.count("<tr>"), 11);
}

void TestEsportazione::treSchede()
{
    ArchivioDVD a;
    a.subApriArchivio(percorso("tre.dvd"));
    riempiTre(a);
    QVERIFY(Esportazione::esportaArchivio(a, percorso("tre.xls")));
    const QByteArray dati = leggi(percorso("tre.xls"));
    QCOMPARE(dati, golden("esportazione_tre.xls"));
    QVERIFY(dati.contains("<td style=\"text-align: left;\">Fast &amp; Furious</td>"));
    QVERIFY(dati.contains("<td style=\"text-align: left;\">&lt;b&gt;Grassetto&lt;/b&gt;</td>"));
    QVERIFY(dati.contains("<td style=\"text-align: left;\">La vita \xE8 bella</td>"));
    QVERIFY(!dati.contains("allegato.pdf"));
}

void TestEsportazione::rigaDellaGrigliaUgualeAlFile()
{
    // The window writes grid texts; the result must be the bytes of the file path.
    Esportazione::Scrittore s(percorso("griglia.xls"));
    QVERIFY(s.inizia());
    for (int i = 0; i < 3; ++i) {
        const QStringList titoli = {"Fast & Furious", "  La vita è bella  ", "<b>Grassetto</b>"};
        QStringList celle;
        for (int c = 0; c < 20; ++c)
            celle.append(QStringLiteral("%1-%2").arg(i + 1).arg(c + 1));
        celle[0] = titoli[i];
        QVERIFY(s.riga(celle));
    }
    QVERIFY(s.termina());
    QCOMPARE(leggi(percorso("griglia.xls")), golden("esportazione_tre.xls"));
}

void TestEsportazione::erroreLasciaIlVecchioFile()
{
    const QString uscita = percorso("vecchio.xls");
    {
        QFile f(uscita);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("vecchio");
    }
    ArchivioDVD a;
    a.subApriArchivio(percorso("molte.dvd"));
    for (int i = 0; i < 200; ++i)
        riempiTre(a);
    bool ok = true;
    QString errore;
    {
        LimiteFile limite(64 * 1024);
        ok = Esportazione::esportaArchivio(a, uscita, &errore);
    }
    QVERIFY(!ok);
    QVERIFY(!errore.isEmpty());
    QCOMPARE(leggi(uscita), QByteArray("vecchio"));
    QVERIFY(!Esportazione::esportaArchivio(a, percorso("manca/x.xls")));
}

QTEST_APPLESS_MAIN(TestEsportazione)
#include "tst_esportazione.moc"
