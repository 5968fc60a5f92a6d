/*
 * Checks how GFF files are read, both from bytes in memory and by name through the resource
 * manager. A hand-written file is matched against the test builder first, because the later tests
 * take the builder's output as correct. From there the tests read a full creature template, then
 * damage header words or single values and look at what still reads. Readers hand out struct and
 * list handles, and a value is asked for with a handle, a label and a `found` flag, which tells a
 * stored value from a default.
 */
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/TextOf.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include "base/log/Log.h"
#include "resources/gff32/CExoGFF.h"
#include "resources/gff32/CResGFF.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

using namespace Gff32Test;
using YDBase::YDString;

namespace
{
constexpr int32_t TypeUtc = 2027;

using QmTest::Text;

// Copies the text into a std::string so that comparisons go by content, not by pointer, and the
// result does not depend on the by-value parameter.
std::string Name(ResRef name)
{
    return std::string(name.CStr());
}

// A creature template with every field type, nested structs and lists.
std::vector<uint8_t> CreatureTemplate()
{
    // Struct 0 is the top-level struct. The values sit at the edges of their types, so that a
    // reader with the wrong width or sign shows up: 0xFFFE must read as -2 for a SHORT, and
    // 0xFFFFFFF0 must stay unsigned for a DWORD.
    Builder b;
    b.Word(0, "Gender", GFF32::TypeBYTE, 0x1FE); // only the low byte is the value
    b.Word(0, "Appearance", GFF32::TypeWORD, 0xBEEF);
    b.Word(0, "Morale", GFF32::TypeSHORT, 0xFFFE);
    b.Word(0, "Gold", GFF32::TypeDWORD, 0xFFFFFFF0u);
    b.Word(0, "Alignment", GFF32::TypeINT, static_cast<uint32_t>(-123456));
    // 2.75 has an exact binary form, so the test can compare it with plain equality.
    b.Word(0, "ChallengeRating", GFF32::TypeFLOAT, std::bit_cast<uint32_t>(2.75f));
    // Sixteen characters fill a label entry completely and leave no room for a terminating zero.
    b.Word(0, "ABCDEFGHIJKLMNOP", GFF32::TypeDWORD, 16);
    // The zero is appended as a char because a zero inside a literal would end the std::string
    // there. All 15 bytes are stored, and the reader is expected to stop after the eighth.
    b.String(0, "Tag", std::string("bandit_\xE9") + '\0' + "hidden");
    b.String(0, "EmptyTag", "");
    b.ResRef(0, "TemplateResRef", "Bandit_Leader_With_A_Very_Long_Name_01"); // 38 characters
    b.ResRef(0, "Conversation", "");
    b.LocString(0, "FirstName", 1234, {});
    b.LocString(0, "LastName", 77, {{0, "Harrow"}, {2, "Harrau"}});
    b.Void(0, "Portrait", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Adds the field to struct 0 and returns the index of the new struct, which the next call
    // fills.
    const uint32_t stats = b.StructField(0, "Stats", 7);
    b.Word(stats, "Str", GFF32::TypeBYTE, 16);
    // A struct from AddStruct() belongs to nothing until a List() call names its index, so the
    // items and the property are created before the lists that hold them.
    const uint32_t item1 = b.AddStruct(100);
    const uint32_t item2 = b.AddStruct(101);
    b.String(item1, "InventoryRes", "sword");
    b.String(item2, "InventoryRes", "shield");
    const uint32_t property = b.AddStruct(5);
    b.Word(property, "PropertyName", GFF32::TypeWORD, 42);
    b.List(item2, "PropertiesList", {property});
    b.List(0, "ItemList", {item1, item2});
    b.List(0, "EmptyList", {});
    return b.Write("UTC ");
}

// Puts the creature template on disk as c_bandit.utc and adds its folder to the resource manager,
// so that tests can open it by name. The base SetUp() comes first, since the folder mapping and
// Add() work on what it prepares.
class Gff32ManagerTest : public ResManTest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const YDString data = ResManTest::MapCategory(scratch, "data", "data");
        const std::vector<uint8_t> bytes = CreatureTemplate();
        scratch.Write("data/c_bandit.utc", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(Add(data, YDResMan::SourceKindFolder, 1));
    }

    // gtest builds a new fixture object for each test, so the folder and its template are made
    // afresh each time.
    ResManTest::ScratchFolder scratch;
};
}

