// What a link label hands to the shell.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace pendlik {

enum class LinkType : std::uint8_t {
    ltfile,
    ltftp,
    ltgopher,
    lthttp,
    lthttps,
    ltmailto,
    ltnews,
    lttelnet,
    ltwais,
};

struct Link {
    LinkType type = LinkType::lthttp;
    Text hyperLink;
    Text mailSubject;
    Text mailText;
};

// The address for the shell's "open": the type's prefix and the link, or for
// mail the address with its subject and body. Nothing is escaped.
Text linkTarget(const Link& link);

}  // namespace pendlik
