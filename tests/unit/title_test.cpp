// The application's title from the executable's file name.
#include "core/title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pendlik {
namespace {

TEST(ApplicationTitle, IsTheNameUpToItsFirstDotWithAllButTheFirstCharacterInLowerCase) {
    struct Case {
        const char16_t* fileName;
        const char16_t* title;
        const char16_t* lowered;  // what the platform is asked to put in lower case
    };
    const std::vector<Case> cases{
        {u"PENDLIK.EXE", u"Pendlik", u"ENDLIK"},
        {u"pendlik", u"pendlik", u"endlik"},  // the first character keeps its case
        {u"a.b.c.exe", u"a", u""},
        {u"Hra v2", u"Hra v2", u"ra v2"},
        {u".pendlik", u"", nullptr},  // nothing before the dot
        {u"", u"", nullptr},
        {u"\U0001D400BC.exe", u"\U0001D400bc", u"BC"},  // a surrogate pair stays whole
    };
    for (const Case& c : cases) {
        std::vector<Text> asked;
        const Text title = applicationTitle(c.fileName, [&](TextView text) {
            asked.emplace_back(text);
            Text lower(text);
            for (char16_t& ch : lower)
                if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
            return lower;
        });
        const std::string name = toUtf8(c.fileName);
        EXPECT_EQ(title, c.title) << name;
        if (c.lowered == nullptr) {
            EXPECT_TRUE(asked.empty()) << name;
        } else {
            EXPECT_EQ(asked, std::vector<Text>{c.lowered}) << name;
        }
    }
}

}  // namespace
}  // namespace pendlik