// The reader against bytes laid out by hand from the format's description, and the test writer
// against the same bytes, so that the other tests' files are known to be right.
TEST(CResGFFTest, HandLaidOutFileMatchesTheTestWriterAndReads)
{
    // Each table starts where the one before it ends: one 12-byte struct takes 56 to 68, two
    // 12-byte fields take 68 to 92, two 16-byte labels take 92 to 124. A changed entry therefore
    // moves the offsets of the tables after it. HP keeps its value inside its field entry, while
    // Tag holds an offset to a length and its characters.
    const uint8_t file[] = {
        'U', 'T', 'C', ' ', 'V', '3', '.', '2',
        56, 0, 0, 0, 1, 0, 0, 0,   // structs at 56, 1
        68, 0, 0, 0, 2, 0, 0, 0,   // fields at 68, 2
        92, 0, 0, 0, 2, 0, 0, 0,   // labels at 92, 2
        124, 0, 0, 0, 6, 0, 0, 0,  // field data at 124, 6 bytes
        130, 0, 0, 0, 8, 0, 0, 0,  // field indices at 130, 8 bytes
        138, 0, 0, 0, 0, 0, 0, 0,  // list indices at 138, none
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0,           // struct 0: run at 0, 2 fields
        10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                      // "Tag": string at 0
        5, 0, 0, 0, 1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF,           // "HP": -5
        'T', 'a', 'g', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        'H', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        2, 0, 0, 0, 'a', 'b',
        0, 0, 0, 0, 1, 0, 0, 0};
    // The order of the calls matters: Tag has to become field 0 and label 0, and HP field 1 and
    // label 1, or the byte comparison fails.
    Builder b;
    b.String(0, "Tag", "ab");
    b.Word(0, "HP", GFF32::TypeINT, static_cast<uint32_t>(-5));
    EXPECT_EQ(b.Write(), std::vector<uint8_t>(std::begin(file), std::end(file)));

    // The three-letter "UTC" is expected to match the stored type, which is padded with a space.
    // The reader borrows the array, so the array has to outlive it.
    CResGFF gff(file, sizeof(file), "UTC");
    ASSERT_TRUE(gff.IsLoaded()) << gff.GetLoadFault();
    EXPECT_TRUE(gff.IsBorrowed());
    CResStruct top;
    ASSERT_TRUE(gff.GetTopLevelStruct(&top));
    bool found = false;
    EXPECT_EQ(Text(gff.ReadFieldString(top, "Tag", found)), u"ab");
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldINT(top, "HP", found), -5);
    EXPECT_TRUE(found);
    // The stored type 0xFFFFFFFF reads as -1 when signed. A struct index that does not exist gives
    // -1 too, so this value alone does not show that a struct is missing.
    EXPECT_EQ(gff.GetStructType(top), -1);
    EXPECT_EQ(gff.GetFieldType(top, "HP"), GFF32::TypeINT);
    // The u suffix makes the index overload the exact match; a plain 0 could also be taken as a
    // null label pointer. Index 2 is the first one past the two fields.
    EXPECT_EQ(gff.GetFieldType(top, 0u), GFF32::TypeString);
    EXPECT_EQ(gff.GetFieldType(top, 2u), -1);
}

