#include <gtest/gtest.h>

#include "app/singleInstance.h"

// Two copies started together: only the one that claims the name first runs
// on; the claim ends with its owner.
TEST(InstanceClaim, OnlyTheFirstClaimWinsUntilItEnds)
{
    {
        const InstanceClaim first;
        ASSERT_TRUE(first.first());
        const InstanceClaim second;
        EXPECT_FALSE(second.first());
    }
    const InstanceClaim again;
    EXPECT_TRUE(again.first());
}
