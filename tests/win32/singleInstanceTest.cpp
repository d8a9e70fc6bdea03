#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/singleInstance.h"

namespace {

// A claim made on a thread of its own, as another process makes it (a
// thread that owns the claim would be given it again).
template <typename Act>
auto onAnotherThread(Act act)
{
    return std::async(std::launch::async, act).get();
}

} // namespace

// Two copies started together: only the one that claims the name first runs
// on; the claim ends with its owner.
TEST(InstanceClaim, OnlyTheFirstClaimWinsUntilItEnds)
{
    {
        const InstanceClaim first;
        ASSERT_TRUE(first.first());
        EXPECT_FALSE(onAnotherThread([] { return InstanceClaim().first(); }));
    }
    EXPECT_TRUE(onAnotherThread([] { return InstanceClaim().first(); }));
}

// A start while the running copy is ending (its window closed, a look at a
// hung drive still under way): it finds no window to bring forward, and it
// runs as soon as the running copy lets the claim go, not when that copy's
// process ends.
TEST(InstanceClaim, ALaterStartRunsOnceTheClaimIsLetGo)
{
    InstanceClaim running;
    ASSERT_TRUE(running.first());
    std::promise<void> waiting;
    auto later = std::async(std::launch::async, [&] {
        InstanceClaim claim;
        const bool firstAtOnce = claim.first();
        waiting.set_value();
        const HWND found = claim.awaitRunningInstance(30000);
        return std::make_tuple(firstAtOnce, found, claim.first());
    });
    waiting.get_future().wait();
    Sleep(200);
    const ULONGLONG released = GetTickCount64();
    running.release();
    const auto [firstAtOnce, found, firstAfter] = later.get();
    EXPECT_FALSE(firstAtOnce);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(firstAfter);
    EXPECT_LT(GetTickCount64() - released, 5000u);
    // Let go, it no longer holds anyone back, and is let go once only.
    running.release();
    EXPECT_FALSE(running.first());
}
