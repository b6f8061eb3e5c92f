// The program's failures: an exception carrying the exact text to show.
#pragma once

#include <exception>
#include <string>

#include "core/text.h"

namespace pendlik {

class Error : public std::exception {
public:
    explicit Error(Text text) : text_(std::move(text)), utf8_(toUtf8(text_)) {}
    const Text& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    Text text_;
    std::string utf8_;  // for diagnostics
};

// An error's text as the error box shows it: a full stop is added when the
// last character's code is above the full stop's.
Text withFullStop(Text text);

// Replaces the first "%s" in pattern with arg.
Text format(TextView pattern, TextView arg);

}  // namespace pendlik
