/*
 * Lets a test drive one creature and read back from public fields what it asked of its model and
 * services. The service doubles register themselves when built and put the previous service back
 * when destroyed, so the creature finds them without being handed them and they must go in reverse
 * order. Answers are fields too, to be set before the call under test. Make gives the model to the
 * creature and leaves the test a raw pointer, which is good only while the creature keeps that
 * model.
 */
#pragma once
// A creature with recording doubles for what its animation events, sounds and combat stance
// reach: a model that logs what it plays and holds a hit-reaction state, an audio director that
// logs every sound and hands out recording emitters and instances, a visual-effect manager, the
// stance, item-combat and area-sound services, a command node source and rules tables built in
// code. The runtime generator is seeded, so random delays and picks repeat.

#include "CreatureEventFixture.h"
#include "world/objects/creature/Appearance.h"
#include "ItemRulesFake.h"
#include "PlacedObjectFixture.h"

#include "base/app/services/AppServices.h"
#include "base/math/CrtRandom.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/VisualEffectManager.h"
#include "world/items/CCItem.h"
#include "world/areas/AreaSoundServices.h"
#include "world/items/ItemCombatServices.h"
#include "world/objects/creature/CreatureStanceServices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace CreatureAnimation
{
inline std::string Text(const YDBase::YDString& text)
{
    // The narrow copy is a temporary that lives to the end of this statement, long enough for the
    // returned string to copy its characters. Returning the bare pointer would leave it dangling.
    return text.ToNarrow().c_str();
}

// A hand's attack on the target: its kind and value, the rest as a new record has it.
inline AttackRecord Attack(ObjectId target, int32_t kind, int32_t value)
{
    AttackRecord record;
    record.targetId = target;
    record.kind = kind;
    record.value = value;
    return record;
}

// Stores its flags as given and counts occlusion updates, so a test can tell a real change from a
// write that was skipped.
struct Node final : IModelNode
{
    Math::Vector3f GetWorldPosition() const override { return {}; }
    uint32_t GetRenderFlags() const override { return flags; }
    void SetRenderFlags(uint32_t value) override { flags = value; }
    void UpdateOcclusionFlags() override { ++occlusionUpdates; }
    uint32_t flags = 0;
    int occlusionUpdates = 0;
};

// Does no timing of its own: an animation that was started stays current until another is started
// or the test changes the field.
struct Model final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 1; }
    void SetBaseAnimation(uint32_t) override {}
    // Becomes current at once, with no look at lengths, so a start the creature should have
    // avoided still shows up in played.
    void StartAnimation(uint32_t animation, float speed, float blend, float, const YDBase::YDString&,
                        const YDBase::YDString&, bool) override
    {
        current = animation;
        played.push_back({animation, speed, blend});
    }
    // Just needs to be something other than null, and the model's own address will do.
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool IsLoaded() const override { return true; }
    // Having an entry is what counts, not its value: an animation entered with length 0 can be
    // played, one without an entry can't.
    bool CanPlay(uint32_t id) const override { return lengths.count(id) != 0; }
    int32_t GetAnimationLength(uint32_t id) const override
    {
        const auto found = lengths.find(id);
        // A missing animation and one of zero length both give 0 here; CanPlay is what tells them
        // apart.
        return found == lengths.end() ? 0 : found->second;
    }
    uint32_t GetCurrentAnimation() const override { return current; }
    // True from the start, as current begins at 1. A test that needs an idle model sets current to
    // 0.
    bool IsPlaying() const override { return current != 0; }
    int32_t GetLayerState(uint32_t id) const override { return layerStates.count(id) ? layerStates.at(id) : 0; }
    // Keeps the animation and the fifth argument, and leaves current alone, so a layer doesn't
    // count as the animation being played.
    bool StartLayer(uint32_t animation, float, float, float, float value, float, float) override
    {
        overlays.push_back({animation, value});
        return true;
    }
    uint32_t GetMode() const override { return mode; }
    Math::Vector3f GetOrigin() const override { return origin; }
    IModelNode* FindNode(const YDBase::YDString& name) override
    {
        // Uses find, so asking for an unknown name gives null and adds nothing; a test creates a
        // node by naming it in nodes. The map doesn't move its entries, so a pointer handed out
        // stays good when more are added.
        const auto found = nodes.find(Text(name));
        return found == nodes.end() ? nullptr : &found->second;
    }
    IModelNode* FindSkeletonNode(int32_t kind) override
    {
        const auto found = skeleton.find(kind);
        return found == skeleton.end() ? nullptr : &found->second;
    }
    HitReaction* GetHitReaction() override { return &reaction; }
    bool GetAttachmentPosition(int32_t slot, Math::Vector3f& out) const override
    {
        // Another slot, or nothing held, gives false and leaves out as it was.
        if (slot != HandAttachmentSlot || !held)
            return false;
        out = *held;
        return true;
    }
    void ReleaseAnchorParent() override { ++anchorReleases; }
    bool IsFacialAnimationPlaying() const override { return facialPlaying; }
    void StopFacialAnimation() override
    {
        facialPlaying = false;
        ++facialStops;
    }
    bool PlayFacialAnimation(const YDBase::YDString& facial, const YDBase::YDString& voice,
                             Ydrin::ISoundEmitter* emitter, bool settingIsZero, int32_t argument) override
    {
        facialPlaying = true;
        // One line per call: facial "a" with voice "b", no emitter, a setting that isn't zero and
        // argument 2 is logged as "a b none set 2".
        facials.push_back(Text(facial) + " " + Text(voice) + (emitter ? " emitter" : " none") +
                          (settingIsZero ? " zero " : " set ") + std::to_string(argument));
        return true;
    }
    void OnEventSound(const YDBase::YDString& sound, const YDBase::YDString&) override
    {
        eventSounds.push_back(Text(sound));
    }

    struct Play
    {
        uint32_t animation;
        float speed;
        float blend;
    };
    struct Overlay
    {
        uint32_t animation;
        float value;
    };
    std::map<uint32_t, int32_t> lengths;
    std::map<uint32_t, int32_t> layerStates;
    std::map<std::string, Node> nodes;
    std::map<int32_t, Node> skeleton;
    // The same number as GetBaseAnimation gives, so a new model looks as if it were playing its
    // base animation.
    uint32_t current = 1;
    uint32_t mode = 0;
    Math::Vector3f origin{0.0f, 0.0f, 0.0f};
    // Null stands for an empty hand; a test sets a position to have the hand slot report one.
    std::unique_ptr<Math::Vector3f> held;
    HitReaction reaction;
    std::vector<Play> played;
    std::vector<Overlay> overlays;
    int anchorReleases = 0;
    bool facialPlaying = false;
    int facialStops = 0;
    std::vector<std::string> facials;
    std::vector<std::string> eventSounds;
};

