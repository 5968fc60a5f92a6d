/*
 * Exercises the write side of CResGFF on a small file built in memory: values, nested structs and
 * lists are added, then read back through the same object. Loading borrows the caller's bytes and
 * a write ends the borrowing, so the source bytes must stay unchanged. Writes go to the end of a
 * table, either growing a run or block that is already last or moving it there first, and the
 * template is laid out to force both paths. The last test covers the writes that must be refused.
 */
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/TextOf.h"

#include "resources/gff32/CResGFF.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Gff32Test;
using YDBase::YDString;

namespace
{
using QmTest::Text;

// A missing field and a stored value both come back as one number, so a test can compare in a
// single line. The tests store no -999, which keeps a miss distinct.
int32_t Int(const CResGFF& gff, CResStruct s, const char* label)
{
    bool found = false;
    const int32_t value = gff.ReadFieldINT(s, label, found, -999);
    return found ? value : -999;
}

// A loaded file whose top struct has a run of fields that is not last in the field indices (the
// one-field struct after it owns the last run), and two lists of which only the second is last.
std::vector<uint8_t> LoadedTemplate()
{
    Builder b;
    b.Word(0, "A", GFF32::TypeINT, 1);
    b.Word(0, "B", GFF32::TypeINT, 2);
    // Top ends up with six fields: A, B, Single, Pair, First and Second. The field counts of 14
    // and 6 checked below start from these.
    const uint32_t single = b.StructField(0, "Single", 9);
    b.Word(single, "Only", GFF32::TypeINT, 3);
    const uint32_t pair = b.StructField(0, "Pair", 10);
    b.Word(pair, "P1", GFF32::TypeINT, 4);
    b.Word(pair, "P2", GFF32::TypeINT, 5);
    b.List(0, "First", {single});
    b.List(0, "Second", {pair});
    return b.Write();
}
}

