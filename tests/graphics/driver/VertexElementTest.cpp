// The vertex element list functions: counting, measuring and regrouping layouts, each bounded by
// the array's length so that a layout without its end marker is never read past its end.

#include "graphics/driver/VertexInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VertexElementTestLocal
{
using Graphics::VertexElement;
constexpr VertexElement kEnd{Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

TEST(VertexElements, SizesOfLayouts)
{
    struct Case
    {
        const char* what;
        std::vector<VertexElement> layout;
        uint32_t size;
        uint32_t count;
    };
    const std::vector<Case> cases = {
        {"position float3 and a colour",
         {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0}, {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0}, kEnd},
         16,
         3},
        {"float4 and float2",
         {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 0}, {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0}, kEnd},
         24,
         3},
        {"a type above 16", {{0, 0, 17, D3DDECLUSAGE_POSITION, 0, 0}, kEnd}, 0, 2},
        {"a negative type", {{0, 8, -1, D3DDECLUSAGE_POSITION, 0, 0}, kEnd}, 0, 2},
        {"only the end marker", {kEnd}, 0, 1},
        // Read up to its length and no further.
        {"no end marker", {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, {0, 12, D3DDECLTYPE_SHORT4, 3, 0, 0}}, 20, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy of exactly the layout's length, so that a read past it is a fault under the sanitizers.
        auto exact = std::make_unique<VertexElement[]>(c.layout.size());
        std::copy(c.layout.begin(), c.layout.end(), exact.get());
        const auto length = static_cast<uint32_t>(c.layout.size());
        EXPECT_EQ(Graphics::GetVertexSize(exact.get(), length), c.size);
        EXPECT_EQ(Graphics::CountVertexElements(exact.get(), length), c.count);
    }
    EXPECT_EQ(Graphics::GetVertexSize(nullptr, 4), 0u);
    EXPECT_EQ(Graphics::CountVertexElements(nullptr, 4), 0u);
}

TEST(VertexElements, GroupByStreamKeepsTheOrderWithinAStream)
{
    auto elements = std::make_unique<VertexElement[]>(4);
    for (int32_t i = 0; i < 4; ++i)
        elements[i] = VertexElement{i % 2 == 0 ? 1 : 0, 4 * i, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, i, 0};
    std::unique_ptr<VertexElement[]> grouped = Graphics::GroupVertexElementsByStream(std::move(elements), 4);
    ASSERT_NE(grouped, nullptr);
    const int32_t expectedIndex[] = {1, 3, 0, 2};
    const int32_t expectedStream[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(grouped[i].stream, expectedStream[i]) << i;
        EXPECT_EQ(grouped[i].usageIndex, expectedIndex[i]) << i;
    }
    EXPECT_EQ(grouped[4].stream, Graphics::kVertexElementEnd);
    EXPECT_EQ(Graphics::CountVertexElements(grouped.get(), 5), 5u);

    // Reset and copy.
    VertexElement element{3, 4, 5, 6, 7, 8};
    Graphics::ResetVertexElement(element);
    EXPECT_EQ(element.stream, 0);
    EXPECT_EQ(element.type, -1);
    EXPECT_EQ(element.usage, -1);
    VertexElement copy{};
    Graphics::CopyVertexElement(copy, grouped[2]);
    EXPECT_EQ(copy.usageIndex, 0);
    EXPECT_EQ(copy.stream, 1);

    // The usage summary stops at the length too.
    const VertexElement unended[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2, 0}};
    uint32_t usage = 0, texcoords = 0;
    uint8_t colours = 0;
    ASSERT_TRUE(Graphics::BuildVertexInputMask(unended, 2, usage, texcoords, colours));
    EXPECT_EQ(usage, (1u << D3DDECLUSAGE_POSITION) | (1u << D3DDECLUSAGE_TEXCOORD));
    EXPECT_EQ(texcoords, 1u << 2);
}
}