// Every sound call lands in one log, as "<what> <name> ...".
struct SoundLog
{
    // Shared by the director and its instances, so the lines show the order of sounds across both.
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Writes to the director's log by reference and must not outlive it. The index is its place in the
// order of creation and names it in the log.
struct Instance final : Ydrin::ISoundInstance
{
    explicit Instance(SoundLog& log_, int index_) : log(log_), index(index_) {}
    void Set3D(bool value) override { positioned = value; }
    void SetLevel(float) override {}
    void Stop() override { ++stops; }
    YDBase::YDString GetEventName() const override { return bound; }
    bool Bind(const YDBase::YDString& name) override
    {
        ++binds;
        // A later name replaces the earlier one, so an instance can be used again; binds tells how
        // often that happened.
        bound = name;
        return true;
    }
    void SetParameter(const YDBase::YDString& name, float value) override { parameters[Text(name)] = value; }
    bool Start() override
    {
        // The name and the 3D setting are read at this moment, so Bind and Set3D have to come
        // first to show in the line, for example "instance 0 step 3d".
        log.Add("instance " + std::to_string(index) + " " + Text(bound) + (positioned ? " 3d" : " flat"));
        return true;
    }
    YDBase::YDString GetPlayingResource() const override { return bound; }

    SoundLog& log;
    int index;
    Ydrin::ISoundEmitter* emitter = nullptr;
    bool positioned = true;
    int stops = 0;
    int binds = 0;
    YDBase::YDString bound;
    std::map<std::string, float> parameters;
};

struct Emitter final : Ydrin::ISoundEmitter
{
    const Math::Vector3f& GetPosition() const override { return position; }
    void MoveTo(const Math::Vector3f& to) override
    {
        // Moving to the very same position isn't a change. Otherwise the mark stays set until
        // ClearChanged, so a test can see whether a move was passed on.
        if (to.x == position.x && to.y == position.y && to.z == position.z)
            return;
        position = to;
        changed = true;
    }
    bool IsChanged() const override { return changed; }
    void ClearChanged() override { changed = false; }
    void SetEnvironment(const YDBase::YDString& name) override { environment = Text(name); }
    void StopAll() override { ++stopAlls; }

    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    bool changed = false;
    std::string environment;
    int stopAlls = 0;
};

struct Audio final : Ydrin::IAudioDirector
{
    Audio() : previous(Ydrin::GetAppServices())
    {
        // Starts from a copy of the registered services and swaps just the audio entry, so the
        // others keep working during the test.
        Ydrin::AppServices services = previous;
        services.audio = this;
        Ydrin::RegisterAppServices(services);
    }
    ~Audio() override { Ydrin::RegisterAppServices(previous); }

