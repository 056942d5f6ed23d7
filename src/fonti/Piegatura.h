#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <utility>
#include <vector>

// The words of a title as the film index files and looks them up: accents dropped (Unicode decomposition, marks
// removed), case folded, split at anything that is not a letter or a digit, the leading article left out when
// other words follow ("Il padrino", "L'ultimo imperatore", "The Godfather"). The build and the search call the
// same code, so what one writes the other finds. (The collection's own search folds A-Z only: it matches the
// stored bytes; here titles come from every language.)
namespace Fonti::Piegatura {

// The longest word kept, in UTF-8 bytes; longer ones are cut (the same way on both sides).
inline constexpr qsizetype kMassimoParola = 255;

// The words of one text, each a slice of one buffer (reused from call to call: the build folds millions).
class Parole final {
public:
    qsizetype size() const { return qsizetype(m_pezzi.size()); }
    bool isEmpty() const { return m_pezzi.empty(); }
    QByteArrayView operator[](qsizetype i) const {
        return QByteArrayView(m_memoria.constData() + m_pezzi[std::size_t(i)].first, m_pezzi[std::size_t(i)].second);
    }
    void clear() {
        m_memoria.clear();
        m_pezzi.clear();
    }
    void aggiungi(QByteArrayView parola);
    void rimuoviPrima() { m_pezzi.erase(m_pezzi.begin()); }

private:
    QByteArray m_memoria;
    std::vector<std::pair<qsizetype, qsizetype>> m_pezzi;
};

// The folded words of a UTF-8 text, article dropped as above.
void parole(QByteArrayView utf8, Parole &esito);
// Whether a folded word is an article that opens a title: il lo la i gli le l un uno una the a an.
bool articolo(QByteArrayView parola);

} // namespace Fonti::Piegatura
