/*
 * Compares the shared tables of names, ids and numbers with values spelled out here, so a changed
 * entry, a changed order or a single changed bit fails a test. The helpers bring both sides into
 * one comparable form: Names turns an array into a vector of strings, and Bits turns a float into
 * its bit pattern. Other tests run the lookups built on the tables, for parts, movements, forms
 * and weapon styles, and concentrate on their bounds. The last one builds objects that use the
 * constants, so that table and user cannot drift apart.
 */
#include "base/containers/PooledLockedList.h"
#include "world/objects/creature/Appearance.h"
#include "base/globals/AppearanceNames.h"
#include "base/globals/EntryObjects.h"
#include "base/globals/GameModeDefaults.h"
#include "base/globals/GameNames.h"
#include "base/globals/GlobalNumbers.h"
#include "base/globals/GraphicsNames.h"
#include "base/globals/MovementNames.h"
#include "base/globals/ShapeChangeForms.h"
#include "base/globals/WeaponStyles.h"
#include "base/math/AABB.h"
#include "base/math/MathConstants.h"
#include "base/names/NameEntryPool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using YDBase::YDString;

namespace
{
// Copies by length and not up to the first zero, so a stray zero inside the text would show in a
// comparison.
std::u16string Str(const YDString& s)
{
    return std::u16string(s.c_str(), s.Length());
}

// For arrays of string pointers. Copying into strings matters, because comparing the pointers
// would compare addresses and not text.
template <class Array>
std::vector<std::u16string> Names(const Array& names)
{
    std::vector<std::u16string> out;
    for (const char16_t* name : names)
        out.emplace_back(name);
    return out;
}

// A plain function is preferred over a template that matches equally well, so arrays of YDString
// come here and not to the loop above, which expects pointers.
std::vector<std::u16string> Names(const YDBase::YDDynArray<YDString>& names)
{
    std::vector<std::u16string> out;
    for (const YDString& name : names)
        out.push_back(Str(name));
    return out;
}

// Floats are compared by their bits: the derived values must be exactly what was stored.
uint32_t Bits(float f)
{
    // Comparing with == would let 0.0 pass for -0.0, whose bits differ. bit_cast also refuses to
    // compile if the two sizes are not the same.
    return std::bit_cast<uint32_t>(f);
}
}

TEST(GlobalsTablesTest, AppearancePartNamesAndTheirBounds)
{
    // The position in the array is the part number that GetEquipmentPartName takes, so the order
    // is as binding as the text.
    EXPECT_EQ(Names(Globals::EquipmentPartNames),
              (std::vector<std::u16string>{u"<chest>", u"GlovesM1", u"BootsM1", u"<main_weapon>", u"<offhand_weapon>",
                                           u"HelmetM1", u"CloakM1"}));
    EXPECT_EQ(Names(Globals::ChestPartNames), (std::vector<std::u16string>{u"ArmorM1", u"RobeM1", u"ClothesM1"}));
    EXPECT_EQ(Names(Globals::HeadPartNames),
              (std::vector<std::u16string>{u"FaceM1", u"EyesM1", u"HairM1", u"BeardM1", u"NeckM1", u"LashesM1"}));

    EXPECT_EQ(Str(Globals::GetEquipmentPartName(6)), u"CloakM1");
    // Valid parts run from 0 to 6. One past the end, far past it and negative all have to give an
    // empty name instead of reading outside the array.
    for (int32_t part : {7, 100, -1})
        EXPECT_TRUE(Globals::GetEquipmentPartName(part).IsEmpty());

    // The old text makes the clearing visible: after a failed lookup the caller must find an empty
    // name, not the previous one.
    YDString name(u"stale");
    EXPECT_TRUE(Globals::GetHeadPartName(5, name));
    EXPECT_EQ(Str(name), u"LashesM1");
    EXPECT_FALSE(Globals::GetHeadPartName(6, name));
    EXPECT_TRUE(name.IsEmpty());

    EXPECT_EQ(Globals::PartSuffixLength, 2);
    EXPECT_TRUE(Globals::EndsInPartSuffix(YDString(u"HelmetM1")));
    // This name is shorter than the suffix, so the length has to be checked before counting back
    // from the end.
    EXPECT_FALSE(Globals::EndsInPartSuffix(YDString(u"M")));
    // The suffix is matched exactly: "m1" does not count as "M1".
    EXPECT_FALSE(Globals::EndsInPartSuffix(YDString(u"Helmetm1")));
}

