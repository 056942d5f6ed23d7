#pragma once

#include "Comuni.h"

// Poster slide show. A modal window: its caller creates a new one per use.
class TfrmSlideshow_DVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmSlideshow_DVD(QWidget *proprietario = nullptr);
};
