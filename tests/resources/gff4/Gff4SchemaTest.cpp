/*
 * Checks how a GFF4Schema computes struct layouts and keeps them consistent as definitions are
 * added or replaced. Def builds a definition without offsets, AddStructDefinition returns its
 * index or -1, and the sizes and offsets are then read back from the schema. Since an embedded
 * struct is stored inline, a change to one definition has to reach the structs around it, and
 * embedding must not form a cycle.
 */
#include "resources/gff4/GFF4Schema.h"

#include <gtest/gtest.h>

namespace
{
GFF4StructDefinition Def(uint32_t type, std::initializer_list<std::pair<uint32_t, uint32_t>> fields)
{
    GFF4StructDefinition d(type);
    for (const auto& [label, t] : fields)
        d.AddField(label, t);
    return d;
}

uint32_t OffsetOf(const GFF4Schema& s, uint32_t index, uint32_t label)
{
    // Both the index and the label must exist, because the results are dereferenced directly.
    return s.GetDefinition(index)->FindField(label)->offset;
}
}

TEST(Gff4SchemaTest, LaysOutLargestAlignmentFirstThenByLabel)
{
    GFF4Schema s;
    struct Case
    {
        const char* name;
        GFF4StructDefinition def;
        uint32_t size;
        uint32_t alignment;
        std::vector<std::pair<uint32_t, uint32_t>> offsets;
    };
    // The size is rounded up to the largest alignment. A dword at 0 and a byte at 4 use 5 bytes
    // and give 8; a vector and a byte use 17 and give 32. The types all differ, so no case
    // replaces another in the shared schema.
    const Case cases[] = {
        {"no fields", Def(1, {}), 1, 1, {}},
        {"one byte", Def(2, {{1, GFF4::UInt8}}), 1, 1, {{1, 0}}},
        {"byte and dword", Def(3, {{1, GFF4::UInt8}, {2, GFF4::UInt32}}), 8, 4, {{2, 0}, {1, 4}}},
        {"vector and byte", Def(4, {{1, GFF4::UInt8}, {2, GFF4::Vector4}}), 32, 16, {{2, 0}, {1, 16}}},
        {"equal alignment by label", Def(5, {{9, GFF4::Int32}, {3, GFF4::Float}, {5, GFF4::String}}), 12, 4,
         {{3, 0}, {5, 4}, {9, 8}}},
        {"generic reference and list", Def(6, {{1, GFF4::GenericReference}, {2, 0x80000005u}}), 12, 4, {{1, 0}, {2, 8}}},
    };
    for (const Case& c : cases)
    {
        const int32_t index = s.AddStructDefinition(c.def);
        ASSERT_GE(index, 0) << c.name;
        const GFF4StructDefinition& laid = *s.GetDefinition(index);
        EXPECT_EQ(laid.GetStructSize(), c.size) << c.name;
        EXPECT_EQ(s.GetStructAlignment(laid), c.alignment) << c.name;
        for (const auto& [label, offset] : c.offsets)
            EXPECT_EQ(OffsetOf(s, index, label), offset) << c.name << " label " << label;
        // Offsets follow alignment, but the field list itself stays sorted by label: the labels
        // added as 9, 3, 5 come back as 3, 5, 9.
        for (size_t i = 1; i < laid.GetFields().size(); ++i)
            EXPECT_LT(laid.GetFields()[i - 1].label, laid.GetFields()[i].label) << c.name;
    }
}

TEST(Gff4SchemaTest, RegisteringReusesReplacesAndRelaysEmbedders)
{
    GFF4Schema s;
    const GFF4StructDefinition inner = Def(YDBase::FourCC("INNR"), {{1, GFF4::UInt8}});
    const int32_t innerIndex = s.AddStructDefinition(inner);
    EXPECT_EQ(s.AddStructDefinition(inner), innerIndex);
    EXPECT_EQ(s.FindStructIndex(YDBase::FourCC("INNR")), innerIndex);

    const int32_t middle = s.AddStructDefinition(
        Def(YDBase::FourCC("MIDL"), {{1, GFF4::StructFlag | uint32_t(innerIndex)}, {2, GFF4::UInt8}}));
    const int32_t outer = s.AddStructDefinition(
        Def(YDBase::FourCC("OUTR"), {{1, GFF4::StructFlag | uint32_t(middle)}, {2, GFF4::UInt8}}));
    EXPECT_EQ(s.GetDefinition(middle)->GetStructSize(), 2u);
    EXPECT_EQ(s.GetDefinition(outer)->GetStructSize(), 3u);

    // The inner struct grows to 16-byte alignment: its embedders, and theirs, are laid out again.
    EXPECT_EQ(s.AddStructDefinition(Def(YDBase::FourCC("INNR"), {{1, GFF4::UInt8}, {2, GFF4::Vector4}})), innerIndex);
    EXPECT_EQ(s.GetDefinition(innerIndex)->GetStructSize(), 32u);
    // The new inner struct uses 16 + 1 bytes, rounded to 32. In the middle one it sits at 0 and
    // the byte at 32, so 33 becomes 48; the outer one then needs 49 and becomes 64.
    EXPECT_EQ(s.GetDefinition(middle)->GetStructSize(), 48u);
    EXPECT_EQ(OffsetOf(s, middle, 2), 32u);
    EXPECT_EQ(s.GetDefinition(outer)->GetStructSize(), 64u);
    EXPECT_EQ(s.GetStructAlignment(*s.GetDefinition(outer)), 16u);

    const GFF4StructDef none = s.GetStructDefAt(99);
    // An index out of range yields an empty definition that can still be queried.
    EXPECT_EQ(none.GetFieldCount(), 0u);
    EXPECT_EQ(none.GetStructSize(), 0u);
    EXPECT_EQ(none.GetStructType(), 0u);
}

TEST(Gff4SchemaTest, EmbeddingCyclesAreRefusedAndTheOldDefinitionKept)
{
    GFF4Schema s;
    const int32_t a = s.AddStructDefinition(Def(YDBase::FourCC("AAAA"), {{1, GFF4::UInt32}}));
    const int32_t b = s.AddStructDefinition(Def(YDBase::FourCC("BBBB"), {{1, GFF4::StructFlag | uint32_t(a)}}));
    // A replacement of A that embeds B, which embeds A.
    EXPECT_EQ(s.AddStructDefinition(Def(YDBase::FourCC("AAAA"), {{1, GFF4::StructFlag | uint32_t(b)}})), -1);
    EXPECT_EQ(s.GetDefinition(a)->GetStructSize(), 4u);
    // A struct that embeds itself, or one that does not exist yet.
    EXPECT_EQ(s.AddStructDefinition(Def(YDBase::FourCC("CCCC"), {{1, GFF4::StructFlag | 3u}})), -1);
    EXPECT_EQ(s.AddStructDefinition(Def(YDBase::FourCC("DDDD"), {{1, GFF4::StructFlag | 40u}})), -1);
    // A root that embeds itself.
    EXPECT_EQ(s.SetRootStructDefinition(Def(0, {{1, GFF4::StructFlag | 0u}})), -1);
    // Lists and references of oneself are fine: they are offsets, not inline instances.
    EXPECT_EQ(s.SetRootStructDefinition(Def(0, {{1, 0xC0000000u}, {2, 0x60000000u}})), 0);
    // The root, A and B: the refused definitions took no index. That is also why 3, the next free
    // index, made the third struct above embed itself.
    EXPECT_EQ(s.GetDefinitionCount(), 3u);
    EXPECT_EQ(s.GetDefinition(b)->GetStructSize(), 4u);
}
