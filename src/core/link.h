// What a link label hands to the shell.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace pendlik {

enum class LinkType : std::uint8_t {
    File,
    Ftp,
    Gopher,
    Http,
    Https,
    Mail,
    News,
    Telnet,
    Wais,
};

struct Link {
    LinkType type = LinkType::Http;
    Text hyperLink;
    Text mailSubject;
    Text mailText;
};

// A link label's properties. Setting the link gives an empty caption the
// link's text; every other property only stores its value.
struct LinkLabelProperties {
    Link link;
    Text caption;
    void setHyperLink(TextView text) {
        link.hyperLink = Text(text);
        if (caption.empty()) caption = link.hyperLink;
    }
};

// The address for the shell's "open": the type's prefix and the link, or for
// mail the address with its subject and body. Nothing is escaped.
Text linkTarget(const Link& link);

}  // namespace pendlik
