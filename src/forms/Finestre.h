#pragma once

class TfrmPassword;
class TfrmAvvio;
class TfrmCambiaPassword;
class TfrmGuida;
class TfrmInfo;
class TfrmSplash;
class TfrmZoom;
class TfrmCreaDVD;
class TfrmApriDVD;
class TfrmDVD;
class TfrmAllegaCartella;
class TfrmSlideshow_DVD;
class TfrmTrovaDVD;
class TfrmExpDVD;
class TfrmAnteprimaDVD;
class TfrmStampaDVD;

// The one instance of each window class, created at start in this order; the first is the main window.
struct Finestre {
    TfrmPassword *frmPassword = nullptr;
    TfrmAvvio *frmAvvio = nullptr;
    TfrmCambiaPassword *frmCambiaPassword = nullptr;
    TfrmGuida *frmGuida = nullptr;
    TfrmInfo *frmInfo = nullptr;
    TfrmSplash *frmSplash = nullptr;
    TfrmZoom *frmZoom = nullptr;
    TfrmCreaDVD *frmCreaDVD = nullptr;
    TfrmApriDVD *frmApriDVD = nullptr;
    TfrmDVD *frmDVD = nullptr;
    TfrmAllegaCartella *frmAllegaCartella = nullptr;
    TfrmSlideshow_DVD *frmSlideshow_DVD = nullptr;
    TfrmTrovaDVD *frmTrovaDVD = nullptr;
    TfrmExpDVD *frmExpDVD = nullptr;
    TfrmAnteprimaDVD *frmAnteprimaDVD = nullptr;
    TfrmStampaDVD *frmStampaDVD = nullptr;
};

Finestre &finestre();
// Creates the 16 windows in order; the process-wide date and number settings are made first.
void creaFinestre();
void distruggiFinestre();
