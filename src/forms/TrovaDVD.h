#pragma once

#include "Comuni.h"

// Search window. A modal window: its caller creates a new one per use.
class TfrmTrovaDVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmTrovaDVD(QWidget *proprietario = nullptr);
};