TEST(GlobalsTablesTest, ChestPartIsTheFirstChestNameTheModelHas)
{
    // Models as the set of part names they hold.
    auto has = [](void* model, const char16_t* part) {
        for (const char16_t* name : *static_cast<std::vector<const char16_t*>*>(model))
        {
            if (std::u16string(name) == part)
                return true;
        }
        return false;
    };
    // The clothes come first in this model, yet the robe is expected: the order of ChestPartNames
    // decides (ArmorM1, RobeM1, ClothesM1), not the order in which the model holds its parts.
    std::vector<const char16_t*> robeAndClothes{u"ClothesM1", u"RobeM1"};
    std::vector<const char16_t*> none{u"BootsM1"};
    std::vector<const char16_t*> all{u"ClothesM1", u"RobeM1", u"ArmorM1"};
    EXPECT_EQ(std::u16string(Globals::FindChestPart(has, &robeAndClothes)), u"RobeM1");
    EXPECT_EQ(std::u16string(Globals::FindChestPart(has, &all)), u"ArmorM1");
    // Boots are no chest part, so nothing matches and the caller gets null, which it has to check
    // before using the name.
    EXPECT_EQ(Globals::FindChestPart(has, &none), nullptr);
}

TEST(GlobalsTablesTest, MovementNamesListsAndIds)
{
    EXPECT_EQ(Names(Globals::GetShortMovementNames()),
              (std::vector<std::u16string>{u"walkf", u"walkb", u"runf", u"runleanl", u"runleanr"}));
    EXPECT_EQ(Names(Globals::GetLongMovementNames()),
              (std::vector<std::u16string>{u"walkf", u"walkfl", u"walkfr", u"walkb", u"walkbl", u"walkbr", u"runf"}));
    EXPECT_EQ((std::vector<std::u16string>{Globals::MotionName, Globals::TransitionName, Globals::RunName,
                                           Globals::WalkName, Globals::WalkBackwardName, Globals::WalkForwardName}),
              (std::vector<std::u16string>{u"Motion", u"Transition", u"Run", u"Walk", u"WalkBackward", u"WalkForward"}));

    // The ids are compared in table order, which is not sorted; code that searches these arrays
    // must not assume that it is.
    EXPECT_EQ(std::vector<int32_t>(std::begin(Globals::FirstMovementAnimationIds),
                                   std::end(Globals::FirstMovementAnimationIds)),
              (std::vector<int32_t>{70, 71, 72, 66, 65}));
    EXPECT_EQ(std::vector<int32_t>(std::begin(Globals::SecondMovementAnimationIds),
                                   std::end(Globals::SecondMovementAnimationIds)),
              (std::vector<int32_t>{56, 79, 78, 57, 52, 55, 54, 53}));
    // Each check is tried with an id from its own list and one found only in the other: 66 and 56
    // here, 53 and 70 below. 53 is the last entry of its list, so the search has to reach the end.
    EXPECT_TRUE(Globals::IsFirstMovementAnimationId(66));
    EXPECT_FALSE(Globals::IsFirstMovementAnimationId(56));
    EXPECT_TRUE(Globals::IsSecondMovementAnimationId(53));
    EXPECT_FALSE(Globals::IsSecondMovementAnimationId(70));
}

