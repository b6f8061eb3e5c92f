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
    ::testing::Values(LinkCase{LinkType::File, u"c:/a b.txt", u"file://c:/a b.txt"},
                      LinkCase{LinkType::Ftp, u"ftp.example.cz", u"ftp://ftp.example.cz"},
                      LinkCase{LinkType::Gopher, u"g.example.cz", u"gopher://g.example.cz"},
                      LinkCase{LinkType::Http, u"www.example.cz/?a=1&b",
                               u"http://www.example.cz/?a=1&b"},
                      LinkCase{LinkType::Https, u"example.cz", u"https://example.cz"},
                      LinkCase{LinkType::News, u"comp.lang", u"news:comp.lang"},
                      LinkCase{LinkType::Telnet, u"host:23", u"telnet:host:23"},
                      LinkCase{LinkType::Wais, u"w.example.cz", u"wais:w.example.cz"},
                      LinkCase{LinkType::Http, u"", u"http://"},
                      LinkCase{LinkType::File, u"", u"file://"}));

TEST(Target, MailCarriesSubjectAndBody) {
    Link link;
    link.type = LinkType::Mail;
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
    EXPECT_EQ(Link().type, LinkType::Http);
    EXPECT_EQ(linkTarget(Link()), u"http://");
    EXPECT_EQ(static_cast<int>(LinkType::File), 0);
    EXPECT_EQ(static_cast<int>(LinkType::Wais), 8);
}

}  // namespace
}  // namespace pendlik
