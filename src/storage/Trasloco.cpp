#include "Trasloco.h"

#include "Archivio.h"
#include "Errori.h"
#include "Motivo.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path nativo(const QString &percorso) {
    return std::filesystem::path(percorso.toStdU16String());
}

// A link counts as there even when it leads nowhere.
bool presente(const QString &percorso) {
    std::error_code errore;
    return std::filesystem::exists(std::filesystem::symlink_status(nativo(percorso), errore));
}

[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreAccesso(messaggio.toStdString());
}

void rinomina(const QString &da, const QString &a) {
    std::error_code errore;
    std::filesystem::rename(nativo(da), nativo(a), errore);
    if (errore)
        fallisci(QStringLiteral("spostamento di %1 in %2: %3")
                     .arg(QDir::toNativeSeparators(da), QDir::toNativeSeparators(a), Motivo::diErrore(errore.value())));
}

void rimuoviTutto(const QString &cartella) {
    std::error_code errore;
    std::filesystem::remove_all(nativo(cartella), errore);
    if (errore)
        fallisci(QStringLiteral("cartella di appoggio: %1: %2")
                     .arg(QDir::toNativeSeparators(cartella), Motivo::diErrore(errore.value())));
}

} // namespace

Trasloco::Trasloco(const QString &percorsoCollezione)
    : m_collezione(QFileInfo(percorsoCollezione).absoluteFilePath()),
      m_cartella(QFileInfo(percorsoCollezione).absolutePath()),
      m_appoggio(Giornale::percorsoAppoggio(percorsoCollezione)),
      m_blocco(std::make_unique<QLockFile>(ArchivioDVD::percorsoBlocco(percorsoCollezione))) {
    if (!QFileInfo(m_cartella).isDir())
        fallisci(QStringLiteral("La cartella %1 non esiste.").arg(QDir::toNativeSeparators(m_cartella)));
    if (QFileInfo(m_collezione).isDir())
        fallisci(QStringLiteral("%1 è una cartella.").arg(QDir::toNativeSeparators(m_collezione)));
    ArchivioDVD::blocca(*m_blocco);
    // What a killed writer left is settled first: this change starts from a collection that is whole.
    Giornale::recupera(m_collezione);
    // Only ever made after a journal names it, so one without a journal is what a failed removal left.
    if (presente(m_appoggio))
        rimuoviTutto(m_appoggio);
    m_schedePrima = QFileInfo(m_collezione).size() / kDimensioneScheda;
    m_s.appoggio = relativo(m_appoggio);
    Giornale::scrivi(m_collezione, m_s);
    if (!QDir().mkdir(m_appoggio)) {
        annulla();
        fallisci(
            QStringLiteral("Impossibile creare la cartella di appoggio %1.").arg(QDir::toNativeSeparators(m_appoggio)));
    }
}

Trasloco::~Trasloco() {
    if (!m_finito)
        annulla();
}

QString Trasloco::relativo(const QString &percorso) const {
    return QDir(m_cartella).relativeFilePath(QFileInfo(percorso).absoluteFilePath());
}

void Trasloco::aggiungi(const QString &nuovo, const QString &bersaglio, const QString &accantonato) {
    // The old target waits inside the staging folder unless the caller keeps it elsewhere.
    const QString via = accantonato.isEmpty()
                            ? m_appoggio + QStringLiteral("/.accantonati/") + QString::number(m_s.spostamenti.size())
                            : accantonato;
    m_s.spostamenti.append({nuovo.isEmpty() ? QString() : relativo(nuovo), relativo(bersaglio), relativo(via), false});
}

void Trasloco::metti(const QString &nuovo, const QString &bersaglio, const QString &accantonato) {
    aggiungi(nuovo, bersaglio, accantonato);
}

void Trasloco::togli(const QString &bersaglio, const QString &accantonato) {
    aggiungi({}, bersaglio, accantonato);
}

void Trasloco::accoda(QIODevice *fonte, qint64 quante) {
    m_fonte = fonte;
    m_daAccodare = quante;
}

void Trasloco::annulla() noexcept {
    try {
        Giornale::recuperaSostituzione(m_collezione, m_s);
    } catch (const ErroreCinarca &) {
        // Left to the journal: the next open of the collection tries again.
    }
    m_finito = true;
}

