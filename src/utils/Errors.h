#pragma once
#include <stdexcept>
#include <string>

// Raised by record readers when a JSON value has the wrong kind. Callers that load
// treat it as a failed load.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const std::string &what) : std::runtime_error(what) {}
};
