#include "Archivio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
SchedaDVD schedaCon(const QString &titolo)
{
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, QStringLiteral("Regista di ") + titolo);
    return s;
}

void scriviFile(const QString &percorso, const QByteArray &dati)
{
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dati), dati.size());
}
} // namespace

class TestArchivio final : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void recordParzialeSovrascritto();
    void fileVuoto();
    void fileMancanteRicreato();
    void letturaOltreLaFine();
    void scritturaOltreIlConteggioRifiutata();
    void riscritturaSulPosto();
    void letturaSequenzialeABlocchi();
    void cartellaAlPostoDelFile();
    void cartellaMancante();
    void fileNonScrivibile();
    void fileSolaLettura();

private:
    QString percorso(const char *nome) const { return m_dir.filePath(QString::fromLatin1(nome)); }
    QTemporaryDir m_dir;
};

void TestArchivio::recordParzialeSovrascritto()
{
    const QString p = percorso("parziale.dvd");
    QByteArray dati(schedaCon("Uno").dati(), kDimensioneScheda);
    dati += QByteArray(schedaCon("Due").dati(), kDimensioneScheda);
    dati += QByteArray(100, 'x');
    scriviFile(p, dati);

    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 2);
    QCOMPARE(a.byteResidui(), 100);
    QCOMPARE(a.subAccodaScheda(schedaCon("Tre")), 3);
    QCOMPARE(a.subLeggiScheda(3).campo(Campo::Titolo), QStringLiteral("Tre"));
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("Due"));
    a.subChiudiArchivio();
    QCOMPARE(QFile(p).size(), 3 * 3816);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.seek(7632));
    QCOMPARE(f.read(4), QByteArray("\x03Tre"));
}

void TestArchivio::fileVuoto()
{
    const QString p = percorso("vuoto.dvd");
    scriviFile(p, {});
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 0);
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subLeggiScheda(1));
    QCOMPARE(a.subAccodaScheda(schedaCon("Primo")), 1);
}

void TestArchivio::fileMancanteRicreato()
{
    const QString p = percorso("nuovo.dvd");
    QVERIFY(!QFile::exists(p));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 0);
    a.subChiudiArchivio();
    QVERIFY(QFile::exists(p));
    QCOMPARE(QFile(p).size(), 0);
}

void TestArchivio::letturaOltreLaFine()
{
    const QString p = percorso("due.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    a.subAccodaScheda(schedaCon("A"));
    a.subAccodaScheda(schedaCon("B"));
    for (qint64 n : {0, -1, 3, 1000})
        QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subLeggiScheda(n));
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("B"));
}

void TestArchivio::scritturaOltreIlConteggioRifiutata()
{
    const QString p = percorso("buchi.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    a.subAccodaScheda(schedaCon("A"));
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(2, schedaCon("B")));
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(0, schedaCon("B")));
    QCOMPARE(a.subContaSchede(), 1);
    a.subChiudiArchivio();
    QCOMPARE(QFile(p).size(), 3816);
}

void TestArchivio::riscritturaSulPosto()
{
    const QString p = percorso("riscrivi.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    for (int i = 1; i <= 5; ++i)
        a.subAccodaScheda(schedaCon(QString::number(i)));
    // Read in order first, so the record sits in the read buffer when it is rewritten.
    for (int i = 1; i <= 5; ++i)
        a.subLeggiScheda(i);
    a.subScriviScheda(3, schedaCon(QStringLiteral("tre")));
    QCOMPARE(a.subLeggiScheda(3).campo(Campo::Titolo), QStringLiteral("tre"));
    QCOMPARE(a.subContaSchede(), 5);
}

void TestArchivio::letturaSequenzialeABlocchi()
{
    // Enough records to cross several read blocks, checked in order, backwards and after reopening.
    const QString p = percorso("molti.dvd");
    QByteArray dati;
    const int n = 700;
    for (int i = 1; i <= n; ++i)
        dati += QByteArray(schedaCon(QString::number(i)).dati(), kDimensioneScheda);
    scriviFile(p, dati);
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), n);
    for (int i = 1; i <= n; ++i)
        QCOMPARE(a.leggiVista(i).campo(Campo::Titolo), QString::number(i));
    for (int i = n; i >= 1; i -= 37)
        QCOMPARE(a.subLeggiScheda(i).campo(Campo::Regista), QStringLiteral("Regista di ") + QString::number(i));
}

void TestArchivio::cartellaAlPostoDelFile()
{
    const QString p = percorso("cartella.dvd");
    QVERIFY(QDir().mkpath(p));
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(p));
    QVERIFY(!a.aperto());
}

void TestArchivio::cartellaMancante()
{
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(percorso("manca/x.dvd")));
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(QString()));
}

void TestArchivio::fileNonScrivibile()
{
    // Every write to /dev/full fails, even for root.
    const QString p = percorso("pieno.dvd");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), p));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subAccodaScheda(schedaCon("A")));
}

void TestArchivio::fileSolaLettura()
{
    if (::geteuid() == 0)
        QSKIP("permission bits do not stop root");
    const QString p = percorso("protetto.dvd");
    scriviFile(p, QByteArray(schedaCon("A").dati(), kDimensioneScheda));
    QVERIFY(QFile::setPermissions(p, QFile::ReadOwner));
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(p));
}

QTEST_APPLESS_MAIN(TestArchivio)
#include "tst_archivio.moc"
