#include "CopiaSicurezza.h"

#include "Archivio.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "SchedaDVD.h"
#include "Zip.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace CopiaSicurezza {

namespace {

const QString kFoto = QStringLiteral("Collezione_DVD/");
const QString kAllegati = QStringLiteral("Documenti_Allegati/");
const QString kIntestazione = QStringLiteral("Cinarca copia di sicurezza 1");

[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreCopia(messaggio.toStdString());
}

QString nomeDi(const QString &percorso) {
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QLatin1String(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

// A plain file name, no folder in it.
bool nomeSemplice(const QString &nome) {
    return !nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && nome != QLatin1String(".") &&
           nome != QLatin1String("..") && !nome.contains(u':');
}

QByteArray sha256(const QString &percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        fallisci(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, Motivo::italiano(f.errorString())));
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        fallisci(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, Motivo::italiano(f.errorString())));
    return h.result().toHex();
}

// The SHA-256 of each entry, taken on a thread of its own while the bytes go into the zip: hashing costs about
// as much as the zip's own work, and on two cores the two overlap. The pieces wait in a short queue (shared
// buffers, no copy), so memory stays bounded.
class SommeInDisparte {
public:
    explicit SommeInDisparte(qsizetype voci) {
        for (qsizetype i = 0; i < voci; ++i)
            m_somme.push_back(std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256));
        m_filo = std::thread([this] { lavora(); });
    }
    ~SommeInDisparte() { attendi(); }
    SommeInDisparte(const SommeInDisparte &) = delete;
    SommeInDisparte &operator=(const SommeInDisparte &) = delete;

    void aggiungi(qsizetype voce, const QByteArray &pezzo) {
        std::unique_lock blocco(m_mutex);
        m_spazio.wait(blocco, [this] { return m_coda.size() < kInAttesa; });
        m_coda.emplace_back(voce, pezzo);
        m_pronto.notify_one();
    }
    // Returns once every piece handed over is in its sum; then the sums are final.
    void attendi() {
        {
            const std::lock_guard blocco(m_mutex);
            m_chiuso = true;
        }
        m_pronto.notify_one();
        if (m_filo.joinable())
            m_filo.join();
    }
    QByteArray somma(qsizetype voce) const { return m_somme[size_t(voce)]->result(); }

private:
    static constexpr size_t kInAttesa = 64;
    void lavora() {
        for (;;) {
            std::pair<qsizetype, QByteArray> pezzo;
            {
                std::unique_lock blocco(m_mutex);
                m_pronto.wait(blocco, [this] { return !m_coda.empty() || m_chiuso; });
                if (m_coda.empty())
                    return;
                pezzo = std::move(m_coda.front());
                m_coda.pop_front();
            }
            m_spazio.notify_one();
            m_somme[size_t(pezzo.first)]->addData(pezzo.second);
        }
    }
    std::vector<std::unique_ptr<QCryptographicHash>> m_somme;
    std::deque<std::pair<qsizetype, QByteArray>> m_coda;
    std::mutex m_mutex;
    std::condition_variable m_pronto, m_spazio;
    bool m_chiuso = false;
    std::thread m_filo;
};

struct Riga {
    QByteArray sha;
    qint64 dimensione;
};

} // namespace

