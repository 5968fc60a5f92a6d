/*
 * Builds GFF4 documents in memory, saves them, loads them back and compares values and raw bytes,
 * then feeds damaged files to the loader. Where a schema is built, definitions are added first,
 * then the root definition and ApplySchema, and handles from GetRootStruct write the values.
 * FillRichDocument supplies the sample that the setter, list, round-trip and mutation tests share.
 * Saved bytes are also read through GFF4StructView, which works on the buffer itself and so checks
 * the file layout apart from the document's own loader.
 */
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructView.h"

#include "Gff4TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

using namespace Gff4Test;

namespace
{
const uint32_t ItemType = YDBase::FourCC("ITEM");

TlkString Literal(uint32_t stringId, const char16_t* text)
{
    TlkString value(stringId);
    value.SetText(text);
    return value;
}

// What a talk string field holds: the id and the literal text, never a text resolved from tables.
std::pair<uint32_t, std::u16string> Stored(const TlkString& value)
{
    return {value.GetStringId(), value.IsLiteral() ? std::u16string(value.GetText().c_str()) : std::u16string()};
}

GFF4StructDefinition ItemDefinition()
{
    GFF4StructDefinition item(ItemType);
    item.AddField(1, GFF4::Int32);
    item.AddField(2, GFF4::String);
    item.AddField(3, GFF4::Vector3);
    return item;
}

// A document with one value of each kind the savers use, filled through the handles.
void FillRichDocument(GFF4Document& doc)
{
    doc.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    const int32_t item = doc.AddStructDefinition(ItemDefinition());
    // Index 0 belongs to the root, so the first added definition lands at 1. The migration test
    // relies on this when it writes 0xC0000001 by hand. A failing ASSERT returns from this helper
    // alone; the calling test carries on.
    ASSERT_EQ(item, 1);
    GFF4StructDefinition root(0);
    root.AddField(1, GFF4::UInt8);
    root.AddField(2, GFF4::UInt16);
    root.AddField(3, GFF4::Int32);
    root.AddField(4, GFF4::Float);
    root.AddField(5, GFF4::String);
    root.AddField(6, GFF4::TalkString);
    // The low bits name the definition and the high bits say how it is held. With item at 1, field
    // 7 becomes 0xC0000001, a list of structs; field 8 is one embedded struct; field 10 is a list
    // whose elements are references to structs.
    root.AddField(7, 0xC0000000u | item);
    root.AddField(8, GFF4::StructFlag | item);
    root.AddField(9, GFF4::GenericReference);
    root.AddField(10, 0xE0000000u | item);
    root.AddField(11, GFF4::UInt64);
    root.AddField(12, GFF4::Quaternion);
    ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());

    GFF4Struct r = doc.GetRootStruct();
    EXPECT_TRUE(r.SetByteField(1, 200));
    EXPECT_TRUE(r.SetUInt16Field(2, 60000));
    EXPECT_TRUE(r.SetInt32Field(3, -123456));
    EXPECT_TRUE(r.SetFloatField(4, 0.25f));
    EXPECT_TRUE(r.SetStringField(5, u"Kethra"));
    EXPECT_TRUE(r.SetTalkStringField(6, Literal(4242, u"literal")));
    EXPECT_TRUE(r.SetUInt64Field(11, 0x0123456789ABCDEFull));
    EXPECT_TRUE(r.SetQuaternionField(12, {0, 0, 0, 1}));
    GFF4List list = r.GetList(7);
    for (int32_t i = 0; i < 3; ++i)
    {
        GFF4Struct e = list.Append();
        EXPECT_TRUE(e.SetInt32Field(1, i * 10));
        EXPECT_TRUE(e.SetStringField(2, (std::u16string(u"item") + char16_t(u'0' + i)).c_str()));
        EXPECT_TRUE(e.SetVector3Field(3, {float(i), 1, 2}));
    }
    EXPECT_TRUE(r.GetStruct(8).SetInt32Field(1, 77));
    EXPECT_TRUE(r.GetGenericSlot(9).CreateStruct(item).SetInt32Field(1, 99));
    EXPECT_TRUE(r.GetList(10).Append().SetStringField(2, u"referenced"));
}

