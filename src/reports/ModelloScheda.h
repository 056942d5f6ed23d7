#pragma once

#include "Report.h"

#include <array>
#include <functional>

// The record sheet: one A4 portrait page with the collection name, the title bar, the poster and the
// caption and value blocks of the record's fields.
namespace ModelloScheda {

// The text objects in the order they are filled: the title, the collection name, then the fields. Each
// field's object has the name of the record window's field it comes from.
inline constexpr std::array<const char *, 21> kTesti = {
    "txtTitolo",  "txtNome",        "txtRegista",       "txtNazione",   "txtAnno",      "txtProtagonista",
    "txtCast",    "txtGenere",      "txtDistribuzione", "txtLingua",    "txtOriginale", "txtAltreLingue",
    "txtCollana", "txtSottotitoli", "txtPosizione",     "txtEtichetta", "txtPremi",     "txtDurata",
    "txtPrezzo",  "txtGiudizio",    "txtNote",
};

Report::Modello modello();

// Fills the sheet: portrait, the poster into `imgLogo`, then the texts of kTesti in order, each from
// `testo(name)` trimmed of blanks and control characters. ErroreReport when an object is missing.
void compila(Report::Modello &scheda, const QImage &poster, const std::function<QString(const QString &)> &testo);

} // namespace ModelloScheda
