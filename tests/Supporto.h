#pragma once

// Shared fixture of the window tests: a fresh program folder, the program's window flow, and the seams answered.
#include "ApriDVD.h"
#include "Archivio.h"
#include "ArchivioPassword.h"
#include "Avvio.h"
#include "CambiaPassword.h"
#include "Caratteri.h"
#include "CreaDVD.h"
#include "Cuciture.h"
#include "DVD.h"
#include "Dialoghi.h"
#include "Flusso.h"
#include "Messaggi.h"
#include "Password.h"
#include "Percorsi.h"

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

inline QString nomeDi(TipoMessaggio tipo) {
    switch (tipo) {
    case TipoMessaggio::Informazione:
        return QStringLiteral("informazione");
    case TipoMessaggio::Avviso:
        return QStringLiteral("avviso");
    case TipoMessaggio::Errore:
        return QStringLiteral("errore");
    case TipoMessaggio::Conferma:
        return QStringLiteral("domanda");
    case TipoMessaggio::Semplice:
        break;
    }
    return QStringLiteral("messaggio");
}

// The program folder of a test, and every seam answered. A message is answered from `risposte` in turn and
// recorded in messaggi(). The fixture fails the test when it goes on anything nobody scripted: a question with no
// answer left (declined meanwhile), a notice, warning or error the test neither answered nor read in messaggi()
// after it came, a file dialog, a number question or a print dialog the test did not answer through a
// Cuciture::Guardia of its own (cancelled meanwhile).
class Ambiente final {
public:
    // The password is written to the store in stored form; an empty one writes no store.
    explicit Ambiente(const QString &password = QStringLiteral("SEGRETA")) {
        // The windows see the same fonts as in the program.
        sostituisciCaratteri();
        Percorsi::impostaCartellaProgramma(m_dir.path());
        if (!password.isEmpty())
            ArchivioPassword::subScriviPassword(Percorsi::percorsoPassword(), password);
        m_cuciture->messaggio = [this](TipoMessaggio t, PulsantiMessaggio p, const QString &testo) {
            m_messaggi.append({t, p, testo});
            if (!risposte.isEmpty())
                return risposte.takeFirst();
            const QString descrizione = nomeDi(t) + QStringLiteral(": ") + testo;
            // Declined, as the safe answer.
            if (p == PulsantiMessaggio::SiNo || p == PulsantiMessaggio::SiNoAnnulla) {
                inattesa(descrizione);
                return Risposta::No;
            }
            m_nonLetti.append(descrizione);
            return Risposta::Ok;
        };
        m_cuciture->file = [this](const DialogoFile &d) {
            inattesa(QStringLiteral("finestra dei file: ") + d.titolo);
            return QString();
        };
        m_cuciture->numero = [this](const QString &, const QString &testo) {
            inattesa(QStringLiteral("domanda di un numero: ") + testo);
            return std::optional<qint64>();
        };
        m_cuciture->testo = [this](const QString &, const QString &testo, const QString &) {
            if (!testi.isEmpty())
                return std::optional<QString>(testi.takeFirst());
            inattesa(QStringLiteral("domanda di un testo: ") + testo);
            return std::optional<QString>();
        };
        m_cuciture->stampa = [this](QPrinter &) {
            inattesa(QStringLiteral("finestra di stampa"));
            return std::optional<bool>(false);
        };
        m_cuciture->apertura = [this](const QString &c, const QUrl &) { aperture.append(c); };
        m_cuciture->terminazione = [this] { ++terminazioni; };
        m_flusso = std::make_unique<Flusso>();
    }
    ~Ambiente() {
        m_flusso.reset();
        // A test that already failed says why; this would only add noise.
        const QStringList tutte = m_inattese + m_nonLetti;
        if (!tutte.isEmpty() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(QStringLiteral("Nessuno ha previsto:\n  ") + tutte.join(QStringLiteral("\n  "))),
                         __FILE__, __LINE__);
    }
    Ambiente(const Ambiente &) = delete;
    Ambiente &operator=(const Ambiente &) = delete;

    QString cartella() const { return Percorsi::cartellaProgramma(); }
    Flusso &f() const { return *m_flusso; }

    // The messages shown so far, to check or clear; reading them counts as expecting them.
    QList<Messaggio> &messaggi() {
        m_nonLetti.clear();
        return m_messaggi;
    }
    QList<Risposta> risposte;
    // Answers to the text questions, in turn.
    QStringList testi;
    QStringList aperture;
    int terminazioni = 0;
    // Questions, dialogs and print dialogs nobody scripted so far.
    int inattese = 0;

private:
    void inattesa(const QString &cosa) {
        ++inattese;
        m_inattese.append(cosa);
    }

    // First in, last out: the windows go while the seams still answer.
    Cuciture::Guardia m_cuciture;
    QTemporaryDir m_dir;
    std::unique_ptr<Flusso> m_flusso;
    QList<Messaggio> m_messaggi;
    QStringList m_inattese;
    // Notices nobody answered and the test has not read since.
    QStringList m_nonLetti;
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

// Drives the modal windows opened while it lives instead of waiting for a person; the driver before it comes
// back when it goes, a failed check included.
class Modali final {
public:
    explicit Modali(std::function<void(FinestraBase *)> pilota) {
        m_cuciture->modale = [pilota = std::move(pilota)](QWidget *w) { pilota(qobject_cast<FinestraBase *>(w)); };
    }

private:
    Cuciture::Guardia m_cuciture;
};

// Answers the file dialogs opened while it lives in turn (cancel once none is left) and keeps what each asked.
struct Dialoghi {
    QStringList risposte;
    QList<DialogoFile> richieste;
    Dialoghi() {
        m_cuciture->file = [this](const DialogoFile &d) {
            richieste.append(d);
            return risposte.isEmpty() ? QString() : risposte.takeFirst();
        };
    }

private:
    Cuciture::Guardia m_cuciture;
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
