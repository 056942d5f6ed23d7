#include "DVD.h"
#include "Finestre.h"
#include "Misure.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
TfrmDVD *finestraSu(const QString &collezione)
{
    TfrmDVD *w = finestre().frmDVD;
    w->lblFile->setText(collezione);
    w->lblNome->setText(QFileInfo(collezione).completeBaseName());
    return w;
}

// Each click opens the file, reads one record, closes it and loads the poster: never the whole file.
const RegistraMisura kNaviga{{QStringLiteral("record window: first/next/last click"), QStringLiteral("< 0.05"),
                              [](const QString &collezione, int n) {
                                  TfrmDVD *w = finestraSu(collezione);
                                  int giro = 0;
                                  return mediana(n, [&] {
                                      switch (giro++ % 3) {
                                      case 0: w->cmdPrimo->click(); break;
                                      case 1: w->cmdAvanti->click(); break;
                                      default: w->cmdUltimo->click(); break;
                                      }
                                      QCoreApplication::processEvents();
                                  });
                              }}};

// A rewrite in place: lock, one record written and flushed to disk, the poster written.
const RegistraMisura kSalva{{QStringLiteral("record window: save a changed record"), QStringLiteral("< 0.05"),
                             [](const QString &collezione, int n) {
                                 TfrmDVD *w = finestraSu(collezione);
                                 w->cmdUltimo->click();
                                 return mediana(n, [&] { w->cmdSalva->click(); });
                             }}};
} // namespace