TEST(CResGFFWriteTest, WritesAppendFieldsStructsAndListsWithoutTouchingTheFile)
{
    const std::vector<uint8_t> original = LoadedTemplate();
    const std::vector<uint8_t> bytes = original;
    CResGFF gff(bytes.data(), bytes.size(), "UTC");
    ASSERT_TRUE(gff.IsLoaded());
    const CResStruct top;
    CResStruct single;
    CResStruct pair;
    ASSERT_TRUE(gff.GetStruct(&single, top, "Single"));
    ASSERT_TRUE(gff.GetStruct(&pair, top, "Pair"));

    // Top's run is not last: copied to the end, then grown in place by the next write.
    ASSERT_TRUE(gff.WriteFieldINT(top, -7, "C"));
    EXPECT_FALSE(gff.IsBorrowed());
    ASSERT_TRUE(gff.WriteFieldBYTE(top, 200, "Byte"));
    ASSERT_TRUE(gff.WriteFieldWORD(top, 60000, "Word"));
    ASSERT_TRUE(gff.WriteFieldDWORD(top, 0xFFFFFFFEu, "Dword"));
    ASSERT_TRUE(gff.WriteFieldFLOAT(top, -1.5f, "Float"));
    const std::u16string text = std::u16string(u"gate_") + char16_t(0x0141); // cut to its low byte
    ASSERT_TRUE(gff.WriteFieldString(top, YDString(text.c_str()), "Tag"));
    ASSERT_TRUE(gff.WriteFieldString(top, YDString(), "Empty"));
    // A second field with a label already there: readers find the first.
    ASSERT_TRUE(gff.WriteFieldINT(top, 99, "A"));
    // A one-field struct moves to a run of two; a two-field struct that is last grows in place.
    ASSERT_TRUE(gff.WriteFieldINT(single, 33, "Second"));
    ASSERT_TRUE(gff.WriteFieldINT(pair, 66, "P3"));

    bool found = false;
    EXPECT_EQ(Int(gff, top, "A"), 1);
    EXPECT_EQ(Int(gff, top, "B"), 2);
    EXPECT_EQ(Int(gff, top, "C"), -7);
    // Six fields from the template and eight written above, the second A included, so the last
    // index is 13.
    EXPECT_EQ(gff.GetFieldCount(top), 14u);
    char label[GFF32::LabelSize + 1];
    ASSERT_TRUE(gff.GetFieldLabel(top, 13, label));
    EXPECT_STREQ(label, "A") << "the duplicate is the last field";
    EXPECT_EQ(gff.ReadFieldBYTE(top, "Byte", found), 200);
    EXPECT_EQ(gff.ReadFieldWORD(top, "Word", found), 60000);
    EXPECT_EQ(gff.ReadFieldDWORD(top, "Dword", found), 0xFFFFFFFEu);
    EXPECT_EQ(gff.ReadFieldFLOAT(top, "Float", found), -1.5f);
    // 0x0141 & 0xFF is 0x41, the letter A.
    EXPECT_EQ(Text(gff.ReadFieldString(top, "Tag", found)), u"gate_A");
    // The default x tells a stored empty string from a missing field, which would give x.
    EXPECT_EQ(Text(gff.ReadFieldString(top, "Empty", found, YDString(u"x"))), u"");
    EXPECT_TRUE(found);
    EXPECT_EQ(Int(gff, single, "Only"), 3);
    EXPECT_EQ(Int(gff, single, "Second"), 33);
    EXPECT_EQ(Int(gff, pair, "P1"), 4);
    EXPECT_EQ(Int(gff, pair, "P2"), 5);
    EXPECT_EQ(Int(gff, pair, "P3"), 66);

    // Struct fields and lists: "First" is not the last block, so it moves; "Second" grows in place.
    CResStruct nested;
    ASSERT_TRUE(gff.AddStructField(&nested, top, "Nested", 42));
    ASSERT_TRUE(gff.WriteFieldINT(nested, 8, "Inner"));
    CResList first;
    CResList second;
    // These handles are taken before the lists grow. The one for First is used again for type 52
    // after its block has moved, so a handle must not depend on where the block lies.
    ASSERT_TRUE(gff.GetList(&first, top, "First"));
    ASSERT_TRUE(gff.GetList(&second, top, "Second"));
    CResStruct added;
    ASSERT_TRUE(gff.AddListElement(&added, first, 50));
    ASSERT_TRUE(gff.WriteFieldINT(added, 51, "V"));
    ASSERT_TRUE(gff.AddListElement(&added, second, 60));
    ASSERT_TRUE(gff.WriteFieldINT(added, 61, "V"));
    ASSERT_TRUE(gff.AddListElement(&added, first, 52));
    CResList fresh;
    ASSERT_TRUE(gff.AddListField(&fresh, top, "Fresh"));
    EXPECT_EQ(gff.GetListCount(fresh), 0u);
    ASSERT_TRUE(gff.AddListElement(&added, fresh, 70));
    CResList inner;
    // At this point added is the element of type 70, so the inner list belongs to it. The next
    // call overwrites added, and the check below goes back through Fresh to find the list.
    ASSERT_TRUE(gff.AddListField(&inner, added, "InnerList"));
    ASSERT_TRUE(gff.AddListElement(&added, inner, 71));

    ASSERT_TRUE(gff.GetStruct(&nested, top, "Nested"));
    EXPECT_EQ(gff.GetStructType(nested), 42);
    EXPECT_EQ(Int(gff, nested, "Inner"), 8);
    const auto types = [&](const CResList& list)
    {
        // An element that cannot be fetched is listed as -2, which none of the expected lists
        // contain, so a failed read shows in the comparison.
        std::vector<int32_t> out;
        CResStruct element;
        for (uint32_t i = 0; i < gff.GetListCount(list); ++i)
            out.push_back(gff.GetListElement(&element, list, i) ? gff.GetStructType(element) : -2);
        return out;
    };
    // Type 9 is the loaded struct Single; 50 and 52 follow in the order added, although Second
    // grew between them.
    EXPECT_EQ(types(first), (std::vector<int32_t>{9, 50, 52}));
    EXPECT_EQ(types(second), (std::vector<int32_t>{10, 60}));
    EXPECT_EQ(types(fresh), (std::vector<int32_t>{70}));
    CResStruct element;
    ASSERT_TRUE(gff.GetListElement(&element, first, 1));
    EXPECT_EQ(Int(gff, element, "V"), 51);
    ASSERT_TRUE(gff.GetListElement(&element, second, 1));
    EXPECT_EQ(Int(gff, element, "V"), 61);
    ASSERT_TRUE(gff.GetListElement(&element, fresh, 0));
    CResList innerAgain;
    ASSERT_TRUE(gff.GetList(&innerAgain, element, "InnerList"));
    EXPECT_EQ(types(innerAgain), (std::vector<int32_t>{71}));

    EXPECT_EQ(bytes, original) << "the resource's bytes are never written";
}

