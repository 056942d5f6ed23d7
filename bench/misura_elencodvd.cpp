// The list window on the whole collection: opening it filled, a sort, a filter keystroke, the poster wall's first
// screen from a cold thumbnail cache with the longest stall of the GUI thread meanwhile, and the memory it holds.
#include "DVD.h"
#include "ElencoDVD.h"
#include "Flusso.h"
#include "Miniature.h"
#include "Misure.h"
#include "Percorsi.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <time.h>
#include <unistd.h>

namespace {
// Opened from the record window bound to the collection, as a person opens it, at the size of a full HD screen.
std::unique_ptr<TfrmElencoDVD> apri(const QString &collezione) {
    // The list's settings and thumbnails go to Qt's test folders, never the user's; each measure starts from none.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Cinarca"), QStringLiteral("Cinarca"))
            .fileName());
    TfrmDVD *dvd = flusso().dvd();
    dvd->apriCollezione(collezione, QFileInfo(collezione).completeBaseName());
    auto w = std::make_unique<TfrmElencoDVD>(dvd, *dvd->collezione());
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->carica();
    w->resize(1920, 1040);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// Everything the view needs drawn: the table's visible rows, or the wall's visible cells.
void disegna(TfrmElencoDVD *w) {
    QCoreApplication::processEvents();
    w->grab();
}

const RegistraMisura kApri{{QStringLiteral("list window: open, filled and drawn"), QStringLiteral("<= 8 x dd"),
                            [](const QString &collezione, int n) {
                                return mediana(n, [&] {
                                    auto w = apri(collezione);
                                    disegna(w.get());
                                });
                            }}};

const RegistraMisura kOrdina{{QStringLiteral("list window: header click, sort by title"), QStringLiteral("<= 3 x dd"),
                              [](const QString &collezione, int n) {
                                  auto w = apri(collezione);
                                  QTableView *g = controllo<QTableView>(w.get(), "grdSchede");
                                  const int c = ModelloElenco::colonna(Campo::Titolo);
                                  return mediana(n, [&] {
                                      // Each click reverses the last: every run sorts.
                                      g->horizontalHeader()->setSortIndicator(
                                          c, g->horizontalHeader()->sortIndicatorSection() == c &&
                                                     g->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
                                                 ? Qt::DescendingOrder
                                                 : Qt::AscendingOrder);
                                      disegna(w.get());
                                  });
                              }}};

const RegistraMisura kOrdinaAnno{{QStringLiteral("list window: header click, sort by year"), QStringLiteral("< 0.3"),
                                  [](const QString &collezione, int n) {
                                      auto w = apri(collezione);
                                      QHeaderView *h = controllo<QTableView>(w.get(), "grdSchede")->horizontalHeader();
                                      const int c = ModelloElenco::colonna(Campo::Anno);
                                      return mediana(n, [&] {
                                          h->setSortIndicator(c, h->sortIndicatorSection() == c &&
                                                                         h->sortIndicatorOrder() == Qt::AscendingOrder
                                                                     ? Qt::DescendingOrder
                                                                     : Qt::AscendingOrder);
                                          disegna(w.get());
                                      });
                                  }}};

// The keystroke that keeps the most rows: "a" typed into an empty filter, each run; the removal is not timed.
const RegistraMisura kFiltra{{QStringLiteral("list window: filter keystroke, every row"), QStringLiteral("< 0.1"),
                              [](const QString &collezione, int n) {
                                  auto w = apri(collezione);
                                  auto *f = controllo<QLineEdit>(w.get(), "txtFiltro");
                                  std::vector<double> tempi;
                                  for (int i = 0; i <= std::max(1, n); ++i) {
                                      f->setText(QString());
                                      disegna(w.get());
                                      QElapsedTimer t;
                                      t.start();
                                      f->setText(QStringLiteral("a"));
                                      disegna(w.get());
                                      if (i > 0)
                                          tempi.push_back(double(t.nsecsElapsed()) / 1e9);
                                  }
                                  std::sort(tempi.begin(), tempi.end());
                                  return tempi[tempi.size() / 2];
                              }}};

const RegistraMisura kFiltraPoche{{QStringLiteral("list window: filter keystroke \"sorpasso\""),
                                   QStringLiteral("< 0.1"), [](const QString &collezione, int n) {
                                       auto w = apri(collezione);
                                       auto *f = controllo<QLineEdit>(w.get(), "txtFiltro");
                                       f->setText(QStringLiteral("sorpass"));
                                       return mediana(n, [&] {
                                           f->setText(f->text().size() == 8 ? QStringLiteral("sorpass")
                                                                            : QStringLiteral("sorpasso"));
                                           disegna(w.get());
                                       });
                                   }}};

qint64 tempoThread();

// The GUI thread's longest spell of work (its own processor time between two ticks of a 2 ms timer) from avvia
// until fatto, and the wall time to then.
struct Blocco {
    double massimo = 0;
    double tempo = 0;
};
Blocco misuraBlocco(const std::function<void()> &avvia, const std::function<bool()> &fatto) {
    QElapsedTimer orologio;
    qint64 ultimoLavoro = 0, blocco = 0;
    QTimer battito;
    battito.setInterval(2);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 lavoro = tempoThread();
        blocco = std::max(blocco, lavoro - ultimoLavoro);
        ultimoLavoro = lavoro;
    });
    battito.start();
    orologio.start();
    ultimoLavoro = tempoThread();
    avvia();
    // Waiting, not spinning: the reads off the GUI thread need the cores.
    while (!fatto())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    blocco = std::max(blocco, tempoThread() - ultimoLavoro);
    return {double(blocco) / 1e9, double(orologio.nsecsElapsed()) / 1e9};
}

