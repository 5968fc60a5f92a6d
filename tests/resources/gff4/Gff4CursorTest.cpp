#include "resources/gff4/GFF4LabelIndex.h"
#include "resources/gff4/GFF4StructView.h"

#include "Gff4TestFiles.h"

#include <gtest/gtest.h>

using namespace Gff4Test;

namespace
{
constexpr uint32_t HighLabel = 0x80000001u;

// A root with one field of each kind the cursors read, and a list of two "ELEM" structs.
std::vector<uint8_t> MakeFixture()
{
    RawStruct root{0, 64, {{1, GFF4::UInt8, 0}, {2, GFF4::Int32, 4}, {3, GFF4::Float, 8}, {4, GFF4::String, 12},
                           {5, 0xC0000001u, 16}, {6, GFF4::String, 20}, {7, 0xC0000001u, 24},
                           {8, GFF4::GenericReference, 28}, {9, GFF4::Vector3, 48}, {HighLabel, GFF4::UInt16, 36}}};
    RawStruct element{YDBase::FourCC("ELEM"), 4, {{10, GFF4::Int32, 0}}};
    Data d;
    d.Put<uint8_t>(7).Fill(0xFF, 3).Put<int32_t>(-5).Put<float>(2.5f).Put<uint32_t>(64).Put<uint32_t>(80);
    d.Put<uint32_t>(GFF4::NoOffset).Put<uint32_t>(GFF4::NoOffset).Put<uint32_t>(0x40000001u).Put<uint32_t>(84);
    d.Put<uint16_t>(0xBEEF).Fill(0xFF, 10).Put<float>(1).Put<float>(2).Put<float>(3).Fill(0xFF, 4);
    d.Text(u"Hi").Fill(0xFF, 6);
    d.Put<uint32_t>(2).Put<int32_t>(100).Put<int32_t>(200);
    return MakeRawGff({root, element}, d.Bytes());
}
}

TEST(Gff4CursorTest, ReadsEveryKindOfFieldInPlace)
{
    const std::vector<uint8_t> file = MakeFixture();
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
    ASSERT_FALSE(root.IsEmpty());
    const GFF4StructDef def = root.GetStructDef();
    EXPECT_EQ(def.GetFieldCount(), 10u);
    EXPECT_EQ(def.GetStructSize(), 64u);
    EXPECT_EQ(def.GetStructType(), 0u);

    EXPECT_EQ(root.GetUInt8ByLabel(1, 0), 7);
    EXPECT_EQ(root.GetInt32ByLabel(2, 0), -5);
    EXPECT_EQ(root.GetFloatByLabel(3, 0), 2.5f);
    EXPECT_EQ(root.GetStringByLabel(4, u"x"), u"Hi");
    EXPECT_EQ(root.GetUInt16ByLabel(HighLabel, 0), 0xBEEF);
    EXPECT_EQ(root.GetVector3ByLabel(9, {}), (Math::Vector3f{1, 2, 3}));

    // Offsets of -1: the empty string and no list.
    EXPECT_EQ(root.GetStringByLabel(6, u"x"), u"");
    EXPECT_TRUE(root.GetListByLabel(7).IsEmpty());
    EXPECT_EQ(root.GetStructFieldByLabel(7).GetElementType(), 0xFFFFFFFFu);

    const GFF4ListView list = root.GetListByLabel(5);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetElementDef().GetStructType(), YDBase::FourCC("ELEM"));
    EXPECT_EQ(list.GetElement(0).GetInt32ByLabel(10, 0), 100);
    EXPECT_EQ(list.GetElement(1).GetInt32ByLabel(10, 0), 200);

    // A generic reference gives the stored type and the offset after it.
    const GFF4FieldRef generic = def.FindField(8);
    EXPECT_EQ(root.GetFieldType(generic), 0x40000001u);
    EXPECT_EQ(root.ReadFieldWord(generic), 84u);
    const GFF4StructView target =
        GFF4StructView::ResolveOffset({file.data(), file.size(), root.ReadFieldWord(generic), root.GetFieldType(generic)});
    EXPECT_EQ(target.GetInt32ByLabel(10, 0), 100);

    const auto [dataStart, stringOffset] = root.GetValueByLabel(4);
    EXPECT_EQ(dataStart, root.GetAddress());
    EXPECT_EQ(stringOffset, 64u);
    EXPECT_EQ(root.ReadInt32At(84, 0), 100);
}