TEST(CResGFFWriteTest, TablesGrowFarPastTheirFirstSteps)
{
    const std::vector<uint8_t> bytes = LoadedTemplate();
    CResGFF gff(bytes.data(), bytes.size(), "UTC");
    ASSERT_TRUE(gff.IsLoaded());
    CResList list;
    // A default CResStruct stands for the top struct, which also collects 1500 F fields in the
    // loop beside its two new list fields.
    ASSERT_TRUE(gff.AddListField(&list, CResStruct{}, "Many"));
    CResList other;
    ASSERT_TRUE(gff.AddListField(&other, CResStruct{}, "Other"));
    const std::string longText(5000, 'q');
    for (int32_t i = 0; i < 1500; ++i)
    {
        CResStruct s;
        // Interleaved lists move their blocks to the end again and again.
        ASSERT_TRUE(gff.AddListElement(&s, i % 2 ? list : other, static_cast<uint32_t>(i)));
        ASSERT_TRUE(gff.WriteFieldINT(s, i, "Index"));
        ASSERT_TRUE(gff.WriteFieldINT(CResStruct{}, i, ("F" + std::to_string(i)).c_str()));
        // Fifteen strings, for i = 0 to 1400, add 75000 characters. These i are even, so the
        // strings all belong to elements of Other.
        if (i % 100 == 0)
        {
            ASSERT_TRUE(gff.WriteFieldString(s, YDString(longText.c_str()), "Long"));
        }
    }
    ASSERT_EQ(gff.GetListCount(list), 750u);
    ASSERT_EQ(gff.GetListCount(other), 750u);
    for (int32_t i = 0; i < 1500; ++i)
    {
        CResStruct s;
        // Odd i went to Many and even i to Other, so both 6 and 7 sit at index 3 of their own
        // list.
        ASSERT_TRUE(gff.GetListElement(&s, i % 2 ? list : other, static_cast<uint32_t>(i / 2))) << i;
        EXPECT_EQ(gff.GetStructType(s), i);
        EXPECT_EQ(Int(gff, s, "Index"), i);
        EXPECT_EQ(Int(gff, CResStruct{}, ("F" + std::to_string(i)).c_str()), i);
        bool found = false;
        gff.ReadFieldString(s, "Long", found);
        EXPECT_EQ(found, i % 100 == 0) << i;
    }
}

TEST(CResGFFWriteTest, WritersRefuseWithoutTablesOrWithBadHandles)
{
    const std::vector<uint8_t> bytes = LoadedTemplate();
    std::vector<uint8_t> wrongType = bytes;
    // Spoiling the first byte of the file is enough for the load to fail, which leaves the object
    // without tables to write to.
    wrongType[0] = 'X';
    CResGFF unloaded(wrongType.data(), wrongType.size(), "UTC");
    ASSERT_FALSE(unloaded.IsLoaded());
    CResStruct s;
    CResList l;
    EXPECT_FALSE(unloaded.WriteFieldINT(CResStruct{}, 1, "A"));
    EXPECT_FALSE(unloaded.WriteFieldString(CResStruct{}, YDString(u"x"), "A"));
    EXPECT_FALSE(unloaded.AddStructField(&s, CResStruct{}, "S", 1));
    EXPECT_FALSE(unloaded.AddListField(&l, CResStruct{}, "L"));

    CResGFF gff(bytes.data(), bytes.size(), "UTC");
    ASSERT_TRUE(gff.IsLoaded());
    const uint32_t structs = gff.GetStructCount();
    const CResStruct bad{1000};
    EXPECT_FALSE(gff.WriteFieldINT(bad, 1, "A"));
    EXPECT_FALSE(gff.WriteFieldString(bad, YDString(u"x"), "A"));
    EXPECT_FALSE(gff.AddStructField(&s, bad, "S", 1));
    EXPECT_FALSE(gff.AddListField(&l, bad, "L"));
    EXPECT_FALSE(gff.AddStructField(nullptr, CResStruct{}, "S", 1));
    CResList missing;
    std::memcpy(missing.label, "NoSuchList", 10);
    EXPECT_FALSE(gff.AddListElement(&s, missing, 1));
    CResList notAList;
    // A exists but is an INT field, so finding the label is not enough: the field must be a list
    // as well.
    std::memcpy(notAList.label, "A", 1);
    EXPECT_FALSE(gff.AddListElement(&s, notAList, 1));
    EXPECT_EQ(gff.GetStructCount(), structs) << "a refused write adds no struct";
    // Still the template's six fields, so the refused calls left no half-made field behind.
    EXPECT_EQ(gff.GetFieldCount(CResStruct{}), 6u);
}
