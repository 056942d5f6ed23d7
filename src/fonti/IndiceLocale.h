#pragma once

#include "Fonte.h"
#include "FormatoIndice.h"
#include "Mappatura.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <span>

// The local source: the index of the public film datasets that CostruzioneIndice.h builds, read in place through
// a memory map (FormatoIndice.h). Opening reads and checks the header alone; every search and look-up checks each
// offset it follows, so a damaged or cut file is refused with ErroreFonte, never read past its end. Searches
// read the map only: one IndiceLocale may serve several threads at once. A build that replaces the file meanwhile
// does not disturb an open one (it keeps the file it opened).
namespace Fonti {

// The one index file: "filmdb.cinarca-indice" in the program's data folder (QStandardPaths::AppDataLocation,
// under XDG_DATA_HOME where that is set). The program and the tool run under the name "Cinarca", so both find
// the same file.
QString percorsoIndice();

struct InfoIndice {
    QString percorso;
    qint64 film = 0;
    qint64 nomi = 0;
    qint64 parole = 0; // distinct title words
    QDateTime data;    // when it was built, local time
    qint64 byte = 0;
};

class IndiceLocale final : public Fonte {
public:
    // Opens the index: ErroreIndiceMancante when there is no file, ErroreFonte when it is not an index of this
    // version or is damaged or cut.
    explicit IndiceLocale(const QString &percorso = percorsoIndice());
    ~IndiceLocale() override;
    IndiceLocale(const IndiceLocale &) = delete;
    IndiceLocale &operator=(const IndiceLocale &) = delete;

    // "filmdb".
    QString nome() const override;
    // The films whose titles (Italian, primary or original) hold the words of the text: accents and case aside,
    // a leading article left out, the last word as the start of a word; of that year when anno > 0. Best first:
    // the whole title, then every word whole, then the last word begun; within each, most votes first.
    QList<Candidato> cerca(const QString &testo, int anno = 0) const override;
    // By the id a candidate carried ("tt0068646").
    Proposta dettagli(const QString &id) const override;
    // What the index knows of a film, before the mapping.
    Mappatura::DatiFilm dati(const QString &id) const;
    InfoIndice info() const;

private:
    Formato::FilmSu film(quint32 numero) const;
    Mappatura::DatiFilm datiDi(quint32 numero) const;
    Candidato candidatoDi(quint32 numero, int corrispondenza) const;
    [[noreturn]] void danneggiato() const;
    // Checked views of the map.
    template <typename T> std::span<const T> sezione(Formato::Sezione s) const {
        return {reinterpret_cast<const T *>(m_dati + m_intestazione.sezioni[s].inizio),
                std::size_t(m_intestazione.sezioni[s].byte / sizeof(T))};
    }
    template <typename T> std::span<const T> tratto(Formato::Sezione s, quint64 inizio, quint64 quanti) const {
        const std::span<const T> tutta = sezione<T>(s);
        if (inizio > tutta.size() || quanti > tutta.size() - inizio)
            danneggiato();
        return tutta.subspan(std::size_t(inizio), std::size_t(quanti));
    }
    QByteArrayView testo(quint32 &posto) const;
    QByteArrayView parola(quint32 numero) const;
    // The word numbers whose words begin with the bytes given: [inizio, fine).
    std::pair<quint32, quint32> intervallo(QByteArrayView inizio) const;
    // The entries of Titoli with the impronta given, films ascending.
    std::span<const Formato::TitoloSu> titoli(quint32 impronta) const;

    QString m_percorso;
    QFile m_file;
    const uchar *m_dati = nullptr;
    qint64 m_byte = 0;
    Formato::Intestazione m_intestazione{};
};

} // namespace Fonti