// A document whose root has the fields 1 and 2, both of one type.
void ApplyRootOfTwo(GFF4Document& doc, uint32_t typeAndFlags)
{
    GFF4StructDefinition root(0);
    root.AddField(1, typeAndFlags);
    root.AddField(2, typeAndFlags);
    ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
}

std::vector<uint8_t> Serialized(GFF4Document& doc)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(doc.Serialize(bytes));
    return bytes;
}
}

TEST(Gff4DocumentTest, EmptyRootSerialisesToTheFortyFiveByteFile)
{
    GFF4Document doc;
    ASSERT_EQ(doc.SetRootStructDefinition(GFF4StructDefinition(0)), 0);
    ASSERT_TRUE(doc.ApplySchema());
    const std::vector<uint8_t> bytes = Serialized(doc);
    // 28 header bytes, one 16-byte definition and one data byte give 45, and 28 + 16 = 44 is the
    // data offset. The size is asserted first because memcmp reads 45 bytes from the vector.
    ASSERT_EQ(bytes.size(), 45u);
    const uint8_t expected[45] = {'G', 'F', 'F', ' ', 'V', '4', '.', '0', 'P', 'C', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 0, 0, 0, 44, 0, 0, 0,
                                  // definition 0: type 0, no fields, table at 44, size 1
                                  0, 0, 0, 0, 0, 0, 0, 0, 44, 0, 0, 0, 1, 0, 0, 0,
                                  0xFF};
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 45));
}

TEST(Gff4DocumentTest, SettersWriteOnlyDeclaredFieldsOfTheirType)
{
    GFF4Document doc;
    FillRichDocument(doc);
    GFF4Struct r = doc.GetRootStruct();
    const std::vector<uint8_t> before = Serialized(doc);
    EXPECT_FALSE(r.SetUInt32Field(2, 1)) << "16-bit field";
    EXPECT_FALSE(r.SetInt32Field(99, 1)) << "undeclared";
    EXPECT_FALSE(r.SetStringField(3, u"x")) << "not a string";
    EXPECT_FALSE(r.SetInt32Field(7, 1)) << "a list";
    EXPECT_EQ(Serialized(doc), before);

    EXPECT_EQ(r.GetUInt16Field(2, 0), 60000);
    EXPECT_EQ(r.GetUInt32Field(2, 5), 5u) << "typed reads check the type too";
    EXPECT_EQ(r.GetDWordField(99, 17), 17u);
    EXPECT_EQ(r.ReadStringField(5, u""), u"Kethra");
    EXPECT_EQ(Stored(r.GetTalkStringField(6, TlkString())), (std::pair<uint32_t, std::u16string>{4242, u"literal"}));
    EXPECT_TRUE(r.IsFieldUnset(99));
    EXPECT_FALSE(r.IsFieldUnset(5));

    // A string of no characters is a block of count 1 holding the terminator.
    EXPECT_TRUE(r.SetStringField(5, u""));
    const GFF4Block* text = r.GetBlock()->GetChildBlock(r.FindField(5)->offset);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetCount(), 1u);
    // 4 bytes of count plus one 2-byte terminator.
    EXPECT_EQ(text->GetSize(), 6u);
    // A talk string without a literal writes 0 as the text offset.
    EXPECT_TRUE(r.SetTalkStringField(6, TlkString(7)));
    // The text offset is the second word of the field, after the id. The default passed is 1, so a
    // failed read cannot pass for the expected 0.
    EXPECT_EQ(r.GetBlock()->ReadDWord(r.FindField(6)->offset + 4, 1), 0u);
}

