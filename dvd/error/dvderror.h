#pragma once
// The one error type of the DVD control: every failed operation throws it, with a short
// English text (UTF-8) that says what failed and why.

#include <stdexcept>
#include <string>

class DvdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
