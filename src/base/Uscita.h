#pragma once

#include <functional>

// Asks the application to end once the current event is handled. Hidden windows do not keep it alive.
void subTermina();
// Tests record the request instead; an empty function restores the real one.
void impostaTerminazione(std::function<void()> terminazione);