TEST(Gff4DocumentTest, ListsGrowShrinkAndKeepWhatHangsFromLaterElements)
{
    GFF4Document doc;
    FillRichDocument(doc);
    GFF4List list = doc.GetRootStruct().GetList(7);
    ASSERT_EQ(list.GetCount(), 3u);

    EXPECT_FALSE(list.RemoveAt(3));
    EXPECT_TRUE(list.RemoveAt(0));
    ASSERT_EQ(list.GetCount(), 2u);
    // The former element 1 has moved to 0. Its number is stored inline, but its text hangs in a
    // child block found by slot offset, so removal has to shift those offsets along with the
    // bytes; otherwise element 0 would show the wrong text.
    EXPECT_EQ(list.GetStructElement(0).GetInt32Field(1, 0), 10);
    EXPECT_EQ(list.GetStructElement(0).ReadStringField(2, u""), u"item1");
    EXPECT_EQ(list.GetStructElement(1).ReadStringField(2, u""), u"item2");

    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_TRUE(list.RemoveAt(0));
    // The only element removed: an empty list block, written as a list of count 0.
    ASSERT_NE(list.GetListBlock(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    // Resizing to 0 removes the block: the slot is written as -1.
    EXPECT_TRUE(list.Resize(0));
    // An empty list block and a missing one are different states, and the saved slot tells them
    // apart. The handle outlives its block: the same list object is appended to below.
    EXPECT_EQ(list.GetListBlock(), nullptr);
    std::vector<uint8_t> bytes = Serialized(doc);
    GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    EXPECT_EQ(root.ReadFieldWord(root.GetStructDef().FindField(7)), GFF4::NoOffset);

    // Appending to a list without a block creates it and hands back element 0.
    GFF4Struct first = list.Append();
    ASSERT_FALSE(first.IsEmpty());
    // Element 0 starts at 4 because the 4-byte count comes first in a list block.
    EXPECT_EQ(first.GetOffset(), 4u);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(first.IsFieldUnset(1));
}

TEST(Gff4DocumentTest, SerialiseLoadSerialiseGivesTheSameBytesAndValues)
{
    GFF4Document doc;
    FillRichDocument(doc);
    const std::vector<uint8_t> bytes = Serialized(doc);

    GFF4Document loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), bytes.size()));
    ASSERT_TRUE(loaded.Validate());
    EXPECT_EQ(Serialized(loaded), bytes);
    EXPECT_EQ(Serialized(loaded), bytes) << "serialising twice";

    // The cursors read the same file in place.
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4StructDef def = root.GetStructDef();
    EXPECT_EQ(root.GetUInt8ByLabel(1, 0), 200);
    EXPECT_EQ(root.GetInt32ByLabel(3, 0), -123456);
    EXPECT_EQ(root.GetStringByLabel(5, u""), u"Kethra");
    EXPECT_EQ(Stored(root.GetTalkString(def.FindField(6), TlkString())), (std::pair<uint32_t, std::u16string>{4242, u"literal"}));
    EXPECT_EQ(root.GetUInt64(def.FindField(11), 0), 0x0123456789ABCDEFull);
    const GFF4ListView items = root.GetListByLabel(7);
    ASSERT_EQ(items.GetCount(), 3u);
    EXPECT_EQ(items.GetElement(2).GetStringByLabel(2, u""), u"item2");
    EXPECT_EQ(items.GetElement(2).GetVector3ByLabel(3, {}), (Math::Vector3f{2, 1, 2}));
    EXPECT_EQ(root.GetFieldView(def.FindField(8)).GetInt32ByLabel(1, 0), 77);
    const GFF4FieldRef generic = def.FindField(9);
    // The slot's word is the target's offset. The type to read it with comes from GetFieldType on
    // the instance rather than from the definition, since a generic reference names no struct in
    // the schema.
    const GFF4StructView target =
        GFF4StructView::ResolveOffset({bytes.data(), bytes.size(), root.ReadFieldWord(generic), root.GetFieldType(generic)});
    EXPECT_EQ(target.GetInt32ByLabel(1, 0), 99);
    const GFF4ListView references = root.GetListByLabel(10);
    ASSERT_EQ(references.GetCount(), 1u);
    // Elements of a reference list are offsets, so the cursor hands out a reference that has to be
    // resolved first. The document handles below need no such step: GetStructElement returns the
    // target directly.
    EXPECT_EQ(GFF4StructView::ResolveOffset(references.GetReferenceAt(0)).GetStringByLabel(2, u""), u"referenced");

    // And the loaded document answers through its handles.
    GFF4Struct r = loaded.GetRootStruct();
    EXPECT_EQ(r.GetList(10).GetStructElement(0).ReadStringField(2, u""), u"referenced");
    EXPECT_EQ(r.GetGenericSlot(9).GetStruct().GetInt32Field(1, 0), 99);
    EXPECT_EQ(r.GetVector4Field(12, {}), (Math::Vector4f{0, 0, 0, 1}));
}