TEST_F(Gff32ManagerTest, EveryFieldTypeReadsBackFromATemplate)
{
    // Switched on before the load so that the later check means something: the kind must be off
    // afterwards, and one that was off from the start would pass without showing anything.
    if (YDBase::Log* log = YDBase::GetLog())
        log->SetKindEnabled(static_cast<uint16_t>(YDBase::LogKind::GFF), true);
    // A capitalised name without extension: lower-cased, and the type's extension appended.
    const CExoGFF gff(ResRef::ResRefFromNarrow("C_Bandit"), TypeUtc);
    ASSERT_TRUE(gff.IsLoaded()) << gff.GetLoadFault();
    EXPECT_EQ(Name(gff.GetResRef()), "c_bandit");
    // The length is given because the four characters of the type need not be followed by a zero.
    EXPECT_EQ(std::string(gff.GetFileType(), 4), "UTC ");
    if (YDBase::Log* log = YDBase::GetLog())
    {
        EXPECT_FALSE(log->IsKindEnabled(static_cast<uint16_t>(YDBase::LogKind::GFF)));
    }

    CResStruct top;
    ASSERT_TRUE(gff.GetTopLevelStruct(&top));
    bool found = false;
    EXPECT_EQ(gff.ReadFieldBYTE(top, "Gender", found), 0xFE);
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldWORD(top, "Appearance", found), 0xBEEF);
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldSHORT(top, "Morale", found), -2);
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldDWORD(top, "Gold", found), 0xFFFFFFF0u);
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldINT(top, "Alignment", found), -123456);
    EXPECT_TRUE(found);
    EXPECT_EQ(gff.ReadFieldFLOAT(top, "ChallengeRating", found), 2.75f);
    EXPECT_TRUE(found);

    // Bytes widen with sign extension and the text ends at a zero byte.
    EXPECT_EQ(Text(gff.ReadFieldString(top, "Tag", found)), std::u16string(u"bandit_") + char16_t(0xFFE9));
    EXPECT_TRUE(found);
    // The default differs from the stored value, so an empty string proves that the field was
    // found and not replaced. The empty resource name below is checked the same way.
    EXPECT_EQ(Text(gff.ReadFieldString(top, "EmptyTag", found, YDString(u"default"))), u"");
    EXPECT_TRUE(found);

    // A long resource name gives its first 32 characters as stored; an empty one the empty name.
    EXPECT_EQ(Name(gff.ReadFieldResRef(top, "TemplateResRef", found)), "Bandit_Leader_With_A_Very_Long_N");
    EXPECT_TRUE(found);
    const ResRef empty = gff.ReadFieldResRef(top, "Conversation", found, ResRef::ResRefFromNarrow("x"));
    EXPECT_TRUE(found);
    EXPECT_FALSE(empty.IsSet());

    // No texts: only the id; two texts: the first one.
    const TlkString first = gff.ReadFieldLocString(top, "FirstName", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(first.GetStringId(), 1234u);
    EXPECT_FALSE(first.IsLiteral());
    const TlkString last = gff.ReadFieldLocString(top, "LastName", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(last.GetStringId(), 77u);
    EXPECT_TRUE(last.IsLiteral());
    EXPECT_EQ(Text(last.GetText()), u"Harrow");

    // A blob longer than the buffer is cut to the buffer and still found.
    uint8_t buffer[4] = {};
    EXPECT_EQ(gff.ReadFieldVOID(top, buffer, sizeof(buffer), "Portrait", found), buffer);
    EXPECT_TRUE(found);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The full stored length is reported whatever buffer was used before, so a caller can use it
    // to see that the 4-byte read was cut.
    EXPECT_EQ(gff.GetFieldVOIDLength(top, "Portrait", found), 10u);

    CResStruct stats;
    ASSERT_TRUE(gff.GetStruct(&stats, top, "Stats"));
    EXPECT_EQ(gff.GetStructType(stats), 7);
    EXPECT_EQ(gff.ReadFieldBYTE(stats, "Str", found), 16);

    CResList items;
    ASSERT_TRUE(gff.GetList(&items, top, "ItemList"));
    ASSERT_EQ(gff.GetListCount(items), 2u);
    CResStruct item;
    ASSERT_TRUE(gff.GetListElement(&item, items, 0));
    EXPECT_EQ(gff.GetStructType(item), 100);
    EXPECT_EQ(Text(gff.ReadFieldString(item, "InventoryRes", found)), u"sword");
    ASSERT_TRUE(gff.GetListElement(&item, items, 1));
    EXPECT_EQ(Text(gff.ReadFieldString(item, "InventoryRes", found)), u"shield");
    CResList properties;
    ASSERT_TRUE(gff.GetList(&properties, item, "PropertiesList"));
    CResStruct property;
    ASSERT_TRUE(gff.GetListElement(&property, properties, 0));
    EXPECT_EQ(gff.ReadFieldWORD(property, "PropertyName", found), 42);
    // Two items have indexes 0 and 1, so 2 is refused.
    EXPECT_FALSE(gff.GetListElement(&item, items, 2));
    CResList emptyList;
    // An empty list is still a list: getting it succeeds with a count of 0, whereas a missing or
    // mistyped one makes GetList() return false.
    ASSERT_TRUE(gff.GetList(&emptyList, top, "EmptyList"));
    EXPECT_EQ(gff.GetListCount(emptyList), 0u);

    // Missing labels and other types give the default and found = false.
    EXPECT_EQ(gff.ReadFieldINT(top, "Missing", found, 9), 9);
    EXPECT_FALSE(found);
    // Gold is a DWORD. Types must match exactly, and there is no conversion even between two
    // 32-bit integers, so the default 9 comes back.
    EXPECT_EQ(gff.ReadFieldINT(top, "Gold", found, 9), 9);
    EXPECT_FALSE(found);
    EXPECT_EQ(gff.ReadFieldDWORD(top, "Tag", found, 3), 3u);
    EXPECT_FALSE(found);
    EXPECT_FALSE(gff.GetStruct(&stats, top, "ItemList"));
    EXPECT_FALSE(gff.GetList(&items, top, "Stats"));
    EXPECT_EQ(gff.ReadFieldVOID(top, buffer, sizeof(buffer), "Tag", found), nullptr);
    EXPECT_FALSE(found);
}

TEST_F(Gff32ManagerTest, MissingOrMismatchedFilesStayUnloaded)
{
    const CResGFF named(TypeUtc, "utc", ResRef::ResRefFromNarrow("c_bandit.utc"));
    EXPECT_FALSE(named.IsLoaded()) << "the file type is compared as given, and it is in capitals";
    const CResGFF byName(TypeUtc, "UTC", ResRef::ResRefFromNarrow("c_bandit.utc"));
    EXPECT_TRUE(byName.IsLoaded());

    const CExoGFF missing(ResRef::ResRefFromNarrow("nobody"), TypeUtc);
    EXPECT_FALSE(missing.IsLoaded());
    CResStruct top;
    // The top-level handle is given out even when nothing was loaded, so success here does not
    // mean there is a file; IsLoaded() tells that. Reads through the handle then return their
    // defaults.
    EXPECT_TRUE(missing.GetTopLevelStruct(&top));
    bool found = true;
    EXPECT_EQ(missing.ReadFieldINT(top, "Alignment", found, 4), 4);
    EXPECT_FALSE(found);
    EXPECT_EQ(missing.GetStructType(top), -1);
    EXPECT_FALSE(missing.GetTopLevelStruct(nullptr));
}

TEST(CResGFFTest, LabelsCompareSixteenBytesWithCase)
{
    // One label fills all sixteen bytes and the other is padded with zeros. "ABCDEFGHIJKLMNOPQRS"
    // matches because its first sixteen characters are equal, while "Shor" fails at the fifth
    // byte, a zero against 't'.
    Builder b;
    b.Word(0, "ABCDEFGHIJKLMNOP", GFF32::TypeINT, 16);
    b.Word(0, "Short", GFF32::TypeINT, 5);
    const std::vector<uint8_t> bytes = b.Write();
    const CResGFF gff(bytes.data(), bytes.size(), "UTC");
    ASSERT_TRUE(gff.IsLoaded());

    const struct
    {
        const char* label;
        bool found;
    } cases[] = {
        {"ABCDEFGHIJKLMNOP", true},     {"ABCDEFGHIJKLMNOPQRS", true}, {"ABCDEFGHIJKLMNO", false},
        {"abcdefghijklmnop", false},    {"Short", true},               {"Shor", false},
        {"Shorter", false},             {"short", false},              {"", false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so the test fails if the reader leaves
        // the flag untouched.
        bool found = !c.found;
        // A default CResStruct names struct 0, the top-level one, so no GetTopLevelStruct() call
        // is needed.
        gff.ReadFieldINT(CResStruct{}, c.label, found);
        EXPECT_EQ(found, c.found) << c.label;
    }
    bool found = true;
    gff.ReadFieldINT(CResStruct{}, nullptr, found);
    EXPECT_FALSE(found);
}

TEST(CResGFFTest, HeadersOrTablesOutsideTheFileLeaveItUnloaded)
{
    // The three fields give all six tables some content. That is needed because the offset of an
    // empty table is not checked, and its case below would then load. The list simply names struct
    // 0, as only loading is tested.
    Builder b;
    b.Word(0, "HP", GFF32::TypeINT, 5);
    b.String(0, "Tag", "x");
    b.List(0, "ItemList", {0});
    const std::vector<uint8_t> good = b.Write();

    // headerIndex counts 32-bit words: 0 is the file type, 1 the version, then an offset and a
    // size or count for each table. The wrapping cases only look valid in 32-bit sums: the list
    // table is 8 bytes long, so 0xFFFFFFFC + 8 becomes 4, which lies inside the file.
    const struct
    {
        const char* what;
        uint32_t headerIndex;
        uint32_t value;
    } cases[] = {
        {"struct table offset past the end", 2, 0x00010000},
        {"field table offset past the end", 4, 0x00010000},
        {"label table offset past the end", 6, 0x00010000},
        {"field data offset past the end", 8, 0x00010000},
        {"field indices offset past the end", 10, 0x00010000},
        {"list indices offset past the end", 12, 0x00010000},
        {"struct count reaching past the end", 3, 100},
        {"label count reaching past the end", 7, 100},
        {"field data size wrapping 32 bits", 9, 0xFFFFFFF0u},
        {"list indices at an offset that wraps with its size", 12, 0xFFFFFFFCu},
        {"version", 1, 0x302E3356u}, // "V3.0"
        {"file type", 0, 0x20495455u}, // "UTI "
    };
    for (const auto& c : cases)
    {
        // A fresh copy per case, so that only one header word is wrong at a time.
        std::vector<uint8_t> bytes = good;
        Set32(bytes, 4 * c.headerIndex, c.value);
        CResGFF gff(bytes.data(), bytes.size(), "UTC");
        EXPECT_FALSE(gff.IsLoaded()) << c.what;
        EXPECT_NE(gff.GetLoadFault(), nullptr) << c.what;
        bool found = true;
        // HP is present in the bytes, so getting the default shows that an unloaded reader does
        // not look into them at all. Writes are refused as well.
        EXPECT_EQ(gff.ReadFieldINT(CResStruct{}, "HP", found, -1), -1) << c.what;
        EXPECT_FALSE(found) << c.what;
        EXPECT_FALSE(gff.WriteFieldINT(CResStruct{}, 1, "HP")) << c.what;
    }

    // An empty table is never read, so where it claims to be does not matter.
    Builder bare;
    std::vector<uint8_t> bareBytes = bare.Write();
    Set32(bareBytes, 4 * 12, 0x7FFFFFFF);
    EXPECT_TRUE(CResGFF(bareBytes.data(), bareBytes.size(), "UTC").IsLoaded());

    // One byte less than a header, so not even the table offsets can be read in full.
    const std::vector<uint8_t> shortFile(good.begin(), good.begin() + GFF32::HeaderSize - 1);
    EXPECT_FALSE(CResGFF(shortFile.data(), shortFile.size(), "UTC").IsLoaded());
    EXPECT_FALSE(CResGFF(nullptr, 0, "UTC").IsLoaded());
    // A null file type takes the file's own.
    const CResGFF any(good.data(), good.size(), nullptr);
    EXPECT_TRUE(any.IsLoaded());
    EXPECT_EQ(std::string(any.GetFileType(), 4), "UTC ");
}

// Indexes, offsets and lengths inside a file that loaded: each bad one makes its own value read
// as missing and leaves the rest of the file readable.
TEST(CResGFFTest, BadIndexesAndValuesInsideTheTablesReadAsMissing)
{
    Builder b;
    const uint32_t hp = b.Word(0, "HP", GFF32::TypeINT, 5);
    const uint32_t tag = b.String(0, "Tag", "abc");
    const uint32_t res = b.ResRef(0, "Res", "abc");
    const uint32_t loc = b.LocString(0, "Name", 9, {{0, "text"}});
    const uint32_t blob = b.Void(0, "Blob", {1, 2});
    const uint32_t child = b.StructField(0, "Child", 3); // field blob + 1
    b.Word(child, "X", GFF32::TypeINT, 1);
    const uint32_t element = b.AddStruct(4);
    // The same struct is listed twice, which makes a list block of 12 bytes: a count and two
    // entries. The checks on damaged counts at the end rely on these numbers.
    const uint32_t list = b.List(0, "List", {element, element});
    const std::vector<uint8_t> good = b.Write();
    // Header words 9 and 13 are the sizes of the field data and the list indices. Offsets stored
    // in fields count from the start of their table, so these sizes are the first offsets outside
    // it.
    const uint32_t dataEnd = Header(good, 9);
    const uint32_t listsSize = Header(good, 13);

    // The third word of a 12-byte field entry, which is the value itself or an offset into another
    // table. It is read from the undamaged bytes, so it stays right whichever case is being
    // patched.
    const auto data = [&](uint32_t field) { return Get32(good, FieldEntryAt(good, field) + 8); };
    const size_t fieldData = TableOffset(good, GFF32::FieldData);
    const size_t lists = TableOffset(good, GFF32::ListIndices);

    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* missing; // the label that reads as missing afterwards
    };
    // The values sit just past a limit where they can. An offset of dataEnd - 3 leaves three bytes
    // for a four-byte length, and a string length of dataEnd cannot fit because the length word
    // itself takes up four bytes of the table.
    const Case cases[] = {
        {"string length past the field data", fieldData + data(tag), dataEnd, "Tag"},
        {"string offset past the field data", FieldEntryAt(good, tag) + 8, dataEnd - 3, "Tag"},
        {"resource name offset at the end", FieldEntryAt(good, res) + 8, dataEnd, "Res"},
        {"localised string size past the field data", fieldData + data(loc), dataEnd, "Name"},
        {"localised text longer than its value", fieldData + data(loc) + 16, 5, "Name"},
        {"localised string too small for its id", fieldData + data(loc), 4, "Name"},
        {"blob length past the field data", fieldData + data(blob), 0x7FFFFFFF, "Blob"},
        {"struct field naming no struct", FieldEntryAt(good, blob + 1) + 8, 99, "Child"},
        {"list block past the list indices", FieldEntryAt(good, list) + 8, listsSize - 3, "List"},
        {"label index past the label table", FieldEntryAt(good, hp) + 4, 1000, "HP"},
        {"field index past the field table", TableOffset(good, GFF32::FieldIndices), 1000, "HP"},
        {"top struct's run past the field indices", StructEntryAt(good, 0) + 4, 0xFFFFFFF0u, "HP"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        Set32(bytes, c.offset, c.value);
        const CResGFF gff(bytes.data(), bytes.size(), "UTC");
        // The file must still load, since its tables lie within it; damage to a single value only
        // shows when that value is read.
        ASSERT_TRUE(gff.IsLoaded()) << c.what;
        const CResStruct top;
        bool found = true;
        // Reads with the function for the field's own type, because a mismatched one would report
        // the field missing for the wrong reason. When the damage hides the field itself, its type
        // is -1 and the default branch reads it as an INT.
        switch (gff.GetFieldType(top, c.missing))
        {
        case GFF32::TypeString: gff.ReadFieldString(top, c.missing, found); break;
        case GFF32::TypeResRef: gff.ReadFieldResRef(top, c.missing, found); break;
        case GFF32::TypeLocString: gff.ReadFieldLocString(top, c.missing, found); break;
        case GFF32::TypeVOID:
        {
            uint8_t buffer[8];
            EXPECT_EQ(gff.ReadFieldVOID(top, buffer, sizeof(buffer), c.missing, found), nullptr) << c.what;
            break;
        }
        case GFF32::TypeStruct:
        {
            CResStruct out;
            found = gff.GetStruct(&out, top, c.missing);
            break;
        }
        case GFF32::TypeList:
        {
            CResList out;
            found = gff.GetList(&out, top, c.missing);
            break;
        }
        default: gff.ReadFieldINT(top, c.missing, found); break;
        }
        EXPECT_FALSE(found) << c.what;
    }

    // List entries: an index that is no struct, and a count that runs past the table.
    std::vector<uint8_t> bytes = good;
    const uint32_t block = data(list);
    // The block holds the count at +0 and the entries at +4 and +8, so this damages the second
    // entry and leaves the first usable.
    Set32(bytes, lists + block + 8, 1000);
    Set32(bytes, lists + block, 50);
    const CResGFF gff(bytes.data(), bytes.size(), "UTC");
    CResList handle;
    ASSERT_TRUE(gff.GetList(&handle, CResStruct{}, "List"));
    // The count is cut to the entries the list table holds, so a reader that walks the list ends
    // there instead of stepping through every index a damaged count claims.
    EXPECT_EQ(gff.GetListCount(handle), 2u);
    CResStruct out;
    EXPECT_TRUE(gff.GetListElement(&out, handle, 0));
    EXPECT_EQ(out.index, element);
    EXPECT_FALSE(gff.GetListElement(&out, handle, 1)) << "index 1000 is no struct";
    // Entry 2 would start at 4 + 2 * 4 = 12, exactly the size of the list table.
    EXPECT_FALSE(gff.GetListElement(&out, handle, 2)) << "the entry lies past the list indices";
    // The largest count: 4 + 4 * 0xFFFFFFFF is 0 in 32 bits, so a size worked out that way would
    // seem to fit. The later checks on gff do not read this list, so changing its bytes does not
    // affect them.
    Set32(bytes, lists + block, 0xFFFFFFFFu);
    const CResGFF huge(bytes.data(), bytes.size(), "UTC");
    ASSERT_TRUE(huge.GetList(&handle, CResStruct{}, "List"));
    EXPECT_EQ(huge.GetListCount(handle), 2u);
    // A handle can carry any index, so the reader checks it on use: a struct that does not exist
    // has type -1 and no fields.
    EXPECT_EQ(gff.GetStructType(CResStruct{1000}), -1);
    EXPECT_EQ(gff.GetFieldCount(CResStruct{1000}), 0u);
    bool found = false;
    EXPECT_EQ(gff.ReadFieldINT(CResStruct{}, "HP", found), 5) << "the rest of the file still reads";
}
