#pragma once

#include <QFileDevice>
#include <QString>

// The few calls that differ between operating systems; nothing else in the program names one.
namespace Piattaforma {

// Returns once the bytes written to the open file are on the disk itself, not only in the system's cache.
// On failure, false and the system's reason in errore.
bool scriviSuDisco(QFileDevice &file, QString *errore = nullptr);

// A write past the process's file-size limit then fails with an error the caller reports, instead of
// the system ending the process with nothing said.
void ignoraLimiteDimensione();

} // namespace Piattaforma