TEST(Gff4DocumentTest, MigrationKeepsDropsAndDefaultsFields)
{
    GFF4Document old;
    old.AddStructDefinition(ItemDefinition());
    GFF4StructDefinition oldRoot(0);
    oldRoot.AddField(1, GFF4::Int32);   // kept
    oldRoot.AddField(2, GFF4::Int32);   // dropped by the new schema
    oldRoot.AddField(3, GFF4::Int32);   // becomes 16-bit
    oldRoot.AddField(4, 0xC0000001u);  // list of items, kept
    oldRoot.AddField(5, GFF4::String); // kept
    old.SetRootStructDefinition(oldRoot);
    ASSERT_TRUE(old.ApplySchema());
    GFF4Struct r = old.GetRootStruct();
    r.SetInt32Field(1, 11);
    r.SetInt32Field(2, 22);
    r.SetInt32Field(3, 33);
    r.SetStringField(5, u"kept");
    r.GetList(4).Append().SetStringField(2, u"element");
    const std::vector<uint8_t> bytes = Serialized(old);

    GFF4Document doc;
    ASSERT_TRUE(doc.Load(bytes.data(), bytes.size()));
    GFF4StructDefinition item = ItemDefinition();
    item.AddField(4, GFF4::Float);
    // The type matches the loaded item definition, so this replaces that one at its index instead
    // of adding another; the new list field has to carry the returned index.
    const int32_t itemIndex = doc.AddStructDefinition(item);
    GFF4StructDefinition newRoot(0);
    newRoot.AddField(1, GFF4::Int32);
    newRoot.AddField(3, GFF4::Int16);
    newRoot.AddField(4, 0xC0000000u | itemIndex);
    newRoot.AddField(5, GFF4::String);
    newRoot.AddField(6, GFF4::UInt32);
    ASSERT_EQ(doc.SetRootStructDefinition(newRoot), 0);
    // ApplySchema moves the loaded values into the new layout, matching fields by label and type.
    // Label 1 keeps 11 and label 2 is gone; label 3 loses its 33 although it would fit in 16 bits,
    // as no conversion is tried.
    ASSERT_TRUE(doc.ApplySchema());

    GFF4Struct m = doc.GetRootStruct();
    EXPECT_EQ(m.GetInt32Field(1, 0), 11);
    EXPECT_FALSE(m.HasField(2));
    EXPECT_TRUE(m.IsFieldUnset(3)) << "a field whose type changed keeps the 0xFF default";
    EXPECT_TRUE(m.IsFieldUnset(6)) << "an added field starts unset";
    EXPECT_EQ(m.ReadStringField(5, u""), u"kept");
    GFF4Struct element = m.GetList(4).GetStructElement(0);
    EXPECT_EQ(element.ReadStringField(2, u""), u"element");
    EXPECT_TRUE(element.IsFieldUnset(4));
    EXPECT_TRUE(doc.Validate());

    GFF4Document none;
    EXPECT_FALSE(none.ApplySchema()) << "no pending schema";
}

namespace
{
std::vector<uint8_t> WithWord(std::vector<uint8_t> file, size_t at, uint32_t value)
{
    // The file is taken by value, so the good file stays untouched and calls can be nested to
    // change two words. The four bytes from at must lie inside the file.
    YDBase::StoreLE<uint32_t>(file.data() + at, value);
    return file;
}
}

