/*
 * Checks CDataArrays, a record of separate lists of ints, floats, bools, object ids, strings,
 * vectors and quaternions, where a list is absent until something is put in it. The first tests
 * cover growth, defaults, equality and copying in memory; the later ones save a record and load it
 * again, in the V4 form through V4Save and Reloaded and in the V3.2 form through V32File.
 * FillAllLists and ExpectAllLists serve both round trips, so a value changed in one must be
 * changed in the other. The loads differ in effect: V4 replaces lists, while V3.2 appends to them.
 */
#include "ScriptDataTestFiles.h"

#include "script/data/CDataArrays.h"

#include <gtest/gtest.h>

using namespace ScriptDataTest;
using YDBase::YDString;

TEST(CDataArraysTest, ReadsOutOfRangeGiveDefaultsAndWritesGrowTheList)
{
    CDataArrays record;
    EXPECT_EQ(record.GetIntList(), nullptr);
    EXPECT_EQ(record.GetObjectId(0), CDataArrays::InvalidObjectId);

    // Writing index 5 creates the missing list with six elements, and the five skipped ones are 0.
    record.SetInt(5, 7);
    ASSERT_NE(record.GetIntList(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(record.GetIntList()->begin(), record.GetIntList()->end()),
              (std::vector<int32_t>{0, 0, 0, 0, 0, 7}));
    // Only the written list exists.
    EXPECT_EQ(record.GetFloatList(), nullptr);
    EXPECT_EQ(record.GetStringList(), nullptr);

    // Object elements made by growth are 0; beyond the end reads -1.
    record.SetObjectId(2, 9);
    EXPECT_EQ(record.GetObjectId(0), 0u);
    EXPECT_EQ(record.GetObjectId(2), 9u);
    EXPECT_EQ(record.GetObjectId(3), CDataArrays::InvalidObjectId);

    // Missing strings and vectors are one shared default, whatever the index.
    EXPECT_EQ(&record.GetString(0), &record.GetString(40));
    EXPECT_TRUE(record.GetString(0).IsEmpty());
    // The addresses are compared: a missing vector comes back as a reference to the shared zero
    // vector itself, not to a copy.
    EXPECT_EQ(&record.GetVector(1), &Math::Vector3f::Zero());

    // The bool keeps the whole value; a write beyond the limit changes nothing.
    record.SetBool(0, 300);
    EXPECT_EQ(record.GetBool(0), 300);
    // An index above MaxIndex is refused without an error, and the list keeps the six elements
    // that SetInt(5, 7) made.
    record.SetInt(CDataArrays::MaxIndex + 1, 1);
    EXPECT_EQ(record.GetIntList()->Size(), 6);
}

// A write by index to a missing list allocates exactly what it needs, 3 for index 2. An append to
// a full list grows it by a factor instead, so that repeated appends do not reallocate each time.
TEST(CDataArraysTest, SkippedVectorsAreZeroAndAppendsAlwaysFindRoom)
{
    CDataArrays record;
    record.SetVector(2, Math::Vector3f(1, 2, 3));
    const auto* vectors = record.GetVectorList();
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(vectors->Size(), 3);
    EXPECT_EQ(vectors->Capacity(), 3);
    EXPECT_EQ((*vectors)[0], Math::Vector3f(0, 0, 0));
    EXPECT_EQ((*vectors)[1], Math::Vector3f(0, 0, 0));
    EXPECT_EQ(record.GetVector(2), Math::Vector3f(1, 2, 3));

    // Capacities 1 and 2 would not grow by × 1.414 alone.
    CDataArrays small;
    small.SetVector(0, Math::Vector3f(1, 1, 1));
    EXPECT_EQ(small.GetVectorList()->Capacity(), 1);
    // Each of these five appends finds the list full. The new capacity is the old one times 1.414
    // with the fraction dropped, but at least one more: 1 stays 1 and so becomes 2, 2 stays 2 and
    // becomes 3, then 3 gives 4, 4 gives 5 and 5 gives 7.
    const int32_t expected[] = {2, 3, 4, 5, 7};
    for (const int32_t capacity : expected)
    {
        small.AppendVector(Math::Vector3f(2, 2, 2));
        EXPECT_EQ(small.GetVectorList()->Capacity(), capacity);
    }
    EXPECT_EQ(small.GetVector(0), Math::Vector3f(1, 1, 1));
    EXPECT_EQ(small.GetVector(5), Math::Vector3f(2, 2, 2));

    // Filled one at a time from nothing: 16, 22, 31, 43, 60, 84, 118, 166.
    CDataArrays filled;
    // Holds a capacity only when it changes, so it ends up as the list of growth steps. The last
    // step comes at the 119th append, which finds 118 slots full and grows to 166, enough for all
    // 160.
    std::vector<int32_t> capacities;
    for (int i = 0; i < 160; ++i)
    {
        // The w component carries the index, so the check of element 159 at the end shows that
        // values landed in their places.
        filled.AppendQuaternion(Math::Quaternion(0, 0, 0, static_cast<float>(i)));
        if (capacities.empty() || capacities.back() != filled.GetQuaternionList()->Capacity())
            capacities.push_back(filled.GetQuaternionList()->Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 22, 31, 43, 60, 84, 118, 166}));
    EXPECT_EQ((*filled.GetQuaternionList())[159].w, 159.0f);
}