Esito salva(const QString &percorsoCollezione, const QString &zip, const Avanzamento &avanzamento) {
    Esito e;
    e.nome = nomeDi(percorsoCollezione);
    if (!QFileInfo(percorsoCollezione).isFile())
        fallisci(QStringLiteral("La collezione %1 non esiste.").arg(percorsoCollezione));
    QList<Zip::Voce> voci;
    voci.append({e.nome + QStringLiteral(".dvd"), percorsoCollezione, {}});
    {
        // Read through the collection's own open, which settles an interrupted operation first.
        ArchivioDVD archivio;
        archivio.apriInLettura(percorsoCollezione);
        e.schede = archivio.subContaSchede();
        if (archivio.byteResidui() != 0)
            e.avvisi.append(QStringLiteral("La collezione termina con una scheda incompleta, copiata così com'è."));
        QSet<QString> allegati;
        for (qint64 n = 1; n <= e.schede; ++n) {
            const VistaScheda s = archivio.leggiVista(n);
            for (Campo c : {Campo::File01, Campo::File02, Campo::File03}) {
                const QString nome = s.campo(c);
                if (nome.isEmpty() || allegati.contains(nome))
                    continue;
                allegati.insert(nome);
                const QString percorso = Percorsi::cartellaAllegati() + nome;
                if (!nomeSemplice(nome) || !QFileInfo(percorso).isFile()) {
                    e.avvisi.append(QStringLiteral("Allegato «%1» della scheda %2 non trovato.").arg(nome).arg(n));
                    continue;
                }
                voci.append({kAllegati + nome, percorso, {}});
                ++e.allegati;
            }
        }
    }
    for (qint64 n = 1; n <= e.schede; ++n) {
        const QString foto = Percorsi::percorsoFoto(e.nome, n);
        if (QFileInfo(foto).isFile()) {
            voci.append({kFoto + QFileInfo(foto).fileName(), foto, {}});
            ++e.locandine;
        }
    }
    // Checksums taken while the bytes go into the zip; the manifest is the last entry.
    QHash<QString, qsizetype> indici;
    QList<qint64> dimensioni(voci.size(), 0);
    for (qsizetype i = 0; i < voci.size(); ++i)
        indici.insert(voci[i].nome, i);
    SommeInDisparte somme(voci.size());
    const QList<Zip::Voce> file = voci;
    voci.append({QString::fromLatin1(kManifesto), {}, [&] {
                     somme.attendi();
                     QByteArray m = kIntestazione.toUtf8() + '\n';
                     m += "collezione\t" + e.nome.toUtf8() + '\n';
                     for (qsizetype i = 0; i < file.size(); ++i)
                         m += somme.somma(i).toHex() + '\t' + QByteArray::number(dimensioni[i]) + '\t' +
                              file[i].nome.toUtf8() + '\n';
                     return m;
                 }});
    try {
        Zip::scrivi(zip, voci, avanzamento, [&](const Zip::Voce &v, const QByteArray &pezzo) {
            const qsizetype i = indici.value(v.nome, -1);
            if (i >= 0) {
                somme.aggiungi(i, pezzo);
                dimensioni[i] += pezzo.size();
            }
        });
    } catch (const Zip::ErroreZip &errore) {
        fallisci(QString::fromUtf8(errore.what()));
    }
    return e;
}

