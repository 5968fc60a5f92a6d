// Sound objects over a recording audio director: the template's settings as they reach the event,
// the positional switch of "global_amb_" folders, inactive objects, the saved orientation, and the
// pannable sound that follows the listener along its audio volume.
#include "base/app/services/ISoundObjects.h"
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

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace SoundObjectTestLocal
{
namespace
{
// What the audio layer was asked, per instance.
struct Instance final : Ydrin::ISoundInstance
{
    // Set3D and SetLevel leave no trace, so no expectation can rest on them; the calls that the
    // tests look at copy their arguments into the fields below.
    void Set3D(bool) override {}
    void SetLevel(float) override {}
    void Stop() override { playing = false; }
    YDBase::YDString GetEventName() const override { return name; }
    bool Bind(const YDBase::YDString&) override { return false; }
    void SetParameter(const YDBase::YDString&, float) override {}
    // Starting succeeds without condition. The counter tells one start from repeated ones, which
    // the playing flag alone would hide, and Stop leaves it as it is.
    bool Start() override
    {
        playing = true;
        ++starts;
        return true;
    }
    YDBase::YDString GetPlayingResource() const override { return {}; }
    bool Init(const YDBase::YDString& event, int32_t, bool positional_, int32_t) override
    {
        name = event;
        positional = positional_;
        return true;
    }
    bool GetProperties(int32_t block, Ydrin::SoundEventProperties& out) const override
    {
        // The block number indexes a two-entry array unchecked, so callers may pass only 0 or 1.
        out = blocks[block];
        return true;
    }
    void SetProperties(int32_t block, const Ydrin::SoundEventProperties& in) override { blocks[block] = in; }
    void SetName(const YDBase::YDString& zone_) override { zone = zone_; }
    void SetPosition(const Math::Vector3f& at) override { position = at; }
    void SetOrientation(const Math::Vector4f& to) override { orientation = to; }
    void SetOcclusion(bool on) override { occludable = on; }
    float GetMaxDistance() const override { return 10.0f; }

    YDBase::YDString name;
    YDBase::YDString zone;
    bool positional = false;
    bool playing = false;
    int starts = 0;
    bool occludable = false;
    Ydrin::SoundEventProperties blocks[2];
    Math::Vector3f position{0, 0, 0};
    // All zeros is no rotation, so a component of 1 seen later must have come through
    // SetOrientation.
    Math::Vector4f orientation{0, 0, 0, 0};
};

// Stands in for the audio service: hands out recording instances and lets a test set the
// listener's position and the director's state directly.
struct Audio final : Ydrin::IAudioDirector
{
    std::unique_ptr<Ydrin::ISoundInstance> CreateSoundInstance() override
    {
        auto instance = std::make_unique<Instance>();
        // Ownership goes to the caller; the pointer kept here is good only as long as the caller
        // keeps the instance.
        made.push_back(instance.get());
        return instance;
    }
    bool GetListenerPosition(Math::Vector3f& out) const override
    {
        out = listener;
        return true;
    }
    int32_t GetState() const override { return state; }
    std::vector<Instance*> made;
    Math::Vector3f listener{0, 0, 0};
    int32_t state = 0;
};

// The builder's Word takes raw 32-bit values, so a float is copied bit for bit, not converted:
// 2.0f becomes 0x40000000, where a cast would give 2.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct SoundObjects : testing::Test
{
    // Members are built in declaration order and destroyed in reverse, so as the first member the
    // registry exists before the area and outlives it.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    Audio audio;
    // Takes the address of `audio`, so it must be declared after it; the service is then put back
    // before the director goes away.
    QmTest::ScopedAppService<Ydrin::IAudioDirector> audioService{&Ydrin::AppServices::audio, &audio};
    CCArea area{YDBase::YDString(u"sounds"), InvalidObjectId};

    // A sound object read from a template struct with the labels `fill` writes.
    template <class Fill>
    std::unique_ptr<CCSoundObject> Read(Fill fill)
    {
        Gff32Test::Builder builder;
        builder.String(0, "Sound", "amb/birds");
        fill(builder);
        // The buffer lives to the end of the function, past LoadInstance, so the reader may point
        // into it while the sound loads.
        const std::vector<uint8_t> bytes = builder.Write("UTS ");
        CResGFF gff(bytes.data(), bytes.size(), "UTS ");
        CResStruct top;
        // EXPECT is used since a fatal ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(gff.GetTopLevelStruct(&top));
        auto sound = std::make_unique<CCSoundObject>(InvalidObjectId);
        EXPECT_TRUE(sound->LoadInstance(gff, top));
        return sound;
    }
    // The cast holds because Audio creates nothing but Instance. A null emitter stays null, so a
    // test must know that one exists before it reads through the result.
    Instance* EmitterOf(const CCSoundObject& sound) { return static_cast<Instance*>(sound.GetEmitter()); }
};

TEST_F(SoundObjects, TemplateLevelsReachTheEventAsFactors)
{
    struct Case
    {
        float decibels;
        float factor;
    };
    // The factor is 10^(dB/20): -6 gives 0.501187. At -70 the formula would give about 0.0003, but
    // silence is expected, and +3 is held at 1 instead of rising to 1.41.
    for (const Case& c : {Case{-6.0f, 0.501187f}, Case{-70.0f, 0.0f}, Case{3.0f, 1.0f}, Case{0.0f, 1.0f}})
    {
        auto sound = Read([&](Gff32Test::Builder& gff) {
            gff.Word(0, "Volume", GFF32::TypeFLOAT, FloatBits(c.decibels));
            gff.Word(0, "ConeVolume", GFF32::TypeFLOAT, FloatBits(c.decibels));
            gff.Word(0, "MaxDistanceMult", GFF32::TypeFLOAT, FloatBits(2.0f));
            gff.Word(0, "Pitch", GFF32::TypeFLOAT, FloatBits(0.25f));
            gff.Word(0, "FadeIn", GFF32::TypeINT, 300);
        });
        sound->SetActive(true);
        const Ydrin::SoundEventProperties& block = EmitterOf(*sound)->blocks[0];
        EXPECT_NEAR(block.volume, c.factor, 1e-5f) << c.decibels;
        EXPECT_NEAR(block.coneOutsideVolume, c.factor, 1e-5f) << c.decibels;
        // One multiplier from the template shows up in both distances.
        EXPECT_FLOAT_EQ(block.maxDistance, 2.0f);
        EXPECT_FLOAT_EQ(block.minDistance, 2.0f);
        EXPECT_FLOAT_EQ(block.pitch, 0.25f);
        EXPECT_EQ(block.fadeIn, 300);
    }
    // A multiplier of 0 leaves the event as it is.
    auto untouched = Read([](Gff32Test::Builder& gff) {
        // MaxDistanceMult is left out here, and then the volume and the fade do not reach the
        // event either: the whole block still equals a default one.
        gff.Word(0, "Volume", GFF32::TypeFLOAT, FloatBits(-6.0f));
        gff.Word(0, "FadeIn", GFF32::TypeINT, 300);
    });
    untouched->SetActive(true);
    EXPECT_EQ(EmitterOf(*untouched)->blocks[0], Ydrin::SoundEventProperties());
    EXPECT_FALSE(EmitterOf(*untouched)->occludable) << "a template without \"Occludable\" is not occludable";
}

TEST_F(SoundObjects, GlobalAmbienceFoldersPlayAtTheListener)
{
    // False means the sound plays at the listener. The name must begin with the prefix, in either
    // case, and a slash must follow later. "global_amb_wind" has no folder, "/global_amb_wind"
    // begins with the slash, and in "forest/global_amb_x" the prefix belongs to the second part.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Global_Amb_Wind/gust", false}, {u"global_amb_/gust", false}, {u"amb_global_amb_x/gust", true},
        {u"global_amb_wind", true},       {u"/global_amb_wind", true},  {u"forest/global_amb_x", true},
    };
    for (const auto& [name, positional] : cases)
        EXPECT_EQ(CCSoundObject::IsPositionalSoundName(YDBase::YDString(name)), positional)
            << YDBase::YDString(name).ToNarrow().c_str();
}

TEST_F(SoundObjects, AnInactiveSoundWaitsUntilItIsSwitchedOn)
{
    auto sound = Read([](Gff32Test::Builder& gff) { gff.Word(0, "Active", GFF32::TypeINT, 0); });
    sound->AddToArea(&area, {3.0f, 4.0f, 0.0f}, false);
    EXPECT_EQ(area.GetSoundObjectIds(), std::vector<ObjectId>{sound->GetId()});
    // Two switches are at work: SetActive creates the emitter and places it, while the template's
    // Active flag of 0 still keeps it from playing, even after an update.
    sound->SetActive(true);
    sound->AIUpdate(0.1f);
    EXPECT_FALSE(sound->IsPlaying());
    Instance* emitter = EmitterOf(*sound);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->position, Math::Vector3f(3.0f, 4.0f, 0.0f));
    // Raising the flag starts the event at once, without waiting for an AIUpdate; the count of 1
    // shows that nothing had started it before.
    sound->SetActiveFlag(true);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(emitter->starts, 1);
    // Held sounds do not start on their own.
    sound->Stop();
    audio.state = Ydrin::IAudioDirector::HeldState;
    sound->AIUpdate(0.1f);
    EXPECT_FALSE(sound->IsPlaying());
    audio.state = 0;
    sound->AIUpdate(0.1f);
    EXPECT_TRUE(sound->IsPlaying());
    // Switching off gives up the emitter, so the `emitter` pointer taken above must not be used
    // from here on.
    sound->SetActive(false);
    EXPECT_EQ(sound->GetEmitter(), nullptr);
    sound->RemoveFromArea();
    EXPECT_TRUE(area.GetSoundObjectIds().empty());
}

