#pragma once

#include <QPixmap>

namespace Disegni {
// Square: a sheet of rows with an arrow into a disc, for "Importa schede".
QPixmap illustrazioneImporta(int lato);
// Square: a box with an arrow into it (a backup saved) or out of it (`ripristino`: a backup restored).
QPixmap copiaSicurezza(int lato, bool ripristino);
} // namespace Disegni