Esito ripristina(const QString &zip, const QString &cartella, const QString &nuovoNome, bool sostituisci) {
    Esito e;
    QDir dir(cartella);
    if (!dir.exists())
        fallisci(QStringLiteral("La cartella %1 non esiste.").arg(cartella));
    // Unpacked beside the destination, so that putting each file in place is a rename.
    QTemporaryDir temporanea(dir.filePath(QStringLiteral(".cinarca-ripristino-XXXXXX")));
    if (!temporanea.isValid())
        fallisci(QStringLiteral("Impossibile creare una cartella temporanea in %1.").arg(cartella));
    QStringList nomi;
    try {
        nomi = Zip::estrai(zip, temporanea.path());
    } catch (const Zip::ErroreZip &errore) {
        fallisci(QString::fromUtf8(errore.what()));
    }
    QFile manifesto(temporanea.filePath(QString::fromLatin1(kManifesto)));
    if (!manifesto.open(QIODevice::ReadOnly) || manifesto.size() > 64 * 1024 * 1024)
        fallisci(QStringLiteral("%1 non è una copia di sicurezza di Cinarca: manca il manifesto.").arg(zip));
    const QList<QByteArray> righe = manifesto.readAll().split('\n');
    if (righe.size() < 2 || QString::fromUtf8(righe[0]) != kIntestazione || !righe[1].startsWith("collezione\t"))
        fallisci(QStringLiteral("Il manifesto di %1 non è nel formato atteso.").arg(zip));
    const QString vecchioNome = QString::fromUtf8(righe[1].mid(11));
    QHash<QString, Riga> attese;
    for (qsizetype i = 2; i < righe.size(); ++i) {
        if (righe[i].isEmpty())
            continue;
        const QList<QByteArray> parti = righe[i].split('\t');
        bool ok = false;
        const qint64 dimensione = parti.size() == 3 ? parti[1].toLongLong(&ok) : -1;
        if (!ok || parti[0].size() != 64)
            fallisci(QStringLiteral("Il manifesto di %1 è danneggiato alla riga %2.").arg(zip).arg(i + 1));
        attese.insert(QString::fromUtf8(parti[2]), {parti[0], dimensione});
    }
    // Every file named, present, of its size and checksum; nothing else.
    for (const QString &nome : nomi) {
        if (nome == QString::fromLatin1(kManifesto) || nome.endsWith(u'/'))
            continue;
        if (!attese.contains(nome))
            fallisci(QStringLiteral("La copia contiene %1, che il manifesto non elenca: rifiutata.").arg(nome));
    }
    const QString fileCollezione = vecchioNome + QStringLiteral(".dvd");
    if (!nomeSemplice(fileCollezione) || !attese.contains(fileCollezione))
        fallisci(QStringLiteral("La copia non contiene il file della collezione."));
    for (auto it = attese.cbegin(); it != attese.cend(); ++it) {
        const QString percorso = temporanea.filePath(it.key());
        const bool fotoOk = it.key().startsWith(kFoto) && nomeSemplice(it.key().mid(kFoto.size()));
        const bool allegatoOk = it.key().startsWith(kAllegati) && nomeSemplice(it.key().mid(kAllegati.size()));
        if (it.key() != fileCollezione && !fotoOk && !allegatoOk)
            fallisci(QStringLiteral("Il manifesto elenca un percorso non ammesso (%1): rifiutata.").arg(it.key()));
        if (!QFileInfo(percorso).isFile() || QFileInfo(percorso).size() != it.value().dimensione ||
            sha256(percorso) != it.value().sha)
            fallisci(QStringLiteral("Il file %1 della copia è mancante o danneggiato (la somma di controllo non "
                                    "corrisponde): niente è stato ripristinato.")
                         .arg(it.key()));
    }

    e.nome = nuovoNome.isEmpty() ? vecchioNome : nuovoNome;
    if (!nomeSemplice(e.nome + QStringLiteral(".dvd")))
        fallisci(QStringLiteral("Il nome «%1» non è ammesso per una collezione.").arg(e.nome));
    if (const QString motivo = Percorsi::motivoNomeTroppoLungo(e.nome); !motivo.isEmpty())
        fallisci(motivo);
    const QString destinazione = dir.filePath(e.nome + QStringLiteral(".dvd"));
    const QString cartellaFoto = dir.filePath(kFoto);
    const QString cartellaAllegati = dir.filePath(kAllegati);
    const QString prefissoVecchio = vecchioNome + QStringLiteral("_Foto_");
    const QString prefissoNuovo = e.nome + QStringLiteral("_Foto_");
    if (QFileInfo::exists(destinazione)) {
        if (!sostituisci)
            throw CollezioneEsistente(QStringLiteral("La collezione «%1» esiste già: scegliere un altro nome o "
                                                     "chiedere di sostituirla.")
                                          .arg(e.nome),
                                      e.nome);
        // The old collection and its posters stay, under a name with the time.
        const QString marca = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        e.spostata = destinazione + QStringLiteral(".") + marca + QStringLiteral(".bak");
        if (!QFile::rename(destinazione, e.spostata))
            fallisci(QStringLiteral("Impossibile spostare la collezione esistente %1.").arg(destinazione));
        const QStringList vecchie =
            QDir(cartellaFoto).entryList({prefissoNuovo + QStringLiteral("*.jpg")}, QDir::Files);
        for (const QString &f : vecchie)
            if (!QFile::rename(cartellaFoto + f,
                               cartellaFoto + f + QStringLiteral(".") + marca + QStringLiteral(".bak")))
                e.avvisi.append(QStringLiteral("Impossibile mettere da parte la locandina %1.").arg(f));
    }
    const auto metti = [&](const QString &da, const QString &a) {
        QFile::remove(a);
        if (!QFile::rename(da, a))
            fallisci(QStringLiteral("Impossibile mettere al suo posto %1.").arg(a));
    };
    // Posters and attachments first, the collection last: it never shows without its posters.
    for (auto it = attese.cbegin(); it != attese.cend(); ++it) {
        const QString da = temporanea.filePath(it.key());
        if (it.key().startsWith(kFoto)) {
            QString nome = it.key().mid(kFoto.size());
            if (!nome.startsWith(prefissoVecchio)) {
                e.avvisi.append(QStringLiteral("Locandina %1 non di questa collezione: lasciata fuori.").arg(nome));
                continue;
            }
            nome = prefissoNuovo + nome.mid(prefissoVecchio.size());
            if (!QDir().mkpath(cartellaFoto))
                fallisci(QStringLiteral("Impossibile creare la cartella %1.").arg(cartellaFoto));
            metti(da, cartellaFoto + nome);
            ++e.locandine;
        } else if (it.key().startsWith(kAllegati)) {
            const QString a = cartellaAllegati + it.key().mid(kAllegati.size());
            if (!QDir().mkpath(cartellaAllegati))
                fallisci(QStringLiteral("Impossibile creare la cartella %1.").arg(cartellaAllegati));
            if (QFileInfo::exists(a)) {
                if (sha256(a) != it.value().sha)
                    e.avvisi.append(QStringLiteral("L'allegato %1 esiste già con un altro contenuto: lasciato com'era.")
                                        .arg(it.key().mid(kAllegati.size())));
                ++e.allegati;
                continue;
            }
            metti(da, a);
            ++e.allegati;
        }
    }
    metti(temporanea.filePath(fileCollezione), destinazione);
    e.schede = QFileInfo(destinazione).size() / kDimensioneScheda;
    return e;
}

} // namespace CopiaSicurezza