TEST(Gff4CursorTest, LookupComparesLabelsUnsignedAndMissesGiveDefaults)
{
    const std::vector<uint8_t> file = MakeFixture();
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
    const GFF4StructDef def = root.GetStructDef();
    for (uint32_t label : {1u, 2u, 5u, 9u, HighLabel})
        EXPECT_TRUE(def.FindField(label)) << label;
    for (uint32_t label : {0u, 11u, 0x7FFFFFFFu, 0x80000000u, 0x80000002u, 0xFFFFFFFFu})
        EXPECT_FALSE(def.FindField(label)) << label;
    EXPECT_EQ(root.GetInt32ByLabel(0xFFFFFFFFu, 33), 33);
    EXPECT_EQ(root.GetStringByLabel(12345, u"dflt"), u"dflt");

    // A table of one entry finds only its own label, even above 0x7FFFFFFF.
    const std::vector<uint8_t> single = MakeRawGff({{0, 4, {{HighLabel, GFF4::Int32, 0}}}}, Data().Put<int32_t>(9).Bytes());
    const GFF4StructDef one = GFF4StructView::GetRootStruct(single.data(), single.size()).GetStructDef();
    EXPECT_TRUE(one.FindField(HighLabel));
    EXPECT_FALSE(one.FindField(1));
    EXPECT_FALSE(one.FindField(0xFFFFFFFFu));
}

TEST(Gff4CursorTest, StructWithoutFieldsAnswersDefaults)
{
    const std::vector<uint8_t> file = MakeRawGff({{0, 1, {}}}, {0xFF});
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_EQ(root.GetStructDef().GetFieldCount(), 0u);
    EXPECT_FALSE(root.HasField(0));
    EXPECT_EQ(root.GetUInt8ByLabel(0, 5), 5);
    EXPECT_EQ(root.GetVector4ByLabel(0, {1, 2, 3, 4}), (Math::Vector4f{1, 2, 3, 4}));
}

