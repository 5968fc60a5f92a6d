// The hero file: a hero with every kind of field written and read back, by the engine's reader
// and by an independent GFF V4.0 reader that sees the header, the definitions in their order and
// the values; empty lists left out; the head read back onto a paperdoll; and damaged files of
// every kind refused whole, as the pre-made heroes' reader meets them.

#include "gui/chargen/core/HeroFile.h"

#include "base/app/services/IGraphicsStructures.h"
#include "base/binary/LittleEndian.h"
#include "graphics/scene/Morph.h"
#include "gui/chargen/core/HeadMorph.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4StructView.h"
#include "tests/messages/smartdata/SmartDataFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace HeroFileTestLocal
{
using GUI::HeroFileChoices;
using YDBase::YDString;

// Every target exists.
class AnyMorphManager final : public Graphics::IGraphicsStructuresManager
{
public:
    // Takes the place of the installed manager until this object ends, then the destructor puts
    // the earlier one back.
    AnyMorphManager() : m_previous(Install(this)) {}
    ~AnyMorphManager() override { Install(m_previous); }
    // Makes a new morph at each call and never returns null, so no target is lost from a head for
    // want of a morph.
    MorphReference GetMorph(const YDString& name) override
    {
        auto morph = std::make_shared<GraphicsStructures::Morph>();
        morph->SetName(name);
        return morph;
    }

private:
    IGraphicsStructuresManager* m_previous;
};

GUI::HeadMorphDescription SampleHead()
{
    GUI::HeadMorphDescription head;
    // Part 3 is empty on purpose: it must keep its place in the list, so that the parts behind it
    // do not move up.
    head.parts = {u"hm_head", u"hm_eyes", u"hm_hair_03", u"", u"hm_lashes", u"hm_teeth"};
    // Twelve tints, with empty ones in the middle and at the end; they have to come back as empty
    // and not be skipped.
    head.tints = {u"skin_02", u"",      u"eyes_blue", u"hair_red", u"", u"",
                  u"tat_1",   u"tat_1", u"tat_1",     u"tat_1",    u"", u""};
    // The morph reference stays null because the file holds just a target's name and weight.
    head.targets = {{u"UH_UHM_BASa_0", nullptr, 0.25f}, {u"uh_jaw_wide", nullptr, 0.75f}};
    head.floatParameters = {{u"FaceM1", u"mml_vTintMaskColours", 1, 0.5f}};
    head.vectorParameters = {{u"FaceM1", u"g_vFacialHairColour", 0, {0.08f, 0.04f, 0.05f, 1.0f}}};
    head.textureParameters = {{u"FaceM1", u"mml_tDiffuse", u"skin_02_d"}};
    return head;
}

HeroFileChoices SampleChoices()
{
    HeroFileChoices choices;
    choices.gender = 2;
    choices.race = 3;
    choices.heroClass = 1;
    choices.background = 7;
    choices.name = u"Ysolde";
    // Not in ascending order, so a writer or reader that sorted the abilities would be noticed.
    choices.abilities = {40, 12, 33};
    // Written ascending by attribute id.
    choices.attributePoints = {{5, 2}, {1, 3}, {3, -1}};
    // Two equal values both stay.
    choices.portraitValues = {0.5f, 0.5f, 0.6f, 0.0f, -1.25f, 3.0f, 0.75f};
    choices.baseHead = u"hm_head_02";
    return choices;
}

// Floats are compared exactly, which works because the file stores them as 32-bit values without
// rounding. A field added to HeroFileChoices must be added here as well, or a difference in it
// would go unseen.
bool SameChoices(const HeroFileChoices& a, const HeroFileChoices& b)
{
    return a.gender == b.gender && a.race == b.race && a.heroClass == b.heroClass && a.background == b.background &&
           a.name == b.name && a.abilities == b.abilities && a.attributePoints == b.attributePoints &&
           a.portraitValues == b.portraitValues && a.baseHead == b.baseHead;
}

// Collects what the command prints to standard output. The exit status is not passed on: a command
// that cannot start or that fails shows up as missing or different text in the comparison.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    // fread gives 0 at the end of the output, which ends the loop; a short last block is still
    // added with its true length.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string Outline(const QmTest::ScratchFolder& folder, const std::vector<uint8_t>& bytes)
{
    // The string is built from a pair of iterators, so zero bytes inside the file are kept.
    const std::string path = folder.Write("hero.chr", std::string(bytes.begin(), bytes.end()));
    return RunCommand("python3 '" QM_SOURCE_DIR "/tests/gui/chargen/core/gff4_outline.py' '" + path + "'");
}

// The data offset of a list field of a struct that the view stands on.
uint32_t ListWordAt(const GFF4StructView& view, uint32_t label)
{
    // Reads the raw word in the struct's slot without following it. That lets a test tell a list
    // that was left out, marked NoOffset, from one written with a count of 0.
    return view.ReadFieldWord(view.GetStructDef().FindField(label));
}
}

