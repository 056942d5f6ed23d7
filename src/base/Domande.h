#pragma once

#include <QString>

#include <optional>

class QWidget;

// The one routine that asks a person for a whole number: a small dialog with the caption, the text and a
// field limited to [minimo, massimo], starting at iniziale. Nothing when the person cancels.
std::optional<qint64> subChiediNumero(const QString &titolo, const QString &testo, qint64 minimo, qint64 massimo,
                                      qint64 iniziale, QWidget *padre = nullptr);

// The same for a line of text, the field starting at `proposto`; nothing when the person cancels.
std::optional<QString> subChiediTesto(const QString &titolo, const QString &testo, const QString &proposto,
                                      QWidget *padre = nullptr);
