#pragma once

#include "Comuni.h"

class Collezione;
class QTimer;
class VistaLocandina;

// Poster slide show: the posters of the open collection one after the other, a step every six seconds,
// until a click. A modal window: its caller creates a new one per use.
class TfrmSlideshow_DVD final : public FinestraBase {
    Q_OBJECT
public:
    // The show of that collection's posters. It follows deletions in the collection, so the show neither skips
    // nor repeats a film.
    TfrmSlideshow_DVD(QWidget *proprietario, Collezione &collezione);

    static constexpr int kIntervallo = 6000; // ms between two steps
    static constexpr QSize kSegnaposto{689, 529};

    // One step of the show; the timer calls it, and so may anyone who does not want to wait.
    void TimerTimer();

private:
    QLabel *lblNome;      // the collection name, for the poster file names
    QLabel *lblFile;      // the collection file
    QLabel *lblPosizione; // the position shown last; "0" after the last one; empty before the first step
    QTimer *Timer;
    VistaLocandina *imgFoto;
    VistaLocandina *imgBianco; // hidden: holds the placeholder
    PulsanteFigura *cmdAvanti; // hidden: one step of the show

    void cmdAvantiClick();
    void imgFotoClick();
    void panContainerClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void subApriFoto();
    void mostraSegnaposto();
};
