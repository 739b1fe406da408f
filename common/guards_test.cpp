// The shared guards: ScopeExit runs its action on every way out unless
// released; FlagGuard raises a flag for its life and lowers it however the
// step ends, nested guards included.
#include <gtest/gtest.h>

#include "common/flag_guard.h"
#include "common/scope_exit.h"

namespace {

struct Stop {};

TEST(ScopeExit, RunsOnceOnEveryWayOutUnlessReleased) {
    for (const bool bThrow : {false, true}) {
        for (const bool bRelease : {false, true}) {
            int runs = 0;
            try {
                ScopeExit guard([&runs] { ++runs; });
                if (bRelease) guard.Release();
                if (bThrow) throw Stop{};
            } catch (const Stop&) {
            }
            EXPECT_EQ(runs, bRelease ? 0 : 1) << "thrown " << bThrow << ", released " << bRelease;
        }
    }
}

TEST(FlagGuard, NestedGuardsLowerTheirFlagsAlsoWhenAnErrorPassesThrough) {
    bool outer = false;
    bool inner = false;
    try {
        const FlagGuard a(outer);
        EXPECT_TRUE(outer);
        {
            const FlagGuard b(inner);
            EXPECT_TRUE(outer);
            EXPECT_TRUE(inner);
        }
        EXPECT_TRUE(outer);
        EXPECT_FALSE(inner);
        const FlagGuard b(inner);
        throw Stop{};
    } catch (const Stop&) {
    }
    EXPECT_FALSE(outer);
    EXPECT_FALSE(inner);

    // Two guards of one flag: the flag is lowered, not put back, when the
    // inner one ends, and stays down when the outer one ends.
    bool flag = false;
    {
        const FlagGuard a(flag);
        {
            const FlagGuard b(flag);
            EXPECT_TRUE(flag);
        }
        EXPECT_FALSE(flag);
    }
    EXPECT_FALSE(flag);
}

}  // namespace