// A difference in size alone does not make two records unequal, as {1, 2} against {1, 2, 3} shows,
// but a list present on one side only does. Equals is therefore no proof of identical content, and
// list sizes need a check of their own where they matter.
TEST(CDataArraysTest, EqualityComparesListsOfEqualSizeOnly)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> a;
        std::vector<int32_t> b; // empty: b has no int list
        bool equal;
    };
    const Case cases[] = {
        {"longer list passes", {1, 2}, {1, 2, 3}, true},
        {"same size, one differs", {1, 2}, {1, 3}, false},
        {"a list against none", {0}, {}, false},
        {"equal lists", {4}, {4}, true},
    };
    // Both records get the same float list, so the int lists alone decide the result. When c.b is
    // empty its loop writes nothing, and b has no int list rather than an empty one.
    for (const Case& c : cases)
    {
        CDataArrays a;
        CDataArrays b;
        a.SetFloat(0, 1.5f);
        b.SetFloat(0, 1.5f);
        for (uint32_t i = 0; i < c.a.size(); ++i)
            a.SetInt(i, c.a[i]);
        for (uint32_t i = 0; i < c.b.size(); ++i)
            b.SetInt(i, c.b[i]);
        EXPECT_EQ(a.Equals(b), c.equal) << c.what;
        EXPECT_EQ(b.Equals(a), c.equal) << c.what;
        EXPECT_EQ(a.NotEquals(b), !c.equal) << c.what;
    }

    // Strings compare case-sensitively, vectors and quaternions component by component.
    CDataArrays s1, s2;
    s1.SetString(0, YDString(u"Gate"));
    s2.SetString(0, YDString(u"gate"));
    EXPECT_FALSE(s1.Equals(s2));
    CDataArrays v1, v2;
    v1.SetVector(0, Math::Vector3f(1, 2, 3));
    v2.SetVector(0, Math::Vector3f(1, 2, 4));
    EXPECT_FALSE(v1.Equals(v2));
    v2.SetVector(0, Math::Vector3f(1, 2, 3));
    EXPECT_TRUE(v1.Equals(v2));
    // Now v1 has a quaternion list and v2 has none, which is enough to make them differ although
    // their vectors match.
    v1.AppendQuaternion(Math::Quaternion(0, 0, 0, 1));
    EXPECT_FALSE(v1.Equals(v2));
}