// Hand-made broken files: each must be refused, quickly and without reading outside the bytes.
TEST(Gff4DocumentTest, BrokenFilesAreRefused)
{
    // Root: a struct reference to itself at 0, a list of structs at 4, a string at 8.
    const RawStruct root{0, 12, {{1, 0x60000000u, 0}, {2, 0xC0000001u, 4}, {3, GFF4::String, 8}}};
    const RawStruct element{YDBase::FourCC("ELEM"), 4, {{1, GFF4::Int32, 0}}};
    // The data starts with three slots: no reference, the list at 12, the string at 20. At 12
    // follow the count 1 and the element value 5, at 20 the string. The cases below patch these
    // words by position, so a change here has to be carried into them.
    const std::vector<uint8_t> good = MakeRawGff(
        {root, element},
        Data().Put<uint32_t>(GFF4::NoOffset).Put<uint32_t>(12).Put<uint32_t>(20).Put<uint32_t>(1).Put<int32_t>(5)
            .Text(u"ok").Bytes());
    // The header's word at 24 gives the start of the data. The root's field table follows the
    // 28-byte header and two 16-byte definitions, at 60; each entry takes 12 bytes: label, type,
    // slot offset.
    const size_t data = YDBase::LoadLE<uint32_t>(good.data() + 24);
    const size_t rootTable = 28 + 2 * 16;
    {
        GFF4Document doc;
        // The unpatched file must pass, or the cases below could be refused for a reason other
        // than the one they name.
        ASSERT_TRUE(doc.Load(good.data(), good.size()));
        ASSERT_TRUE(doc.Validate());
    }
    // A chain of references two ways to the same target, 40 levels deep: 2^40 copies unbounded.
    std::vector<RawStruct> fan;
    Data fanData;
    for (uint32_t i = 0; i < 40; ++i)
    {
        // Level i occupies the 8 bytes at 8 * i, and both its words hold 8 * (i + 1), the start of
        // the next level. Level 0 is the root with type 0; the others get distinct types.
        fan.push_back({i == 0 ? 0u : 100 + i, 8, {{1, 0x60000000u | (i + 1), 0}, {2, 0x60000000u | (i + 1), 4}}});
        fanData.Put<uint32_t>(8 * (i + 1)).Put<uint32_t>(8 * (i + 1));
    }
    fan.push_back({999, 8, {{1, GFF4::UInt64, 0}}});
    fanData.Put<uint64_t>(1);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
    };
    // For the slot past its struct, 60 + 2 * 12 + 8 = 92 is where the slot offset of field 3 is
    // kept; writing 12 there puts the slot at the end of a 12-byte root. For the cycle, a 0 in the
    // first data word makes the root refer to itself.
    const Case cases[] = {
        {"exactly the header", std::vector<uint8_t>(good.begin(), good.begin() + 28)},
        {"wrong magic", WithWord(good, 0, YDBase::FourCC("GFX "))},
        {"wrong version", WithWord(good, 4, YDBase::FourCC("V3.2"))},
        {"big-endian platform", WithWord(good, 8, GFF4::PlatformPS3)},
        {"data offset past the end", WithWord(good, 24, static_cast<uint32_t>(good.size() + 1))},
        {"huge struct count", WithWord(good, 20, 0x10000000u)},
        {"no definitions", WithWord(good, 20, 0)},
        {"reference cycle", WithWord(good, data, 0)},
        {"huge list count", WithWord(good, data + 12, 0x40000000u)},
        {"list offset past the end", WithWord(good, data + 4, 0xFFFFFF00u)},
        {"unterminated string past the end", WithWord(good, data + 20, 1000)},
        {"string offset past the end", WithWord(good, data + 8, 0x7FFFFFFFu)},
        {"slot past its struct", WithWord(good, rootTable + 12 * 2 + 8, 12)},
        {"labels out of order", WithWord(good, rootTable, 5)},
        {"list of a missing struct", WithWord(good, rootTable + 12 + 4, 0xC0000007u)},
        {"embedded struct embedding itself", WithWord(WithWord(good, rootTable + 4, 0x40000000u), rootTable + 8, 0)},
        {"bits in the reserved part of a type", WithWord(good, rootTable + 12 * 2 + 4, 0x0001000Eu)},
        {"widely shared targets", MakeRawGff(fan, fanData.Bytes())},
        {"billions of elements of no bytes", WithWord(WithWord(good, 28 + 16 + 8, 0xFFFFFF00u), data + 12, 0xFFFFFFFFu)},
    };
    for (const Case& c : cases)
    {
        GFF4Document doc;
        const bool loaded = doc.Load(c.file.data(), c.file.size());
        // A case passes whichever of Load and Validate says no, and Validate runs only after a
        // successful Load. Either way the document must be left without a root block.
        EXPECT_FALSE(loaded && doc.Validate()) << c.name;
        EXPECT_EQ(doc.GetRootBlock(), nullptr) << c.name;
    }
}

