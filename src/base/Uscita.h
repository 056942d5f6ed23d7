#pragma once

// Asks the application to end once the current event is handled. Hidden windows do not keep it alive.
void subTermina();
