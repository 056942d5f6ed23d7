#pragma once

#include <QPixmap>

namespace Disegni {
// Square: a sheet of rows with an arrow into a disc, for "Importa schede".
QPixmap illustrazioneImporta(int lato);
} // namespace Disegni