using namespace HeroFileTestLocal;

TEST(HeroFile, EveryChoiceReadsBackAndAnIndependentReaderSeesTheLayout)
{
    const std::vector<uint8_t> bytes = GUI::BuildHeroFile(SampleHead(), SampleChoices());
    ASSERT_FALSE(bytes.empty());
    HeroFileChoices read;
    YDString reason;
    ASSERT_TRUE(GUI::ReadHeroFileChoices(bytes.data(), bytes.size(), read, reason));
    HeroFileChoices expected = SampleChoices();
    // The one difference from the input: the points come back ordered by attribute id, so 5, 1, 3
    // becomes 1, 3, 5 with each value still beside its id.
    expected.attributePoints = {{1, 3}, {3, -1}, {5, 2}};
    EXPECT_TRUE(SameChoices(read, expected));

    // The two "mat4" definitions are told apart by their index alone; the top struct sits at 0.
    QmTest::ScratchFolder folder;
    // The order of the definitions is part of the format, since fields refer to them by index:
    // counted from 0, the vector "mat4" is 3, the texture "mat4" 4, MOP 5 and APPR 7. The
    // damaged-file test patches by these numbers. Empty strings appear as null in the outline.
    EXPECT_EQ(
        Outline(folder, bytes),
        "GFF  V4.0 PC   CHAR V0.1\n"
        "TOP : 250100 250101 250109\n"
        "mod : 23016 23017\n"
        "mat : 23009 23010 23011 23012\n"
        "mat4: 23009 23010 23011 23013\n"
        "mat4: 23019 23020 23021\n"
        "MOP : 23000 23001 23008 23014 23015 23018 23022\n"
        "ABLT: 250110 250111\n"
        "APPR: 250102 250103 250104 250105 250106 250107 250108 250112\n"
        R"({"250100": {"23000": ["hm_head", "hm_eyes", "hm_hair_03", null, "hm_lashes", "hm_teeth"], )"
        R"("23001": ["skin_02", null, "eyes_blue", "hair_red", null, null, "tat_1", "tat_1", "tat_1", "tat_1", null, null], )"
        R"("23008": "Head_Morph", "23014": [{"23009": "FaceM1", "23010": "mml_vTintMaskColours", "23011": 1, "23012": 0.5}], )"
        R"("23015": [{"23009": "FaceM1", "23010": "g_vFacialHairColour", "23011": 0, "23013": [0.08, 0.04, 0.05, 1.0]}], )"
        R"("23018": [{"23016": "UH_UHM_BASa_0", "23017": 0.25}, {"23016": "uh_jaw_wide", "23017": 0.75}], )"
        R"("23022": [{"23019": "FaceM1", "23020": "mml_tDiffuse", "23021": "skin_02_d"}]}, )"
        R"("250101": {"250102": 2, "250103": 3, "250104": 1, "250105": 7, )"
        R"("250106": [{"250110": 1, "250111": 3}, {"250110": 3, "250111": -1}, {"250110": 5, "250111": 2}], )"
        R"("250107": [40, 12, 33], "250108": "Ysolde", "250112": [0.5, 0.5, 0.6, 0.0, -1.25, 3.0, 0.75]}, )"
        R"("250109": "hm_head_02"})"
        "\n");
}