TEST(CDataArraysTest, CopiesShareNothingAndKeepVectorCapacity)
{
    CDataArrays source;
    source.SetString(1, YDString(u"a long text kept on the heap"));
    source.SetVector(0, Math::Vector3f(1, 2, 3));
    source.AppendVector(Math::Vector3f(4, 5, 6));
    source.AppendQuaternion(Math::Quaternion(1, 2, 3, 4));
    source.SetObjectId(0, 42);

    CDataArrays copy(source);
    EXPECT_TRUE(copy.Equals(source));
    // The first vector gave capacity 1 and the append raised it to 2, so the copy must report 2 as
    // well.
    EXPECT_EQ(copy.GetVectorList()->Capacity(), source.GetVectorList()->Capacity());
    EXPECT_EQ(copy.GetIntList(), nullptr);
    EXPECT_NE(copy.GetStringList(), source.GetStringList());

    // Changing the source after the copy shows that strings and vectors are held apart, not just
    // the list objects.
    source.SetString(1, YDString(u"changed"));
    source.SetVector(1, Math::Vector3f(9, 9, 9));
    EXPECT_EQ(Text(copy.GetString(1)), u"a long text kept on the heap");
    EXPECT_EQ(copy.GetVector(1), Math::Vector3f(4, 5, 6));

    CDataArrays assigned;
    assigned.SetInt(0, 5);
    assigned = copy;
    // Assignment replaces the whole record: the int list that only the target had is gone, not
    // left holding 5.
    EXPECT_EQ(assigned.GetIntList(), nullptr);
    EXPECT_TRUE(assigned.Equals(copy));
}

