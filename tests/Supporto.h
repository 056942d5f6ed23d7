#pragma once

// Shared fixture of the window tests: a fresh program folder, the program's window flow, and the seams answered.
#include "ApriDVD.h"
#include "Archivio.h"
#include "ArchivioPassword.h"
#include "Avvio.h"
#include "CambiaPassword.h"
#include "Caratteri.h"
#include "CreaDVD.h"
#include "DVD.h"
#include "Dialoghi.h"
#include "Flusso.h"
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
            if (p == PulsantiMessaggio::SiNo || p == PulsantiMessaggio::SiNoAnnulla) {
                ++inattese;
                return Risposta::No;
            }
            return Risposta::Ok;
        });
        TMisc::impostaRegistratore([this](const QString &c, const QUrl &) { aperture.append(c); });
        impostaTerminazione([this] { ++terminazioni; });
        m_flusso = std::make_unique<Flusso>();
    }
    ~Ambiente() {
        m_flusso.reset();
        impostaRisponditore({});
        TMisc::impostaRegistratore({});
        impostaTerminazione({});
        impostaPilotaModale({});
        impostaRisponditoreFile({});
    }
    Ambiente(const Ambiente &) = delete;
    Ambiente &operator=(const Ambiente &) = delete;

    QString cartella() const { return Percorsi::cartellaProgramma(); }
    Flusso &f() const { return *m_flusso; }

    QList<Messaggio> messaggi;
    QList<Risposta> risposte;
    QStringList aperture;
    int terminazioni = 0;
    int inattese = 0;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Flusso> m_flusso;
};

// A control of a window, found by its name as assistive technology and a person find it; a missing one
// stops the test run with the name.
template <class T = QWidget> T *controllo(const QObject *finestra, const char *nome) {
    T *c = finestra->findChild<T *>(QLatin1String(nome));
    if (!c)
        qFatal("controllo '%s' non trovato in %s", nome, qPrintable(finestra->objectName()));
    return c;
}

// The collection "Film" of the program folder.
inline QString percorsoFilm() {
    return Percorsi::percorsoCollezione(QStringLiteral("Film"));
}

// The collection "Film" holding these records, written in one batch, and the record window bound to it and
// shown as the open window shows it. The path is handed as given (tests pad it to check the trimming).
inline TfrmDVD *apriFilm(Ambiente &amb, const QList<SchedaDVD> &schede = {}, const QString &percorso = percorsoFilm()) {
    {
        ArchivioDVD a;
        a.subApriArchivio(percorsoFilm());
        QByteArray dati;
        for (const SchedaDVD &s : schede)
            dati.append(s.dati(), kDimensioneScheda);
        if (!schede.isEmpty())
            a.accodaSchede(dati.constData(), schede.size());
    }
    TfrmDVD *w = amb.f().dvd();
    w->apriCollezione(percorso, QStringLiteral("Film"));
    w->mostra();
    // The offscreen screen is smaller than the panel: give the window the panel's full size.
    w->showNormal();
    w->setGeometry(0, 0, 1016, 713);
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("finestra non esposta");
    return w;
}

// Records "Film 1" ... "Film n" by "Regista 1" ...
inline QList<SchedaDVD> filmNumerati(int quanti) {
    QList<SchedaDVD> schede;
    for (int i = 1; i <= quanti; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(i));
        s.setCampo(Campo::Regista, QStringLiteral("Regista %1").arg(i));
        schede.append(s);
    }
    return schede;
}

// Drives the modal windows opened while it lives instead of waiting for a person; the real wait comes back
// when it goes, a failed check included.
class Modali final {
public:
    explicit Modali(PilotaModale pilota) { impostaPilotaModale(std::move(pilota)); }
    ~Modali() { impostaPilotaModale({}); }
    Modali(const Modali &) = delete;
    Modali &operator=(const Modali &) = delete;
};

// Presses a button of the record window and runs the test on the modal window of that type it opens, while it
// is shown; checks it opened once and was destroyed once closed.
template <class Finestra>
void conFinestraDa(TfrmDVD *dvd, const char *pulsante, const std::function<void(Finestra *)> &prova) {
    int aperte = 0;
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<Finestra *>(f);
            if (!w || !w->isVisible() || w->parentWidget() != dvd)
                return;
            ++aperte;
            QApplication::setActiveWindow(w);
            if (!QTest::qWaitForWindowExposed(w))
                qWarning("finestra non esposta");
            prova(w);
        });
        // click(): the pointer stays free for the test, as after a finished click.
        controllo<PulsanteFigura>(dvd, pulsante)->click();
    }
    QCOMPARE(aperte, 1);
    QVERIFY(dvd->findChildren<Finestra *>().isEmpty());
}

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
inline QStringList visibili(const Flusso &f) {
    const QWidget *tutte[] = {f.password(), f.avvio(), f.cambiaPassword(), f.creaDVD(), f.apriDVD(), f.dvd()};
    QStringList nomi;
    for (const QWidget *w : tutte)
        if (w->isVisible())
            nomi.append(w->objectName());
    return nomi;
}
