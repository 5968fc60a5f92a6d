// Lists of 32-bit values in place: an element is written and read at its slot after the count; an
// index outside the list, or a list without its block, changes nothing and reads 0.
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <gtest/gtest.h>

namespace Gff4ValueListTestLocal
{
constexpr uint32_t kRooms = 16018;

TEST(Gff4ValueList, ElementsAreWrittenInPlaceAndIndicesOutsideTheListChangeNothing)
{
    GFF4Document document;
    GFF4StructDefinition root(0);
    root.AddField(kRooms, GFF4::ListFlag | GFF4::Int32);
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    const GFF4Struct top = document.GetRootStruct();
    const GFF4FieldEntry* entry = top.FindField(kRooms);
    ASSERT_NE(entry, nullptr);
    GFF4List list(top.GetBlock(), top.GetOffset() + entry->offset, GFF4::Int32);

    EXPECT_FALSE(list.SetDWordAt(0, 5)) << "no block yet";
    EXPECT_EQ(list.GetDWordAt(0), 0u);
    ASSERT_TRUE(list.Resize(3));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(list.SetDWordAt(i, 100 + i));
    EXPECT_FALSE(list.SetDWordAt(3, 7));
    EXPECT_FALSE(list.SetDWordAt(0xFFFFFFFFu, 7));
    EXPECT_EQ(list.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetDWordAt(i), 100 + i);
    EXPECT_EQ(list.GetDWordAt(0x40000000u), 0u) << "past the block";
    EXPECT_EQ(list.GetListBlock()->ReadDWord(4, 0), 100u) << "the first value follows the count";
}
}