namespace
{
// Fills all seven lists with values that test the stored width: a negative int, an int beyond 16
// bits and a bool beyond 8 bits. The string list has a gap at index 1, which must come back as an
// empty string.
void FillAllLists(CDataArrays& record)
{
    record.SetInt(0, -5);
    record.SetInt(1, 70000);
    record.SetFloat(0, 2.5f);
    record.SetBool(0, 1);
    record.SetBool(1, 300);
    record.SetObjectId(0, 0x7F000001u);
    record.SetString(0, YDString(u"first"));
    record.SetString(2, YDString(u"third"));
    record.SetVector(0, Math::Vector3f(1, -2, 3));
    record.AppendQuaternion(Math::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
}

// Expects the values as they are after a save and a load, not as they were written: bool 300 is
// 256 + 44, so its low byte is 44. The ASSERT below leaves only this helper on failure; the
// calling test goes on.
void ExpectAllLists(const CDataArrays& record)
{
    EXPECT_EQ(record.GetInt(0), -5);
    EXPECT_EQ(record.GetInt(1), 70000);
    EXPECT_EQ(record.GetFloat(0), 2.5f);
    EXPECT_EQ(record.GetBool(0), 1);
    // Saved as its low byte in both forms.
    EXPECT_EQ(record.GetBool(1), 44);
    EXPECT_EQ(record.GetObjectId(0), 0x7F000001u);
    EXPECT_EQ(Text(record.GetString(0)), u"first");
    EXPECT_EQ(Text(record.GetString(1)), u"");
    EXPECT_EQ(Text(record.GetString(2)), u"third");
    EXPECT_EQ(record.GetVector(0), Math::Vector3f(1, -2, 3));
    ASSERT_NE(record.GetQuaternionList(), nullptr);
    EXPECT_EQ((*record.GetQuaternionList())[0], Math::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
}
}

TEST(CDataArraysTest, V4FormRoundTripsEveryList)
{
    CDataArrays record;
    FillAllLists(record);
    V4Save save;
    // With no V3.2 file given, SaveToGff writes to the V4 struct in its last argument.
    record.SaveToGff(nullptr, CResStruct{}, save.Data());
    auto reloaded = Reloaded(save.Bytes());

    CDataArrays loaded;
    loaded.LoadFromGff(nullptr, CResStruct{}, reloaded->GetRootStruct().GetStruct(DataLabel));
    ExpectAllLists(loaded);
    EXPECT_EQ(loaded.GetStringList()->Size(), 3);
}

TEST(CDataArraysTest, V4LoadReplacesListsButKeepsThoseWhoseFieldIsEmpty)
{
    CDataArrays written;
    written.SetFloat(0, 7.0f);
    written.SetString(0, YDString(u"saved"));
    V4Save save;
    written.SaveToGffV4(save.Data()); // the missing int list is written as an empty list
    auto reloaded = Reloaded(save.Bytes());

    CDataArrays record;
    record.SetInt(0, 11);
    // This makes four floats, of which the load must leave just the one saved, so the list is
    // replaced and not merged by index.
    record.SetFloat(3, 1.0f);
    record.SetString(1, YDString(u"old"));
    record.SetVector(0, Math::Vector3f(1, 1, 1));
    const int32_t vectorCapacity = record.GetVectorList()->Capacity();
    record.LoadFromGffV4(reloaded->GetRootStruct().GetStruct(DataLabel));

    EXPECT_EQ(record.GetInt(0), 11);
    EXPECT_EQ(record.GetFloatList()->Size(), 1);
    EXPECT_EQ(record.GetFloat(0), 7.0f);
    EXPECT_EQ(record.GetStringList()->Size(), 1);
    EXPECT_EQ(Text(record.GetString(0)), u"saved");
    EXPECT_EQ(record.GetVectorList()->Capacity(), vectorCapacity);
    EXPECT_EQ(record.GetBoolList(), nullptr);

    // A struct that declares none of the fields leaves the record alone.
    GFF4Document other;
    ASSERT_EQ(other.SetRootStructDefinition(GFF4StructDefinition(YDBase::FourCC("NONE"))), 0);
    ASSERT_TRUE(other.ApplySchema());
    record.LoadFromGffV4(other.GetRootStruct());
    // The save finds no matching field in this struct either, so there is nothing for it to fill.
    written.SaveToGffV4(other.GetRootStruct());
    EXPECT_EQ(record.GetInt(0), 11);
}

TEST(CDataArraysTest, V32FormRoundTripsAndLoadAppends)
{
    CDataArrays record;
    FillAllLists(record);
    V32File file;
    ASSERT_TRUE(record.SaveToGffV32(*file.gff, file.Top()));

    CDataArrays loaded;
    // Here the V3.2 file is given and the V4 struct is empty, so the same entry point reads the
    // V3.2 form.
    loaded.LoadFromGff(file.gff.get(), file.Top(), GFF4Struct());
    ExpectAllLists(loaded);

    // A second load appends after what the record holds.
    loaded.LoadFromGffV32(*file.gff, file.Top());
    EXPECT_EQ(loaded.GetStringList()->Size(), 6);
    EXPECT_EQ(Text(loaded.GetString(3)), u"first");
    EXPECT_EQ(loaded.GetInt(2), -5);

    // Lists without elements are not written at all.
    CDataArrays empty;
    // One zero vector still counts as an element, so the vector list is the single field expected
    // below.
    empty.SetVector(0, Math::Vector3f());
    V32File emptyFile;
    ASSERT_TRUE(empty.SaveToGffV32(*emptyFile.gff, emptyFile.Top()));
    CResStruct dataArray;
    ASSERT_TRUE(emptyFile.gff->GetStruct(&dataArray, emptyFile.Top(), "DataArray"));
    EXPECT_EQ(emptyFile.gff->GetFieldCount(dataArray), 1u);
}

TEST(CDataArraysTest, V32LoadReadsMissingElementFieldsAsZero)
{
    Gff32Test::Builder b;
    const uint32_t dataArray = b.StructField(0, "DataArray", 0);
    // A struct without fields can stand as an element of both the int list and the object list.
    const uint32_t bare = b.AddStruct(13364);
    const uint32_t partial = b.AddStruct(13364);
    b.Word(partial, "x", GFF32::TypeFLOAT, 0x3F800000u); // 1.0
    b.List(dataArray, "IntList", {bare});
    b.List(dataArray, "VectorList", {partial});
    b.List(dataArray, "ObjectList", {bare});
    V32File file(b.Write());

    CDataArrays record;
    record.LoadFromGffV32(*file.gff, file.Top());
    EXPECT_EQ(record.GetIntList()->Size(), 1);
    EXPECT_EQ(record.GetInt(0), 0);
    // An element that exists but lacks its field reads as 0. InvalidObjectId is the answer only
    // for an index that has no element.
    EXPECT_EQ(record.GetObjectId(0), 0u);
    EXPECT_EQ(record.GetVector(0), Math::Vector3f(1, 0, 0));
    EXPECT_EQ(record.GetFloatList(), nullptr);

    // No "DataArray": nothing is added.
    CDataArrays untouched;
    // The temporary V32File lives until the end of this statement, so its gff stays valid
    // throughout the call.
    untouched.LoadFromGffV32(*V32File().gff, CResStruct{});
    EXPECT_EQ(untouched.GetIntList(), nullptr);
}
