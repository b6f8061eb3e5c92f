// The application's title.
#include "core/title.h"

namespace pendlik {

Text applicationTitle(TextView fileName, const std::function<Text(TextView)>& lowerCase) {
    const TextView name = fileName.substr(0, fileName.find(u'.'));
    if (name.empty()) return Text();
    // A character beyond the 16-bit range is a surrogate pair, which stays whole.
    const bool pair = name.size() > 1 && name[0] >= 0xD800 && name[0] < 0xDC00 &&
                      name[1] >= 0xDC00 && name[1] < 0xE000;
    const std::size_t first = pair ? 2 : 1;
    return Text(name.substr(0, first)) + lowerCase(name.substr(first));
}

}  // namespace pendlik