double medianaDi(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The model's reads off the GUI thread, as the window is to call them: the load, and a filter keystroke that
// keeps every row ("a", then its removal). Their longest GUI-thread busy spell, and the load's time to the
// first screen drawn.
struct Sottofondo {
    double caricaTempo = -1, caricaBlocco = -1, filtroBlocco = -1, filtroTempo = -1;
};
const Sottofondo &misuraSottofondo(const QString &collezione, int n) {
    static Sottofondo s;
    static bool fatta = false;
    if (fatta)
        return s;
    fatta = true;
    auto w = apri(collezione);
    auto *m = w->findChild<ModelloElenco *>();
    bool concluso = false;
    QObject::connect(m, &ModelloElenco::caricamentoConcluso, [&] { concluso = true; });
    QObject::connect(m, &ModelloElenco::filtroConcluso, [&] { concluso = true; });
    std::vector<double> ct, cb, ft, fb;
    for (int i = 0; i <= std::max(1, n); ++i) {
        // Each round from no filter: the load reads no filter, and "a" is the keystroke that keeps every row.
        m->filtra(QString());
        concluso = false;
        const Blocco c = misuraBlocco([&] { m->caricaInSottofondo(collezione); },
                                      [&] {
                                          if (!concluso)
                                              return false;
                                          disegna(w.get());
                                          return true;
                                      });
        concluso = false;
        const Blocco f = misuraBlocco([&] { m->filtraInSottofondo(QStringLiteral("a")); },
                                      [&] {
                                          if (!concluso)
                                              return false;
                                          disegna(w.get());
                                          return true;
                                      });
        if (i == 0)
            continue; // warm-up
        ct.push_back(c.tempo);
        cb.push_back(c.massimo);
        ft.push_back(f.tempo);
        fb.push_back(f.massimo);
    }
    s = {medianaDi(ct), medianaDi(cb), medianaDi(fb), medianaDi(ft)};
    return s;
}

const RegistraMisura kCaricaSottofondo{
    {QStringLiteral("list model: load off GUI thread, drawn"), QStringLiteral("<= 8 x dd"),
     [](const QString &collezione, int n) { return misuraSottofondo(collezione, n).caricaTempo; }}};
const RegistraMisura kCaricaBlocco{
    {QStringLiteral("list model: load, longest GUI busy spell"), QStringLiteral("<= 0.25"),
     [](const QString &collezione, int n) { return misuraSottofondo(collezione, n).caricaBlocco; }}};
const RegistraMisura kFiltroBlocco{
    {QStringLiteral("list model: filter \"a\", GUI busy"), QStringLiteral("<= 0.1"),
     [](const QString &collezione, int n) { return misuraSottofondo(collezione, n).filtroBlocco; }}};
const RegistraMisura kFiltroTempo{
    {QStringLiteral("list model: filter \"a\", to rows drawn"), QStringLiteral("(info)"),
     [](const QString &collezione, int n) { return misuraSottofondo(collezione, n).filtroTempo; }}};

// Posters as a person's scans are: 600 x 850, smooth shapes under a fine grain.
QImage poster(int seme) {
    QImage im(600, 850, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y) {
        auto *riga = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < im.width(); ++x) {
            const int grana = int(((unsigned(x) * 2654435761u) ^ (unsigned(y + seme) * 40503u)) >> 13) % 9 - 4;
            auto canale = [grana](double v) { return std::clamp(int(128 + 90 * v) + grana, 0, 255); };
            riga[x] = qRgb(canale(std::sin(x / (31.0 + seme) + y / 57.0)), canale(std::sin(x / 19.0 - y / 43.0)),
                           canale(std::cos((x + y) / (41.0 + seme))));
        }
    }
    return im;
}

