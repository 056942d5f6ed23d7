/*
 * Benchmarks the poster handling of the record window on a very large picture, in three ways:
 * loading it through the load button, moving between two records that both carry it, and scaling
 * it to the record sheet's print size. Each measure opens the record window on the collection, or
 * builds a bare poster view, and times its body with mediana. The test JPEG is generated once into
 * the program folder and reused by later runs. The file dialog is replaced by a Cuciture hook, so
 * loading needs no user.
 */
#include "Cuciture.h"
#include "DVD.h"
#include "Dialoghi.h"
#include "Flusso.h"
#include "Locandina.h"
#include "Misure.h"
#include "ModelloScheda.h"
#include "Percorsi.h"
#include "Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {
// A 6000 x 9000 poster with the detail of a scanned one: smooth shapes under a fine grain (a flat picture
// would decode unfairly fast, pure noise unfairly slowly).
QString posterGrande(const QString &cartella) {
    const QString percorso = cartella + QStringLiteral("bench_locandina.jpg");
    // An existing file of this name is reused as it is, so the costly generation happens only on
    // the first run in a folder.
    if (QFileInfo::exists(percorso))
        return percorso;
    QImage im(6000, 9000, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y) {
        auto *riga = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < im.width(); ++x) {
            // The grain is a hash of x and y that lies in -4..4: at x = 0, y = 0 the hash is 0, 0
            // % 9 = 0, so the grain is -4.
            const int grana = int(((unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u)) >> 13) % 9 - 4;
            // A wave value v in -1..1 becomes 38..218 before the grain is added; the clamp keeps
            // the sum within 0..255.
            auto canale = [grana](double v) { return std::clamp(int(128 + 90 * v) + grana, 0, 255); };
            riga[x] = qRgb(canale(std::sin(x / 211.0 + y / 377.0)), canale(std::sin(x / 149.0 - y / 263.0)),
                           canale(std::cos((x + y) / 331.0)));
        }
    }
    // Quality 92 keeps the fine grain in the file, so decoding it costs what a detailed scan
    // would.
    im.save(percorso, "JPEG", 92);
    return percorso;
}

TfrmDVD *finestraSu(const QString &collezione) {
    TfrmDVD *w = flusso().dvd();
    w->apriCollezione(collezione, QFileInfo(collezione).completeBaseName());
    return w;
}

// What the user waits for: the picture read and drawn in its box.
void disegna(TfrmDVD *w) {
    // Rendering the view into an off-screen image of its own size makes it draw the picture, so
    // the time includes the drawing and not only the load.
    QImage schermo(controllo<VistaLocandina>(w, "imgFoto")->size(), QImage::Format_RGB32);
    controllo<VistaLocandina>(w, "imgFoto")->render(&schermo);
}

const RegistraMisura kCarica{{QStringLiteral("poster: load a 6000x9000 JPEG and draw it"), QStringLiteral("< 0.5"),
                              [](const QString &collezione, int n) {
                                  TfrmDVD *w = finestraSu(collezione);
                                  const QString poster = posterGrande(Percorsi::cartellaProgramma());
                                  double s;
                                  {
                                      // The file-dialog hook is set only within this block, which
                                      // holds just the timed loop.
                                      Cuciture::Guardia cuciture;
                                      cuciture->file = [&](const DialogoFile &) { return poster; };
                                      s = mediana(n, [&] {
                                          controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
                                          disegna(w);
                                      });
                                  }
                                  // The poster is cleared once, after the timing and outside the
                                  // hook's block.
                                  controllo<PulsanteFigura>(w, "btnCancFoto")->click();
                                  return s;
                              }}};

// Records 1 and 2 both carry the large poster; the files go again afterwards, so other measures see none.
const RegistraMisura kNaviga{{QStringLiteral("poster: go to a record with a 6000x9000 one"), QStringLiteral("< 0.5"),
                              [](const QString &collezione, int n) {
                                  TfrmDVD *w = finestraSu(collezione);
                                  const QString poster = posterGrande(Percorsi::cartellaProgramma());
                                  const QString nome = QFileInfo(collezione).completeBaseName();
                                  QDir().mkpath(Percorsi::cartellaFoto());
                                  QStringList copie;
                                  // Any old file is removed first because QFile::copy does not
                                  // overwrite an existing one.
                                  for (int p = 1; p <= 2; ++p) {
                                      copie.append(Percorsi::percorsoFoto(nome, p));
                                      QFile::remove(copie.last());
                                      QFile::copy(poster, copie.last());
                                  }
                                  // Starting on record 1 means the first timed click moves forward
                                  // to record 2.
                                  controllo<PulsanteFigura>(w, "cmdPrimo")->click();
                                  // Between records 1 and 2: each click reads one large poster.
                                  const double s = mediana(n, [&] {
                                      // The position label decides the direction: on "1" Avanti
                                      // goes to record 2, otherwise Primo returns to 1, so every
                                      // click loads the other poster.
                                      if (controllo<QLabel>(w, "lblPosizione")->text() == QLatin1String("1"))
                                          controllo<PulsanteFigura>(w, "cmdAvanti")->click();
                                      else
                                          controllo<PulsanteFigura>(w, "cmdPrimo")->click();
                                      disegna(w);
                                  });
                                  // The copies are removed after timing, before the poster is
                                  // cleared.
                                  for (const QString &c : copie)
                                      QFile::remove(c);
                                  controllo<PulsanteFigura>(w, "btnCancFoto")->click();
                                  return s;
                              }}};

// What printing the record sheet decodes of a large poster: the pixels of its printed size, not all of them.
const RegistraMisura kStampa{{QStringLiteral("poster: 6000x9000 at the sheet's print size"),
                              QStringLiteral("< 0.3"), [](const QString &, int n) {
                                  // A parentless 307 x 409 view is enough here; the file is loaded
                                  // before the timing, so only the scaling is measured.
                                  VistaLocandina vista(nullptr, QStringLiteral("misura"), {0, 0, 307, 409});
                                  vista.caricaFile(posterGrande(Percorsi::cartellaProgramma()));
                                  const QSizeF riquadro =
                                      ModelloScheda::modello().oggetto(QStringLiteral("imgLogo")).area.size();
                                  return mediana(n, [&] {
                                      // The target size comes from the picture's own size fitted
                                      // into the sheet's imgLogo box.
                                      vista.fotoEntro(Report::dimensioneDiStampa(vista.dimensioneFoto(), riquadro));
                                  });
                              }}};
} // namespace
