#pragma once

#include "Comuni.h"

class Collezione;

// "Schede eliminate": the films deleted from one collection, newest first, with the date of each deletion; a
// film chosen goes back at the end of the collection with its poster. The list window creates it per use.
class TfrmSchedeEliminate final : public FinestraBase {
    Q_OBJECT
public:
    TfrmSchedeEliminate(QWidget *proprietario, Collezione &collezione);

    // Films put back while the window was open.
    int ripristinate() const { return m_ripristinate; }

private:
    Collezione &m_collezione;
    int m_ripristinate = 0;
};
