// Triggers in a hand-built area with a recording audio director: the crossing rule and the nearest
// outline point, template labels of the kinds, the save structs and what a load takes back from
// them, nested reverb zones, music zones and the reverb preset at a point.
#include "base/app/services/ISystems.h"
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScopedAppService.h"
#include "world/areas/CCArea.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace TriggerTestLocal
{
namespace
{
// Each call becomes one string in a single list, so a test can compare the order and the number of
// calls across reverb and music together.
struct RecordingAudio final : Ydrin::IAudioDirector
{
    void SetReverbPreset(const YDBase::YDString& name, float, float) override
    {
        // The two floats are dropped, so expectations on reverb name the preset alone.
        calls.push_back("reverb " + std::string(name.ToNarrow().c_str()));
    }
    void SetMusicState(int32_t state, float delay) override
    {
        // std::to_string prints a float with six decimals, which is why a delay of 0 is expected
        // as "music 2 0.000000".
        calls.push_back("music " + std::to_string(state) + " " + std::to_string(delay));
    }
    std::vector<std::string> calls;
};

// Stands in for the world's services for as long as it lives. The constructor keeps what Install
// returns and the destructor installs it again, so instances must be destroyed in the reverse
// order of their creation.
struct PlayerIs final : WorldObjectServices
{
    PlayerIs() { previous = Install(this); }
    ~PlayerIs() override { Install(previous); }
    ObjectId GetPlayerCreatureId() override { return player; }
    int32_t GetGameMode() override { return mode; }
    WorldObjectServices* previous = nullptr;
    ObjectId player = InvalidObjectId;
    int32_t mode = 0;
};

// A GFF V3.2 struct read back through the resource reader.
struct Gff32Data
{
    // Members are initialised in the order of their declaration, so bytes has to stay above gff:
    // the reader's constructor takes a pointer into the member copy, not into the argument.
    explicit Gff32Data(const std::vector<uint8_t>& bytes_) : bytes(bytes_), gff(bytes.data(), bytes.size(), "UTT ")
    {
        gff.GetTopLevelStruct(&top);
    }
    std::vector<uint8_t> bytes;
    CResGFF gff;
    CResStruct top;
};

uint32_t FloatBits(float value)
{
    // memcpy takes over the bit pattern where a cast would convert the value: 1.0f gives
    // 0x3F800000, not 1.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A template of the square (0,0), (10,0), (10,10), (0,10) with `extra` labels on the top struct.
template <class Extra>
std::vector<uint8_t> SquareTemplate(Extra extra)
{
    Gff32Test::Builder gff;
    // Index 0 is the top struct; the indices that AddStruct returns are those of the corner
    // elements.
    gff.String(0, "Tag", "zone");
    const float points[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<uint32_t> elements;
    for (const auto& point : points)
    {
        const uint32_t element = gff.AddStruct(3);
        gff.Word(element, "XPoint", GFF32::TypeFLOAT, FloatBits(point[0]));
        gff.Word(element, "YPoint", GFF32::TypeFLOAT, FloatBits(point[1]));
        elements.push_back(element);
    }
    gff.List(0, "Geometry", elements);
    // Runs after the tag and the outline are written, so a test adds its labels to index 0 and
    // need not repeat the geometry.
    extra(gff);
    return gff.Write("UTT ");
}

struct Triggers : testing::Test
{
    // The first member of the fixture, so the object array exists before the area registers and is
    // destroyed after it. The triggers are locals of the test bodies and are gone before any
    // member is.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    RecordingAudio audio;
    // Holds the address of audio, so it stays declared below it and is destroyed first.
    QmTest::ScopedAppService<Ydrin::IAudioDirector> audioService{&Ydrin::AppServices::audio, &audio};
    PlayerIs game;
    CCArea area{YDBase::YDString(u"zones"), InvalidObjectId};

    // Goes the whole way from built bytes through the reader into a new T. The reader and its
    // bytes end with this function, so the returned trigger is used without them.
    template <class T, class Extra>
    std::unique_ptr<T> Load(Extra extra)
    {
        Gff32Data data(SquareTemplate(extra));
        auto trigger = std::make_unique<T>(InvalidObjectId);
        trigger->LoadFromGffStruct(data.gff, data.top, 1);
        return trigger;
    }
    template <class T>
    std::unique_ptr<T> Load()
    {
        return Load<T>([](Gff32Test::Builder&) {});
    }
    // Saves the trigger into a document whose root has one field, label 1, holding the struct of
    // the trigger's kind. The order is fixed: the kinds' structs are declared first so that an
    // index can be asked for, the root refers to that index, and the schema is applied before the
    // struct is fetched. Callers must keep the document while they read structs from it.
    static std::unique_ptr<GFF4Document> SaveDocument(CCTrigger& trigger)
    {
        auto document = std::make_unique<GFF4Document>();
        CCTrigger::DeclareSaveStructs(*document);
        GFF4StructDefinition root(0x544F4F52u);
        root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(trigger.GetSaveStructIndex(*document)));
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_GE(document->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(document->ApplySchema());
        GFF4Struct data = document->GetRootStruct().GetStruct(1);
        // data is only a handle: what is written through it is read later from the returned
        // document.
        trigger.SaveToGff(data);
        return document;
    }
};

TEST_F(Triggers, TheCrossingRuleDecidesEdgesAndPointsBelowAVertex)
{
    auto square = Load<CCTrigger>();
    ASSERT_EQ(square->GetVertices().size(), 4u);
    struct Case
    {
        float x;
        float y;
        bool inside;
    };
    // The outline is not treated alike on all sides: the bottom edge at y = 0 is in, while the top
    // at y = 10 and the sides at x = 0 and x = 10 are out.
    const Case cases[] = {
        {5, 5, true},   {5, 0, true},    {5, 10, false}, {0, 5, false}, {10, 5, false}, {5, 15, false},
        {15, 5, false}, {-1, 5, false},
        // Straight below the corner (10, 0): the vertex counts once more, so the rule says in.
        {10, -5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square->IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_TRUE(square->ContainsPoint({5.0f, 5.0f, 100.0f})) << "height plays no part";
    CCTrigger empty(InvalidObjectId);
    EXPECT_FALSE(empty.IsPointInside(0, 0));
    // Starts at ones, so a GetBounds that left its arguments alone for an empty outline would sum
    // to 4 and fail.
    float box[4] = {1, 1, 1, 1};
    empty.GetBounds(box[0], box[1], box[2], box[3]);
    EXPECT_EQ(box[0] + box[1] + box[2] + box[3], 0.0f);
    // The lower bounds come first and the upper ones after them, hence 0, 0, 10, 10.
    square->GetBounds(box[0], box[1], box[2], box[3]);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{0, 0, 10, 10}));
}

TEST_F(Triggers, TheNearestOutlinePointSurvivesARepeatedVertex)
{
    CCTrigger trigger(InvalidObjectId);
    // The repeated first vertex makes an edge of length zero. Projecting a point onto it by
    // dividing by the squared length would be 0 / 0, and the NaN could spoil the comparison of
    // distances.
    trigger.SetRelativeVertices({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const Math::Vector3f below = trigger.GetNearestBoundaryPoint({5.0f, -3.0f, 0.0f});
    EXPECT_EQ(below, Math::Vector3f(5.0f, 0.0f, 0.0f));
    // The point lies before the start of both edges that meet at (0, 0), so the projection has to
    // stop at the corner instead of running on along the edge's line.
    const Math::Vector3f corner = trigger.GetNearestBoundaryPoint({-2.0f, -2.0f, 0.0f});
    EXPECT_EQ(corner, Math::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(trigger.GetNearestBoundaryPoint({12.0f, 5.0f, 0.0f}), Math::Vector3f(10.0f, 5.0f, 0.0f));
    // Without an outline the answer is the origin, not the point asked about.
    CCTrigger none(InvalidObjectId);
    EXPECT_EQ(none.GetNearestBoundaryPoint({3, 3, 3}), Math::Vector3f(0, 0, 0));
}

TEST_F(Triggers, TemplateLabelsOfTheKinds)
{
    // Heights of 0 and -1 load as 0.1, while 0.5 is kept as it stands.
    for (const auto& [height, expected] : std::vector<std::pair<float, float>>{{0.0f, 0.1f}, {-1.0f, 0.1f}, {0.5f, 0.5f}})
    {
        auto trigger = Load<CCTrigger>([height](Gff32Test::Builder& gff) {
            gff.Word(0, "HighlightHeight", GFF32::TypeFLOAT, FloatBits(height));
        });
        EXPECT_FLOAT_EQ(trigger->GetHighlightHeight(), expected) << height;
    }
    auto trap = Load<CCTriggerTrap>([](Gff32Test::Builder& gff) {
        gff.Word(0, "TrapDetection", GFF32::TypeBYTE, 12);
        gff.Word(0, "TrapDisarmable", GFF32::TypeBYTE, 1);
    });
    EXPECT_EQ(trap->GetDetection(), 12);
    EXPECT_TRUE(trap->IsDisarmable());
    EXPECT_FALSE(trap->IsDetectable()) << "a missing label reads 0";
    auto music = Load<CCTriggerAudioMusicVolume>([](Gff32Test::Builder& gff) {
        gff.Word(0, "EnterState", GFF32::TypeINT, 3);
        // The label holds whole milliseconds and the getter gives seconds: 1500 reads as 1.5.
        gff.Word(0, "EnterStateDelay", GFF32::TypeINT, 1500);
    });
    EXPECT_EQ(music->GetEnterState(), 3);
    EXPECT_FLOAT_EQ(music->GetEnterStateDelay(), 1.5f);
}

TEST_F(Triggers, ASaveKeepsTheOutlineButNotTheTemplateValuesOfTrapsAndTransitions)
{
    auto trap = Load<CCTriggerTrap>([](Gff32Test::Builder& gff) { gff.Word(0, "TrapDisarm", GFF32::TypeBYTE, 9); });
    trap->SetPosition({100.0f, 0.0f, 0.0f}, true);
    // Replaces the template's square. The vertices are relative to the position set above, so the
    // second one lies at 100 + 4 = 104 in the world.
    trap->SetRelativeVertices({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    auto document = SaveDocument(*trap);
    const GFF4Struct data = document->GetRootStruct().GetStruct(1);
    EXPECT_EQ(data.GetInt32Field(CCTrigger::KindField, -1), CCTrigger::TrapKind);
    // The value 9 does reach the save; it is the load below that leaves it aside, so the 0 there
    // is no sign of a missing field.
    EXPECT_EQ(data.GetInt32Field(CCTrigger::TrapDisarmField, -1), 9);

    CCTriggerTrap loaded(InvalidObjectId);
    ASSERT_NE(loaded.LoadFromSaveGff(data), 0);
    EXPECT_TRUE(loaded.IsAddedToArea());
    EXPECT_EQ(loaded.GetDisarm(), 0) << "a trap takes its values from its template";
    ASSERT_EQ(loaded.GetVertices().size(), 3u);
    EXPECT_FLOAT_EQ(loaded.GetVertices()[1].x, 104.0f);
    EXPECT_TRUE(loaded.IsPointInside(103.0f, 1.0f));
    // An empty struct makes the load return 0, and it also takes back the added state that the
    // load before had set on the same object.
    EXPECT_EQ(loaded.LoadFromSaveGff(GFF4Struct()), 0);
    EXPECT_FALSE(loaded.IsAddedToArea());

    CCTriggerAreaTransition door(InvalidObjectId);
    auto doorDocument = SaveDocument(door);
    EXPECT_NE(doorDocument->GetRootStruct().GetStruct(1).GetStructType(),
              document->GetRootStruct().GetStruct(1).GetStructType());
}

TEST_F(Triggers, NestedReverbZonesGiveBackThePresetEnteredLast)
{
    const ObjectId player = 900;
    game.player = player;
    area.SetReverbPreset(YDBase::YDString(u"forest"));
    auto hall = Load<CCTriggerAudioReverb>([](Gff32Test::Builder& gff) { gff.String(0, "ReverbPreset", "hall"); });
    auto cellar = Load<CCTriggerAudioReverb>([](Gff32Test::Builder& gff) { gff.String(0, "ReverbPreset", "cellar"); });
    hall->AddToArea(&area, {0, 0, 0}, false);
    cellar->AddToArea(&area, {0, 0, 0}, false);
    EXPECT_TRUE(area.GetZoneIds().empty()) << "reverb zones are not zones of the creatures";

    // Traced through the list of entered zones: hall, then cellar on top, then back to hall, then
    // the area's own forest once none is left. The fifth call passes false and adds nothing, so
    // four entries are expected.
    hall->OnEnter(true);
    cellar->OnEnter(true);
    cellar->OnExit(true);
    hall->OnExit(true);
    hall->OnEnter(false);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"reverb hall", "reverb cellar", "reverb hall", "reverb forest"}));
    // Leaving the outer zone first keeps the inner one's preset.
    audio.calls.clear();
    hall->OnEnter(true);
    cellar->OnEnter(true);
    hall->OnExit(true);
    EXPECT_EQ(audio.calls.back(), "reverb cellar");
    // Deleted while still entered. Were it still listed, the exit of hall below would give cellar
    // again instead of forest.
    cellar.reset();
    hall->OnExit(true);
    EXPECT_EQ(audio.calls.back(), "reverb forest") << "a deleted zone leaves the list";
}

TEST_F(Triggers, AMusicZoneForgetsAfterALoadThatThePlayerWasInside)
{
    auto music = Load<CCTriggerAudioMusicVolume>([](Gff32Test::Builder& gff) {
        gff.String(0, "Tag", "cave");
        gff.Word(0, "EnterState", GFF32::TypeINT, 2);
        gff.Word(0, "ExitState", GFF32::TypeINT, 5);
    });
    // Set outright because the lookups below go by "cave", while SquareTemplate has already
    // written "zone" under the same label.
    ASSERT_TRUE(music->SetTag(YDBase::YDString(u"cave")));
    music->AddToArea(&area, {0, 0, 0}, false);
    music->OnEnter(true);
    EXPECT_TRUE(music->IsEntered());
    // The player is inside, so the new state is played at once, as the second recorded call shows,
    // and it replaces the enter state 2 from the template.
    area.SetMusicVolumeStateByTag(YDBase::YDString(u"cave"), 7);
    EXPECT_EQ(area.GetMusicVolumeStateByTag(YDBase::YDString(u"cave")), 7);
    EXPECT_EQ(area.GetMusicVolumeStateByTag(YDBase::YDString(u"hall")), -1);
    // In this mode the exit is ignored: the zone stays entered and the exit state 5 is never
    // recorded.
    game.mode = 9;
    music->OnExit(true);
    EXPECT_TRUE(music->IsEntered()) << "a loading screen does not leave the zone";
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"music 2 0.000000", "music 7 0.000000"}));

    // Saved while still entered, so the cleared flag after the load comes from the load and not
    // from an earlier exit.
    auto document = SaveDocument(*music);
    CCTriggerAudioMusicVolume loaded(InvalidObjectId);
    ASSERT_NE(loaded.LoadFromSaveGff(document->GetRootStruct().GetStruct(1)), 0);
    EXPECT_FALSE(loaded.IsEntered());
    EXPECT_EQ(loaded.GetEnterState(), 7);
    EXPECT_EQ(loaded.GetExitState(), 5);
}

TEST_F(Triggers, TheSmallestReverbZoneAtAPointGivesItsPreset)
{
    area.SetReverbPreset(YDBase::YDString(u"open"));
    auto wide = Load<CCTriggerAudioReverb>([](Gff32Test::Builder& gff) { gff.String(0, "ReverbPreset", "wide"); });
    // Given no preset. At (5, 5) both zones hold the point, and the smaller, 4 square units
    // against 100, decides even so: the search does not fall back to wide.
    CCTriggerAudioReverb small(InvalidObjectId);
    small.SetRelativeVertices({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
    wide->AddToArea(&area, {0, 0, 0}, false);
    small.AddToArea(&area, {0, 0, 0}, false);
    EXPECT_EQ(area.GetReverbPresetAt({5.0f, 5.0f, 0.0f}), YDBase::YDString());
    EXPECT_EQ(area.GetReverbPresetAt({2.0f, 2.0f, 0.0f}), YDBase::YDString(u"wide"));
    EXPECT_EQ(area.GetReverbPresetAt({20.0f, 2.0f, 0.0f}), YDBase::YDString(u"open"));
}

TEST_F(Triggers, AnAudioVolumeOwnsEverySoundOfItsList)
{
    constexpr int kSounds = 40;
    auto volume = Load<CCTriggerAudioVolume>([](Gff32Test::Builder& gff) {
        std::vector<uint32_t> elements;
        for (int i = 0; i < kSounds; ++i)
        {
            elements.push_back(gff.AddStruct(6));
            gff.String(elements.back(), "Sound", "amb/wind_" + std::to_string(i));
        }
        // An element of another type makes no sound.
        elements.push_back(gff.AddStruct(2));
        // The list has 41 elements, 40 of type 6 and one of type 2, and only the 40 become sounds.
        gff.List(0, "SoundList", elements);
    });
    ASSERT_EQ(volume->GetSoundObjectIds().size(), static_cast<size_t>(kSounds));
    volume->AddToArea(&area, {0, 0, 0}, false);
    EXPECT_EQ(area.GetSoundObjectIds().size(), static_cast<size_t>(kSounds));
    EXPECT_EQ(area.GetAudioVolumeIds(), std::vector<ObjectId>{volume->GetId()});

    // Saved before the volume is deleted, since its sounds go with it. Their ids are then free,
    // and the load below can give the new sounds the same ones.
    auto document = SaveDocument(*volume);
    const ObjectId first = volume->GetSoundObjectIds()[0];
    volume.reset();
    EXPECT_EQ(CCSoundObject::Find(first), nullptr);
    EXPECT_TRUE(area.GetSoundObjectIds().empty());

    CCTriggerAudioVolume loaded(InvalidObjectId);
    ASSERT_NE(loaded.LoadFromSaveGff(document->GetRootStruct().GetStruct(1)), 0);
    ASSERT_EQ(loaded.GetSoundObjectIds().size(), static_cast<size_t>(kSounds));
    EXPECT_EQ(loaded.GetSoundObjectIds()[0], first);
    // The order of the list is kept as well: index 3 is still the fourth sound written.
    EXPECT_EQ(CCSoundObject::Find(loaded.GetSoundObjectIds()[3])->GetSound(), YDBase::YDString(u"amb/wind_3"));
}
}
}
