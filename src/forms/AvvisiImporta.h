#pragma once

#include "Comuni.h"

#include <QStringList>

class QPlainTextEdit;

// Every warning of an import, read in full where the summary shows only the first lines, and saved to a text file
// on request. A modal window: its caller creates one per use.
class TfrmAvvisiImporta final : public FinestraBase {
    Q_OBJECT
public:
    TfrmAvvisiImporta(QWidget *proprietario, const QStringList &avvisi);

private:
    QPlainTextEdit *txtAvvisi;
    QPushButton *btnSalva;
    QPushButton *btnChiudi;

    void btnSalvaClick();
    QStringList m_avvisi;
};
