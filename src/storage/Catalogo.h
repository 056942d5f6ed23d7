#pragma once

#include "SchedaDVD.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

// What a person reads about each of the record's 20 text fields, beside the layout table that says where it
// lies: every window, the export, the import, the tool and the film sources take their words from here.
namespace Catalogo {

struct Voce {
    Campo campo;
    std::string_view intestazione; // UTF-8; a column's header, and (with a colon) the field's caption
    std::string_view alias;        // further names an imported file may give it, lower case, '|' between them
};

// In file order, which is also the order of the export's columns and of the import's mapping.
inline constexpr std::array<Voce, 20> kVoci = {{
    {Campo::Titolo, "Titolo DVD", "titolo|title|name"},
    {Campo::Regista, "Regista", "regia|director|directors"},
    {Campo::Nazione, "Nazione", "paese|country|nationality"},
    {Campo::Anno, "Anno produzione", "anno|year|release year"},
    {Campo::Protagonista, "Protagonista", "lead actor|starring|star"},
    {Campo::Cast, "Cast", "attori|actors"},
    {Campo::Genere, "Genere", "genre|genres"},
    {Campo::Distribuzione, "Distribuzione", "distributor|studio"},
    {Campo::Lingua, "Lingua originale", "lingua|language|original language"},
    {Campo::Originale, "Titolo originale", "original title"},
    {Campo::AltreLingue, "Altre lingue", "languages|audio"},
    {Campo::Collana, "Collana", "series"},
    {Campo::Sottotitoli, "Sottotitoli", "subtitles"},
    {Campo::Posizione, "Posizione su scaffale", "posizione|location|shelf"},
    {Campo::Etichetta, "Codice su etichetta", "etichetta|label"},
    {Campo::Premi, "Premi e riconoscimenti", "premi|awards"},
    {Campo::Durata, "Durata", "runtime|running time|length|duration"},
    {Campo::Prezzo, "Prezzo", "price"},
    {Campo::Giudizio, "Giudizio", "rating|review"},
    {Campo::Note, "Note", "notes|comments|comment"},
}};

// One of the 20 text fields only.
constexpr const Voce &voce(Campo c) {
    return kVoci.at(static_cast<std::size_t>(c));
}
static_assert([] {
    for (std::size_t i = 0; i < kVoci.size(); ++i)
        if (static_cast<std::size_t>(kVoci[i].campo) != i)
            return false;
    return true;
}());

// "Titolo DVD": the header of a column that shows the field (an attachment field: its layout name).
QString intestazione(Campo c);
// "Titolo DVD:": the caption beside the field's edit.
QString didascalia(Campo c);
// "Titolo": how messages name the field (its name in the layout and in the tool's JSON).
QString nomeNeiMessaggi(Campo c);
// A name as the look-ups compare it: spacing, a closing colon and case do not tell two names apart.
QString normalizza(const QString &nome);
// The field a column or key of that name holds: a header or caption (colon, case and spacing aside), an alias,
// or a name of the layout (which also names the attachment fields); nothing for an unknown name.
std::optional<Campo> campoPerNome(const QString &nome);

} // namespace Catalogo
