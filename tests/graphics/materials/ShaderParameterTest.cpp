// Parameter names, art parameters, and the constant buffer's areas.

#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "tests/graphics/materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace ShaderParameterTestLocal
{
using namespace Graphics;
using MaterialTest::Wide;

// Ids start at 0 and rise by one for each new name, the empty name included. FindId only looks:
// asking for "Specular" gives -1 and uses up no id, so the later GetId still gets 3.
TEST(MaterialParameterNames, NumbersNamesInOrderOfFirstUseWithLetterCaseCounting)
{
    MaterialParameterNames names;
    struct Case
    {
        const char* call;
        const char* name;
        int32_t id;
    };
    // The calls share one table, so their order matters and each expected id depends on the rows
    // before it.
    const Case cases[] = {
        {"find", "Diffuse", -1},  {"get", "Diffuse", 0}, {"get", "diffuse", 1}, {"get", "Diffuse", 0},
        {"find", "diffuse", 1},   {"get", "", 2},        {"find", "Specular", -1}, {"get", "Specular", 3},
    };
    for (const Case& c : cases)
    {
        const int32_t id = std::string(c.call) == "get" ? names.GetId(Wide(c.name)) : names.FindId(Wide(c.name));
        EXPECT_EQ(id, c.id) << c.call << " " << c.name;
    }
    EXPECT_TRUE(names.GetName(1) == Wide("diffuse"));
    EXPECT_TRUE(names.GetName(3) == Wide("Specular"));
    // Ids outside the table give an empty text. Id 2 belongs to the empty name, so an empty result
    // alone does not prove that an id is unknown.
    EXPECT_TRUE(names.GetName(4).IsEmpty());
    EXPECT_TRUE(names.GetName(-1).IsEmpty());
}

TEST(MaterialArtParameters, DefaultsLimitsAndValidation)
{
    MaterialArtFloat fade;
    fade.SetName(Wide("Fade"));
    fade.SetDefault(Wide("0.5"));
    fade.SetMin(Wide("0"));
    fade.SetMax(Wide("2"));
    EXPECT_EQ(fade.GetKind(), kParamFloat);
    EXPECT_TRUE(fade.HasValue());
    EXPECT_EQ(*fade.GetValuePointer(), 0.5f);
    EXPECT_TRUE(fade.Validate());
    // 3 lies above the maximum of 2. The failed check is remembered, so the valid default set next
    // cannot bring the parameter back.
    fade.SetDefault(Wide("3"));
    EXPECT_FALSE(fade.Validate());
    fade.SetDefault(Wide("1"));
    EXPECT_FALSE(fade.Validate()) << "once invalid, always invalid";

    MaterialArtFloat unnamed;
    EXPECT_FALSE(unnamed.HasValue());
    unnamed.SetName(Wide(""));
    EXPECT_FALSE(unnamed.Validate());

    MaterialArtVector4f waves;
    waves.SetName(Wide("Waves"));
    // The element count decides the kind: one element is a plain vector, three make an array.
    waves.SetElementCount(1);
    EXPECT_EQ(waves.GetKind(), kParamVector4);
    waves.SetElementCount(3);
    EXPECT_EQ(waves.GetKind(), kParamVector4Array);
    // Blanks, tabs and line breaks all separate numbers. Nine numbers fill two vectors and begin a
    // third, whose missing components become 0: (9, 0, 0, 0).
    waves.SetDefault(Wide(" 1 2 3 4\n5 6\t7 8 9 "));
    ASSERT_EQ(waves.GetElements().size(), 3u);
    EXPECT_EQ(waves.GetElements()[1].z, 7.0f);
    EXPECT_EQ(waves.GetElements()[2].x, 9.0f);
    EXPECT_EQ(waves.GetElements()[2].y, 0.0f);
    // An empty text drops the earlier elements, and an array left without any still validates.
    waves.SetDefault(Wide(""));
    EXPECT_TRUE(waves.GetElements().empty());
    EXPECT_TRUE(waves.Validate());

    MaterialArtMatrix4x4f matrix;
    matrix.SetDefault(Wide(""));
    EXPECT_FALSE(matrix.HasValue());
    matrix.SetDefault(Wide("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"));
    EXPECT_EQ(matrix.GetKind(), kParamMatrix);
    // The numbers fill the matrix row by row: element (3, 0) is number 3 * 4 + 0 + 1 = 13. Filling
    // by columns would put 4 here.
    EXPECT_EQ(matrix.GetMatrix()(3, 0), 13.0f);

    MaterialArtTexture first, second, unbound;
    first.SetSamplerIndex(0);
    second.SetSamplerIndex(0);
    EXPECT_TRUE(first.SharesSampler(second));
    // Two textures without a sampler index do not count as sharing one.
    EXPECT_FALSE(unbound.SharesSampler(MaterialArtTexture{}));
    first.SetDefault(Wide("rock_d.dds"));
    first.SetDefault(Wide("sand_d.dds"));
    // The later default replaces the earlier one, and its id comes from the process-wide name
    // table.
    EXPECT_EQ(first.GetTextureNameId(), MaterialParameterNames::GetInstance().FindId(Wide("rock_d.dds")));
    MaterialArtEffectTexture effect;
    EXPECT_EQ(effect.GetKind(), kParamEffectTexture);
}

// Uploads send whole registers: the bytes a value does not write must be zero in every area the
// buffer makes, the first and each grown one.
TEST(ShaderConstantBuffer, EveryNewAreaStartsCleared)
{
    constexpr uint32_t MiB = 1024 * 1024;
    ShaderConstantBuffer buffer;
    const auto cleared = [&buffer](uint32_t offset, uint32_t bytes) {
        const uint8_t* area = buffer.GetArea() + offset;
        return std::all_of(area, area + bytes, [](uint8_t value) { return value == 0; });
    };
    const uint32_t first = buffer.Allocate(MiB);
    EXPECT_TRUE(cleared(first, MiB));
    // Dirtying the whole capacity, not just the allocated part, makes old bytes show up if growth
    // carries them into the new area.
    std::fill_n(buffer.GetArea(), buffer.GetCapacity(), uint8_t{0xA5});
    const uint32_t grown = buffer.Allocate(3 * MiB / 2);
    EXPECT_EQ(buffer.GetRetiredCount(), 1u);
    EXPECT_TRUE(cleared(grown, 3 * MiB / 2));
}

TEST(ShaderConstantBuffer, AreasGrowRetireAndAreFreedAtTheFrameReset)
{
    constexpr uint32_t MiB = 1024 * 1024;
    ShaderConstantBuffer buffer;
    EXPECT_EQ(buffer.Allocate(3 * MiB / 2), 0u);
    uint8_t* first = buffer.GetArea();
    first[0] = 0x5A;
    // Not below the capacity: the request, larger than half the capacity, is the growth.
    EXPECT_EQ(buffer.Allocate(3 * MiB / 2), 3 * MiB / 2);
    // The area starts at 2 MiB. Growth adds the larger of the request and half the capacity: 1.5
    // against 1, giving 3.5 MiB.
    EXPECT_EQ(buffer.GetCapacity(), 7 * MiB / 2);
    EXPECT_EQ(buffer.GetRetiredCount(), 1u);
    // Growth replaces the area, so a pointer from GetArea must be fetched again after Allocate.
    // Offsets simply continue.
    EXPECT_NE(buffer.GetArea(), first);
    // A small request that reaches the capacity grows it by half.
    EXPECT_EQ(buffer.Allocate(MiB / 2), 3 * MiB);
    EXPECT_EQ(buffer.Allocate(MiB / 2), 7 * MiB / 2);
    // Half of 3.5 is 1.75, more than the 0.5 requested, giving 5.25 MiB. One growth serves both
    // small requests.
    EXPECT_EQ(buffer.GetCapacity(), 7 * MiB / 2 + 7 * MiB / 4);
    EXPECT_EQ(buffer.GetRetiredCount(), 2u);
    EXPECT_EQ(buffer.GetUsed(), 4 * MiB);

    uint8_t* current = buffer.GetArea();
    buffer.ResetFrame();
    EXPECT_EQ(buffer.GetUsed(), 0u);
    EXPECT_EQ(buffer.GetRetiredCount(), 0u);
    // The reset keeps the newest and largest area, so the next frame starts with the grown
    // capacity and offsets from 0.
    EXPECT_EQ(buffer.GetArea(), current);
    EXPECT_EQ(buffer.Allocate(16), 0u);
}
}
