// The addresses a link label hands to the shell.
#include "core/link.h"

#include <gtest/gtest.h>

#include "core/forms.h"

namespace pendlik {
namespace {

// The subject is set on purpose: a web link must leave it out. An empty link still gives the bare
// scheme.
TEST(Target, TheWebLinkPutsTheSchemeBeforeTheLinkAsItStands) {
    Link link;
    EXPECT_EQ(link.type, LinkType::Http) << "a new link";
    EXPECT_EQ(linkTarget(link), u"http://");
    link.hyperLink = u"www.example.cz/?a=1&b";
    link.mailSubject = u"ignored";
    EXPECT_EQ(linkTarget(link), u"http://www.example.cz/?a=1&b");
}

// The space in the subject goes out as it stands, not percent-encoded, and both fields keep their
// names when empty.
TEST(Target, MailCarriesTheSubjectAndAnEmptyBody) {
    Link link;
    link.type = LinkType::Mail;
    link.hyperLink = u"autor@example.cz";
    link.mailSubject = u"Program Pendlik";
    EXPECT_EQ(linkTarget(link), u"mailto:autor@example.cz?Subject=Program Pendlik&Body=");
    link.hyperLink.clear();
    link.mailSubject.clear();
    EXPECT_EQ(linkTarget(link), u"mailto:?Subject=&Body=");
}

TEST(Target, TheHelpWindowsLinksShowTheirAddresses) {
    const LinkLabelProperties mail = forms::help::mailLink();
    EXPECT_EQ(mail.caption, mail.link.hyperLink) << "no caption of its own: the address";
    // Checks just the ending, so the address itself is not pinned here.
    EXPECT_TRUE(linkTarget(mail.link).ends_with(u"?Subject=Program Pendlik&Body="));
    const LinkLabelProperties web = forms::help::webLink();
    // Unlike the mail link, the web link's caption includes the scheme.
    EXPECT_EQ(web.caption, linkTarget(web.link));
}

}  // namespace
}  // namespace pendlik