// A child hung at a slot that shares bytes with another field would have its offset written over
// that field on save, and the saved file would not load again (or not to the same bytes).
TEST(Gff4DocumentTest, FilesWhoseFieldSlotsShareBytesAreRefused)
{
    const uint32_t nodeRef = 0x60000001u;
    const RawStruct node{YDBase::FourCC("NODE"), 4, {{1, GFF4::UInt32, 0}}};
    // Content for a 16-byte root: words 3 and 0 read as a talk string with id 3 and no literal,
    // and the 0xFF bytes leave a reference at 8 unset.
    const std::vector<uint8_t> data = Data().Put<uint32_t>(3).Put<uint32_t>(0).Fill(0xFF, 8).Bytes();
    struct Case
    {
        const char* name;
        std::vector<GFF4FieldEntry> rootFields;
        bool loads;
    };
    // A talk string takes 8 bytes, so a reference at 8 is the nearest that does not overlap, and
    // one at 4 lands on its text offset. The list slot at 2 covers bytes 2 to 5 and so shares two
    // with the 4-byte value at 0.
    const Case cases[] = {
        {"side by side", {{1, GFF4::TalkString, 0}, {2, nodeRef, 8}}, true},
        {"talk string text under a struct reference", {{1, GFF4::TalkString, 0}, {2, nodeRef, 4}}, false},
        {"two strings in one slot", {{1, GFF4::String, 0}, {2, GFF4::String, 0}}, false},
        {"a list half over a value", {{1, GFF4::UInt32, 0}, {2, 0x80000004u, 2}}, false},
        {"an embedded struct over a value", {{1, GFF4::StructFlag | 1, 4}, {2, GFF4::UInt16, 6}}, false},
        {"a generic reference over a list", {{1, GFF4::GenericReference, 0}, {2, 0xC0000001u, 4}}, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> file = MakeRawGff({{0, 16, c.rootFields}, node}, data);
        GFF4Document doc;
        EXPECT_EQ(doc.Load(file.data(), file.size()), c.loads) << c.name;
        EXPECT_EQ(doc.GetRootBlock() != nullptr, c.loads) << c.name;
    }
}

// Saves written with strings on 2-byte boundaries load and save again to the very same bytes.
TEST(Gff4DocumentTest, StringsLieOnTwoByteBoundaries)
{
    // The second string follows a text of two characters and its terminator: at data offset 22,
    // where a 4-byte rule would have put it at 24.
    const std::vector<uint8_t> file =
        MakeRawGff({{0, 12, {{1, GFF4::UInt8, 0}, {2, GFF4::String, 4}, {3, GFF4::String, 8}}}},
                   Data().Put<uint8_t>(7).Fill(0xFF, 3).Put<uint32_t>(12).Put<uint32_t>(22).Text(u"AB").Text(u"C").Bytes());
    GFF4Document doc;
    ASSERT_TRUE(doc.Load(file.data(), file.size()));
    ASSERT_TRUE(doc.Validate());
    EXPECT_EQ(doc.GetRootStruct().ReadStringField(3, u""), u"C");
    // The root takes 12 bytes and the first text 4 bytes of count plus three 2-byte characters, so
    // the second starts at 12 + 10 = 22. Saving has to reproduce that unrounded offset for the
    // bytes to match.
    EXPECT_EQ(Serialized(doc), file);

    // A string set in a new document goes to the next even offset, not the next multiple of 4.
    GFF4Document fresh;
    ApplyRootOfTwo(fresh, GFF4::String);
    ASSERT_TRUE(fresh.GetRootStruct().SetStringField(1, u"AB"));
    ASSERT_TRUE(fresh.GetRootStruct().SetStringField(2, u"C"));
    const std::vector<uint8_t> saved = Serialized(fresh);
    const uint32_t dataOffset = YDBase::LoadLE<uint32_t>(saved.data() + 24);
    EXPECT_EQ(YDBase::LoadLE<uint32_t>(saved.data() + dataOffset + 4), 18u) << "after the 8-byte root and 10 bytes";
    // The second text takes 4 bytes of count and two 2-byte characters, the C and its terminator.
    // No padding follows the last string.
    EXPECT_EQ(saved.size(), dataOffset + 18u + 8u);
}

TEST(Gff4DocumentTest, AnEmptyLiteralReadsBackAsALiteral)
{
    GFF4Document doc;
    ApplyRootOfTwo(doc, GFF4::TalkString);
    // The two fields differ in whether a text is present, not in what it reads as. The empty
    // literal needs a block holding just its terminator, since a text offset of 0 stands for no
    // literal.
    ASSERT_TRUE(doc.GetRootStruct().SetTalkStringField(1, Literal(12, u"")));
    ASSERT_TRUE(doc.GetRootStruct().SetTalkStringField(2, TlkString(13)));
    const std::vector<uint8_t> bytes = Serialized(doc);

    GFF4Document loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), bytes.size()));
    const TlkString empty = loaded.GetRootStruct().GetTalkStringField(1, TlkString());
    EXPECT_TRUE(empty.IsLiteral());
    EXPECT_EQ(empty.GetStringId(), 12u);
    EXPECT_EQ(empty.GetText(), u"");
    EXPECT_FALSE(loaded.GetRootStruct().GetTalkStringField(2, TlkString()).IsLiteral());

    // The read cursors see the same on the saved bytes.
    const GFF4StructView view = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4StructDef def = view.GetStructDef();
    EXPECT_TRUE(view.GetTalkString(def.FindField(1), TlkString()).IsLiteral());
    EXPECT_FALSE(view.GetTalkString(def.FindField(2), TlkString()).IsLiteral());
}

