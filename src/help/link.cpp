// What a link label hands to the shell.
#include "help/link.h"

namespace pendlik {

Text linkTarget(const Link& link) {
    switch (link.type) {
        case LinkType::ltfile:
            return u"file://" + link.hyperLink;
        case LinkType::ltftp:
            return u"ftp://" + link.hyperLink;
        case LinkType::ltgopher:
            return u"gopher://" + link.hyperLink;
        case LinkType::lthttp:
            return u"http://" + link.hyperLink;
        case LinkType::lthttps:
            return u"https://" + link.hyperLink;
        // Subject and body are appended even when empty, so the result then ends in
        // "?Subject=&Body=".
        case LinkType::ltmailto:
            return u"mailto:" + link.hyperLink + u"?Subject=" + link.mailSubject + u"&Body=" +
                   link.mailText;
        case LinkType::ltnews:
            return u"news:" + link.hyperLink;
        case LinkType::lttelnet:
            return u"telnet:" + link.hyperLink;
        case LinkType::ltwais:
            return u"wais:" + link.hyperLink;
    }
    // Reached only when the type holds a value outside the enumerators.
    return Text();
}

}  // namespace pendlik
