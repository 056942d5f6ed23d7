#include "DVD.h"
#include "Finestre.h"
#include "Misure.h"
#include "TrovaDVD.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {
// Search windows opened from the record window on the collection, shown, one for each run.
std::vector<std::unique_ptr<TfrmTrovaDVD>> finestreTrova(const QString &collezione, int quante)
{
    TfrmDVD *dvd = finestre().frmDVD;
    dvd->lblFile->setText(collezione);
    dvd->lblNome->setText(QFileInfo(collezione).completeBaseName());
    std::vector<std::unique_ptr<TfrmTrovaDVD>> w;
    for (int i = 0; i < quante; ++i) {
        w.push_back(std::make_unique<TfrmTrovaDVD>(dvd));
        w.back()->lblMemory->setText(QStringLiteral("dvd"));
        w.back()->mostra();
    }
    QCoreApplication::processEvents();
    return w;
}

// From the click on Cerca, every filter blank, to the list painted with every record of the collection.
const RegistraMisura kCerca{{QStringLiteral("search window: Cerca to painted list, all"), QStringLiteral("< 1"),
                             [](const QString &collezione, int n) {
                                 auto w = finestreTrova(collezione, n + 1);
                                 std::size_t giro = 0;
                                 return mediana(n, [&] {
                                     w[giro++]->btnCerca->click();
                                     QCoreApplication::processEvents();
                                 });
                             }}};

// A double click on a line in the middle of the whole list: the one record read, the record window filled.
const RegistraMisura kRichiamo{{QStringLiteral("search window: recall of a listed line"), QStringLiteral("< 0.05"),
                                [](const QString &collezione, int n) {
                                    auto w = finestreTrova(collezione, n + 1);
                                    for (auto &f : w) {
                                        f->btnCerca->click();
                                        const QModelIndex riga =
                                            f->lstRecords->model()->index(f->lstRecords->model()->rowCount() / 2, 0);
                                        f->lstRecords->setCurrentIndex(riga);
                                    }
                                    std::size_t giro = 0;
                                    return mediana(n, [&] {
                                        w[giro++]->lstRecordsDblClick();
                                        QCoreApplication::processEvents();
                                    });
                                }}};
} // namespace