struct Parete {
    double primaSchermata = -1;
    double bloccoMassimo = -1; // the GUI thread's longest spell of work between two ticks
    double attesaMassima = -1; // the longest wall-clock wait between two ticks, other processes' turns included
};

qint64 tempoThread() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A poster file for every record: a few distinct pictures, each given to many records by hard links (one
// system call each, and the same bytes a copy would read).
bool preparaLocandine(const QString &nome, qint64 conta) {
    const QString cartella = Percorsi::cartellaFoto();
    if (!QDir().mkpath(cartella))
        return false;
    constexpr int kOriginali = 8;
    QStringList originali;
    for (int i = 0; i < kOriginali; ++i) {
        originali.append(cartella + QStringLiteral("bench_originale_%1.jpg").arg(i));
        if (!QFileInfo::exists(originali.last()) && !poster(i * 7).save(originali.last(), "JPEG", 90))
            return false;
    }
    for (qint64 k = 1; k <= conta; ++k) {
        const QByteArray da = QFile::encodeName(originali[int(k % kOriginali)]);
        const QByteArray a = QFile::encodeName(Percorsi::percorsoFoto(nome, k));
        ::unlink(a.constData());
        if (::link(da.constData(), a.constData()) != 0)
            return false;
    }
    return true;
}

void togliLocandine(const QString &nome, qint64 conta) {
    for (qint64 k = 1; k <= conta; ++k)
        QFile::remove(Percorsi::percorsoFoto(nome, k));
    for (int i = 0; i < 8; ++i)
        QFile::remove(Percorsi::cartellaFoto() + QStringLiteral("bench_originale_%1.jpg").arg(i));
}

// From the click on Locandine, with no thumbnail made yet, to every cell of the first screen drawn with its
// poster; a 2 ms timer on the GUI thread measures the longest time it waited meanwhile.
const Parete &misuraParete(const QString &collezione) {
    static Parete p;
    static bool fatta = false;
    if (fatta)
        return p;
    fatta = true;
    const QString nome = QFileInfo(collezione).completeBaseName();
    auto w = apri(collezione);
    const qint64 conta = w->findChild<ModelloElenco *>()->totale();
    if (!preparaLocandine(nome, conta)) {
        togliLocandine(nome, conta);
        return p;
    }
    QDir(Miniature::cartella()).removeRecursively();
    QDir().mkpath(Miniature::cartella());

    QElapsedTimer orologio;
    qint64 ultimo = 0, attesa = 0, ultimoLavoro = tempoThread(), blocco = 0;
    QTimer battito;
    battito.setInterval(2);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = orologio.nsecsElapsed(), lavoro = tempoThread();
        attesa = std::max(attesa, ora - ultimo);
        blocco = std::max(blocco, lavoro - ultimoLavoro);
        ultimo = ora;
        ultimoLavoro = lavoro;
    });
    QListView *parete = controllo<QListView>(w.get(), "lstLocandine");
    orologio.start();
    ultimoLavoro = tempoThread();
    battito.start();
    controllo<QAbstractButton>(w.get(), "btnLocandine")->click();
    // The first screen is asked for when it is painted; it is done when nothing painted waits any more.
    bool dipinta = false;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (parete->model() && parete->model()->rowCount() > 0 &&
            parete->visualRect(parete->model()->index(0, parete->modelColumn())).isValid()) {
            if (!dipinta) {
                parete->viewport()->repaint();
                dipinta = true;
            } else if (w->locandineInAttesa() == 0) {
                parete->viewport()->repaint();
                break;
            }
        }
        if (orologio.elapsed() > 60000)
            break;
    }
    p.primaSchermata = double(orologio.nsecsElapsed()) / 1e9;
    // Scrolling on through the wall while thumbnails keep coming: the GUI thread must still never wait.
    for (int i = 0; i < 20; ++i) {
        parete->verticalScrollBar()->setValue(parete->verticalScrollBar()->value() + parete->viewport()->height());
        parete->viewport()->repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    while (w->locandineInAttesa() > 0 && orologio.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    battito.stop();
    p.bloccoMassimo = double(blocco) / 1e9;
    p.attesaMassima = double(attesa) / 1e9;
    w.reset();
    togliLocandine(nome, conta);
    QDir(Miniature::cartella()).removeRecursively();
    return p;
}

const RegistraMisura kParete{{QStringLiteral("poster wall: first screen, cold cache"), QStringLiteral("< 1"),
                              [](const QString &collezione, int) { return misuraParete(collezione).primaSchermata; }}};
const RegistraMisura kBlocco{{QStringLiteral("poster wall: longest GUI-thread busy spell"), QStringLiteral("< 0.05"),
                              [](const QString &collezione, int) { return misuraParete(collezione).bloccoMassimo; }}};
// On a machine busy with other work this includes the other processes' turns on the cores.
const RegistraMisura kAttesa{{QStringLiteral("poster wall: longest wait between GUI ticks"), QStringLiteral("(info)"),
                              [](const QString &collezione, int) { return misuraParete(collezione).attesaMassima; }}};

double residenteMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &riga : f.readAll().split('\n'))
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Not seconds: the resident memory of a process that opened the record window, then the list on the collection
// with its table and its wall drawn; measured in a process of its own, free of what the other measures hold.
const QString kNomeMemoria = QStringLiteral("list window open: resident memory (MB)");
const RegistraMisura kMemoria{
    {kNomeMemoria, QStringLiteral("<= 120/250"), [](const QString &collezione, int) {
         if (qEnvironmentVariableIsSet("CINARCA_MISURA_SOLA")) {
             auto w = apri(collezione);
             disegna(w.get());
             controllo<QAbstractButton>(w.get(), "btnLocandine")->click();
             disegna(w.get());
             while (w->locandineInAttesa() > 0)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
             disegna(w.get());
             return residenteMB();
         }
         QProcess figlio;
         QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
         ambiente.insert(QStringLiteral("CINARCA_MISURA_SOLA"), QStringLiteral("1"));
         figlio.setProcessEnvironment(ambiente);
         figlio.start(QCoreApplication::applicationFilePath(), {collezione, QStringLiteral("1"), kNomeMemoria});
         if (!figlio.waitForFinished(300000))
             return -1.0;
         const QString riga = QString::fromLocal8Bit(figlio.readAllStandardOutput());
         if (!riga.startsWith(kNomeMemoria))
             return -1.0;
         return riga.mid(kNomeMemoria.size()).simplified().section(u' ', 0, 0).toDouble();
     }}};
} // namespace
