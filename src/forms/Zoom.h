#pragma once

#include "Comuni.h"

class Figura;
class VistaLocandina;

// Full-window view of a poster: the picture at its own size, or fitted when larger than the screen allows.
// A modal window: its caller creates a new one per use with the poster and shows it.
class TfrmZoom final : public FinestraBase {
    Q_OBJECT
public:
    // Shows that poster; `anteprima`, a smaller copy of it already decoded, stands in until the poster is
    // decoded to the zoom's size.
    TfrmZoom(QWidget *proprietario, const Figura &locandina, const QPixmap &anteprima = QPixmap());

private:
    VistaLocandina *imgFoto;

    void imgFotoClick();
    void panContainerClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
};
