// The online film source against a local server that answers in TMDb's documented schema: search, details with
// credits, poster, and every failure the network and the API can give. The real API is never called.
#include "ServerProva.h"
#include "Tmdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Fonti;

namespace {

// The default key for config(); the tests expect a key of this form to travel as the api_key query
// item, and the failure rows check that no error text ever contains it.
const QString kChiave = QStringLiteral("0123456789abcdef0123456789abcdef");
// Four fixed leading bytes plus 600 filler bytes make 604 bytes in all, the poster size
// strumentoLookup expects to see printed as "locandina":604.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(600, 'j');

// Reads a fixture from the test data's tmdb folder; a file that cannot be opened yields an empty
// body instead of stopping the test.
QByteArray dato(const char *nome) {
    QFile f(QStringLiteral(CINARCA_TEST_DATA "/tmdb/") + QLatin1String(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The documented answers: search, the film, its poster.
RispostaProva normale(const RichiestaProva &r) {
    // Routes by path prefix, so search and details match whatever query string follows; only the
    // poster needs its exact path, and any other path, such as a second film's details, gets a 404
    // with an error body in the API's shape.
    if (r.percorso.startsWith("/3/search/movie"))
        return {200, dato("ricerca.json"), {{"Content-Type", "application/json"}}, 0};
    if (r.percorso.startsWith("/3/movie/637"))
        return {200, dato("film.json"), {{"Content-Type", "application/json"}}, 0};
    if (r.percorso == "/img/w500/vitabella.jpg")
        return {200, kJpeg, {{"Content-Type", "image/jpeg"}}, 0};
    return {404, R"({"status_code":34,"status_message":"The resource you requested could not be found."})", {}, 0};
}

// Points the source at the local server: API calls go under /3 and poster addresses under
// /img/w500, so the poster named in film.json resolves to the path normale() serves; 1500 ms is
// the default wait, lowered in guasti() where a timeout is exercised.
ConfigTmdb config(const ServerProva &s, const QString &chiave = kChiave) {
    ConfigTmdb c;
    c.api = s.base() + QStringLiteral("/3");
    c.immagini = s.base() + QStringLiteral("/img/w500");
    c.chiave = chiave;
    c.attesa = std::chrono::milliseconds(1500);
    return c;
}

// Returns the message of the ErroreFonte thrown by fai, or an empty string when nothing is thrown,
// so a failure row whose call succeeds fails its contains() check.
QString errore(const std::function<void()> &fai) {
    try {
        fai();
    } catch (const ErroreFonte &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// Each slot starts its own ServerProva, so the recorded requests and the answering function never
// carry over from one slot to the next.
class TestTmdb final : public QObject {
    Q_OBJECT
private slots:
    void cercaInItaliano();
    void dettagliConCreditiELocandina();
    void tokenNellIntestazione();
    void guasti_data();
    void guasti();
    void troppeRichiesteAttendeERiprova();
    void strumentoLookup();
};

void TestTmdb::cercaInItaliano() {
    ServerProva s;
    s.risponde = normale;
    const FonteTmdb fonte(config(s));
    // Spaces around and inside the title are expected to be trimmed and collapsed before sending,
    // and the year passed with the title goes out as its own item.
    const QList<Candidato> c = fonte.cerca(QStringLiteral("  vita è   bella "), 1997);
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].id, QStringLiteral("637"));
    QCOMPARE(c[0].titolo, QStringLiteral("La vita è bella"));
    QCOMPARE(c[0].anno, 1997);
    // The second candidate from ricerca.json is expected to come back with year 0.
    QCOMPARE(c[1].anno, 0);
    // What is sent: the title and the year, the language and the key; nothing else.
    QCOMPARE(s.richieste.size(), 1);
    // The recorded path carries the query string, so parsing it as a URL gives the items the
    // source sent; FullyDecoded is needed to compare the accented query text.
    const QUrlQuery q(QUrl(QString::fromLatin1(s.richieste[0].percorso)));
    QCOMPARE(q.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded), QStringLiteral("vita è bella"));
    QCOMPARE(q.queryItemValue(QStringLiteral("year")), QStringLiteral("1997"));
    QCOMPARE(q.queryItemValue(QStringLiteral("language")), QStringLiteral("it-IT"));
    QCOMPARE(q.queryItemValue(QStringLiteral("api_key")), kChiave);
    // Four items are checked by name; the count of 5 pins the whole query, so any further
    // parameter fails the test.
    QCOMPARE(q.queryItems().size(), 5);
}

void TestTmdb::dettagliConCreditiELocandina() {
    ServerProva s;
    s.risponde = normale;
    const FonteTmdb fonte(config(s));
    // One call fetches the details and then the poster; the poster request is the last one the
    // server records, which the key check below relies on.
    const Proposta p = fonte.dettagli(QStringLiteral("637"));
    QCOMPARE(p.fonte, QStringLiteral("tmdb"));
    // A field the proposal lacks comes back empty from value(), so a missing field fails its
    // comparison instead of throwing.
    const auto v = [&](Campo c) { return p.valori.value(c); };
    QCOMPARE(v(Campo::Titolo), QStringLiteral("La vita è bella"));
    QCOMPARE(v(Campo::Originale), QStringLiteral("La vita è bella"));
    QCOMPARE(v(Campo::Anno), QStringLiteral("1997"));
    QCOMPARE(v(Campo::Regista), QStringLiteral("Roberto Benigni"));
    // Billing order, whatever the order of the answer.
    QCOMPARE(v(Campo::Protagonista), QStringLiteral("Roberto Benigni"));
    QCOMPARE(v(Campo::Cast), QStringLiteral("Nicoletta Braschi, Giorgio Cantarini"));
    QCOMPARE(v(Campo::Genere), QStringLiteral("Commedia, Dramma"));
    QCOMPARE(v(Campo::Durata), QStringLiteral("116 min."));
    QCOMPARE(v(Campo::Nazione), QStringLiteral("Italia"));
    QCOMPARE(v(Campo::Lingua), QStringLiteral("italiano"));
    QCOMPARE(v(Campo::Distribuzione), QStringLiteral("Melampo Cinematografica"));
    // The plot to its last whole sentence that fits the notes.
    const QString note = v(Campo::Note);
    QVERIFY(note.startsWith(QStringLiteral("Arezzo, 1939.")));
    QVERIFY(note.endsWith(u'.'));
    // The capacity is in bytes of the single-byte record field, so the length is measured after
    // conversion to Latin-1, not in QString characters.
    QVERIFY(note.toLatin1().size() <= info(Campo::Note).capacita);
    // Over 150 characters shows the plot was cut at a sentence end near the capacity and not
    // emptied.
    QVERIFY(note.size() > 150);
    QCOMPARE(p.locandina, kJpeg);
    // The poster is fetched without the key.
    QVERIFY(!s.richieste.last().percorso.contains("api_key"));

    // The fields the person filled stay theirs in the batch, whatever the mode.
    SchedaDVD scheda;
    scheda.setCampo(Campo::Note, QStringLiteral("Edizione da collezione"));
    scheda.setCampo(Campo::Regista, QStringLiteral("R. Benigni"));
    // Under Riempimento::Tutti the test expects the typed note to survive while the director takes
    // the proposal's value.
    Mappatura::applica(p, scheda, Mappatura::Riempimento::Tutti);
    QCOMPARE(scheda.campo(Campo::Note), QStringLiteral("Edizione da collezione"));
    QCOMPARE(scheda.campo(Campo::Regista), QStringLiteral("Roberto Benigni"));
}

void TestTmdb::tokenNellIntestazione() {
    ServerProva s;
    s.risponde = normale;
    // A key in token form, three dot-separated parts, is expected in an Authorization header as a
    // Bearer token, with no api_key in the query.
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJwcm92YSJ9.firma");
    FonteTmdb(config(s, token)).cerca(QStringLiteral("vita"));
    // The lookup uses the header name in lower case, the form in which ServerProva's recorded
    // headers are read here.
    QCOMPARE(s.richieste[0].intestazioni.value("authorization"), "Bearer " + token.toLatin1());
    QVERIFY(!s.richieste[0].percorso.contains("api_key"));
}

// Each row gives the server's status, body and delay in milliseconds, the key to configure, a
// fragment the error must contain and whether ErroreChiaveTmdb must be thrown.
void TestTmdb::guasti_data() {
    QTest::addColumn<int>("stato");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<int>("ritardo");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("messaggio"); // a part of it
    QTest::addColumn<bool>("diChiave");     // ErroreChiaveTmdb
    // With an empty key the source must fail as a key error even though the server would answer
    // 200.
    QTest::newRow("no key") << 200 << QByteArray() << 0 << QString() << "serve una chiave" << true;
    QTest::newRow("key refused") << 401 << QByteArray(R"({"status_code":7,"status_message":"Invalid API key"})") << 0
                                 << kChiave << "rifiutato la chiave" << true;
    QTest::newRow("server error") << 503 << QByteArray("{}") << 0 << kChiave << "errore (503)" << false;
    QTest::newRow("malformed JSON") << 200 << QByteArray("{\"results\": [") << 0 << kChiave << "diversa" << false;
    QTest::newRow("results not a list") << 200 << QByteArray(R"({"results":{"id":1}})") << 0 << kChiave << "diversa"
                                        << false;
    QTest::newRow("an id that is text") << 200 << QByteArray(R"({"results":[{"id":"637","title":"x"}]})") << 0
                                        << kChiave << "diversa" << false;
    // A 4000 ms delay against the 500 ms wait set in guasti() must end as a timeout.
    QTest::newRow("past the timeout") << 200 << dato("ricerca.json") << 4000 << kChiave << "non ha risposto" << false;
    // 3000 spaces plus "{}" make 3002 bytes, over the 2048-byte limit set in guasti().
    QTest::newRow("an answer over the limit")
        << 200 << QByteArray(3000, ' ') + "{}" << 0 << kChiave << "supera" << false;
}

void TestTmdb::guasti() {
    QFETCH(int, stato);
    QFETCH(QByteArray, corpo);
    QFETCH(int, ritardo);
    QFETCH(QString, chiave);
    QFETCH(QString, messaggio);
    QFETCH(bool, diChiave);
    ServerProva s;
    // Every request in the row gets the same answer; the lambda reads the fetched row values by
    // reference.
    s.risponde = [&](const RichiestaProva &) { return RispostaProva{stato, corpo, {}, ritardo}; };
    ConfigTmdb c = config(s, chiave);
    c.attesa = std::chrono::milliseconds(500);
    c.massimoByte = 2048;
    const FonteTmdb fonte(c);
    bool chiaveErrata = false;
    const QString e = errore([&] {
        try {
            fonte.cerca(QStringLiteral("vita"));
        } catch (const ErroreChiaveTmdb &) {
            chiaveErrata = true;
            // Rethrowing lets errore() collect the message, so key rows pass only when
            // ErroreChiaveTmdb is caught there as an ErroreFonte.
            throw;
        }
    });
    QVERIFY2(e.contains(messaggio), qPrintable(e));
    QCOMPARE(chiaveErrata, diChiave);
    // Never the key, nor the address that carries it.
    QVERIFY(!e.contains(kChiave));
    QVERIFY(!e.contains(QStringLiteral("127.0.0.1")));
}

void TestTmdb::troppeRichiesteAttendeERiprova() {
    ServerProva s;
    int volte = 0;
    s.risponde = [&](const RichiestaProva &r) {
        // Only the first request gets 429 with Retry-After 1; every later one is answered
        // normally, so exactly two requests mean exactly one retry.
        if (++volte == 1)
            return RispostaProva{429, R"({"status_code":25})", {{"Retry-After", "1"}}, 0};
        return normale(r);
    };
    QElapsedTimer t;
    t.start();
    const QList<Candidato> c = FonteTmdb(config(s)).cerca(QStringLiteral("vita"));
    QCOMPARE(c.size(), 2);
    QCOMPARE(volte, 2);
    // Waited as the answer said before asking again.
    QVERIFY(t.elapsed() >= 900);

    // An oversized poster is left out; the details stand.
    ServerProva grande;
    grande.risponde = [](const RichiestaProva &r) {
        if (r.percorso.startsWith("/img/"))
            return RispostaProva{200, kJpeg + QByteArray(5000, 'x'), {}, 0};
        return normale(r);
    };
    ConfigTmdb piccolo = config(grande);
    piccolo.massimoByte = 4096;
    const Proposta p = FonteTmdb(piccolo).dettagli(QStringLiteral("637"));
    QCOMPARE(p.valori.value(Campo::Regista), QStringLiteral("Roberto Benigni"));
    QVERIFY(p.locandina.isEmpty());
}

void TestTmdb::strumentoLookup() {
    ServerProva s;
    s.risponde = normale;
    QTemporaryDir casa;
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point at an empty folder so the tool reads no settings of the user
    // running the test; key and endpoints come only from the CINARCA_TMDB variables.
    ambiente.insert(QStringLiteral("HOME"), casa.path());
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), casa.path());
    ambiente.insert(QStringLiteral("CINARCA_TMDB_KEY"), kChiave);
    ambiente.insert(QStringLiteral("CINARCA_TMDB_API"), s.base() + QStringLiteral("/3"));
    ambiente.insert(QStringLiteral("CINARCA_TMDB_IMMAGINI"), s.base() + QStringLiteral("/img/w500"));
    p.setProcessEnvironment(ambiente);
    // The QTRY wait below processes events between its checks, for up to 30 s, which is what lets
    // the in-process server answer the tool's requests.
    p.start(QStringLiteral(CINARCA_TOOL), {QStringLiteral("lookup"), QStringLiteral("vita è bella"),
                                           QStringLiteral("--source"), QStringLiteral("tmdb")});
    // The server answers while the tool runs.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 30000);
    const QByteArray errori = p.readAllStandardError();
    QCOMPARE(p.exitCode(), 1); // the second film is unknown to the server: 404
    const QList<QByteArray> righe = p.readAllStandardOutput().split('\n');
    QVERIFY(righe.first().contains("\"Regista\":\"Roberto Benigni\""));
    QVERIFY(righe.first().contains("\"Nazione\":\"Italia\""));
    // 604 is the byte size of kJpeg, so the first line reports the poster that normale() served.
    QVERIFY(righe.first().contains("\"locandina\":604"));
    QVERIFY(errori.contains("non conosce"));
    QVERIFY(!errori.contains(kChiave.toLatin1()));
}

// Runs without a GUI application object: the server, the source and the child process need only an
// event loop.
QTEST_GUILESS_MAIN(TestTmdb)
#include "tst_tmdb.moc"
