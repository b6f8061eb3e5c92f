// What a link label hands to the shell.
#include "core/link.h"

namespace pendlik {

Text linkTarget(const Link& link) {
    if (link.type == LinkType::Mail) {
        return u"mailto:" + link.hyperLink + u"?Subject=" + link.mailSubject + u"&Body=";
    }
    return u"http://" + link.hyperLink;
}

}  // namespace pendlik