TEST_F(SoundObjects, ATurnedSoundComesBackUnitLength)
{
    GFF4Document document;
    GFF4StructDefinition root;
    CCSoundObject::DeclareSaveFields(root, document);
    // The order matters: fields are declared, the definition becomes the root, the schema is
    // applied, and only then is there a root struct to write into.
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct();

    CCSoundObject saved(InvalidObjectId);
    saved.SetSound(YDBase::YDString(u"amb/river"));
    // Facing -x is a quarter turn about z from +y, and half of 90 degrees gives sin = cos = 0.7071
    // for z and w.
    saved.SetOrientation({-1.0f, 0.0f, 0.0f});
    saved.SaveToGff(data);
    CCSoundObject loaded(InvalidObjectId);
    ASSERT_TRUE(loaded.LoadFromSave(data));
    const Math::Quaternion& q = loaded.GetSoundOrientation();
    EXPECT_NEAR(q.z, 0.70710678f, 1e-5f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-5f);
    EXPECT_EQ(loaded.GetSound(), YDBase::YDString(u"amb/river"));

    // A save of an older build wrote 1 as the fourth component.
    data.SetFloatField(CCSoundObject::OrientationWField, 1.0f);
    ASSERT_TRUE(loaded.LoadFromSave(data));
    const Math::Quaternion& old = loaded.GetSoundOrientation();
    EXPECT_NEAR(old.x * old.x + old.y * old.y + old.z * old.z + old.w * old.w, 1.0f, 1e-5f);
    EXPECT_FALSE(loaded.LoadFromSave(GFF4Struct()));
}