TEST(GlobalsTablesTest, GraphicsAndGameNames)
{
    // Every constant stands beside its text written out in full. Several constants share a text,
    // such as "Default", and are still checked one by one, so changing one of them cannot hide
    // behind another. Upper and lower case count as well: "Default_Black" but "default_missing".
    const std::vector<std::pair<const char16_t*, const char16_t*>> names = {
        {Globals::PhysicsMaterialObject, u"Physics.mao"},
        {Globals::PhysicsMaterialName, u"Default"},
        {Globals::LightmapTextureParameter, u"mml_tLightmap"},
        {Globals::LightmapOffsetAndScaleParameter, u"mml_vLightmapOffsetAndScale"},
        {Globals::FailedMaterialObjectReplacement, u"Default_Miss02"},
        {Globals::FallbackMaterialObject, u"Default_Miss01.mao"},
        {Globals::FallbackMaterialLibrary, u"Default_Missing.mat"},
        {Globals::MaterialObjectExtension, u".mao"},
        {Globals::BlackTexture, u"Default_Black"},
        {Globals::MaterialStateExtension, u".xml"},
        {Globals::DefaultMaterialStateFile, u"DefaultState.sta"},
        {Globals::CompiledShaderExtension, u".fxo"},
        {Globals::DefaultMaterialName, u"Default"},
        {Globals::BlackCubeMapTexture, u"default_blackcubemap"},
        {Globals::MissingTexture, u"default_missing"},
        {Globals::GpuMemoryOverTexture, u"gpumemoryover.dds"},
        {Globals::TextureResourceTypeName, u"dds"},
        {Globals::DefaultFontName, u"Arial"},
        {Globals::DefaultFontMaterialObject, u"Arial12.mao"},
        {Globals::DefaultFontFile, u"Arial12.fnt"},
        {Globals::FontDefaultName, u"Default"},
        {Globals::RootNodeName, u"Root"},
        {Globals::HeadBaseNodeName, u"headBase"},
        {Globals::NeckNodeName, u"Neck"},
        {Globals::MouthBaseNodeName, u"mouthBase"},
        {Globals::ModelHierarchyExtension, u".mmh"},
        {Globals::MeshExtension, u".msh"},
        {Globals::XmlSourceExtension, u".xml"},
        {Globals::PhysicsAssetExtension, u".phy"},
        {Globals::MorphExtension, u".mor"},
        {Globals::MorphNameAttribute, u"Name"},
        {Globals::TokenPathOpen, u"["},
        {Globals::TokenPathClose, u"]"},
        {Globals::TokenManagerName, u"TokenManager"},
        {Globals::DebugOptionsName, u"DebugOptions"},
        {Globals::CharStageName, u"char_stage"},
        {Globals::PartyPickerStageName, u"partypicker"},
        {Globals::CoarseSelectionActorName, u"CoarseSelectionActor"},
        {Globals::TintMaskColoursParameter, u"mml_vTintMaskColours"},
        {Globals::GlobalAmbientSoundPrefix, u"global_amb_"},
        {Globals::ScreenshotBaseName, u"Screenshot"},
        {Globals::ScreenshotExtension, u".jpg"},
        {Globals::CharGenModeName, u"CharGen"},
        {Globals::DepthOfFieldEffectName, u"qm_dof"},
        {Globals::FocusDistanceParameter, u"FocusDistance"},
        {Globals::AllLinesListName, u"all_lines_list"},
        {Globals::GuiSystemName, u"GUI"},
        {Globals::FloatyLayerName, u"FloatyLayer"},
        {Globals::PaperdollName, u"paperdoll"},
        {Globals::PlayerName, u"player"},
        {Globals::AddInsListMutexName, u"QuellmoorAddInsXML"},
    };
    // Both sides become strings first, since comparing two char16_t pointers would only compare
    // addresses.
    for (const auto& [actual, expected] : names)
        EXPECT_EQ(std::u16string(actual), std::u16string(expected));

    // These extensions carry their dot, unlike TextureResourceTypeName above, which is plain
    // "dds". Joining a name with the wrong one would lose the dot or double it.
    EXPECT_EQ(Names(Globals::TextureExtensions), (std::vector<std::u16string>{u".dds", u".tga", u".png", u".jpg"}));
    EXPECT_EQ(Names(Globals::MeshTextureParameters),
              (std::vector<std::u16string>{u"mml_tDiffuse", u"mml_tNormalMap", u"mml_tSpecularMask", u"mml_tTintMask",
                                           u"mml_tHeraldryMap"}));
    EXPECT_EQ(Names(Globals::HeadMorphNameParts),
              (std::vector<std::u16string>{u"uhm_", u"uem_", u"ulm_", u"_uhm_bas", u"_uem_bas", u"_ulm_bas", u"_har_",
                                           u"uh_", u"ul_", u"ue_"}));
    EXPECT_EQ(Names(Globals::FacialAnimationExtensions), (std::vector<std::u16string>{u".fxa", u".fxe"}));
}

