#include "common/text.h"

#include <gtest/gtest.h>

namespace pendlik {
namespace {

TEST(Text, Smoke) { EXPECT_EQ(parseInt(u"12"), 12); }

}  // namespace
}  // namespace pendlik
