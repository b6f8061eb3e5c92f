// The addresses a link label hands to the shell.
#include "core/link.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pendlik {
namespace {

struct LinkCase {
    LinkType type;
    const char16_t* hyperLink;
    const char16_t* want;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << toUtf8(c.want);
}

class Target : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Target, PutsThePrefixBeforeTheLink) {
    const LinkCase& c = GetParam();
    Link link;
    link.type = c.type;
    link.hyperLink = c.hyperLink;
    link.mailSubject = u"ignored";
    link.mailText = u"ignored";
    EXPECT_EQ(linkTarget(link), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Target,
    ::testing::Values(LinkCase{LinkType::ltfile, u"c:/a b.txt", u"file://c:/a b.txt"},
                      LinkCase{LinkType::ltftp, u"ftp.example.cz", u"ftp://ftp.example.cz"},
                      LinkCase{LinkType::ltgopher, u"g.example.cz", u"gopher://g.example.cz"},
                      LinkCase{LinkType::lthttp, u"www.example.cz/?a=1&b",
                               u"http://www.example.cz/?a=1&b"},
                      LinkCase{LinkType::lthttps, u"example.cz", u"https://example.cz"},
                      LinkCase{LinkType::ltnews, u"comp.lang", u"news:comp.lang"},
                      LinkCase{LinkType::lttelnet, u"host:23", u"telnet:host:23"},
                      LinkCase{LinkType::ltwais, u"w.example.cz", u"wais:w.example.cz"},
                      LinkCase{LinkType::lthttp, u"", u"http://"},
                      LinkCase{LinkType::ltfile, u"", u"file://"}));

TEST(Target, MailCarriesSubjectAndBody) {
    Link link;
    link.type = LinkType::ltmailto;
    link.hyperLink = u"autor@example.cz";
    link.mailSubject = u"Program Pendlik";
    EXPECT_EQ(linkTarget(link), u"mailto:autor@example.cz?Subject=Program Pendlik&Body=");
    link.mailText = u"Dobrý den & díky";
    EXPECT_EQ(linkTarget(link),
              u"mailto:autor@example.cz?Subject=Program Pendlik&Body=Dobrý den & díky");
    link.hyperLink.clear();
    link.mailSubject.clear();
    link.mailText.clear();
    EXPECT_EQ(linkTarget(link), u"mailto:?Subject=&Body=");
}

TEST(Target, ANewLinkIsHttp) {
    EXPECT_EQ(Link().type, LinkType::lthttp);
    EXPECT_EQ(linkTarget(Link()), u"http://");
    EXPECT_EQ(static_cast<int>(LinkType::ltfile), 0);
    EXPECT_EQ(static_cast<int>(LinkType::ltwais), 8);
}

}  // namespace
}  // namespace pendlik
