// The appearance's own data: template labels, size from the type, model type codes, opacity,
// comparing, saves in the three struct types, model names and tints.

#include "AppearanceFixture.h"

#include "script/data/Gff4Values.h"
#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AppearanceTestLocal
{
using namespace AppearanceFakes;

std::string Text(const YDBase::YDString& text)
{
    return ResourceServices::Narrow(text);
}

// Google Test builds a new fixture object for each test, so tables, files and the cache start
// empty every time and no test depends on the one before it.
class AppearanceData : public ::testing::Test, protected AppearanceWorld
{
protected:
    // Reads a template whose "Appearance Data" the builder filled.
    bool ReadTemplate(const Gff32Test::Builder& gff, CAppearance& into)
    {
        bytes = gff.Write("UTC ");
        CResGFF file(bytes.data(), bytes.size(), "UTC ");
        CResStruct top;
        return file.GetTopLevelStruct(&top) && into.LoadFromTemplate(file, top);
    }

    // The file image last written by ReadTemplate. As a member it outlives the local reader built
    // over it; each call replaces it.
    std::vector<uint8_t> bytes;
};

TEST_F(AppearanceData, TemplateGenderOutsideOneToThreeBecomesOne)
{
    // Tries one value on either side of the range, 0 and 4, which both read back as 1. The 2 has
    // to survive, which rules out a loader that stores 1 every time.
    for (const uint32_t gender : {0u, 4u, 2u})
    {
        Gff32Test::Builder gff;
        const uint32_t look = gff.StructField(0, "Appearance Data", 0);
        gff.Word(look, "Gender", GFF32::TypeBYTE, gender);
        CAppearance appearance;
        ASSERT_TRUE(ReadTemplate(gff, appearance));
        EXPECT_EQ(appearance.GetGender(), gender == 2 ? 2 : 1) << gender;
    }
}

TEST_F(AppearanceData, TemplateReadsTypeTintsMorphAndAtMostSixKnownParts)
{
    Gff32Test::Builder gff;
    const uint32_t look = gff.StructField(0, "Appearance Data", 0);
    gff.Word(look, "Appearance_Type", GFF32::TypeINT, 9);
    gff.Word(look, "BodyTintMask", GFF32::TypeINT, 3);
    gff.Word(look, "BodyTint", GFF32::TypeINT, 4);
    gff.Word(look, "SkinTint", GFF32::TypeINT, 5);
    gff.Word(look, "HairColor", GFF32::TypeINT, 6);
    gff.Word(look, "Tattoo", GFF32::TypeBYTE, 7);
    gff.String(look, "HeadMorph", "hero_face.mor");
    // Eight elements: parts 0 to 5, then two that must not be read; and one out-of-range type.
    std::vector<uint32_t> elements;
    // The limit of six counts elements, not parts found. Part 77 is skipped but uses up the fourth
    // place, so both elements for part 3, at places seven and eight, come too late and part 3
    // keeps 255. If only known parts were counted, the first of them would give it 13.
    for (uint32_t part : {0u, 1u, 2u, 77u, 4u, 5u, 3u, 3u})
    {
        const uint32_t element = gff.AddStruct(part);
        gff.Word(element, "PartVariation", GFF32::TypeBYTE, 10 + part);
        elements.push_back(element);
    }
    gff.List(look, "PartList", elements);

    CAppearance appearance;
    ASSERT_TRUE(ReadTemplate(gff, appearance));
    EXPECT_EQ(appearance.GetAppearanceType(), 9);
    // The template has no entry for a secondary type; the one type it names is used for both.
    EXPECT_EQ(appearance.GetSecondaryType(), 9);
    EXPECT_EQ(appearance.GetBodyTintMask(), 3);
    EXPECT_EQ(appearance.GetBodyTint(), 4);
    EXPECT_EQ(appearance.GetSkinTint(), 5);
    EXPECT_EQ(appearance.GetHairColour(), 6);
    EXPECT_EQ(appearance.GetTattoo(), 7);
    EXPECT_EQ(Text(appearance.GetHeadMorphName()), "hero_face");
    EXPECT_TRUE(appearance.IsLoaded());
    const int32_t expected[CAppearance::BodyPartCount] = {10, 11, 12, 255, 14, 15};
    for (int32_t part = 0; part < CAppearance::BodyPartCount; ++part)
        EXPECT_EQ(appearance.GetBodyPartVariation(part), expected[part]) << part;
}

TEST_F(AppearanceData, SizeComesFromTheTypeRowOrTheDefaults)
{
    CAppearance appearance;
    appearance.SetAppearanceType(40);
    // Type 40 has no row, so the default radius and height apply. The diagonal spans the full
    // width, twice the radius, and the height: sqrt(1.2² + 1.8²), about 2.16.
    EXPECT_FLOAT_EQ(appearance.GetRadius(), 0.6f);
    EXPECT_FLOAT_EQ(appearance.GetHeight(), 1.8f);
    EXPECT_FLOAT_EQ(appearance.GetDiagonal(), std::sqrt(1.2f * 1.2f + 1.8f * 1.8f));

    rules.floats[{2, 41, Crc32Wide(u"perspace")}] = 0.5f;
    rules.floats[{2, 41, Crc32Wide(u"height")}] = 2.0f;
    rules.floats[{2, 41, Crc32Wide(u"height_f")}] = 1.5f;
    appearance.SetAppearanceType(41);
    EXPECT_FLOAT_EQ(appearance.GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(appearance.GetDiagonal(), std::sqrt(1.0f + 4.0f));
    appearance.SetGender(2);
    // The type is set again after the gender so that the size is worked out with gender 2 in
    // place. The height then comes from "height_f", 1.5 where the other gender had 2.0, while the
    // radius has a single column for both.
    appearance.SetAppearanceType(41);
    EXPECT_FLOAT_EQ(appearance.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(appearance.GetHeight(), 1.5f);
}

TEST_F(AppearanceData, ModelTypeCodeByTheFirstLetter)
{
    CAppearance appearance;
    // Type 0 is simple without any row.
    EXPECT_EQ(appearance.GetModelTypeCode(), 1);
    // Only the first letter counts and its case does not: "Head" gives 4 and "W" gives 2. An
    // unknown letter, an empty cell and no cell at all give 0.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"Head", 4}, {u"p", 8}, {u"s", 1}, {u"W", 2}, {u"x", 0}, {u"", 0}, {nullptr, 0}};
    int32_t type = 50;
    for (const auto& [letter, code] : cases)
    {
        if (letter)
            Type(type, letter);
        appearance.SetAppearanceType(type);
        EXPECT_EQ(appearance.GetModelTypeCode(), code) << type;
        // The secondary type is asked separately.
        appearance.SetSecondaryType(0);
        EXPECT_EQ(appearance.GetModelTypeCode(true), 1);
        // Each case has a row of its own, 50 to 56, so the null case at the end finds no cell left
        // by an earlier one.
        ++type;
    }
}

TEST_F(AppearanceData, ModelTypeMaskComesFromTheCachedRow)
{
    // The cells go in before the type is first used, because a decoded row stays in the cache; a
    // cell written afterwards could be missed.
    Int(2, 60, 0x9274062Du, 12);
    rules.ints[{2, 60, Crc32Wide(u"bumplevel")}] = 7;
    CAppearance appearance;
    appearance.SetAppearanceType(60);
    EXPECT_EQ(appearance.GetModelTypeMask(), 12);
    EXPECT_EQ(appearance.GetTypeRecord().bumpLevel, 7);
    // A row without the cells keeps the record's initial values.
    appearance.SetAppearanceType(61);
    EXPECT_EQ(appearance.GetModelTypeMask(), 0);
    EXPECT_EQ(appearance.GetTypeRecord().bumpLevel, 100);
}

TEST_F(AppearanceData, OpacityIsClampedIntoAllThirteenFades)
{
    CAppearance appearance;
    // NaN needs its own case: each comparison with it is false, so a clamp such as std::clamp
    // would hand it through. It has to be stored as 0. The values used are exact in binary, which
    // is why plain equality is enough below.
    for (const auto& [value, stored] : {std::pair{1.5f, 1.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.25f, 0.25f},
                                        std::pair{std::nanf(""), 0.0f}})
    {
        appearance.SetOpacity(value);
        // The thirteen are the seven item slots and the six body parts. Each is compared on its
        // own, so one left out of the update shows up with its index in the message.
        for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
            EXPECT_EQ(appearance.GetItemSlotFade(slot), stored) << value << " slot " << slot;
        for (int32_t part = 0; part < CAppearance::BodyPartCount; ++part)
            EXPECT_EQ(appearance.GetBodyPartFade(part), stored) << value << " part " << part;
        EXPECT_EQ(appearance.GetOpacity(), stored);
    }
    services.opacityShown = false;
    EXPECT_EQ(appearance.GetOpacity(), 0.0f);
}

TEST_F(AppearanceData, OutOfRangeSlotsAndPartsReadTheirDefaults)
{
    CAppearance appearance;
    for (int32_t slot : {-1, 7})
    {
        EXPECT_EQ(appearance.GetItemSlotBase(slot), 0xFFFF);
        EXPECT_EQ(appearance.GetItemSlotVariation(slot), 255);
        EXPECT_EQ(appearance.GetItemSlotHeraldry(slot), 255);
        EXPECT_EQ(appearance.GetItemSlotMaterial(slot), 255);
        EXPECT_EQ(appearance.GetItemSlotTintOverride(slot), 0);
        EXPECT_EQ(appearance.GetItemSlotFade(slot), 0.0f);
        // The setter gets the same bad index and has to return without writing outside the slots.
        // The body part setter is put to the same use below.
        appearance.SetItemSlotHeraldry(slot, 3);
    }
    for (int32_t part : {-1, 6})
    {
        EXPECT_EQ(appearance.GetBodyPartId(part), 0xFFFF);
        EXPECT_EQ(appearance.GetBodyPartVariation(part), 255);
        appearance.SetBodyPart(part, 1, 1);
    }
    // In range, a new appearance shows nothing.
    EXPECT_EQ(appearance.GetItemSlotMaterial(0), -1);
    EXPECT_EQ(appearance.GetItemSlotTintOverride(0), -1);
}

// Each entry alters one aspect of a new appearance, so an entry that fails names the comparison
// that is missing. Where a setter takes two values, the other keeps its initial value: the body
// part entries pass 0xFFFF for the id or 255 for the variation, and the tint and mask get one
// entry each.
TEST_F(AppearanceData, DiffersFieldByFieldAndCopyMakesThemEqual)
{
    const std::vector<std::pair<const char*, std::function<void(CAppearance&)>>> changes = {
        {"type", [](CAppearance& a) { a.SetAppearanceType(3); }},
        {"secondary", [](CAppearance& a) { a.SetSecondaryType(3); }},
        {"gender", [](CAppearance& a) { a.SetGender(2); }},
        {"body tint", [](CAppearance& a) { a.SetBodyTint(2, 0); }},
        {"body tint mask", [](CAppearance& a) { a.SetBodyTint(0, 2); }},
        {"skin", [](CAppearance& a) { a.SetColours(1, 0, 0); }},
        {"hair", [](CAppearance& a) { a.SetColours(0, 1, 0); }},
        {"eyes", [](CAppearance& a) { a.SetColours(0, 0, 1); }},
        {"tattoo tint", [](CAppearance& a) { a.SetTattoo(0, 4); }},
        {"slot variation", [](CAppearance& a) { a.GetPart(2)->variation = 1; }},
        {"slot base", [](CAppearance& a) { a.GetPart(6)->baseItem = 1; }},
        {"slot material", [](CAppearance& a) { a.GetPart(0)->material = 1; }},
        {"slot tint", [](CAppearance& a) { a.GetPart(5)->tintIndex = 1; }},
        {"fade", [](CAppearance& a) { a.SetOpacity(0.5f); }},
        {"part variation", [](CAppearance& a) { a.SetBodyPart(3, 0xFFFF, 2); }},
        {"part id", [](CAppearance& a) { a.SetBodyPart(5, 8, 255); }},
    };
    for (const auto& [name, change] : changes)
    {
        CAppearance a;
        CAppearance b;
        change(b);
        // Asked both ways round, since a comparison that looked at only one side's values could be
        // true one way and false the other.
        EXPECT_TRUE(a.Differs(b)) << name;
        EXPECT_TRUE(b.Differs(a)) << name;
    }
    // Not compared: tattoo, heraldry, race, head morph.
    CAppearance a;
    CAppearance b;
    b.SetTattoo(5, 0);
    b.SetItemSlotHeraldry(1, 4);
    b.SetRace(2);
    b.SetHeadMorphName(YDBase::YDString(u"face"));
    EXPECT_FALSE(a.Differs(b));

    // A copy takes the look but not the body part ids.
    CAppearance source;
    // The changes pile up on one object, and a later one can undo part of an earlier one: the mask
    // entry sets the body tint back to 0. Body part ids stay out because they are compared but not
    // copied, so with them the copy would still differ.
    for (const auto& [name, change] : changes)
        if (std::string(name) != "part id")
            change(source);
    CAppearance copy;
    copy.CopyFrom(source);
    EXPECT_FALSE(copy.Differs(source));
    EXPECT_TRUE(copy.IsLoaded());
}

TEST_F(AppearanceData, CopyKeepsTheOthersSizeOverTheTable)
{
    rules.floats[{2, 5, Crc32Wide(u"height")}] = 2.5f;
    CAppearance source;
    source.SetAppearanceType(5);
    // The size is set after the type, as setting the type loads the table's height of 2.5. The
    // copy takes type 5 as well and must still end with 3.0, so the other's size has to be applied
    // after the type's.
    source.SetSize(0.9f, 3.0f);
    CAppearance copy;
    copy.CopyFrom(source);
    EXPECT_FLOAT_EQ(copy.GetHeight(), 3.0f);
    EXPECT_FLOAT_EQ(copy.GetRadius(), 0.9f);
    EXPECT_FLOAT_EQ(copy.GetDiagonal(), source.GetDiagonal());
}

// --- saves ---

struct SavedAppearance
{
    explicit SavedAppearance(uint32_t structType)
    {
        if (document.SetRootStructDefinition(CAppearance::DefineGffStruct(structType)) == 0)
            document.ApplySchema();
    }
    // Writes, serialises and loads the bytes again into `reloaded`.
    GFF4Struct RoundTrip(const CAppearance& appearance)
    {
        GFF4Struct data = document.GetRootStruct();
        appearance.SaveToGff(data);
        std::vector<uint8_t> bytes;
        // A failure to write or to load gives an empty struct; the tests assert on IsEmpty()
        // before they load from it.
        if (!document.Serialize(bytes) || !reloaded.Load(bytes.data(), bytes.size()))
            return {};
        return reloaded.GetRootStruct();
    }
    GFF4Document document;
    // The struct returned by RoundTrip is a handle into this document, so the SavedAppearance has
    // to stay alive while the struct is read.
    GFF4Document reloaded;
};

TEST_F(AppearanceData, EachStructTypeRoundTripsTheFieldsItDeclares)
{
    CAppearance saved;
    saved.SetGender(2);
    saved.SetAppearanceType(7);
    saved.SetSecondaryType(8);
    saved.SetOpacity(0.75f);
    saved.SetSavedFlag(true);
    // Each slot gets its own value, 20 to 26, so slots swapped or written twice on the way through
    // the file would be noticed.
    for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
        saved.SetItemSlotHeraldry(slot, static_cast<uint8_t>(20 + slot));
    saved.SetHeadMorphName(YDBase::YDString(u"hero_face"));

    for (const uint32_t type : {CAppearance::CommonStructType, CAppearance::CreatureStructType,
                                CAppearance::PlayerStructType})
    {
        SCOPED_TRACE(type);
        SavedAppearance save(type);
        const GFF4Struct data = save.RoundTrip(saved);
        ASSERT_FALSE(data.IsEmpty());
        // A new object for each struct type: what the struct does not declare must show the
        // initial value, not one left by the pass before.
        CAppearance loaded;
        loaded.LoadFromGff(data);
        EXPECT_FLOAT_EQ(loaded.GetOpacity(), 0.75f);
        EXPECT_TRUE(loaded.GetSavedFlag());
        for (int32_t slot = 0; slot < CAppearance::ItemSlotCount; ++slot)
            EXPECT_EQ(loaded.GetItemSlotHeraldry(slot), 20 + slot);
        // The common struct carries opacity, the flag and heraldry only. The creature and player
        // structs add both types and the gender, and the head morph name is in the player struct
        // alone.
        const bool typed = type != CAppearance::CommonStructType;
        EXPECT_EQ(loaded.GetAppearanceType(), typed ? 7 : 0);
        EXPECT_EQ(loaded.GetSecondaryType(), typed ? 8 : 0);
        EXPECT_EQ(loaded.GetGender(), typed ? 2 : 0);
        EXPECT_EQ(Text(loaded.GetHeadMorphName()), type == CAppearance::PlayerStructType ? "hero_face" : "");
    }
}

TEST_F(AppearanceData, PlaceholderMorphIsNotSavedAndTheRaceGivesTheSecondaryType)
{
    CAppearance saved;
    saved.SetAppearanceType(7);
    saved.SetHeadMorphName(YDBase::YDString(u"Head_Morph"));
    SavedAppearance save(CAppearance::PlayerStructType);
    const GFF4Struct data = save.RoundTrip(saved);
    ASSERT_FALSE(data.IsEmpty());

    // Row 3 of table 5 is the row of race 3 and names appearance 44. The saved object never had a
    // secondary type set, so its file holds 0, and 0 must not replace the 44.
    Int(5, 3, Crc32Wide(u"appearance"), 44);
    CAppearance loaded;
    loaded.SetRace(3);
    // Gives the object a name to lose: had the placeholder been written, or an empty name been
    // read as a real one, "kept" would be gone.
    loaded.SetHeadMorphName(YDBase::YDString(u"kept"));
    loaded.LoadFromGff(data);
    EXPECT_EQ(Text(loaded.GetHeadMorphName()), "kept");
    // A saved secondary type of 0 leaves the race's.
    EXPECT_EQ(loaded.GetSecondaryType(), 44);
}

TEST_F(AppearanceData, HeadMorphNamesLoseTheirExtensionUnlessTheyStartWithIt)
{
    CAppearance appearance;
    // The cut is at the first dot, so "a.b.c" becomes "a" and not "a.b". A dot in first place is
    // no cut, since that would leave an empty name.
    for (const auto& [name, stored] : {std::pair{u"face.mor", "face"}, std::pair{u".mor", ".mor"},
                                       std::pair{u"a.b.c", "a"}, std::pair{u"plain", "plain"}})
    {
        appearance.SetHeadMorphName(YDBase::YDString(name));
        EXPECT_EQ(Text(appearance.GetHeadMorphName()), stored);
    }
}

TEST_F(AppearanceData, AnEarlierSaveWithTypeAndGenderOnlyLoads)
{
    // What the earlier build wrote: "APL1" with type, secondary type and gender.
    GFF4Document document;
    GFF4StructDefinition earlier(CAppearance::CreatureStructType);
    earlier.AddField(16321, GFF4::UInt16);
    earlier.AddField(16327, GFF4::UInt16);
    earlier.AddField(16322, GFF4::UInt8);
    ASSERT_EQ(document.SetRootStructDefinition(earlier), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct();
    data.SetUInt16Field(16321, 12);
    data.SetUInt16Field(16327, 12);
    data.SetByteField(16322, 2);
    CAppearance loaded;
    // Set before the load so that a loader writing a default for a label the struct lacks would be
    // caught; without it, only untouched initial values would be compared.
    loaded.SetItemSlotHeraldry(2, 9);
    loaded.LoadFromGff(data);
    EXPECT_EQ(loaded.GetAppearanceType(), 12);
    EXPECT_EQ(loaded.GetGender(), 2);
    // Fields the struct lacks stay.
    EXPECT_EQ(loaded.GetItemSlotHeraldry(2), 9);
}

// --- model names ---

class AppearanceNames : public AppearanceData
{
protected:
    void SetUp() override
    {
        // Names use the first letter of these cells. Type 1 with race "Hum" and gender 2,
        // "female", gives the prefix "Hf"; gender 1 gives "Hm".
        String(2, 1, u"modelrace", u"Hum");
        String(92, 2, u"gender", u"female");
        String(92, 1, u"gender", u"male");
    }
    // Part table row: model type, subtype, variation.
    void Row(int32_t table, int32_t row, const char16_t* type, const char16_t* subtype, const char16_t* variation)
    {
        String(table, row, u"modeltype", type);
        String(table, row, u"modelsubtype", subtype);
        String(table, row, u"modelvariation", variation);
    }
};

TEST_F(AppearanceNames, PartModelNamesJoinTheRowAndThePrefix)
{
    Row(30, 4, u"BDY", u"lgt", u"a");
    Row(30, 5, u"HD", u"", u"b");
    Row(30, 6, u"", u"", u"");
    CAppearance appearance;
    appearance.SetAppearanceType(1);
    appearance.SetGender(2);
    // Prefix, underscore, type, underscore, subtype, variation. An empty subtype takes its
    // underscore with it, so the next row gives "Hf_HDb", and a row with all three cells empty
    // gives no name at all instead of a bare prefix.
    EXPECT_EQ(Text(appearance.BuildPartModelName(30, 4)), "Hf_BDY_lgta");
    EXPECT_EQ(Text(appearance.BuildPartModelName(30, 5)), "Hf_HDb");
    EXPECT_EQ(Text(appearance.BuildPartModelName(30, 6)), "");
    // The type's own gender letter goes before the gender's.
    String(2, 1, 0x7B02EB1Au, u"neutral");
    // The cell was added after the type was set and names had been built, yet it counts at once:
    // this letter is looked up at each call and not kept with the type.
    EXPECT_EQ(Text(appearance.BuildPartModelName(30, 5)), "Hn_HDb");
    // A gender without a row reads "m".
    appearance.SetGender(3);
    // The "neutral" cell of the type is still there but plays no part: GetGenderLetter goes by the
    // gender alone, and only the name prefix lets the type's letter win.
    EXPECT_EQ(appearance.GetGenderLetter(), u'm');
}

TEST_F(AppearanceNames, EachModelTypeNamesItsParts)
{
    String(2, 1, u"modelname", u"wolf_whole");
    // A body part is found in two steps: this cell of the type's row names table 31, and the
    // part's variation, 2, is the row in it. An item slot works alike, but the table number comes
    // from the base item: item 40 leads to table 32, and variation 3 to its "ARM" row.
    Int(2, 1, 0x72A9CF04u, 31);
    Row(31, 2, u"FACE", u"", u"c");
    Int(6, 40, 0x43B54707u, 32);
    Row(32, 3, u"ARM", u"hvy", u"d");
    Row(80, 1, u"GLV", u"", u"e");

    CAppearance appearance;
    appearance.SetGender(1);
    appearance.SetAppearanceType(1);
    appearance.SetBodyPart(0, 0, 2);
    // A reference into the appearance, so the change of base item near the end acts on the same
    // slot 0.
    AppearancePart& chest = *appearance.GetPart(0);
    chest.baseItem = 40;
    chest.variation = 3;

    struct Case
    {
        const char16_t* modelType;
        std::string bodyPart0, itemSlot0, itemSlot1;
    };
    // Simple and "w" models are one piece, so each part or slot answers with the type's model
    // name. An "h" model builds only its body parts from tables, a "p" model its item slots too,
    // and an unknown letter has no names.
    const Case cases[] = {
        {u"s", "wolf_whole", "wolf_whole", "wolf_whole"},
        {u"w", "wolf_whole", "wolf_whole", "wolf_whole"},
        {u"h", "Hm_FACEc", "wolf_whole", "wolf_whole"},
        // An empty slot 1 takes its own slot number as the row of table 80.
        {u"p", "Hm_FACEc", "Hm_ARM_hvyd", "Hm_GLVe"},
        {u"q", "", "", ""},
    };
    for (const Case& c : cases)
    {
        // Overwrites the same row on each pass without setting the type again; the model type is
        // read anew for each name.
        Type(1, c.modelType);
        EXPECT_EQ(Text(appearance.GetPartModelName(0, true, false)), c.bodyPart0) << Text(YDBase::YDString(c.modelType));
        EXPECT_EQ(Text(appearance.GetPartModelName(0, false, false)), c.itemSlot0);
        EXPECT_EQ(Text(appearance.GetPartModelName(1, false, false)), c.itemSlot1);
    }
    Type(1, u"p");
    EXPECT_EQ(Text(appearance.GetPartModelName(CAppearance::NoPart, false, false)), "");
    // Parts 4 and 5 have no table in a head model.
    EXPECT_EQ(Text(appearance.GetPartModelName(4, true, false)), "");
    // A base item without a variation-table cell has no table.
    chest.baseItem = 41;
    EXPECT_EQ(appearance.GetItemSlotTable(0), -1);
    EXPECT_EQ(Text(appearance.GetPartModelName(0, false, false)), "");
}

TEST_F(AppearanceNames, HeadNamesWithAndWithoutAVariantHelmet)
{
    Type(1, u"p");
    for (int32_t part = 0; part < 4; ++part)
    {
        // One column for each of the four head parts, each naming a table of its own, 50 to 53.
        // Part 1 is the head itself and gets its own texts, so that its name stands out in the
        // lists below.
        static constexpr uint32_t columns[4] = {0x72A9CF04u, 0x08A324C1u, 0x513675A5u, 0x74296F4Fu};
        Int(2, 1, columns[part], 50 + part);
        Row(50 + part, 1, part == 1 ? u"HED" : u"PRT", u"", part == 1 ? u"x" : u"y");
    }
    String(2, 1, 0xDC9C928Du, u"extra");
    CAppearance appearance;
    appearance.SetGender(1);
    appearance.SetAppearanceType(1);
    for (int32_t part = 0; part < 4; ++part)
        appearance.SetBodyPart(part, 0, 1);

    std::vector<YDBase::YDString> names;
    appearance.GetHeadModelNames(names, false, true);
    std::vector<std::string> text;
    for (const auto& name : names)
        text.push_back(Text(name));
    // The four parts come first, then the type's extra piece, which gets the prefix as well. No
    // helmet is set, so the entry after it is empty; the second call has the helmet's model there.
    EXPECT_EQ(text, (std::vector<std::string>{"Hm_PRTy", "Hm_HEDx", "Hm_PRTy", "Hm_PRTy", "Hm_extra", ""}));

    // A helmet whose variation row asks for the head variant: its model, then the head with "2".
    Int(6, 70, 0x43B54707u, 60);
    Row(60, 2, u"HLM", u"", u"z");
    // The flag sits in the helmet's variation row, not in the base item: item 70 leads to table 60
    // and variation 2 to the row that carries it.
    Int(60, 2, 0xEA1105A5u, 1);
    appearance.GetPart(CAppearance::HelmetSlot)->baseItem = 70;
    appearance.GetPart(CAppearance::HelmetSlot)->variation = 2;
    names.clear();
    appearance.GetHeadModelNames(names, false, false);
    text.clear();
    for (const auto& name : names)
        text.push_back(Text(name));
    // The "2" goes between the model type and the variation, "HED" + "2" + "x", so it cannot
    // simply be put at the end of the finished head name.
    EXPECT_EQ(text, (std::vector<std::string>{"Hm_extra", "Hm_HLMz", "Hm_HED2x"}));
    EXPECT_TRUE(appearance.GetHelmetVariantFlag());

    // Without a head name there is nothing to put the "2" into.
    appearance.SetBodyPart(1, 0, 9);
    names.clear();
    appearance.GetHeadModelNames(names, false, false);
    EXPECT_EQ(names.size(), 2u);
}

// --- tints ---

class AppearanceTints : public AppearanceData
{
protected:
    // The four channels differ, so a test can tell a colour's alpha from its red: Colour(10) has x
    // = 10.0 and w = 10.3.
    static Math::Vector4f Colour(float v) { return Math::Vector4f(v, v + 0.1f, v + 0.2f, v + 0.3f); }
    // A file whose c<i> is Colour(i + base).
    void File(const std::string& name, float base)
    {
        // The position is the storage index and the number is the file's label: label 14000 fills
        // colour 3, not colour 0. The test of missing fields relies on this.
        const uint32_t fields[TintRecord::ColourCount] = {14008, 14009, 14006, 14000, 14001,
                                                          14002, 14007, 14003, 14004, 14005};
        std::map<uint32_t, Math::Vector4f> values;
        for (int32_t i = 0; i < TintRecord::ColourCount; ++i)
            values[fields[i]] = Colour(base + static_cast<float>(i));
        services.files[name + ".tnt"] = TintFile(values);
    }
};

TEST_F(AppearanceTints, AFileGivesTenColoursInStorageOrderAndDefaultsForMissingFields)
{
    File("full", 10.0f);
    TintRecord tint;
    ASSERT_TRUE(CAppearance::LoadTintFile(YDBase::YDString(u"full"), tint));
    for (size_t i = 0; i < TintRecord::ColourCount; ++i)
        EXPECT_EQ(tint.colours[i].x, 10.0f + static_cast<float>(i)) << i;

    services.files["empty.tnt"] = TintFile({{14000, Colour(5.0f)}});
    // `tint` still holds the full file's colours, so this also shows that defaults overwrite old
    // contents: colour 0 goes from a w of 10.3 to 0, colour 9 from an x of 19 to 1.
    ASSERT_TRUE(CAppearance::LoadTintFile(YDBase::YDString(u"empty"), tint));
    EXPECT_EQ(tint.colours[0].w, 0.0f);
    EXPECT_EQ(tint.colours[3].x, 5.0f);
    EXPECT_EQ(tint.colours[9].x, 1.0f);

    // Missing, cut, or not a V4.0 file.
    EXPECT_FALSE(CAppearance::LoadTintFile(YDBase::YDString(u"none"), tint));
    std::vector<uint8_t> cut = services.files["full.tnt"];
    cut.resize(28);
    services.files["cut.tnt"] = cut;
    EXPECT_FALSE(CAppearance::LoadTintFile(YDBase::YDString(u"cut"), tint));
    std::vector<uint8_t> other = services.files["full.tnt"];
    // Index 5 is the major digit in "GFF V4.0", so the copy says V3.0 while the rest stays as it
    // was.
    other[5] = '3';
    services.files["other.tnt"] = other;
    EXPECT_FALSE(CAppearance::LoadTintFile(YDBase::YDString(u"other"), tint));
}

TEST_F(AppearanceTints, EachKindCopiesItsShareOfTheFile)
{
    File("t", 10.0f);
    using Kind = CAppearance::TintKind;
    // Skin and tattoo divide the file between them without overlap: skin takes colours 2 and 6 and
    // the alpha of 0 and 1, tattoo takes the other six and the rest of 0 and 1. Both can therefore
    // go into one record in either order. The other kinds take all ten.
    struct Case
    {
        Kind kind;
        int32_t table;
        // Colours taken whole; -1 and -2 take only the alpha or only the colour of c0 and c1.
        std::vector<int32_t> whole;
        int32_t firstTwo;
    };
    const Case cases[] = {
        {Kind::Eyes, 83, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {Kind::Hair, 84, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {Kind::Skin, 85, {2, 6}, -1},
        {Kind::Tattoo, 86, {3, 4, 5, 7, 8, 9}, -2},
        {Kind::Body, 88, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {Kind::Material, 89, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {Kind::TintOverride, 87, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CAppearance::GetTintTable(c.kind), c.table);
        String(c.table, 2, u"tintfile", u"t");
        TintRecord target;
        // A colour the kind does not take has to equal that of a new record, as the target was one
        // before the call.
        const TintRecord initial;
        ASSERT_TRUE(CAppearance::ApplyTint(c.kind, 2, target)) << c.table;
        for (int32_t i = 0; i < TintRecord::ColourCount; ++i)
        {
            const bool whole = std::find(c.whole.begin(), c.whole.end(), i) != c.whole.end();
            const Math::Vector4f file = Colour(10.0f + static_cast<float>(i));
            const Math::Vector4f& got = target.colours[static_cast<size_t>(i)];
            if (whole)
                EXPECT_EQ(got.x, file.x) << c.table << " c" << i;
            else if (i < 2 && c.firstTwo == -1)
                EXPECT_TRUE(got.w == file.w && got.x == 0.0f) << c.table << " c" << i;
            else if (i < 2 && c.firstTwo == -2)
                EXPECT_TRUE(got.x == file.x && got.w == 0.0f) << c.table << " c" << i;
            else
                EXPECT_EQ(got.x, initial.colours[static_cast<size_t>(i)].x) << c.table << " c" << i;
        }
    }
    // No file for the value: skin below 1, material and tint override 0 succeed unchanged.
    TintRecord target;
    EXPECT_TRUE(CAppearance::ApplyTint(Kind::Skin, 0, target));
    EXPECT_TRUE(CAppearance::ApplyTint(Kind::Material, 0, target));
    // Row 0 of the hair table has no tint file either, but here that is a failure: value 0 means
    // "nothing to apply" only for some kinds.
    EXPECT_FALSE(CAppearance::ApplyTint(Kind::Hair, 0, target));
}

TEST_F(AppearanceTints, SkinGoesIntoEverySetAndASlotNeedsBothItsTints)
{
    TintRecord skin;
    for (size_t i = 0; i < TintRecord::ColourCount; ++i)
        skin.colours[i] = Colour(20.0f + static_cast<float>(i));
    std::vector<TintRecord> sets(2);
    // Follows the same share as the skin kind: colours 2 and 6 whole, and only the alpha of
    // colours 0 and 1. Colour 0 keeps its x of 0 and colour 3 its x of 1.
    CAppearance::ApplySkinToTintSets(sets, skin);
    for (const TintRecord& set : sets)
    {
        EXPECT_EQ(set.colours[2].x, 22.0f);
        EXPECT_EQ(set.colours[6].x, 26.0f);
        EXPECT_EQ(set.colours[0].w, skin.colours[0].w);
        EXPECT_EQ(set.colours[0].x, 0.0f);
        EXPECT_EQ(set.colours[3].x, 1.0f);
    }

    File("steel", 30.0f);
    String(89, 4, u"tintfile", u"steel");
    CAppearance appearance;
    appearance.GetPart(1)->material = 4;
    // A tint index of 0 needs no file and succeeds, so the result is the material alone: colour 5
    // of "steel" has x = 30 + 5.
    appearance.GetPart(1)->tintIndex = 0;
    TintRecord slot;
    EXPECT_TRUE(appearance.ApplyItemSlotTints(1, slot));
    EXPECT_EQ(slot.colours[5].x, 35.0f);
    // Row 9 has no tint file, so the whole call fails although the material would still load.
    appearance.GetPart(1)->tintIndex = 9;
    EXPECT_FALSE(appearance.ApplyItemSlotTints(1, slot));
}

TEST_F(AppearanceTints, TattooAndBodyTintNamesComeFromTheMaskFiles)
{
    String(81, 3, 0xE7B466A0u, u"tattoo_a");
    String(82, 2, 0xE7B466A0u, u"mask_b");
    CAppearance appearance;
    EXPECT_EQ(Text(appearance.GetTattooName()), "");
    EXPECT_EQ(Text(appearance.GetBodyTintName()), "");
    appearance.SetTattoo(3, 0);
    // The name follows the mask, the second argument, and not the tint: mask 2 selects row 2 of
    // table 82, while the tint stays 0.
    appearance.SetBodyTint(0, 2);
    EXPECT_EQ(Text(appearance.GetTattooName()), "tattoo_a");
    EXPECT_EQ(Text(appearance.GetBodyTintName()), "mask_b");
    // The slot value: the variation row's cell when above 0.
    Int(80, 2, 0x35DB27AAu, 6);
    appearance.GetPart(4)->variation = 2;
    EXPECT_EQ(appearance.GetItemSlotValue(4), 6);
    // The slot is unchanged and only the cell is now 0; the answer turns to -1, so 0 counts as no
    // value.
    Int(80, 2, 0x35DB27AAu, 0);
    EXPECT_EQ(appearance.GetItemSlotValue(4), -1);
}
}