    void PlaySound(const YDBase::YDString& name, const Math::Vector3f& at, uint32_t, ObjectId) override
    {
        // Logs the x coordinate alone, cut to a whole number: a sound at x = 3.9 reads "at 3".
        log.Add("play " + Text(name) + " at " + std::to_string(static_cast<int>(at.x)));
    }
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override
    {
        auto emitter = std::make_unique<Emitter>();
        // The caller owns the emitter; this pointer is for looking at it and goes stale once the
        // caller destroys it.
        emitters.push_back(emitter.get());
        return emitter;
    }
    std::unique_ptr<Ydrin::ISoundInstance> CreateInstance(Ydrin::ISoundEmitter& emitter) override
    {
        // The size before the new entry is added, so the first instance gets index 0 and the index
        // matches its place in instances.
        auto instance = std::make_unique<Instance>(log, static_cast<int>(instances.size()));
        instance->emitter = &emitter;
        instances.push_back(instance.get());
        return instance;
    }
    void ReleaseWhenDone(std::unique_ptr<Ydrin::ISoundInstance> instance) override
    {
        // Kept alive here, so a test can still read an instance that the creature has given away.
        released.push_back(std::move(instance));
    }
    void GetEventSounds(int32_t type, const Ydrin::SoundParameters& parameters, const YDBase::YDString&,
                        std::vector<YDBase::YDString>& out) override
    {
        // Logged before the lookup, so a request for a type without a sound is recorded too. The
        // count check keeps operator[] from adding an empty entry for that type.
        records.push_back({type, parameters});
        if (soundsPerEvent.count(type))
            out.push_back(YDBase::YDString(soundsPerEvent[type].c_str()));
    }
    void PlayOnEmitter(Ydrin::ISoundEmitter& emitter, const YDBase::YDString& name, int32_t parameter) override
    {
        // The first emitter created is 0 and any other is 1. At least one has to exist by now, as
        // the first entry is read directly.
        const int which = &emitter == emitters[0] ? 0 : 1;
        log.Add("emitter " + std::to_string(which) + " " + Text(name) + " p" + std::to_string(parameter));
    }

    struct Record
    {
        int32_t type;
        Ydrin::SoundParameters parameters;
    };
    Ydrin::AppServices previous;
    // Declared before released and so destroyed after it: the instances kept there hold a
    // reference to this log.
    SoundLog log;
    std::vector<Emitter*> emitters;
    std::vector<Instance*> instances;
    // The started instances handed over to play out.
    std::vector<std::unique_ptr<Ydrin::ISoundInstance>> released;
    std::vector<Record> records;
    std::map<int32_t, std::string> soundsPerEvent;
};

struct Effects final : VisualEffectManager
{
    Effects() { previous = SetInstance(this); }
    ~Effects() override { SetInstance(previous); }
    int32_t CreateEffect(int32_t effectId, ObjectId owner, float) override
    {
        // Logged whatever the answer is, so a refused effect counts as a request as well.
        created.push_back({effectId, owner});
        return answer;
    }
    VisualEffectManager* previous = nullptr;
    std::vector<std::pair<int32_t, ObjectId>> created;
    // The default counts as success. A test sets -1 to have the manager refuse.
    int32_t answer = 7;
};

// Stands in for the creature's surroundings: permissions are plain switches, and calls that pass
// something on are recorded for the test to compare.
struct Stance final : CreatureStanceServices
{
    Stance() { previous = Install(this); }
    ~Stance() override { Install(previous); }
    bool MayPlaySounds(ObjectId, uint8_t, uint32_t) override { return maySound; }
    uint32_t GetTickCount() override { return tick; }
    bool IsObjectLinkEnabled() override { return linkSwitch; }
    bool IsPartyNear(const Math::Vector3f&, float value) override
    {
        // Keeps the last value asked with, so a test can check the argument apart from the answer.
        proximityValue = value;
        return partyNear;
    }
    bool DoStatsBlockIdling(ObjectId) override { return idleBlocked; }
    void NoteAbilityImpact(int32_t ability) override { impacts.push_back(ability); }
    int32_t AddItemAbilityUser(ObjectId item, ObjectId creature) override
    {
        users.push_back({item, creature});
        return 1;
    }