TEST(GlobalsTablesTest, NumbersHoldTheirExactBits)
{
    // isinf accepts both infinities, so the sign needs a check of its own.
    EXPECT_TRUE(std::isinf(Globals::UnboundedLimit) && Globals::UnboundedLimit > 0.0f);
    const struct
    {
        float actual;
        float expected;
    } numbers[] = {
        {Globals::WorldMapBase, 36.0f},
        {Globals::WorldMapTravel, 34.2f},
        {Globals::LodDistanceFactor, 1.8848077f},
        {Globals::PartyPickerColour[0], 0.47058824f},
        {Globals::PartyPickerColour[1], 0.39215687f},
        {Globals::PartyPickerColour[2], 0.19607843f},
        {Globals::DegreesToRadians, 0.01745328f},
        {Globals::TreeWindMatrixDiagonal[2], 1.1f},
        {Globals::ExploreModeAttributesAtEntry.targetRadius, 40.0f},
    };
    // The expected value is printed on failure, because the bit patterns alone would not tell
    // which row went wrong.
    for (const auto& n : numbers)
        EXPECT_EQ(Bits(n.actual), Bits(n.expected)) << n.expected;
    // 34.2 has no exact binary form. Giving the pattern itself pins the rounding without relying
    // on how the compiler converts the literal in the table.
    EXPECT_EQ(Bits(Globals::WorldMapTravel), 0x4208CCCDu);

    const float scene[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // memcmp compares all 16 bytes, so a negative zero among the first three would fail although
    // it equals 0.0f.
    EXPECT_EQ(std::memcmp(Globals::SceneVectorInitial, scene, sizeof scene), 0);
    EXPECT_EQ(Globals::GameClientOne, 1);
}

TEST(GlobalsTablesTest, ExploreModeAndPartyPickerStartValues)
{
    const Globals::ExploreModeAttributes& a = Globals::ExploreModeAttributesAtEntry;
    EXPECT_EQ(a.guiTargetedPlayer, 0u);
    EXPECT_EQ(a.inTargetingMode, 0);
    EXPECT_EQ(a.crossHairPosX, -90);
    EXPECT_EQ(a.crossHairPosY, -90);
    // Here every bit is set, while guiTargetedPlayer starts at 0; the two id fields do not share a
    // start value.
    EXPECT_EQ(a.pendingTargetId, 0xFFFFFFFFu);
    // Zero bits mean positive zero, so a start value of -0.0 would fail.
    for (float f : {a.cameraPositionX, a.cameraPositionY, a.cameraOrientationY, a.cameraPivotPositionX,
                    a.cameraPivotPositionY})
        EXPECT_EQ(Bits(f), 0u);
    // The text ends in "ID" while the field is spelled pendingTargetId, so the one cannot be
    // derived from the other.
    EXPECT_EQ(std::u16string(Globals::PendingTargetIDName), u"PendingTargetID");
    EXPECT_EQ(std::u16string(Globals::CameraPivotPositionYName), u"CameraPivotPositionY");

    EXPECT_EQ(std::vector<int32_t>(std::begin(Globals::PartyPickerRecordAtEntry),
                                   std::end(Globals::PartyPickerRecordAtEntry)),
              (std::vector<int32_t>{0, 0, 0, 0, 1, 1, -1, 1, 0, -1}));
    EXPECT_EQ(std::vector<uint32_t>(std::begin(Globals::FloatyPoolBlockSizes), std::end(Globals::FloatyPoolBlockSizes)),
              (std::vector<uint32_t>{12, 12, 5, 5, 5, 2}));
    // The order is part of the table: 0x5A461 comes last although it is smaller than the two ids
    // before it.
    EXPECT_EQ(std::vector<uint32_t>(std::begin(Globals::InputNameStringIds), std::end(Globals::InputNameStringIds)),
              (std::vector<uint32_t>{0x5A460, 0x5B226, 0x5B227, 0x5A461}));
}

TEST(GlobalsTablesTest, FormsAnswerOnlyWhenTheirResourcesArePresent)
{
    // The three arrays run in parallel, one position for each row of the table. The loop below
    // goes up to FormCount, so a form added to the table needs an entry in all three, or the loop
    // reads past their end.
    const int32_t ids[] = {100080, 100081, 100083, 100084, 17008, 17010, 91, 93, 1004};
    const char16_t* archives[] = {u"GolemForm.rim", u"MouseForm.rim", u"BurningForm.rim", u"SpiritForm.rim",
                                  u"SpiderForm.rim", u"BearForm.rim", u"SummonBear.rim", u"SummonSpider.rim",
                                  u"SummonWolf.rim"};
    const char16_t* templates[] = {u"", u"", u"", u"", u"", u"", u"bear_black.utc", u"spider_poisonous.utc",
                                   u"wolf.utc"};
    Globals::FormsTable table;
    for (int32_t i = 0; i < Globals::FormCount; ++i)
    {
        const Globals::FormRow& row = table.GetRow(i);
        EXPECT_EQ(row.id, ids[i]);
        EXPECT_EQ(std::u16string(row.moduleArchive), archives[i]);
        EXPECT_EQ(std::u16string(row.creatureTemplate), templates[i]);
        // A new table knows every form but has none marked as present.
        EXPECT_FALSE(row.present);
    }

    // Row 91 exists, but a lookup skips rows that are not present, so both searches give null
    // until SetPresent is called.
    EXPECT_EQ(table.FindById(91), nullptr);
    EXPECT_EQ(table.FindByTemplate(YDString(u"bear_black.utc")), nullptr);
    // SetPresent finds a row whether or not it is present, otherwise no row could ever be switched
    // on. Its result tells whether the id exists: 92 falls between 91 and 93 and matches no row.
    EXPECT_TRUE(table.SetPresent(91, true));
    EXPECT_FALSE(table.SetPresent(92, true));
    ASSERT_NE(table.FindById(91), nullptr);
    EXPECT_EQ(std::u16string(table.FindById(91)->moduleArchive), u"SummonBear.rim");
    // The template name is matched without regard to case, and both lookups lead to the very same
    // row, not to equal copies.
    EXPECT_EQ(table.FindByTemplate(YDString(u"BEAR_BLACK.utc")), table.FindById(91));
    EXPECT_EQ(table.FindByTemplate(YDString()), nullptr); // shape changes have no template
    // Presence is kept for each row: marking 91 leaves 93 hidden.
    EXPECT_EQ(table.FindById(93), nullptr);
}

TEST(GlobalsTablesTest, WeaponStyleFollowsTheEquipment)
{
    struct Case
    {
        Globals::EquippedWeapons weapons;
        int32_t style;
        const char16_t* base;
        const char16_t* overlay;
        int32_t number;
    };
    // The weapon fields read as main hand filled, its kind, the style test, off hand filled, its
    // kind. Kind 2 is a weapon, and kind 3 in the off hand is a shield. The third row has a weapon
    // in the off hand, which alone would give style 3 as in the fifth row, but the style test is
    // asked first and gives 2.
    const Case cases[] = {
        {{false, 0, false, false, 0}, -1, u"", u"", 0},               // nothing in the main hand
        {{true, 1, false, false, 0}, -1, u"", u"", 0},                // main hand not a weapon
        {{true, 2, true, true, 2}, 2, u"TW.anb", u"TWOverlay.anb", 337}, // style test wins
        {{true, 2, false, true, 3}, 1, u"WS.anb", u"WSOverlay.anb", 336},
        {{true, 2, false, true, 2}, 3, u"DW.anb", u"DWOverlay.anb", 338},
        {{true, 2, false, false, 0}, 0, u"OW.anb", u"OWOverlay.anb", 336},
        {{true, 2, false, true, 7}, -1, u"", u"", 0},                 // off hand neither weapon nor shield
    };
    for (const Case& c : cases)
    {
        const int32_t style = Globals::SelectWeaponStyle(c.weapons);
        EXPECT_EQ(style, c.style);
        // The style goes straight into both lookups, -1 included, so they must accept -1 and
        // answer with empty bank names and the number 0.
        const Globals::WeaponStyleBanks& banks = Globals::GetWeaponStyleBanks(style);
        EXPECT_EQ(std::u16string(banks.baseBank), c.base);
        EXPECT_EQ(std::u16string(banks.overlayBank), c.overlay);
        // The number does not identify the style: 0 and 1 both give 336, so it cannot be turned
        // back into one.
        EXPECT_EQ(Globals::GetWeaponStyleNumber(style), c.number);
    }
    // The styles run from 0 to 3. A number beyond them gets the entry for no style instead of a
    // read past the table.
    EXPECT_EQ(Globals::GetWeaponStyleBanks(9).style, -1);
}

TEST(GlobalsTablesTest, OwnersBuildWithTheNumbersOfTheTables)
{
    // The objects themselves, not the constants: a pool built by its owner's defaults holds the
    // first block the table gives, whatever number the table holds.
    YDBase::NameEntryPool names;
    // No name has been added yet, so the count is the pool's first block and not the number of
    // names in use.
    EXPECT_EQ(names.GetEntryCount(), Globals::StringIdEntryPoolBlockSize);
    // Ties the pool's own constant to the table when the test is compiled, so changing only one of
    // them stops the build.
    static_assert(YDBase::NameEntryPool::FirstBlockEntries == Globals::StringIdEntryPoolBlockSize);
    PooledListNodePool nodes;
    // The same pair of checks for the list nodes: the object at run time, the constant at compile
    // time.
    EXPECT_EQ(nodes.GetNodeCount(), Globals::PooledListNodePoolBlockSize);
    static_assert(PooledListNodePool::InitialNodes == Globals::PooledListNodePoolBlockSize);
    // The table's own numbers.
    EXPECT_EQ(Globals::StringIdEntryPoolBlockSize, 1024u);
    EXPECT_EQ(Globals::PooledListNodePoolBlockSize, 32u);

    // An empty box starts at the unbounded limit, and degrees convert by the math library's factor.
    Math::AABB box;
    const float point[3] = {1.0f, 2.0f, 3.0f};
    // The coordinates are passed along with a count of 0. Had the point been taken in, the minimum
    // x would be 1 and not the limit.
    ASSERT_TRUE(box.FromPoints(std::as_bytes(std::span(point)), sizeof(point), 0));
    // The empty box is inside out, its minimum at plus infinity and its maximum at minus infinity.
    // Any finite point is then below the one and above the other, so the first point needs no
    // special case.
    EXPECT_EQ(box.GetMin().x, Globals::UnboundedLimit);
    EXPECT_EQ(box.GetMax().x, -Globals::UnboundedLimit);
    // Both must hold the same float, 0.01745328. Working out pi / 180 anew gives about 0.01745329,
    // a neighbouring value with other bits, so neither side can be replaced by the computed
    // quotient.
    EXPECT_EQ(Bits(Globals::DegreesToRadians), Bits(Math::RadiansPerDegree));
}
