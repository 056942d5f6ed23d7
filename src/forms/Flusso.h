#pragma once

#include <QObject>

#include <memory>

class TfrmPassword;
class TfrmAvvio;
class TfrmCambiaPassword;
class TfrmCreaDVD;
class TfrmApriDVD;
class TfrmDVD;

// The program's course through its shown-and-hidden windows: it owns them and, when one says what happened
// (access granted, a collection chosen, closed), shows the next. The windows know nothing of each other.
class Flusso final : public QObject {
    Q_OBJECT
public:
    // Makes the process-wide date and number settings, then creates the windows, all hidden.
    Flusso();
    ~Flusso() override;
    Flusso(const Flusso &) = delete;
    Flusso &operator=(const Flusso &) = delete;

    // Shows the login window, where the program starts.
    void avvia();

    TfrmPassword *password() const { return m_password.get(); }
    TfrmAvvio *avvio() const { return m_avvio.get(); }
    TfrmCambiaPassword *cambiaPassword() const { return m_cambiaPassword.get(); }
    TfrmCreaDVD *creaDVD() const { return m_creaDVD.get(); }
    TfrmApriDVD *apriDVD() const { return m_apriDVD.get(); }
    TfrmDVD *dvd() const { return m_dvd.get(); }

private:
    // Destroyed in reverse order: the record window first, the login window last.
    std::unique_ptr<TfrmPassword> m_password;
    std::unique_ptr<TfrmAvvio> m_avvio;
    std::unique_ptr<TfrmCambiaPassword> m_cambiaPassword;
    std::unique_ptr<TfrmCreaDVD> m_creaDVD;
    std::unique_ptr<TfrmApriDVD> m_apriDVD;
    std::unique_ptr<TfrmDVD> m_dvd;
};
