#include "CopiaSicurezza.h"

#include "Archivio.h"
#include "Cestino.h"
#include "FileSicuro.h"
#include "Motivo.h"
#include "Percorsi.h"
#include "Piattaforma.h"
#include "SchedaDVD.h"
#include "Trasloco.h"
#include "Verifica.h"
#include "Zip.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace CopiaSicurezza {

namespace {

const QString kCartellaFoto = QStringLiteral("Collezione_DVD");
const QString kCartellaAllegati = QStringLiteral("Documenti_Allegati");
const QString kCartellaCestino = QStringLiteral("Cestino_DVD");
const QByteArray kIntestazione = "Cinarca copia di sicurezza ";
const QByteArray kRigaCollezione = "collezione\t";

[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreCopia(messaggio.toStdString());
}

QString nomeDi(const QString &percorso) {
    QString nome = QFileInfo(percorso).fileName();
    if (nome.endsWith(QLatin1String(".dvd"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

// A plain file name, no folder in it: the collection's.
bool nomeSemplice(const QString &nome) {
    return !nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && nome != QLatin1String(".") &&
           nome != QLatin1String("..") && !nome.contains(u':');
}

// A name a file may have in a folder, as bytes: what the system allows, whatever the bytes.
bool nomeDiFile(QByteArrayView nome) {
    return !nome.isEmpty() && !nome.contains('/') && !nome.contains('\0') && nome != "." && nome != "..";
}

// Where an attachment a record names is looked for; its name a file name of the folder itself.
bool nomeAllegato(const QString &nome) {
    return nomeDiFile(QFile::encodeName(nome)) && !nome.contains(u'\\');
}

// In hexadecimal; empty for what is not a regular file that can be read whole (never a checksum).
QByteArray sha256(const QString &percorso) {
    QFile f(percorso);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!Piattaforma::apriFileNormale(f) || !h.addData(&f))
        return {};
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

// The length of the character at `i` when it is valid UTF-8 and not a control or line-breaking character
// (2 to 4 bytes), else 0.
qsizetype caratterePiano(QByteArrayView b, qsizetype i) {
    const auto c = static_cast<unsigned char>(b[i]);
    qsizetype n = 0;
    char32_t cp = 0;
    char32_t minimo = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, minimo = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, minimo = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, minimo = 0x10000;
    } else {
        return 0;
    }
    if (i + n > b.size())
        return 0;
    for (qsizetype k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(b[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 ||
        cp == 0x2029)
        return 0;
    return n;
}

int cifra(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool shaValida(QByteArrayView sha) {
    if (sha.size() != 64)
        return false;
    for (char c : sha)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

[[noreturn]] void manifestoDanneggiato(qsizetype riga) {
    fallisci(
        QStringLiteral("Il manifesto della copia è danneggiato alla riga %1: niente è stato ripristinato.").arg(riga));
}

// The file of that name in that folder, by its bytes: a name need not be valid text.
std::filesystem::path fisico(const QString &cartella, QByteArrayView nome) {
    QByteArray byte = QFile::encodeName(cartella);
    if (!byte.endsWith('/'))
        byte += '/';
    byte += nome;
    return std::filesystem::path(byte.toStdString());
}

// True unless the system says for certain that nothing stands there (a link counts, whatever it leads to).
bool occupato(const std::filesystem::path &p) {
    std::error_code errore;
    return std::filesystem::symlink_status(p, errore).type() != std::filesystem::file_type::not_found;
}

QString mostra(const std::filesystem::path &p) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(p.native())));
}

// A name beside `p` for setting it aside, with the time stamp, taken by nothing yet.
std::filesystem::path accanto(const std::filesystem::path &p, const QString &marca) {
    const QByteArray base = QByteArray::fromStdString(p.native()) + '.' + marca.toLatin1();
    for (int n = 1;; ++n) {
        const QByteArray nome = base + (n == 1 ? QByteArray() : '-' + QByteArray::number(n)) + ".bak";
        const std::filesystem::path candidato(nome.toStdString());
        if (!occupato(candidato))
            return candidato;
    }
}

// A file of the restore moved from `da` to `a`: an old file set aside, or a restored one put in its place.
struct Passo {
    std::filesystem::path da, a;
};

// Why the backup may not be written at `zip`: the collection itself or a file that goes with it, or one of
// the program's own files. Empty when it may.
QString bersaglioVietato(const QString &percorsoCollezione, const QString &zip) {
    const QFileInfo collezione(percorsoCollezione);
    const QFileInfo uscita(zip);
    const QString cartella = collezione.absolutePath();
    if (Piattaforma::stessoFile(uscita.absolutePath(), cartella)) {
        const struct {
            const char *coda;
            const char *cosa;
        } derivati[] = {{"", "è la collezione stessa"},
                        {".giornale", "è il giornale della collezione"},
                        {".lock", "è il blocco della collezione"},
                        {".lock.rmlock", "è il blocco della collezione"}};
        for (const auto &d : derivati)
            if (uscita.fileName().compare(collezione.fileName() + QLatin1String(d.coda), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(d.cosa);
    }
    for (const QString &sotto : {kCartellaFoto, kCartellaAllegati})
        if (Piattaforma::stessoFile(uscita.absolutePath(), cartella + u'/' + sotto))
            return sotto == kCartellaFoto ? QStringLiteral("è nella cartella delle locandine della collezione")
                                          : QStringLiteral("è nella cartella dei documenti allegati della collezione");
    if (const FileSicuro::Bersaglio tipo = FileSicuro::tipoDelProgramma(zip); tipo != FileSicuro::Bersaglio::File)
        return FileSicuro::motivoRifiuto(tipo);
    return {};
}

QString messaggioDifetto(const QString &difetto) {
    return QStringLiteral(
               "La collezione ha una scheda danneggiata (%1): una copia che la contiene non potrebbe "
               "essere ripristinata. Correggere la scheda (aprirla e salvarla di nuovo) e ripetere la copia.")
        .arg(difetto);
}

} // namespace

QByteArray codificaNome(QByteArrayView nome) {
    static constexpr char kEsadecimali[] = "0123456789ABCDEF";
    QByteArray r;
    r.reserve(nome.size());
    const auto escludi = [&](unsigned char c) {
        r += '%';
        r += kEsadecimali[c >> 4];
        r += kEsadecimali[c & 0xF];
    };
    for (qsizetype i = 0; i < nome.size();) {
        const auto c = static_cast<unsigned char>(nome[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\' || c == ':')
                escludi(c);
            else
                r += char(c);
            ++i;
        } else if (const qsizetype n = caratterePiano(nome, i); n > 0) {
            r += nome.sliced(i, n);
            i += n;
        } else {
            escludi(c);
            ++i;
        }
    }
    return r;
}

bool decodificaNome(QByteArrayView codificato, QByteArray *nome) {
    QByteArray r;
    r.reserve(codificato.size());
    for (qsizetype i = 0; i < codificato.size(); ++i) {
        const char c = codificato[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
        if (c != '%') {
            r += c;
            continue;
        }
        if (i + 2 >= codificato.size())
            return false;
        const int alta = cifra(codificato[i + 1]);
        const int bassa = cifra(codificato[i + 2]);
        if (alta < 0 || bassa < 0)
            return false;
        r += char(alta * 16 + bassa);
        i += 2;
    }
    *nome = std::move(r);
    return true;
}

QString nomeVoce(const QString &cartella, QByteArrayView nome) {
    const QString file = QString::fromUtf8(codificaNome(nome));
    return cartella.isEmpty() ? file : cartella + u'/' + file;
}

QByteArray scriviManifesto(const Manifesto &m) {
    QByteArray t = kIntestazione + QByteArray::number(kVersioneManifesto) + '\n';
    t += kRigaCollezione + codificaNome(m.collezione) + '\n';
    for (const VoceManifesto &v : m.voci)
        t += v.sha + '\t' + QByteArray::number(v.dimensione) + '\t' + nomeVoce(v.cartella, v.nome).toUtf8() + '\n';
    return t;
}

Manifesto leggiManifesto(const QByteArray &testo) {
    const QList<QByteArray> righe = testo.split('\n');
    Manifesto m;
    if (righe.size() < 2 || !righe[0].startsWith(kIntestazione))
        fallisci(QStringLiteral("Il manifesto della copia non è nel formato atteso: niente è stato ripristinato."));
    bool ok = false;
    m.versione = righe[0].mid(kIntestazione.size()).toInt(&ok);
    if (!ok || m.versione < 1)
        fallisci(QStringLiteral("Il manifesto della copia non è nel formato atteso: niente è stato ripristinato."));
    if (m.versione > kVersioneManifesto)
        fallisci(QStringLiteral("La copia è stata fatta da una versione più recente del programma (manifesto "
                                "versione %1): questa non sa ripristinarla.")
                     .arg(m.versione));
    const bool v1 = m.versione == 1;
    if (!righe[1].startsWith(kRigaCollezione))
        manifestoDanneggiato(2);
    const QByteArray collezione = righe[1].mid(kRigaCollezione.size());
    if (v1)
        m.collezione = collezione;
    else if (!decodificaNome(collezione, &m.collezione))
        manifestoDanneggiato(2);
    QSet<QString> voci;
    QSet<QPair<QString, QByteArray>> file;
    for (qsizetype i = 2; i < righe.size(); ++i) {
        if (righe[i].isEmpty())
            continue;
        const QList<QByteArray> parti = righe[i].split('\t');
        if (parti.size() != 3 || !shaValida(parti[0]))
            manifestoDanneggiato(i + 1);
        VoceManifesto v;
        v.sha = parti[0];
        v.dimensione = parti[1].toLongLong(&ok);
        if (!ok || v.dimensione < 0 || parti[2].isEmpty())
            manifestoDanneggiato(i + 1);
        v.voce = QString::fromUtf8(parti[2]);
        const qsizetype barra = parti[2].indexOf('/');
        const QByteArray nome = barra < 0 ? parti[2] : parti[2].mid(barra + 1);
        v.cartella = barra < 0 ? QString() : QString::fromUtf8(parti[2].left(barra));
        if (v1)
            v.nome = nome;
        else if (!decodificaNome(nome, &v.nome))
            manifestoDanneggiato(i + 1);
        if (voci.contains(v.voce) || file.contains({v.cartella, v.nome}))
            fallisci(QStringLiteral("Il manifesto della copia elenca due volte %1: niente è stato ripristinato.")
                         .arg(v.voce));
        voci.insert(v.voce);
        file.insert({v.cartella, v.nome});
        m.voci.append(std::move(v));
    }
    return m;
}

Esito salva(const QString &percorsoCollezione, const QString &zip, const Avanzamento &avanzamento) {
    Esito e;
    e.nome = nomeDi(percorsoCollezione);
    if (!QFileInfo(percorsoCollezione).isFile())
        fallisci(QStringLiteral("La collezione %1 non esiste.").arg(percorsoCollezione));
    if (const QString vietato = bersaglioVietato(percorsoCollezione, zip); !vietato.isEmpty())
        fallisci(QStringLiteral("La copia di sicurezza non può essere scritta in %1: %2.")
                     .arg(QDir::toNativeSeparators(zip), vietato));
    // What goes in: the entries, each with its folder and name on disk for the manifest.
    QList<Zip::Voce> voci;
    QList<VoceManifesto> elenco;
    const auto aggiungi = [&](const QString &cartella, const QString &nome, const QString &percorso) {
        const QByteArray byte = QFile::encodeName(nome);
        voci.append({nomeVoce(cartella, byte), percorso, {}});
        elenco.append({voci.last().nome, cartella, byte, {}, 0});
    };
    aggiungi({}, e.nome + QStringLiteral(".dvd"), percorsoCollezione);
    {
        // Read through the collection's own open, which settles an interrupted operation first.
        ArchivioDVD archivio;
        archivio.apriInLettura(percorsoCollezione);
        e.schede = archivio.subContaSchede();
        if (const qint64 residui = archivio.byteResidui())
            e.avvisi.append(QStringLiteral("La collezione termina con %1 byte di una scheda incompleta, lasciati "
                                           "fuori dalla copia.")
                                .arg(residui));
        QSet<QString> allegati;
        for (qint64 n = 1; n <= e.schede; ++n) {
            const VistaScheda s = archivio.leggiVista(n);
            if (const QList<Verifica::CampoOltre> d = Verifica::difetti(s); !d.isEmpty())
                fallisci(messaggioDifetto(Verifica::descrivi(n, d.first())));
            for (Campo c : {Campo::File01, Campo::File02, Campo::File03}) {
                const QString nome = s.campo(c);
                if (nome.isEmpty() || allegati.contains(nome))
                    continue;
                allegati.insert(nome);
                const QString percorso = Percorsi::cartellaAllegati() + nome;
                if (!nomeAllegato(nome) || !QFileInfo(percorso).isFile()) {
                    e.avvisi.append(QStringLiteral("Allegato «%1» della scheda %2 non trovato.").arg(nome).arg(n));
                    continue;
                }
                aggiungi(kCartellaAllegati, nome, percorso);
                ++e.allegati;
            }
        }
    }
    // Whole records only, as many as were counted: the posters are theirs.
    voci.first().lunghezza = e.schede * kDimensioneScheda;
    for (qint64 n = 1; n <= e.schede; ++n) {
        const QString foto = Percorsi::percorsoFoto(e.nome, n);
        if (QFileInfo(foto).isFile()) {
            aggiungi(kCartellaFoto, QFileInfo(foto).fileName(), foto);
            ++e.locandine;
        }
    }
    // The bin, and the posters its entries name.
    {
        QList<Cestino::Voce> cestino;
        try {
            cestino = Cestino::leggi(percorsoCollezione);
        } catch (const ErroreLettura &errore) {
            e.avvisi.append(QString::fromUtf8(errore.what()) + QStringLiteral(" Lasciato fuori dalla copia."));
        }
        if (!cestino.isEmpty()) {
            aggiungi({}, e.nome + QStringLiteral(".dvd.cestino"), Cestino::percorso(percorsoCollezione));
            e.cestino = cestino.size();
            for (const Cestino::Voce &v : std::as_const(cestino)) {
                const QString foto = Cestino::percorsoLocandina(e.nome, v.id);
                if (v.locandina > 0 && QFileInfo(foto).isFile())
                    aggiungi(kCartellaCestino, QFileInfo(foto).fileName(), foto);
            }
        }
    }
    // Checksums taken while the bytes go into the zip, and the records checked as they go; the manifest is the
    // last entry, read back before it is written.
    QHash<QString, qsizetype> indici;
    for (qsizetype i = 0; i < voci.size(); ++i)
        indici.insert(voci[i].nome, i);
    if (indici.size() != voci.size())
        fallisci(QStringLiteral("Due file della collezione avrebbero lo stesso nome nella copia: copia non scritta."));
    SommeInDisparte somme(voci.size());
    Verifica::Controllore schede;
    voci.append(
        {QString::fromLatin1(kManifesto), {}, [&] {
             somme.attendi();
             if (!schede.esito().isEmpty())
                 fallisci(messaggioDifetto(schede.esito()));
             Manifesto m;
             m.collezione = QFile::encodeName(e.nome);
             m.voci = elenco;
             for (qsizetype i = 0; i < m.voci.size(); ++i)
                 m.voci[i].sha = somme.somma(i).toHex();
             const QByteArray testo = scriviManifesto(m);
             // Read back by the restore's own reader: what it would not give back is never written.
             const Manifesto riletto = leggiManifesto(testo);
             for (const VoceManifesto &v : riletto.voci)
                 if (!Zip::nomeSicuro(v.voce))
                     fallisci(QStringLiteral("Il nome %1 non sarebbe ripristinabile: copia non scritta.").arg(v.voce));
             if (riletto.collezione != m.collezione || riletto.voci != m.voci)
                 fallisci(QStringLiteral("Il manifesto della copia non si rilegge uguale: copia non scritta."));
             return testo;
         }});
    try {
        Zip::scrivi(zip, voci, avanzamento, [&](const Zip::Voce &v, const QByteArray &pezzo) {
            const qsizetype i = indici.value(v.nome, -1);
            if (i >= 0) {
                somme.aggiungi(i, pezzo);
                elenco[i].dimensione += pezzo.size();
            }
            if (i == 0)
                schede.aggiungi(pezzo);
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
    // Held while this restore works: a killed restore's folder is removed by the next look at the folder
    // (ArchivioDVD::recuperaCartella), a live one's never.
    QLockFile attivo(temporanea.filePath(QLatin1String(ArchivioDVD::kBloccoEstrazione)));
    if (!attivo.tryLock(0))
        fallisci(QStringLiteral("Impossibile creare una cartella temporanea in %1.").arg(cartella));
    // Each entry under a number: the names, whatever their bytes or length, come from the manifest.
    QList<Zip::Estratta> estratte;
    try {
        estratte = Zip::estraiNumerate(zip, temporanea.path());
    } catch (const Zip::ErroreZip &errore) {
        fallisci(QString::fromUtf8(errore.what()));
    }
    QHash<QString, QString> file; // entry name -> its file here
    for (const Zip::Estratta &x : std::as_const(estratte)) {
        if (file.contains(x.nome))
            fallisci(QStringLiteral("La copia contiene due volte %1: rifiutata.").arg(x.nome));
        file.insert(x.nome, x.file);
    }
    const auto senzaManifesto = [&] {
        fallisci(QStringLiteral("%1 non è una copia di sicurezza di Cinarca: manca il manifesto.").arg(zip));
    };
    if (!file.contains(QString::fromLatin1(kManifesto)))
        senzaManifesto();
    QByteArray testo;
    try {
        testo = FileSicuro::leggiIntero(file.value(QString::fromLatin1(kManifesto)), 64 * 1024 * 1024);
    } catch (const ErroreLettura &) {
        senzaManifesto();
    }
    const Manifesto m = leggiManifesto(testo);
    // Every file named, present, of its size and checksum; nothing else.
    QSet<QString> elencate;
    for (const VoceManifesto &v : m.voci)
        elencate.insert(v.voce);
    for (const Zip::Estratta &x : std::as_const(estratte))
        if (x.nome != QString::fromLatin1(kManifesto) && !elencate.contains(x.nome))
            fallisci(QStringLiteral("La copia contiene %1, che il manifesto non elenca: rifiutata.").arg(x.nome));
    const QByteArray fileCollezione = m.collezione + ".dvd";
    const VoceManifesto *collezione = nullptr, *cestino = nullptr;
    for (const VoceManifesto &v : m.voci) {
        if (v.cartella.isEmpty() && v.nome == fileCollezione)
            collezione = &v;
        else if (v.cartella.isEmpty() && v.nome == fileCollezione + ".cestino")
            cestino = &v;
        else if ((v.cartella != kCartellaFoto && v.cartella != kCartellaAllegati && v.cartella != kCartellaCestino) ||
                 !nomeDiFile(v.nome))
            fallisci(QStringLiteral("Il manifesto elenca un percorso non ammesso (%1): rifiutata.").arg(v.voce));
    }
    if (!nomeDiFile(fileCollezione) || !collezione)
        fallisci(QStringLiteral("La copia non contiene il file della collezione."));
    for (const VoceManifesto &v : m.voci) {
        const QString percorso = file.value(v.voce);
        if (percorso.isEmpty() || QFileInfo(percorso).size() != v.dimensione || sha256(percorso) != v.sha)
            fallisci(QStringLiteral("Il file %1 della copia è mancante o danneggiato (la somma di controllo non "
                                    "corrisponde): niente è stato ripristinato.")
                         .arg(v.voce));
    }
    // The collection must be one: whole records, each as `check` wants it.
    {
        const QString percorso = file.value(collezione->voce);
        if (const QString difetto = Verifica::esitoFile(percorso); !difetto.isEmpty())
            fallisci(QStringLiteral("Il file della collezione nella copia non è una collezione valida (%1): niente "
                                    "è stato ripristinato.")
                         .arg(difetto));
        e.schede = QFileInfo(percorso).size() / kDimensioneScheda;
    }

    if (nuovoNome.isEmpty() && !Percorsi::nomeFedele(m.collezione))
        fallisci(QStringLiteral("Il nome della collezione nella copia non è testo valido su questo sistema: "
                                "indicare un nuovo nome per ripristinarla."));
    const QString vecchioNome = QFile::decodeName(m.collezione);
    e.nome = nuovoNome.isEmpty() ? vecchioNome : nuovoNome;
    if (!nomeSemplice(e.nome + QStringLiteral(".dvd")))
        fallisci(QStringLiteral("Il nome «%1» non è ammesso per una collezione.").arg(e.nome));
    if (const QString troppo = Percorsi::motivoNomeTroppoLungo(e.nome); !troppo.isEmpty())
        fallisci(troppo);
    const QString destinazione = dir.filePath(e.nome + QStringLiteral(".dvd"));
    const QString cartellaFoto = dir.filePath(kCartellaFoto);
    const QString cartellaAllegati = dir.filePath(kCartellaAllegati);
    const QByteArray prefissoVecchio = m.collezione + "_Foto_";
    const QString prefissoNuovo = e.nome + QStringLiteral("_Foto_");
    const QString cartellaCestino = dir.filePath(kCartellaCestino);
    // The bin comes back only when it is one; its posters only with it.
    QSet<qint64> nelCestino;
    if (cestino) {
        QString difetto;
        try {
            const QByteArray dati = FileSicuro::leggiIntero(file.value(cestino->voce), 64 * 1024 * 1024);
            difetto = Cestino::difetto(dati);
            if (difetto.isEmpty())
                for (const Cestino::Voce &v : Cestino::decodifica(dati))
                    nelCestino.insert(v.id);
        } catch (const ErroreLettura &errore) {
            difetto = QString::fromUtf8(errore.what());
        }
        if (!difetto.isEmpty()) {
            e.avvisi.append(QStringLiteral("Il cestino della copia non è valido (%1): lasciato fuori.").arg(difetto));
            cestino = nullptr;
        }
    }
    // From here to the last file in place the collection's lock is held and every move journalled: a kill at any
    // instant leaves the collection before or after, never neither. Any operation cut short on it is settled first.
    Trasloco trasloco(destinazione);
    const bool esistente = QFileInfo::exists(destinazione) || QFileInfo(destinazione).isSymLink();
    if (esistente && !sostituisci)
        throw CollezioneEsistente(QStringLiteral("La collezione «%1» esiste già: scegliere un altro nome o "
                                                 "chiedere di sostituirla.")
                                      .arg(e.nome),
                                  e.nome);
    // The position a poster's name gives, 0 for a name that is not one of that prefix.
    const auto posizione = [](QByteArrayView nome, QByteArrayView prefisso) -> qint64 {
        if (!nome.startsWith(prefisso) || !nome.endsWith(".jpg"))
            return 0;
        const QByteArrayView numero = nome.sliced(prefisso.size(), nome.size() - prefisso.size() - 4);
        bool ok = false;
        const qint64 n = numero.toLongLong(&ok);
        return ok && n > 0 && numero == QByteArray::number(n) ? n : 0;
    };

    // The steps, then done in one go: what stands in the way moved aside first (the posters, then the
    // collection), then the posters and attachments put in place, the collection last: it never shows without
    // its posters.
    const QString marca = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    std::vector<Passo> passi, messi;
    std::set<std::filesystem::path> accantonati;
    const auto accantona = [&](const std::filesystem::path &p) {
        std::filesystem::path a = accanto(p, marca);
        // Two names set aside in one go must not meet.
        while (accantonati.count(a))
            a = std::filesystem::path(a.native() + ".bak");
        accantonati.insert(a);
        passi.push_back({p, a});
    };
    // Every poster already there under the restored name: one beyond the restored records, or one the backup
    // does not hold, would show as another film's.
    if (QFileInfo(cartellaFoto).isDir()) {
        QDirIterator foto(cartellaFoto, QDir::Files | QDir::Hidden | QDir::System);
        const QByteArray prefisso = QFile::encodeName(prefissoNuovo);
        while (foto.hasNext()) {
            foto.next();
            const QByteArray nome = QFile::encodeName(foto.fileName());
            if (posizione(nome, prefisso) > 0)
                accantona(fisico(cartellaFoto, nome));
        }
    }
    // The same for a bin there under the restored name: it belongs to the collection it replaces, or to none.
    if (const std::filesystem::path vecchio =
            fisico(dir.absolutePath(), QFile::encodeName(e.nome + QStringLiteral(".dvd.cestino")));
        occupato(vecchio))
        accantona(vecchio);
    if (QFileInfo(cartellaCestino).isDir()) {
        QDirIterator foto(cartellaCestino, QDir::Files | QDir::Hidden | QDir::System);
        const QByteArray prefisso = QFile::encodeName(e.nome + u'_');
        while (foto.hasNext()) {
            foto.next();
            const QByteArray nome = QFile::encodeName(foto.fileName());
            if (posizione(nome, prefisso) > 0)
                accantona(fisico(cartellaCestino, nome));
        }
    }
    if (esistente) {
        const std::filesystem::path vecchia =
            fisico(dir.absolutePath(), QFile::encodeName(e.nome + QStringLiteral(".dvd")));
        accantona(vecchia);
        e.spostata = mostra(passi.back().a);
    }
    for (const VoceManifesto &v : m.voci) {
        const std::filesystem::path da(QFile::encodeName(file.value(v.voce)).toStdString());
        if (v.cartella == kCartellaFoto) {
            const qint64 n = posizione(v.nome, prefissoVecchio);
            if (n < 1 || n > e.schede) {
                e.avvisi.append(QStringLiteral("Locandina %1 non di una scheda di questa collezione: lasciata fuori.")
                                    .arg(QFile::decodeName(v.nome)));
                continue;
            }
            messi.push_back({da, fisico(cartellaFoto, QFile::encodeName(prefissoNuovo + QString::number(n) +
                                                                        QStringLiteral(".jpg")))});
            ++e.locandine;
        } else if (v.cartella == kCartellaCestino) {
            const qint64 id = cestino ? posizione(v.nome, m.collezione + '_') : 0;
            if (!nelCestino.contains(id)) {
                e.avvisi.append(QStringLiteral("Locandina %1 non di una scheda del cestino: lasciata fuori.")
                                    .arg(QFile::decodeName(v.nome)));
                continue;
            }
            messi.push_back({da, fisico(cartellaCestino,
                                        QFile::encodeName(Cestino::percorsoLocandina(e.nome, id).section(u'/', -1)))});
        } else if (v.cartella == kCartellaAllegati) {
            const std::filesystem::path a = fisico(cartellaAllegati, v.nome);
            ++e.allegati;
            if (occupato(a)) {
                const QString testuale = QFile::decodeName(v.nome);
                if (!Percorsi::nomeFedele(v.nome) || sha256(cartellaAllegati + u'/' + testuale) != v.sha)
                    e.avvisi.append(QStringLiteral("L'allegato %1 esiste già con un altro contenuto: lasciato com'era.")
                                        .arg(testuale));
                continue;
            }
            messi.push_back({da, a});
        }
    }
    if (cestino) {
        messi.push_back({std::filesystem::path(QFile::encodeName(file.value(cestino->voce)).toStdString()),
                         fisico(dir.absolutePath(), QFile::encodeName(e.nome + QStringLiteral(".dvd.cestino")))});
        e.cestino = nelCestino.size();
    }
    // The collection last: it is never in place without its posters.
    messi.push_back({std::filesystem::path(QFile::encodeName(file.value(collezione->voce)).toStdString()),
                     fisico(dir.absolutePath(), QFile::encodeName(e.nome + QStringLiteral(".dvd")))});

    // The restored files wait in the staging folder the journal names, so that an undo always finds them there;
    // a target with an old file has it set aside in the same move.
    std::map<std::filesystem::path, std::filesystem::path> daAccantonare;
    for (const Passo &p : passi)
        daAccantonare[p.da] = p.a;
    const std::filesystem::path appoggio(QFile::encodeName(trasloco.appoggio()).toStdString());
    std::size_t k = 0;
    for (const Passo &p : messi) {
        const std::filesystem::path attesa = appoggio / std::to_string(k++);
        std::error_code errore;
        std::filesystem::rename(p.da, attesa, errore);
        if (errore)
            fallisci(QStringLiteral("Impossibile preparare %1: %2. Niente è stato ripristinato.")
                         .arg(mostra(p.a), Motivo::diErrore(errore.value())));
        const auto via = daAccantonare.find(p.a);
        if (via == daAccantonare.end()) {
            trasloco.metti(attesa, p.a);
        } else {
            trasloco.metti(attesa, p.a, via->second);
            daAccantonare.erase(via);
        }
    }
    for (const auto &[bersaglio, via] : daAccantonare)
        trasloco.togli(bersaglio, via);
    try {
        trasloco.concludi();
    } catch (const ErroreAccesso &errore) {
        fallisci(QStringLiteral("Impossibile mettere al suo posto la copia di sicurezza (%1): la cartella è rimasta "
                                "com'era, niente è stato ripristinato.")
                     .arg(QString::fromUtf8(errore.what())));
    }
    return e;
}

} // namespace CopiaSicurezza
