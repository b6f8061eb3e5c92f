// The application's title, which heads every message and error box and names
// the program's entry in the task bar.
#pragma once

#include <functional>

#include "core/text.h"

namespace pendlik {

// The title for an executable's file name (without its folder): the name cut
// at its first ".", its first character as it stands and every one after it
// in lower case. `lowerCase` is the platform's, which knows every script's
// letters.
Text applicationTitle(TextView fileName, const std::function<Text(TextView)>& lowerCase);

}  // namespace pendlik
