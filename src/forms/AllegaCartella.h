#pragma once

#include "Comuni.h"

// Attached files of a record. A modal window: its caller creates a new one per use.
class TfrmAllegaCartella final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmAllegaCartella(QWidget *proprietario = nullptr);
};
