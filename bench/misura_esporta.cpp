#include "Cuciture.h"
#include "DVD.h"
#include "ExpDVD.h"
#include "Flusso.h"
#include "Messaggi.h"
#include "Misure.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTableView>

#include <memory>

namespace {
TfrmDVD *finestraSu(const QString &collezione) {
    TfrmDVD *dvd = flusso().dvd();
    dvd->apriCollezione(collezione, QFileInfo(collezione).completeBaseName());
    return dvd;
}

std::unique_ptr<TfrmExpDVD> apriEsportazione(TfrmDVD *dvd) {
    auto w = std::make_unique<TfrmExpDVD>(dvd, *dvd->collezione());
    w->mostra();
    QCoreApplication::processEvents();
    return w;
}

// From the window's creation to its grid painted with every record: one pass over the file.
const RegistraMisura kApri{{QStringLiteral("export window: open, whole grid filled"), QStringLiteral("< 1"),
                            [](const QString &collezione, int n) {
                                TfrmDVD *dvd = finestraSu(collezione);
                                return mediana(n, [&] { apriEsportazione(dvd); });
                            }}};

// Jumping between the first and the last page of the grid, painted.
const RegistraMisura kScorri{{QStringLiteral("export window: jump to first/last page"), QStringLiteral("< 0.05"),
                              [](const QString &collezione, int n) {
                                  auto w = apriEsportazione(finestraSu(collezione));
                                  int giro = 0;
                                  return mediana(n, [&] {
                                      if (giro++ % 2)
                                          controllo<QTableView>(w.get(), "grdRecords")->scrollToTop();
                                      else
                                          controllo<QTableView>(w.get(), "grdRecords")->scrollToBottom();
                                      controllo<QTableView>(w.get(), "grdRecords")->viewport()->repaint();
                                  });
                              }}};

// The export of every row, with a typed cell in one row of every hundred, to the file on disk.
const RegistraMisura kEsporta{
    {QStringLiteral("export window: export all, typed cells"), QStringLiteral("(info)"),
     [](const QString &collezione, int n) {
         auto w = apriEsportazione(finestraSu(collezione));
         QAbstractItemModel *m = controllo<QTableView>(w.get(), "grdRecords")->model();
         for (int r = 0; r < m->rowCount(); r += 100)
             m->setData(m->index(r, 20), QStringLiteral("  nota & <b>%1</b>  ").arg(r));
         // Yes to the export, No to opening the file.
         int domande = 0;
         Cuciture::Guardia cuciture;
         cuciture->messaggio = [&](TipoMessaggio, PulsantiMessaggio p, const QString &) {
             if (p != PulsantiMessaggio::SiNo)
                 return Risposta::Ok;
             return domande++ % 2 ? Risposta::No : Risposta::Si;
         };
         return mediana(n, [&] { controllo<PulsanteFigura>(w.get(), "cmdEsporta")->click(); });
     }}};
} // namespace
