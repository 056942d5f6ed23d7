#pragma once

#include "Comuni.h"

// Help window: its topics and the guide link arrive with the help pages. A modal window: its caller creates a new one per use.
class TfrmGuida final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmGuida(QWidget *proprietario = nullptr);
};
