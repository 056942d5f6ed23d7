/*
 * Keeps one process-wide set of window pointers and creates or deletes the windows all together.
 * creaFinestre sets the Italian default locale first, then creates the 16 windows in the order of
 * the Finestre fields. distruggiFinestre deletes them in reverse order and sets every pointer back
 * to null.
 */
#include "Finestre.h"

#include "AllegaCartella.h"
#include "AnteprimaDVD.h"
#include "ApriDVD.h"
#include "Avvio.h"
#include "CambiaPassword.h"
#include "CreaDVD.h"
#include "DVD.h"
#include "ExpDVD.h"
#include "Guida.h"
#include "Info.h"
#include "Password.h"
#include "Slideshow_DVD.h"
#include "Splash.h"
#include "StampaDVD.h"
#include "TrovaDVD.h"
#include "Zoom.h"

#include <QLocale>

// A function-local static: built on the first call, then the same instance for the whole process.
Finestre &finestre() {
    static Finestre f;
    return f;
}

void creaFinestre() {
    // The shared settings every window's creation makes: dd/mm/yyyy dates and ',' as decimal separator.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    Finestre &f = finestre();
    f.frmPassword = new TfrmPassword();
    f.frmAvvio = new TfrmAvvio();
    f.frmCambiaPassword = new TfrmCambiaPassword();
    f.frmGuida = new TfrmGuida();
    f.frmInfo = new TfrmInfo();
    f.frmSplash = new TfrmSplash();
    f.frmZoom = new TfrmZoom();
    f.frmCreaDVD = new TfrmCreaDVD();
    f.frmApriDVD = new TfrmApriDVD();
    f.frmDVD = new TfrmDVD();
    f.frmAllegaCartella = new TfrmAllegaCartella();
    f.frmSlideshow_DVD = new TfrmSlideshow_DVD();
    f.frmTrovaDVD = new TfrmTrovaDVD();
    f.frmExpDVD = new TfrmExpDVD();
    f.frmAnteprimaDVD = new TfrmAnteprimaDVD();
    f.frmStampaDVD = new TfrmStampaDVD();
}

void distruggiFinestre() {
    Finestre &f = finestre();
    // In reverse order of creation.
    QWidget *tutte[] = {f.frmStampaDVD,     f.frmAnteprimaDVD,   f.frmExpDVD, f.frmTrovaDVD,
                        f.frmSlideshow_DVD, f.frmAllegaCartella, f.frmDVD,    f.frmApriDVD,
                        f.frmCreaDVD,       f.frmZoom,           f.frmSplash, f.frmInfo,
                        f.frmGuida,         f.frmCambiaPassword, f.frmAvvio,  f.frmPassword};
    for (QWidget *w : tutte)
        delete w;
    // Assigning a value-initialised Finestre sets every pointer back to null, so finestre() no
    // longer hands out deleted windows and creaFinestre can run again.
    f = Finestre{};
}