    CreatureStanceServices* previous = nullptr;
    bool maySound = true;
    // Time stands still unless a test changes this, so delays measured against it come out the
    // same on each run.
    uint32_t tick = 10000;
    bool linkSwitch = true;
    bool partyNear = true;
    float proximityValue = 0.0f;
    bool idleBlocked = false;
    std::vector<int32_t> impacts;
    std::vector<std::pair<ObjectId, ObjectId>> users;
};

struct ItemCombat final : ItemCombatServices
{
    ItemCombat() { previous = Install(this); }
    ~ItemCombat() override { Install(previous); }
    bool GetPlaceableMaterial(ObjectId placeable, int32_t& out) override
    {
        // Knows a single placeable; any other id gives false and leaves out as it was.
        if (placeable != placeableId)
            return false;
        out = placeableMaterial;
        return true;
    }
    bool GetProjectileAbility(ObjectId, int32_t& ability, Math::Vector3f& target) override
    {
        // Both outputs are written even when the ability is 0 and the answer is false, unlike the
        // material query above.
        ability = projectileAbility;
        target = {1.0f, 2.0f, 3.0f};
        return projectileAbility != 0;
    }
    ItemCombatServices* previous = nullptr;
    ObjectId placeableId = 9999;
    int32_t placeableMaterial = 0;
    int32_t projectileAbility = 0;
};

struct AreaSounds final : AreaSoundServices
{
    AreaSounds() { previous = Install(this); }
    ~AreaSounds() override { Install(previous); }
    YDBase::YDString GetSoundEnvironment(ObjectId, const Math::Vector3f&) override
    {
        // Counted so that a test can tell a fresh lookup from a remembered environment, as the
        // name returned is the same each time.
        ++environmentQueries;
        return YDBase::YDString(u"cave");
    }
    bool GetSoundType(ObjectId, const Math::Vector3f&, uint8_t& out) override
    {
        out = soundType;
        return true;
    }
    AreaSoundServices* previous = nullptr;
    int environmentQueries = 0;
    uint8_t soundType = 0x21;
};

// The creature's world: the doubles above over the creature-event fixture's game and rules.
struct Fixture : CreatureWorld::Fixture
{
    // The generator is shared by the whole process, so without this a test would depend on the
    // draws of those before it. A test that predicts draws seeds again itself.
    Fixture() { YDBase::CrtRandom::Seed(1); }

    // Members are destroyed from the bottom up, so this source outlives the doubles below it. A
    // creature from Make must be gone before the fixture is, since it was given the address of
    // area.
    PlacedObjectTest::CountingNodeSource nodes;
    ObjectFakes::TableRules rules;
    Audio audio;
    Effects effects;
    Stance stance;
    ItemCombat itemCombat;
    AreaSounds areaSounds;
    CreatureWorld::Area area;

    // A creature in the area with a recording model.
    std::unique_ptr<CCCreature> Make(Model*& model, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        auto creature = CreatureWorld::MakeCreature(&area, at);
        auto owned = std::make_unique<Model>();
        // Taken before the move, which leaves owned empty.
        model = owned.get();
        creature->CreateAnimatedModel(std::move(owned));
        return creature;
    }
    // Appearance type 5 with or without humanoid combat animations.
    void MakeHumanoid(CCCreature& creature, bool humanoid)
    {
        creature.GetAppearance()->SetAppearanceType(5);
        // The row in the key, 5, must match the appearance type set above; changing one without
        // the other would leave the creature without this entry.
        rules.strings[{2, 5, 0xde80b418u}] = humanoid ? u"combat_humanoid" : u"combat_beast";
    }
    // The creature's commands, the current one first, as "type int0 int1 ...".
    static std::vector<std::string> Queued(CCCreature& creature)
    {
        std::vector<std::string> out;
        CommandQueue& queue = creature.GetCommandQueue();
        std::vector<const CommandNode*> nodes;
        // The running command isn't part of the queue, so it is put in front by hand. With nothing
        // running, the first line is the front of the queue.
        if (const CommandNode* current = creature.GetCurrentCommand())
            nodes.push_back(current);
        for (int32_t i = 0; i < queue.Count(); ++i)
            nodes.push_back(queue.At(i));
        for (const CommandNode* node : nodes)
        {
            std::string line = std::to_string(node->GetCommandType());
            // A command without parameters gives just its type. With them the first four integers
            // follow, so type 3 holding 176, 0, 1 and 0 reads "3 176 0 1 0", and later ones aren't
            // shown.
            if (const CDataArrays* parameters = node->GetParameters())
            {
                for (uint32_t k = 0; k < 4; ++k)
                    line += " " + std::to_string(parameters->GetInt(k));
            }
            out.push_back(line);
        }
        return out;
    }
};
}
