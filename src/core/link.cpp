// What a link label hands to the shell.
#include "core/link.h"

namespace pendlik {

namespace {

// Each link type's prefix, in the order of LinkType.
constexpr const char16_t* kPrefixes[] = {
    u"file://", u"ftp://", u"gopher://", u"http://", u"https://",
    u"mailto:", u"news:",  u"telnet:",   u"wais:",
};

}  // namespace

Text linkTarget(const Link& link) {
    const auto type = static_cast<std::size_t>(link.type);
    Text target = type < std::size(kPrefixes) ? kPrefixes[type] : u"";
    target += link.hyperLink;
    if (link.type == LinkType::Mail) {
        target += u"?Subject=" + link.mailSubject + u"&Body=" + link.mailText;
    }
    return target;
}

}  // namespace pendlik
