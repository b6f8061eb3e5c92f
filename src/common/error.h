// The program's failures: an exception carrying the exact text to show.
#pragma once

#include <exception>

#include "common/text.h"

namespace pendlik {

class Error : public std::exception {
public:
    explicit Error(Text text) : text_(std::move(text)) {}
    const Text& text() const noexcept { return text_; }
    const char* what() const noexcept override { return "pendlik::Error"; }

private:
    Text text_;
};

// Replaces the first "%s" in pattern with arg.
Text format(TextView pattern, TextView arg);

}  // namespace pendlik
