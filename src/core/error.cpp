// The program's failures.
#include "core/error.h"

namespace pendlik {

Text withFullStop(Text text) {
    // The empty check must precede back(). A final letter, digit or "?" gains a stop; "!" doesn't.
    if (!text.empty() && text.back() > u'.') text += u'.';
    return text;
}

Text format(TextView pattern, TextView arg) {
    Text out(pattern);
    const auto at = out.find(u"%s");
    if (at != Text::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace pendlik