// Every entry is a file that would make a trusting reader go outside its bytes; the cursors must
// give empty views, defaults or clamped counts instead.
TEST(Gff4CursorTest, CorruptFilesGiveEmptyCursorsAndDefaults)
{
    const std::vector<uint8_t> good = MakeFixture();
    const auto root = [](const std::vector<uint8_t>& f) { return GFF4StructView::GetRootStruct(f.data(), f.size()); };

    std::vector<uint8_t> file = good;
    YDBase::StoreLE<uint32_t>(file.data() + 24, static_cast<uint32_t>(file.size()));
    EXPECT_TRUE(root(file).IsEmpty()) << "data offset at the end";
    YDBase::StoreLE<uint32_t>(file.data() + 24, 0xFFFFFFF0u);
    EXPECT_TRUE(root(file).IsEmpty()) << "data offset near 4 GiB";

    file = good;
    YDBase::StoreLE<uint32_t>(file.data() + 8, GFF4::PlatformX360);
    EXPECT_TRUE(root(file).IsEmpty()) << "big-endian platform";
    EXPECT_TRUE(root(std::vector<uint8_t>(good.begin(), good.begin() + 27)).IsEmpty()) << "short header";

    // An unterminated string that claims 1000 units stops at the end of the bytes; one that
    // claims fewer units than it holds stops at its count.
    file = MakeRawGff({{0, 4, {{1, GFF4::String, 0}}}}, Data().Put<uint32_t>(4).Text(u"abc", false).Bytes());
    const uint32_t textAt = YDBase::LoadLE<uint32_t>(file.data() + 24) + 4;
    YDBase::StoreLE<uint32_t>(file.data() + textAt, 1000);
    EXPECT_EQ(root(file).GetStringByLabel(1, u""), u"abc");
    YDBase::StoreLE<uint32_t>(file.data() + textAt, 2);
    EXPECT_EQ(root(file).GetStringByLabel(1, u""), u"ab");

    const uint32_t data = YDBase::LoadLE<uint32_t>(good.data() + 24);

    // A list count far beyond the bytes is clamped to the elements that fit.
    file = good;
    YDBase::StoreLE<uint32_t>(file.data() + data + 80, 0x7FFFFFFF);
    EXPECT_EQ(root(file).GetListByLabel(5).GetCount(), 2u);

    // A list naming a struct definition that does not exist.
    file = good;
    const uint32_t listEntry = 28 + 2 * 16 + 12 * 4 + 4;
    YDBase::StoreLE<uint32_t>(file.data() + listEntry, 0xC0000009u);
    const GFF4ListView list = root(file).GetListByLabel(5);
    EXPECT_TRUE(list.GetElementDef().IsEmpty());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetElement(0).GetInt32ByLabel(10, -1), -1);

    // A field whose slot lies past the end of the file reads as its default.
    file = good;
    YDBase::StoreLE<uint32_t>(file.data() + 28 + 2 * 16 + 12 * 1 + 8, 0x7FFFFFF0u);
    EXPECT_EQ(root(file).GetInt32ByLabel(2, 42), 42);
    // A string or list offset that points past the end.
    YDBase::StoreLE<uint32_t>(file.data() + data + 12, 0xFFFFFF00u);
    YDBase::StoreLE<uint32_t>(file.data() + data + 16, 0x10000);
    EXPECT_EQ(root(file).GetStringByLabel(4, u"x"), u"");
    EXPECT_TRUE(root(file).GetListByLabel(5).IsEmpty());

    // A field table that runs past the end: the count is clamped, the search stops safely.
    file = good;
    YDBase::StoreLE<uint32_t>(file.data() + 28 + 4, 0xFFFFFFFFu);
    const GFF4StructDef def = root(file).GetStructDef();
    EXPECT_LT(def.GetFieldCount(), 200u);
    EXPECT_FALSE(def.FindField(0xFFFFFFFEu));
    EXPECT_FALSE(def.GetFieldAt(def.GetFieldCount()));
}

// Reads by label through a file's label index must give exactly what the search of the field
// table gives, for sound tables and for the odd ones a corrupt or foreign file can hold.
TEST(Gff4CursorTest, TheLabelIndexAnswersWhatTheSearchAnswers)
{
    // Each value is its field's offset, so a read shows which entry answered.
    Data offsets;
    for (uint32_t i = 0; i < 8; ++i)
        offsets.Put<uint32_t>(4 * i);
    struct Case
    {
        const char* name;
        std::vector<GFF4FieldEntry> fields;
        uint32_t storedCount;
    };
    const Case cases[] = {
        {"sorted", {{1, GFF4::UInt32, 0}, {5, GFF4::UInt32, 4}, {9, GFF4::UInt32, 8}, {HighLabel, GFF4::UInt32, 12}}, 4},
        {"declared twice", {{1, GFF4::UInt32, 0}, {2, GFF4::UInt32, 4}, {2, GFF4::UInt32, 8}, {2, GFF4::UInt32, 12}, {3, GFF4::UInt32, 16}}, 5},
        {"unsorted", {{9, GFF4::UInt32, 0}, {1, GFF4::UInt32, 4}, {7, GFF4::UInt32, 8}, {3, GFF4::UInt32, 12}, {5, GFF4::UInt32, 16}}, 5},
        {"count past the bytes", {{1, GFF4::UInt32, 0}, {2, GFF4::UInt32, 4}, {3, GFF4::UInt32, 8}}, 0x10000},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = MakeRawGff({{0, 32, c.fields}}, offsets.Bytes());
        YDBase::StoreLE<uint32_t>(file.data() + 28 + 4, c.storedCount);
        const GFF4LabelIndex labels(file.data(), file.size());
        const GFF4StructView indexed = labels.GetRootStruct();
        const GFF4StructView searched = GFF4StructView::GetRootStruct(file.data(), file.size());
        const GFF4StructDef def = searched.GetStructDef();
        for (uint32_t label : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 9u, HighLabel, 0xFFFFFFFFu})
        {
            const GFF4FieldRef entry = def.FindField(label);
            EXPECT_EQ(indexed.HasField(label), entry.has_value()) << c.name << " " << label;
            EXPECT_EQ(indexed.GetUInt32ByLabel(label, 999), entry ? entry->offset : 999u) << c.name << " " << label;
            EXPECT_EQ(searched.GetUInt32ByLabel(label, 999), entry ? entry->offset : 999u) << c.name << " " << label;
        }
    }

    // The first declaration of a label wins, wherever the halving lands.
    const std::vector<uint8_t> twice =
        MakeRawGff({{0, 32, {{2, GFF4::UInt32, 4}, {2, GFF4::UInt32, 8}, {2, GFF4::UInt32, 12}}}}, offsets.Bytes());
    const GFF4LabelIndex twiceLabels(twice.data(), twice.size());
    EXPECT_EQ(twiceLabels.GetRootStruct().GetUInt32ByLabel(2, 0), 4u);
    EXPECT_EQ(GFF4StructView::GetRootStruct(twice.data(), twice.size()).GetUInt32ByLabel(2, 0), 4u);
}

