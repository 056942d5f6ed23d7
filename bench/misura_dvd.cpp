/*
 * Registers two record-window measures that drive the window's own buttons by object name: one
 * cycles through the first, next and last record, the other clicks Save. Both take the shared
 * record window from flusso() and open the collection in it before timing.
 */
#include "DVD.h"
#include "Flusso.h"
#include "Misure.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
TfrmDVD *finestraSu(const QString &collezione)
{
    TfrmDVD *w = flusso().dvd();
    w->apriCollezione(collezione, QFileInfo(collezione).completeBaseName());
    return w;
}

// Each click opens the file, reads one record, closes it and loads the poster: never the whole file.
const RegistraMisura kNaviga{{QStringLiteral("record window: first/next/last click"), QStringLiteral("< 0.05"),
                              [](const QString &collezione, int n) {
                                  TfrmDVD *w = finestraSu(collezione);
                                  int giro = 0;
                                  return mediana(n, [&] {
                                      // giro picks first, next and last in turn, so consecutive
                                      // runs land on different records; the warm-up run takes the
                                      // first.
                                      switch (giro++ % 3) {
                                      case 0: controllo<PulsanteFigura>(w, "cmdPrimo")->click(); break;
                                      case 1: controllo<PulsanteFigura>(w, "cmdAvanti")->click(); break;
                                      default: controllo<PulsanteFigura>(w, "cmdUltimo")->click(); break;
                                      }
                                      // Processes the events the click queued, so their work falls
                                      // inside the timed run.
                                      QCoreApplication::processEvents();
                                  });
                              }}};

// A rewrite in place: lock, one record written and flushed to disk, the poster written.
const RegistraMisura kSalva{{QStringLiteral("record window: save a changed record"), QStringLiteral("< 0.05"),
                             [](const QString &collezione, int n) {
                                 TfrmDVD *w = finestraSu(collezione);
                                 // Shows the last record once, untimed; every timed run saves that
                                 // same record.
                                 controllo<PulsanteFigura>(w, "cmdUltimo")->click();
                                 auto *salva = controllo<PulsanteFigura>(w, "cmdSalva");
                                 return mediana(n, [&] { salva->click(); });
                             }}};
} // namespace
