// The global level-of-detail recycler: the newest instance is the one the program reaches.
#include "world/actions/ILodRecycler.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace LodRecyclerTestLocal
{
struct RecordingRecycler final : ILodRecycler
{
    bool Register(int32_t level, ObjectId object) override
    {
        registered.emplace_back(level, object);
        return level < 3;
    }
    void Release(int32_t level, ObjectId object) override { released.emplace_back(level, object); }

    std::vector<std::pair<int32_t, ObjectId>> registered;
    std::vector<std::pair<int32_t, ObjectId>> released;
};

TEST(LodRecycler, ConstructingARecyclerRegistersItAndOnlyItsOwnEndUnregistersIt)
{
    ASSERT_EQ(ILodRecycler::Get(), nullptr);
    auto first = std::make_unique<RecordingRecycler>();
    EXPECT_EQ(ILodRecycler::Get(), first.get());
    EXPECT_TRUE(ILodRecycler::Get()->Register(1, ObjectId(40)));
    EXPECT_FALSE(ILodRecycler::Get()->Register(3, ObjectId(41)));
    ILodRecycler::Get()->Release(1, ObjectId(40));
    EXPECT_EQ(first->registered.size(), 2u);
    EXPECT_EQ(first->released, (std::vector<std::pair<int32_t, ObjectId>>{{1, ObjectId(40)}}));

    // A later recycler takes over, and the end of the one it replaced leaves it in place.
    auto second = std::make_unique<RecordingRecycler>();
    EXPECT_EQ(ILodRecycler::Get(), second.get());
    first.reset();
    EXPECT_EQ(ILodRecycler::Get(), second.get());
    second.reset();
    EXPECT_EQ(ILodRecycler::Get(), nullptr);
}
}