TEST_F(SoundObjects, APannableSoundMovesOnlyWhenTheListenerDoes)
{
    CCTriggerAudioVolume volume(InvalidObjectId);
    // A square of side 10 with one corner at the origin; the farthest corner, (10, 10), is
    // sqrt(200), about 14.14, away, and the margin is added to that.
    volume.SetRelativeVertices({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    volume.UpdateReach();
    EXPECT_FLOAT_EQ(volume.GetReach(), std::sqrt(200.0f) + CCTriggerAudioVolume::ReachMargin);
    volume.AddToArea(&area, {0, 0, 0}, false);
    CCSoundObjectPannable::SeedTimer(7);
    // The sound is given the volume's address, so the volume is declared first and outlives it.
    CCSoundObjectPannable sound(&volume, InvalidObjectId);
    sound.SetSound(YDBase::YDString(u"amb/sea"));
    sound.AddToArea(&area, {0, 0, 0}, false);
    sound.SetActive(true);
    Instance* emitter = EmitterOf(sound);
    ASSERT_NE(emitter, nullptr);
    EXPECT_FLOAT_EQ(emitter->blocks[1].coneOutsideVolume, 1.0f);

    // The listener stands 5 beyond the edge x = 10. The sound goes to the nearest point of the
    // outline, (10, 5), at the listener's height of 2, and is turned along +x, towards the
    // listener.
    audio.listener = {15.0f, 5.0f, 2.0f};
    sound.AIUpdate(0.1f);
    EXPECT_EQ(emitter->position, Math::Vector3f(10.0f, 5.0f, 2.0f));
    EXPECT_NEAR(emitter->orientation.x, 1.0f, 1e-6f);
    // The recorded position is overwritten by hand, so any new SetPosition during the five updates
    // would show.
    emitter->position = {0, 0, 0};
    for (int i = 0; i < 5; ++i)
        sound.AIUpdate(0.1f);
    EXPECT_EQ(emitter->position, Math::Vector3f(0, 0, 0)) << "a listener standing still moves nothing";
    audio.listener = {15.0f, 10.0f, 2.0f};
    // No time passes in this update, so only the distance moved, from y = 5 to y = 10, can have
    // set it off.
    sound.AIUpdate(0.0f);
    EXPECT_EQ(emitter->position, Math::Vector3f(10.0f, 10.0f, 2.0f)) << "a jump of 5 moves it at once";
    // Inside the volume the sound plays at the listener.
    audio.listener = {5.0f, 5.0f, 0.0f};
    // The area must first work out which volumes hold the listener; the sound's own update comes
    // after it.
    area.UpdateAudioVolumes(audio.listener);
    sound.AIUpdate(0.0f);
    EXPECT_EQ(emitter->position, audio.listener);
}
}
}
