#pragma once

#include <stdexcept>
#include <string>

// A collection file could not be opened, read or written. Windows catch it and show their own message.
class ErroreAccesso final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A hex text with a pair that is not a hexadecimal number, or a text the cipher cannot handle.
class ErroreConversione final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The password store could not be written; the message names the file.
class ErroreScrittura final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
