#pragma once

#include "Comuni.h"
#include "SchedaDVD.h"

#include <array>
#include <optional>

// The six attachment fields of a record, File01 to Desc03 in record order.
using TestiAllegati = std::array<QString, 6>;

// The attached files of the record shown: three slots, each a file copied into the attachments folder and a
// description. A modal window: the record window creates a new one per use with the record's six fields and
// takes back what was applied.
class TfrmAllegaCartella final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmAllegaCartella(QWidget *proprietario = nullptr, Chiamante chiamante = Chiamante::Avvio,
                                const TestiAllegati &testi = {});
    // The six fields as "Applica" left them (trimmed); nothing when the window was left any other way, or when
    // no record window opened it.
    const std::optional<TestiAllegati> &applicati() const { return m_applicati; }

    // The bare file name of a name read from a record: what follows the last separator of either system,
    // empty when nothing sensible remains. No name can reach outside the attachments folder.
    static QString nomeNudo(const QString &nome);

private:
    // One slot's controls, named with its number (txtFile01, imgCancella01, ...).
    struct Allegato {
        QLineEdit *txtFile;
        PulsanteFigura *imgCancella;
        QPushButton *btnSfoglia;
        QPushButton *btnApri;
        QLineEdit *txtDesc;
    };
    std::array<Allegato, 3> allegati{};
    QLineEdit *txtFile01, *txtFile02, *txtFile03, *txtDesc01, *txtDesc02, *txtDesc03;
    QPushButton *btnApplica, *btnAnnulla;
    QLabel *lblMemory; // the caller tag: "dvd" when the record window opened this one

    // The edit of an attachment field (File01 to Desc03).
    QLineEdit *campo(Campo c) const;

    // The three handlers of a kind do the same on their own slot (0 to 2).
    void btnSfogliaClick(int n);
    void btnApriClick(int n);
    void imgCancellaClick(int n);
    void txtFileChange(int n);
    void btnApplicaClick();
    void btnAnnullaClick();

    std::optional<TestiAllegati> m_applicati;
};
