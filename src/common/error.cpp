// The program's failures.
#include "common/error.h"

namespace pendlik {

Text format(TextView pattern, TextView arg) {
    Text out(pattern);
    const auto at = out.find(u"%s");
    if (at != Text::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace pendlik