TEST(HeroFile, EmptyListsAreLeftOutAndThePortraitAlwaysHoldsSeven)
{
    GUI::HeadMorphDescription head;
    HeroFileChoices choices;
    choices.name = u"Plain";
    // One value is given and seven are expected back, the other six filled with 0.
    choices.portraitValues = {1.0f};
    const std::vector<uint8_t> bytes = GUI::BuildHeroFile(head, choices);
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4StructView appr = root.GetFieldView(root.GetStructDef().FindField(GUI::HeroFileLabel::Choices));
    const GFF4StructView mop = root.GetFieldView(root.GetStructDef().FindField(GUI::HeroFileLabel::Head));
    using namespace GUI::HeroFileLabel;
    // The slot itself must hold the marker; a reader that saw just an empty list could not show
    // that nothing was written.
    for (const uint32_t label : {Abilities, AttributePoints})
        EXPECT_EQ(ListWordAt(appr, label), GFF4::NoOffset) << label;
    for (const uint32_t label : {Targets, FloatParameters, VectorParameters, TextureParameters})
        EXPECT_EQ(ListWordAt(mop, label), GFF4::NoOffset) << label;
    // Six parts and twelve tints of a fresh description, though all empty.
    EXPECT_EQ(mop.GetListByLabel(Parts).GetCount(), 6u);
    EXPECT_EQ(mop.GetListByLabel(Tints).GetCount(), 12u);

    HeroFileChoices read;
    YDString reason;
    ASSERT_TRUE(GUI::ReadHeroFileChoices(bytes.data(), bytes.size(), read, reason));
    EXPECT_TRUE(read.abilities.empty());
    EXPECT_TRUE(read.attributePoints.empty());
    EXPECT_EQ(read.portraitValues, (std::vector<float>{1.0f, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(read.baseHead.IsEmpty());
}

TEST(HeroFile, TheHeadReadsBackOntoAPaperdoll)
{
    // Installed before the head is read, because the reader asks the manager for a morph for each
    // target.
    AnyMorphManager manager;
    GUI::IPaperdollWorld world;
    // No creature is shown and the head is not reset, so there are no default tints or parameters.
    // That is why empty tints stay empty here and the parameter lists hold just what the file
    // brings.
    GUI::GUIPaperdoll paperdoll(-1, -1, world);
    const std::vector<uint8_t> bytes = GUI::BuildHeroFile(SampleHead(), SampleChoices());
    // HeroFileHeadStruct gives a view into the bytes, which therefore have to outlive the call.
    // The hero file's head has the same layout as a head file's, so the same reader takes both.
    ASSERT_TRUE(paperdoll.ReadMorphDescription(GUI::HeroFileHeadStruct(bytes.data(), bytes.size()), false));
    const GUI::HeadMorphDescription& read = paperdoll.GetHeadMorph();
    const GUI::HeadMorphDescription expected = SampleHead();
    EXPECT_EQ(read.parts, expected.parts);
    EXPECT_EQ(read.tints, expected.tints);
    ASSERT_EQ(read.targets.size(), 2u);
    EXPECT_EQ(read.targets[1].name, YDString(u"uh_jaw_wide"));
    EXPECT_FLOAT_EQ(read.targets[1].weight, 0.75f);
    ASSERT_EQ(read.floatParameters.size(), 1u);
    EXPECT_FLOAT_EQ(read.floatParameters[0].value, 0.5f);
    ASSERT_EQ(read.vectorParameters.size(), 1u);
    EXPECT_FLOAT_EQ(read.vectorParameters[0].value.y, 0.04f);
    ASSERT_EQ(read.textureParameters.size(), 1u);
    EXPECT_EQ(read.textureParameters[0].texture, YDString(u"skin_02_d"));
}

TEST(HeroFile, DamagedFilesAreRefusedWholeWithTheirReason)
{
    const std::vector<uint8_t> good = GUI::BuildHeroFile(SampleHead(), SampleChoices());
    const GFF4StructView root = GFF4StructView::GetRootStruct(good.data(), good.size());
    const GFF4StructView appr = root.GetFieldView(root.GetStructDef().FindField(GUI::HeroFileLabel::Choices));
    // List offsets are counted from the start of the data block, not of the file, so this has to
    // be added to reach a byte in the buffer.
    const uint32_t dataOffset = YDBase::LoadLE<uint32_t>(good.data() + GFF4::HeaderDataOffset);
    // The file position of the abilities list, where its count comes first. Overwriting this word
    // changes the count and leaves the entries alone.
    const uint32_t abilities = dataOffset + ListWordAt(appr, GUI::HeroFileLabel::Abilities);
    // The choices struct's place in the file. Together with a field's offset it locates the word
    // that points at the list.
    const size_t apprSlot = static_cast<size_t>(appr.GetAddress() - good.data());
    const GFF4FieldRef abilitiesField = appr.GetStructDef().FindField(GUI::HeroFileLabel::Abilities);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // A piece of the expected message and not the whole, so the wording around it can change.
        const char* reason;
    };
    std::vector<Case> cases;
    // Starts from the undamaged file each time and changes four bytes, so a case has one fault and
    // its reason is not hidden by another.
    const auto patched = [&](size_t at, uint32_t value)
    {
        std::vector<uint8_t> bytes = good;
        YDBase::StoreLE<uint32_t>(bytes.data() + at, value);
        return bytes;
    };
    // 28 bytes are refused as a bad header. One byte more gets past that check in the next case
    // and is then refused as cut.
    cases.push_back({"28 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 28), "header"});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 29), "cut"});
    cases.push_back({"cut in the data", std::vector<uint8_t>(good.begin(), good.end() - 40), "past the end"});
    cases.push_back({"not GFF", patched(GFF4::HeaderMagic, YDBase::FourCC("GFX ")), "GFF V4.0"});
    cases.push_back({"another type", patched(GFF4::HeaderFileType, YDBase::FourCC("UTC ")), "V0.1"});
    cases.push_back({"another version", patched(GFF4::HeaderFileTypeVersion, YDBase::FourCC("V0.2")), "V0.1"});
    // 100000 abilities of four bytes would need 400000 bytes, far beyond the end of the file.
    cases.push_back({"a count past the data", patched(abilities, 100000), "count"});
    cases.push_back(
        {"an offset past the data", patched(apprSlot + abilitiesField->offset, 0x7FFFFFF0u), "past the end"});
    // The choices' definition (index 7) under another label.
    cases.push_back({"a foreign struct", patched(GFF4::HeaderSize + 7 * GFF4::DefinitionSize, YDBase::FourCC("APPX")),
                     "not the hero file's"});
    // The texture list's field pointing at the vector parameters' "mat4".
    {
        std::vector<uint8_t> bytes = good;
        // MOP is definition 5. Its field count lies 4 bytes in and the file position of its field
        // table 8 bytes in; a table entry takes 12 bytes, the label first and the type word next.
        const uint8_t* mop = bytes.data() + GFF4::HeaderSize + 5 * GFF4::DefinitionSize;
        const uint32_t table = YDBase::LoadLE<uint32_t>(mop + 8);
        const uint32_t count = YDBase::LoadLE<uint32_t>(mop + 4);
        for (uint32_t f = 0; f < count; ++f)
        {
            uint8_t* entry = bytes.data() + table + 12 * f;
            if (YDBase::LoadLE<uint32_t>(entry) == GUI::HeroFileLabel::TextureParameters)
                YDBase::StoreLE<uint32_t>(entry + 4, GFF4::ListFlag | GFF4::StructFlag | 3u);
        }
        cases.push_back({"the mat4 taken by label", bytes, "fields"});
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Filled before the read, so a reader that cleared the choices before finding the damage
        // would be caught.
        HeroFileChoices choices = SampleChoices();
        YDString reason;
        EXPECT_FALSE(GUI::ReadHeroFileChoices(c.bytes.data(), c.bytes.size(), choices, reason));
        EXPECT_TRUE(SameChoices(choices, SampleChoices())) << "the choices stay as they were";
        const std::string text(reason.ToMultiByte().c_str());
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The head is refused as well, even where the damage lies in the choices: a file counts as
        // a whole or not at all.
        EXPECT_TRUE(GUI::HeroFileHeadStruct(c.bytes.data(), c.bytes.size()).IsEmpty());
    }
}

TEST(HeroFile, LoadingIntoCharDataNamesItAndTellsEachListOnce)
{
    QmTest::ScriptFolder folder;
    HeroFileChoices choices = SampleChoices();
    // 12 is there twice, to show that the loaded data keeps an ability once.
    choices.abilities = {12, 40, 12};
    const std::vector<uint8_t> bytes = GUI::BuildHeroFile(SampleHead(), choices);
    folder.Add("ysolde.chr", std::string(bytes.begin(), bytes.end()));
    // Just the first 28 bytes, the same cut that the damaged-file test expects to be refused.
    folder.Add("broken.chr", std::string(bytes.begin(), bytes.begin() + 28));

    GUI::GUIPaperdoll::CharData data;
    SmartDataTest::RecordingObserver observer;
    // Members are found by the checksum of their name. The three lists are watched so that the
    // number of notices can be counted during one load.
    for (const char16_t* name : {u"Abilities", u"AttributeIDs", u"AttributePoints"})
        observer.Watch(data.GetMember(Crc32Wide(name))->GetObservable());
    ASSERT_TRUE(GUI::LoadHeroFileData(YDString(u"ysolde.chr"), data));
    // Three lists and three notices: a list is told once when it is complete, not again for each
    // entry added.
    EXPECT_EQ(observer.sources.size(), 3u);
    EXPECT_EQ(data.GetFilename(), YDString(u"ysolde.chr"));
    EXPECT_EQ(data.GetName(), YDString(u"Ysolde"));
    EXPECT_EQ(data.GetGender(), 2);
    EXPECT_EQ(data.GetBackground(), 7);
    EXPECT_EQ(data.GetAbilities(), (std::vector<int32_t>{12, 40}));
    // Ids and points are two lists read side by side: the same position belongs together, so id 3
    // has -1 point and id 5 has 2.
    EXPECT_EQ(data.GetAttributeIds(), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(data.GetAttributePoints(), (std::vector<int32_t>{3, -1, 2}));
    EXPECT_EQ(data.GetPortraitValues().size(), 7u);

    // A copy keeps everything; a refused or missing file leaves the data as it was.
    const GUI::GUIPaperdoll::CharData copy(data);
    EXPECT_EQ(copy.GetAttributePoints(), data.GetAttributePoints());
    EXPECT_EQ(copy.GetFilename(), data.GetFilename());
    // A fresh object, so an empty file name and no abilities afterwards show that neither failed
    // load wrote to it.
    GUI::GUIPaperdoll::CharData untouched;
    EXPECT_FALSE(GUI::LoadHeroFileData(YDString(u"broken.chr"), untouched));
    EXPECT_FALSE(GUI::LoadHeroFileData(YDString(u"missing.chr"), untouched));
    EXPECT_TRUE(untouched.GetFilename().IsEmpty());
    EXPECT_TRUE(untouched.GetAbilities().empty());
}