void Trasloco::concludi() {
    const auto assoluto = [this](const QString &r) { return r.isEmpty() ? r : QDir(m_cartella).absoluteFilePath(r); };
    QSet<QString> bersagli, cartelle{m_cartella};
    try {
        if (!QDir().mkpath(m_appoggio + QStringLiteral("/.accantonati")))
            fallisci(QStringLiteral("Impossibile creare la cartella di appoggio %1.")
                         .arg(QDir::toNativeSeparators(m_appoggio)));
        // Everything checked before the first move.
        for (Giornale::Spostamento &m : m_s.spostamenti) {
            const QString nuovo = assoluto(m.nuovo), bersaglio = assoluto(m.bersaglio);
            const QString accantonato = assoluto(m.accantonato);
            if (!m.nuovo.isEmpty() && !QFileInfo(nuovo).isFile())
                fallisci(
                    QStringLiteral("file da mettere al suo posto mancante: %1").arg(QDir::toNativeSeparators(nuovo)));
            if (bersagli.contains(bersaglio))
                fallisci(QStringLiteral("destinazione ripetuta: %1").arg(QDir::toNativeSeparators(bersaglio)));
            bersagli.insert(bersaglio);
            if (QFileInfo(bersaglio).isDir())
                fallisci(QStringLiteral("%1 è una cartella.").arg(QDir::toNativeSeparators(bersaglio)));
            m.cera = presente(bersaglio);
            if (m.cera && presente(accantonato))
                fallisci(QStringLiteral("%1 esiste già: niente è stato spostato.")
                             .arg(QDir::toNativeSeparators(accantonato)));
            for (const QString &cartella :
                 {QFileInfo(bersaglio).absolutePath(), QFileInfo(accantonato).absolutePath()}) {
                if (!QDir().mkpath(cartella))
                    fallisci(
                        QStringLiteral("Impossibile creare la cartella %1.").arg(QDir::toNativeSeparators(cartella)));
                cartelle.insert(cartella);
            }
        }
        if (m_fonte) {
            m_s.lunghezza = m_schedePrima * kDimensioneScheda;
            m_s.schede = m_daAccodare;
            m_s.impronta = Giornale::improntaDi(m_collezione, m_schedePrima);
            m_s.impronta.dimensione = m_s.lunghezza;
        }
        m_s.stato = Giornale::Sostituzione::Stato::Aperta;
        Giornale::scrivi(m_collezione, m_s);
        Giornale::sonda("sostituzione-aperta");
        for (const Giornale::Spostamento &m : m_s.spostamenti) {
            if (m.cera) {
                rinomina(assoluto(m.bersaglio), assoluto(m.accantonato));
                Giornale::sonda("sostituzione-mossa");
            }
            if (!m.nuovo.isEmpty()) {
                rinomina(assoluto(m.nuovo), assoluto(m.bersaglio));
                Giornale::sonda("sostituzione-mossa");
            }
        }
        if (m_fonte && m_daAccodare > 0) {
            QFile file(m_collezione);
            if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file.seek(m_s.lunghezza))
                fallisci(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_collezione),
                                                      Motivo::italiano(file.errorString())));
            QByteArray pezzo;
            for (qint64 fatte = 0; fatte < m_daAccodare;) {
                const qint64 k = std::min<qint64>(256, m_daAccodare - fatte);
                pezzo.resize(k * kDimensioneScheda);
                if (m_fonte->read(pezzo.data(), pezzo.size()) != pezzo.size())
                    fallisci(QStringLiteral("lettura delle schede da accodare: %1")
                                 .arg(Motivo::italiano(m_fonte->errorString())));
                for (qint64 scritti = 0; scritti < pezzo.size();) {
                    const qint64 w = file.write(pezzo.constData() + scritti, pezzo.size() - scritti);
                    if (w <= 0)
                        fallisci(
                            QStringLiteral("scrittura: %1: %2")
                                .arg(QDir::toNativeSeparators(m_collezione), Motivo::italiano(file.errorString())));
                    scritti += w;
                }
                fatte += k;
                Giornale::sonda("blocco");
            }
            // Anything past the batch (a partial record the batch did not cover) is not part of the collection.
            QString motivo;
            if (!file.resize(m_s.lunghezza + m_daAccodare * kDimensioneScheda) ||
                !Piattaforma::scriviSuDisco(file, &motivo))
                fallisci(QStringLiteral("scrittura su disco: %1: %2")
                             .arg(QDir::toNativeSeparators(m_collezione),
                                  motivo.isEmpty() ? Motivo::italiano(file.errorString()) : motivo));
            Giornale::sonda("sostituzione-accodata");
        }
        // Every new name on the disk before the change counts as made.
        for (const QString &cartella : cartelle) {
            QString motivo;
            if (!Piattaforma::scriviCartellaSuDisco(cartella, &motivo))
                fallisci(QStringLiteral("scrittura su disco: %1: %2").arg(QDir::toNativeSeparators(cartella), motivo));
        }
        m_s.stato = Giornale::Sostituzione::Stato::Confermata;
        Giornale::scrivi(m_collezione, m_s);
    } catch (const ErroreCinarca &) {
        annulla();
        throw;
    }
    m_finito = true;
    Giornale::sonda("sostituzione-confermata");
    // The change is made; what is left is tidying, which the next open finishes if it cannot be done now.
    try {
        rimuoviTutto(m_appoggio);
        Giornale::rimuovi(m_collezione);
    } catch (const ErroreCinarca &) {
    }
}
