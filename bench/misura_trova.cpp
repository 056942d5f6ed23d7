/*
 * Benchmarks the search window on a collection, covering the full search from Cerca to the painted
 * list and the recall of one listed line into the record window. Each run gets its own freshly
 * opened search window, so no run starts from a list an earlier run already filled. All windows
 * are made and shown before timing starts.
 */
#include "DVD.h"
#include "Flusso.h"
#include "Misure.h"
#include "TrovaDVD.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>

#include <memory>
#include <vector>

namespace {
// Search windows opened from the record window on the collection, shown, one for each run.
std::vector<std::unique_ptr<TfrmTrovaDVD>> finestreTrova(const QString &collezione, int quante)
{
    // The collection is opened once in the shared record window, and every search window is built
    // on it.
    TfrmDVD *dvd = flusso().dvd();
    dvd->apriCollezione(collezione, QFileInfo(collezione).completeBaseName());
    std::vector<std::unique_ptr<TfrmTrovaDVD>> w;
    for (int i = 0; i < quante; ++i) {
        w.push_back(std::make_unique<TfrmTrovaDVD>(dvd, dvd->percorsoCollezione(), Chiamante::Scheda));
        w.back()->mostra();
    }
    // Events are processed once, after all windows are shown, so they are painted before any
    // timing starts.
    QCoreApplication::processEvents();
    return w;
}

// From the click on Cerca, every filter blank, to the list painted with every record of the collection.
const RegistraMisura kCerca{{QStringLiteral("search window: Cerca to painted list, all"), QStringLiteral("< 1"),
                             [](const QString &collezione, int n) {
                                 // The body takes w[giro++], so mediana may call it at most n + 1
                                 // times.
                                 auto w = finestreTrova(collezione, n + 1);
                                 std::size_t giro = 0;
                                 return mediana(n, [&] {
                                     controllo<QAbstractButton>(w[giro++].get(), "btnCerca")->click();
                                     QCoreApplication::processEvents();
                                 });
                             }}};

// A double click on a line in the middle of the whole list: the one record read, the record window filled.
const RegistraMisura kRichiamo{{QStringLiteral("search window: recall of a listed line"), QStringLiteral("< 0.05"),
                                [](const QString &collezione, int n) {
                                    auto w = finestreTrova(collezione, n + 1);
                                    // Every window runs its search before timing and gets its
                                    // middle row as current; with 1000 rows that is row 500.
                                    for (auto &f : w) {
                                        controllo<QAbstractButton>(f.get(), "btnCerca")->click();
                                        QListView *elenco = controllo<QListView>(f.get(), "lstRecords");
                                        elenco->setCurrentIndex(elenco->model()->index(elenco->model()->rowCount() / 2, 0));
                                    }
                                    TfrmDVD *dvd = flusso().dvd();
                                    std::size_t giro = 0;
                                    return mediana(n, [&] {
                                        TfrmTrovaDVD *f = w[giro++].get();
                                        QWidget *vista = controllo<QListView>(f, "lstRecords")->viewport();
                                        const QPointF punto(5, 5);
                                        // The double click is sent straight to the list's viewport
                                        // at (5, 5) and handled synchronously by sendEvent.
                                        QMouseEvent doppio(QEvent::MouseButtonDblClick, punto, vista->mapToGlobal(punto),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                                        QCoreApplication::sendEvent(vista, &doppio);
                                        // The record window is filled only when the window reports
                                        // a recalled line, using its record and position.
                                        if (f->richiamo())
                                            dvd->richiama(f->richiamo()->scheda, f->richiamo()->posizione);
                                        // Processing events here keeps the record window's repaint
                                        // inside the timed run.
                                        QCoreApplication::processEvents();
                                    });
                                }}};
} // namespace
