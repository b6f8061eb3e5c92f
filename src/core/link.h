// What a link label hands to the shell.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace pendlik {

// The links the help window has: the authors' web page and their mail.
enum class LinkType : std::uint8_t { Http, Mail };

struct Link {
    LinkType type = LinkType::Http;
    Text hyperLink;
    Text mailSubject;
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

// The address for the shell's "open": "http://" and the link, or for mail
// "mailto:" and the address with its subject and an empty body. Nothing is
// escaped.
Text linkTarget(const Link& link);

}  // namespace pendlik
