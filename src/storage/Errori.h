#pragma once

#include <stdexcept>
#include <string>

// Every failure the storage core reports derives from this, so a window can catch them with one handler.
// what() is UTF-8.
class ErroreCinarca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A collection file could not be opened, read or written. Windows catch it and show their own message.
class ErroreAccesso : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

inline constexpr const char *kMessaggioOccupato =
    "La collezione è in uso da un altro programma: riprova tra qualche istante.";

// Another program kept the collection locked for the whole wait; nothing was written. what() is the
// message for the user.
class ErroreOccupato final : public ErroreAccesso {
public:
    ErroreOccupato() : ErroreAccesso(kMessaggioOccupato) {}
};

// The record a window or a command read is no longer where it was read, nor in exactly one other place: another
// program changed or deleted it since. Nothing was written. what() is the message for the user.
class ErroreSchedaCambiata final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// A hex text with a pair that is not a hexadecimal number, or a text the cipher cannot handle.
class ErroreConversione final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// A whole file could not be read (not a regular file, larger than its kind may be, a read error). what() is the
// Italian reason; the password store's also names the file.
class ErroreLettura final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// A whole file could not be written; nothing of it replaced the old one. what() is the Italian reason; the
// password store's and the export's also name the file.
class ErroreScrittura final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};
