#pragma once

// Shared fixture of the window tests: a fresh program folder, the 16 windows, and the seams answered.
#include "ApriDVD.h"
#include "ArchivioPassword.h"
#include "Avvio.h"
#include "CambiaPassword.h"
#include "Caratteri.h"
#include "CreaDVD.h"
#include "DVD.h"
#include "Dialoghi.h"
#include "Finestre.h"
#include "Messaggi.h"
#include "OpenURL.h"
#include "Password.h"
#include "Percorsi.h"
#include "Uscita.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

struct Messaggio {
    TipoMessaggio tipo;
    PulsantiMessaggio pulsanti;
    QString testo;
    bool operator==(const Messaggio &) const = default;
};

inline char *toString(const Messaggio &m) {
    return QTest::toString(QStringLiteral("[%1,%2] %3").arg(int(m.tipo)).arg(int(m.pulsanti)).arg(m.testo));
}

class Ambiente final {
public:
    // The password is written to the store in stored form; an empty one writes no store.
    explicit Ambiente(const QString &password = QStringLiteral("SEGRETA")) {
        // The windows see the same fonts as in the program.
        sostituisciCaratteri();
        Percorsi::impostaCartellaProgramma(m_dir.path());
        if (!password.isEmpty())
            ArchivioPassword::subScriviPassword(Percorsi::percorsoPassword(), password);
        impostaRisponditore([this](TipoMessaggio t, PulsantiMessaggio p, const QString &testo) {
            messaggi.append({t, p, testo});
            if (!risposte.isEmpty())
                return risposte.takeFirst();
            // A question nobody scripted is a test fault: record it and decline.
            if (p == PulsantiMessaggio::SiNo) {
                ++inattese;
                return Risposta::No;
            }
            return Risposta::Ok;
        });
        TMisc::impostaRegistratore([this](const QString &c, const QUrl &) { aperture.append(c); });
        impostaTerminazione([this] { ++terminazioni; });
        creaFinestre();
    }
    ~Ambiente() {
        distruggiFinestre();
        impostaRisponditore({});
        TMisc::impostaRegistratore({});
        impostaTerminazione({});
        impostaPilotaModale({});
        impostaRisponditoreFile({});
    }
    Ambiente(const Ambiente &) = delete;
    Ambiente &operator=(const Ambiente &) = delete;

    QString cartella() const { return Percorsi::cartellaProgramma(); }
    Finestre &f() const { return finestre(); }

    QList<Messaggio> messaggi;
    QList<Risposta> risposte;
    QStringList aperture;
    int terminazioni = 0;
    int inattese = 0;

private:
    QTemporaryDir m_dir;
};

// Types text as key presses; characters outside ASCII go as key events carrying the text.
inline void digita(QWidget *w, const QString &testo) {
    for (QChar c : testo) {
        if (c.unicode() < 128 && c.unicode() >= 32) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QKeyEvent giu(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &giu);
            QKeyEvent su(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &su);
        }
    }
}

inline void invio(QWidget *w) {
    QTest::keyClick(w, Qt::Key_Return);
}

// The shown-and-hidden windows that are visible now, by name.
inline QStringList visibili() {
    const Finestre &f = finestre();
    const QWidget *tutte[] = {f.frmPassword, f.frmAvvio, f.frmCambiaPassword, f.frmCreaDVD, f.frmApriDVD, f.frmDVD};
    QStringList nomi;
    for (const QWidget *w : tutte)
        if (w->isVisible())
            nomi.append(w->objectName());
    return nomi;
}
