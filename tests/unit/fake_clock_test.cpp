// The fake clock behaves as the platform's timers do; the game tests rely on it.
#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

TEST(FakeClock, FiresDueTicksInTimeOrderAcrossTimers) {
    FakeClock clock;
    FakeTimer a(clock, 300);
    FakeTimer b(clock, 200);
    std::string order;
    a.onTick = [&] { order += 'a'; };
    b.onTick = [&] { order += 'b'; };
    a.start();
    b.start();
    // b at 200 400 600 800 1000, a at 300 600 900; at 600 the timer made first goes first.
    clock.advance(1000);
    EXPECT_EQ(order, "bababbab");
    EXPECT_EQ(clock.now(), 1000u);
}

TEST(FakeClock, StartingARunningTimerKeepsItsPeriod) {
    FakeClock clock;
    FakeTimer t(clock, 1000);
    t.start();
    clock.advance(600);
    t.start();
    clock.advance(400);
    EXPECT_EQ(t.ticks, 1);
}

TEST(FakeClock, ANewPeriodStartsFromNow) {
    FakeClock clock;
    FakeTimer t(clock, 1000);
    t.start();
    clock.advance(600);
    t.setInterval(1000);
    clock.advance(999);
    EXPECT_EQ(t.ticks, 0);
    clock.advance(1);
    EXPECT_EQ(t.ticks, 1);
}

TEST(FakeClock, ATimerStoppedInsideATickFiresNoMore) {
    FakeClock clock;
    FakeTimer a(clock, 100);
    FakeTimer b(clock, 100);
    a.onTick = [&] { b.stop(); };
    b.onTick = [&] { a.stop(); };
    a.start();
    b.start();
    clock.advance(1000);
    EXPECT_EQ(a.ticks, 10);
    EXPECT_EQ(b.ticks, 0);
    a.onTick = [&] { a.stop(); };
    clock.advance(1000);
    EXPECT_EQ(a.ticks, 11);
}

}  // namespace
}  // namespace pendlik::testing