// Random damage to a valid file must end in a refusal or a document that validates, quickly.
TEST(Gff4DocumentTest, SeededMutationsEndCleanly)
{
    GFF4Document source;
    FillRichDocument(source);
    const std::vector<uint8_t> bytes = Serialized(source);
    // The seed is fixed and mt19937 yields the same sequence on all platforms, so a failing round
    // can be repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> file = bytes;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % file.size();
            switch (random() % 3)
            {
            case 0: file[at] = static_cast<uint8_t>(random()); break;
            // A word is written only where four bytes remain, so the edit itself stays inside the
            // vector; nearer the end it is skipped.
            case 1: if (at + 4 <= file.size()) YDBase::StoreLE<uint32_t>(file.data() + at, static_cast<uint32_t>(random())); break;
            // Cuts keep the 28-byte header and at least one byte more: at = 5 gives 29, at = 100
            // gives 100. This also keeps the file from becoming empty, which the modulo above
            // needs.
            default: file.resize(at > 28 ? at : 29); break;
            }
        }
        GFF4Document doc;
        if (doc.Load(file.data(), file.size()) && doc.Validate())
        {
            std::vector<uint8_t> again;
            doc.Serialize(again);
            GFF4Document reloaded;
            EXPECT_TRUE(reloaded.Load(again.data(), again.size())) << "round " << round;
        }
        // The cursors run on the damaged bytes even when Load refused them. The results are
        // dropped: the point is that reads through wild offsets, or of an element 1 that is no
        // longer there, come to an end without a crash.
        const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
        root.GetStringByLabel(5, u"");
        root.GetListByLabel(7).GetElement(1).GetStringByLabel(2, u"");
    }
}