TEST(Gff4CursorTest, ViewsReachedFromAnIndexedRootReadTheSame)
{
    const std::vector<uint8_t> file = MakeFixture();
    const GFF4LabelIndex labels(file.data(), file.size());
    const GFF4StructView root = labels.GetRootStruct();
    EXPECT_EQ(root.GetStringByLabel(4, u"x"), u"Hi");
    EXPECT_EQ(root.GetUInt16ByLabel(HighLabel, 0), 0xBEEF);
    const GFF4ListView list = root.GetListByLabel(5);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetElement(1).GetInt32ByLabel(10, 0), 200);
    const GFF4StructDef def = root.GetStructDef();
    const GFF4StructView target =
        GFF4StructView::ResolveOffset({file.data(), file.size(), root.ReadFieldWord(def.FindField(8)),
                                       root.GetFieldType(def.FindField(8)), &labels});
    EXPECT_EQ(target.GetInt32ByLabel(10, 0), 100);
    EXPECT_FALSE(target.HasField(1)) << "the element struct's own table, not the root's";

    // An index of no file, or of a file without a readable root, gives empty views.
    EXPECT_TRUE(GFF4LabelIndex().GetRootStruct().IsEmpty());
    const std::vector<uint8_t> header(file.begin(), file.begin() + 28);
    const GFF4LabelIndex headerOnly(header.data(), header.size());
    EXPECT_FALSE(headerOnly.GetRootStruct().HasField(1));
}

// The index of a corrupt file stays in proportion to the file's bytes whatever counts it states:
// every definition here claims the largest field table there is, all of them over the same bytes.
TEST(Gff4CursorTest, TheLabelIndexOfAHostileFileStaysSmall)
{
    std::vector<RawStruct> structs(64, RawStruct{0, 4, {}});
    structs[0].fields = {{1, GFF4::UInt32, 0}, {2, GFF4::UInt32, 0}};
    std::vector<uint8_t> file = MakeRawGff(structs, Data().Put<uint32_t>(7).Bytes());
    YDBase::StoreLE<uint32_t>(file.data() + GFF4::HeaderStructCount, 0xFFFFFFFFu);
    for (size_t d = 0; d < structs.size(); ++d)
    {
        YDBase::StoreLE<uint32_t>(file.data() + 28 + 16 * d + 4, 0xFFFFFFFFu);
        YDBase::StoreLE<uint32_t>(file.data() + 28 + 16 * d + 8, 0);
    }
    const GFF4LabelIndex labels(file.data(), file.size());
    EXPECT_LE(labels.GetMemoryUsed(), 16 * file.size());

    // Reads still answer what the search of each table answers.
    const GFF4StructView searched = GFF4StructView::GetRootStruct(file.data(), file.size());
    for (uint32_t label : {0u, 1u, GFF4::Magic, GFF4::Version, 0xFFFFFFFFu})
        EXPECT_EQ(labels.GetRootStruct().HasField(label), searched.HasField(label)) << label;
}
