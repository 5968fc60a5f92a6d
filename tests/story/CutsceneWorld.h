/*
 * Stands in for the running game so that cutscene code can be run and inspected. World answers the
 * cutscene's queries from maps and flags a test fills in beforehand, and hands out Model and
 * Emitter objects that record what is done to them. Models write into the World's own log, so
 * calls on different objects can be compared in one sequence. Tags and the party leader come from
 * the nested conversation world, while types, placements and models come from the object map. A
 * test usually builds a World, adjusts it, builds a spec with the helpers at the end and passes
 * both to LoadSpec.
 */
#pragma once
// The world a cutscene sees in the tests: documents by name, a party and tagged objects through a
// conversation world, placed objects with placements and recording models, rules tables, and a
// scene whose add and remove calls are counted. Every call that changes something goes to `log`.

#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISoundObjects.h"
#include "story/cutscene/Cutscene.h"
#include "story/cutscene/CutsceneAction.h"
#include "story/cutscene/CutsceneActor.h"
#include "story/cutscene/PoseOverrideTable.h"
#include "tests/story/ConversationWorld.h"
#include "tools/fixtures/CutsceneFileWriter.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/IAnimatedModel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CutsceneTestWorld
{
using StoryTest::Narrow;
using StoryTest::W;

// AddObject uses the id as the x coordinate, so these values also decide where the objects stand:
// the chest starts at (40, 0, 0).
constexpr ObjectId Extra = 4;
constexpr ObjectId SecondGuard = 21;
constexpr ObjectId Chest = 40;

// A model that keeps the weights and times of its layers and logs the rest.
struct Model final : IAnimatedModel
{
    std::string name;
    // Must be set before a call that logs, because those calls use it unchecked. AddObject and
    // CreateModel both point it at World::log.
    std::vector<std::string>* log = nullptr;
    // Keyed by animation id. An entry exists from the first weight given until StopAnimation, so a
    // missing entry means not playing, while a stored 0 means playing with no weight.
    std::map<uint32_t, float> weights;
    std::map<uint32_t, float> times;
    // Takes animation sets and animation trees alike, in call order. RemoveAnimationSet only logs,
    // so this is a history of what was added rather than the current state.
    std::vector<std::string> sets;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    bool acceptsChildren = true;
    int32_t lightActivations = 0;
    // With a head, the model's head anchor stands at its position, turned by the correction.
    bool hasHead = false;
    Math::Quaternion headCorrection;

    int32_t ActivateLights() override
    {
        ++lightActivations;
        return 1;
    }
    // Answers for anchor 5 alone, and only with a head. In every other case it returns false and
    // leaves both outputs as the caller had them.
    bool GetLookAtAnchor(int32_t anchor, Math::Vector3f& at, Math::Quaternion& orientation) const override
    {
        if (!hasHead || anchor != 5)
            return false;
        at = position;
        orientation = Math::Quaternion();
        return true;
    }
    Math::Quaternion GetLookAtCorrection() const override { return headCorrection; }

    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&, bool) override {}
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    void StartBlendAnimation(uint32_t animation, float weight) override { weights[animation] = weight; }
    // Writes the same map as StartBlendAnimation and ignores the last argument, so the new weight
    // shows at once instead of fading in. A weight set on an animation that was never started also
    // makes it count as playing.
    void SetBlendAnimationWeight(uint32_t animation, float weight, float) override { weights[animation] = weight; }
    void SetBlendAnimationTime(uint32_t animation, float seconds) override { times[animation] = seconds; }
    // Drops the weight and the time together, so World::Weight reports -1 afterwards. Stopping an
    // animation that is not playing changes nothing.
    void StopAnimation(uint32_t animation) override
    {
        weights.erase(animation);
        times.erase(animation);
    }
    void SetPosition(const Math::Vector3f& p) override { position = p; }
    void AddAnimationSet(const YDBase::YDString& set, uint32_t, bool) override { sets.push_back(Narrow(set)); }
    void RemoveAnimationSet(const YDBase::YDString& set, uint32_t) override
    {
        log->push_back(name + " drops set " + Narrow(set));
    }
    void SetAnimationTree(const YDBase::YDString& tree, int32_t) override { sets.push_back(Narrow(tree)); }
    // The attempt is logged even when acceptsChildren makes it fail. The cast relies on each model
    // in the tests being a Model.
    bool AttachChild(IAnimatedModel& child) override
    {
        log->push_back(static_cast<Model&>(child).name + " under " + name);
        return acceptsChildren;
    }
    void SetRenderChannel(uint32_t mask, uint32_t value) override
    {
        log->push_back(name + " channel " + std::to_string(mask) + " " + std::to_string(value));
    }
    void SetLayerWeightByIndex(int32_t layer, bool, float weight, float) override
    {
        log->push_back(name + " layer " + std::to_string(layer) + " weight " + std::to_string(weight));
    }

    // --- the skeleton's nodes ("root" among them when it has a root), the attachment table, the
    // lights, physics, face, weapons and events that the action kinds reach ---
    struct Node final : IModelNode
    {
        std::string name;
        Math::Vector3f GetWorldPosition() const override { return {}; }
    };
    std::map<std::string, std::unique_ptr<Node>> nodes;
    std::vector<std::string> attachmentEntries;
    bool holdsWeapons = false;
    // The result PlayFacialAnimation will give; set it to false to test a face that fails to
    // start.
    bool faceStarts = true;
    bool facePlaying = false;

    // Adding a name a second time replaces the node and destroys the earlier one, so references
    // and pointers to that one must no longer be used.
    Node& AddNode(const std::string& node)
    {
        auto& slot = nodes[node];
        slot = std::make_unique<Node>();
        slot->name = node;
        return *slot;
    }
    IModelNode* FindNode(const YDBase::YDString& node) override
    {
        const auto found = nodes.find(Narrow(node));
        return found == nodes.end() ? nullptr : found->second.get();
    }
    // Null until the test adds a node called "root", which is how a model without a root is set
    // up.
    IModelNode* GetRootNode() override { return FindNode(u"root"); }
    // Entries are numbered from 0 in the order of the vector: with two entries, 0 and 1 succeed,
    // while 2 and -1 return false and leave the name untouched.
    bool GetAttachmentEntryNode(int32_t index, YDBase::YDString& node) const override
    {
        if (index < 0 || static_cast<size_t>(index) >= attachmentEntries.size())
            return false;
        node = Fixtures::CutsceneDetail::Wide(attachmentEntries[static_cast<size_t>(index)]);
        return true;
    }
    // Only the x part of the offset reaches the log, printed with six decimals: an offset of 1.5
    // ends the line with "at 1.500000".
    bool AttachToNode(IModelNode& node, const Math::Vector3f& offset, const Math::Quaternion&) override
    {
        log->push_back(name + " on " + static_cast<Node&>(node).name + " at " + std::to_string(offset.x));
        return true;
    }
    void DetachFromNode() override { log->push_back(name + " detached"); }
    void SetPhysicsEnabled(bool on) override { log->push_back(name + (on ? " physics on" : " physics off")); }
    void SetLightRadius(float radius) override { log->push_back(name + " light radius " + std::to_string(radius)); }
    void SetLightIntensity(float value) override { log->push_back(name + " light intensity " + std::to_string(value)); }
    void SetLightColor(const Math::Vector4f& c) override
    {
        log->push_back(name + " light colour " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                       std::to_string(c.z) + " " + std::to_string(c.w));
    }
    void FireAnimationEvent(const YDBase::YDString& event) override { log->push_back(name + " event " + Narrow(event)); }
    bool PlayFacialAnimation(const YDBase::YDString& face, const YDBase::YDString&, Ydrin::ISoundEmitter*, bool,
                             int32_t) override
    {
        log->push_back(name + " face " + Narrow(face));
        // A failed start also clears the flag left by an earlier face. After a successful start
        // the face counts as playing until StopFacialAnimation or the test ends it, as no time
        // passes here.
        facePlaying = faceStarts;
        return faceStarts;
    }
    bool IsFacialAnimationPlaying() const override { return facePlaying; }
    void StopFacialAnimation() override
    {
        log->push_back(name + " face stops");
        facePlaying = false;
    }
    bool HasModelFlag(uint32_t flag) const override { return flag == HoldsWeaponsFlag && holdsWeapons; }
};

// An emitter that keeps where it was moved and turned.
struct Emitter final : Ydrin::ISoundEmitter
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector4f rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Raised by a real move or turn and kept until ClearChanged. Moving away and back again
    // therefore still counts as changed.
    bool changed = false;
    const Math::Vector3f& GetPosition() const override { return position; }
    void MoveTo(const Math::Vector3f& p) override
    {
        // Compared before the new position is stored, since afterwards the two would always be
        // equal. Moving to the same place does not raise the flag.
        changed = changed || !(p == position);
        position = p;
    }
    bool IsChanged() const override { return changed; }
    void ClearChanged() override { changed = false; }
    void SetEnvironment(const YDBase::YDString&) override {}
    void StopAll() override {}
    void TurnTo(const Math::Vector4f& r) override
    {
        changed = changed || !(r == rotation);
        rotation = r;
    }
};

struct PlacedObject
{
    int32_t type = YD::Cutscene::CreatureType;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f facing{0.0f, 1.0f, 0.0f};
    std::unique_ptr<Model> model;
    uint16_t appearance = 0xFFFF;
    // The part mask on the creature's look; 0xFF: its own look.
    uint8_t maskOn = 0xFF;
    std::vector<std::string> animations;
};

// Models hold the address of log and the resolver that of people, so a World must stay where it
// was built.
struct World : YD::Cutscene::Environment
{
    // Declared ahead of the objects and therefore destroyed after them, so the log outlives the
    // models in the map that point at it.
    std::vector<std::string> log;
    std::map<std::string, std::vector<uint8_t>> files;
    float forcedRate = 0.0f;
    bool area = true;
    bool client = true;
    Graphics::ISceneInstance scene;
    bool hasScene = true;
    float rendererDistance = 100.0f;
    int32_t sceneAdds = 0;
    int32_t sceneRemoves = 0;
    // Several calls, such as SetPlacement and GetAppearanceId, look up with [] and so add an entry
    // for an unknown id. That entry has the default creature type and no model, so register ids
    // with AddObject first.
    std::map<ObjectId, PlacedObject> objects;
    std::map<std::string, float> animationLengths;
    ConversationTestWorld::World people;
    CConversation resolver{&people};
    // Each slot keeps the file's bytes beside the table read from them, so the buffer lives as
    // long as the table does.
    std::map<int32_t, std::pair<std::vector<uint8_t>, std::unique_ptr<G2DA>>> tables;
    std::map<std::string, std::pair<std::vector<uint8_t>, std::unique_ptr<G2DA>>> namedTables;

    // Objects and people are filled separately: AddObject gives an id a type, place and model, but
    // its tag and party membership must be entered in people. The chest alone starts with a
    // playing animation.
    World()
    {
        people.party.push_back(Extra);
        people.tags[Extra] = "extra";
        people.tags[SecondGuard] = "guard";
        people.creatures.insert({Extra, SecondGuard});
        for (ObjectId id : {ConversationTestWorld::Hero, ConversationTestWorld::Alistan, ConversationTestWorld::Morra,
                            Extra, ConversationTestWorld::Guard, SecondGuard, ConversationTestWorld::Owner})
            AddObject(id, YD::Cutscene::CreatureType);
        AddObject(Chest, YD::Cutscene::PlaceableType);
        people.tags[Chest] = "chest";
        objects[Chest].animations = {"lid_open"};
    }

    // Id 21 gets a model named "model21" at (21, 0, 0), so the small ids used here all stand
    // apart. Calling it again for an id destroys the old model and resets type and position, but
    // keeps the facing, appearance, mask and animations.
    void AddObject(ObjectId id, int32_t type)
    {
        PlacedObject& object = objects[id];
        object.type = type;
        object.position = Math::Vector3f(static_cast<float>(id), 0.0f, 0.0f);
        object.model = std::make_unique<Model>();
        object.model->name = "model" + std::to_string(id);
        object.model->log = &log;
    }

    // The bytes go into the slot first so that the table reads from storage that stays, not from a
    // temporary. Loading into a used slot destroys its former table, and with it the target of
    // pointers returned earlier by the rules table getters.
    static void Load(std::pair<std::vector<uint8_t>, std::unique_ptr<G2DA>>& slot, const GdaTest::Table& table)
    {
        slot.first = GdaTest::Write(table);
        slot.second = std::make_unique<G2DA>(W(u"table"));
        slot.second->LoadFromBuffer(slot.first.data(), slot.first.size());
    }
    void AddTable(int32_t id, const GdaTest::Table& table) { Load(tables[id], table); }
    void AddNamedTable(const std::string& name, const GdaTest::Table& table) { Load(namedTables[name], table); }

    float GetForcedFrameRate() override { return forcedRate; }
    // The name must match the key in files exactly; the other two arguments play no part. The
    // bytes are copied, so changing files later does not alter a document already handed out.
    bool RequestDocument(const YDBase::YDString& name, uint32_t, bool, YD::Cutscene::Document& out) override
    {
        const auto found = files.find(Narrow(name));
        if (found == files.end())
            return false;
        out.bytes = found->second;
        return true;
    }
    bool RequestPreload(const YDBase::YDString& name, YDResMan::ResourceHandle&) override
    {
        // Logged before the lookup, so preloads of missing files show up too. The handle is left
        // as it came.
        log.push_back("preload " + Narrow(name));
        return files.count(Narrow(name)) != 0;
    }
    bool HasArea() override { return area; }
    Graphics::ISceneInstance* GetScene() override { return hasScene ? &scene : nullptr; }
    float GetRendererDistance() override { return rendererDistance; }
    void SetRendererDistance(float squared) override { rendererDistance = squared; }
    bool HasClient() override { return client; }
    int32_t GetObjectType(ObjectId object) override
    {
        const auto found = objects.find(object);
        return found == objects.end() ? 0 : found->second.type;
    }
    YDBase::YDString GetTag(ObjectId object) override { return people.GetTag(object); }
    ObjectId GetPartyLeader() override { return people.GetPartyLeader(); }
    bool GetPlacement(ObjectId object, Math::Vector3f& position, Math::Vector3f& facing) override
    {
        const auto found = objects.find(object);
        if (found == objects.end())
            return false;
        position = found->second.position;
        facing = found->second.facing;
        return true;
    }
    void SetPlacement(ObjectId object, const Math::Vector3f& position, const Math::Vector3f& facing) override
    {
        objects[object].position = position;
        objects[object].facing = facing;
    }
    std::map<std::string, std::pair<Math::Vector3f, Math::Vector3f>> locations;
    // Each name has a single location, so the point to search from is ignored and no distance is
    // compared.
    bool FindNearestLocation(const YDBase::YDString& name, const Math::Vector3f&, Math::Vector3f& position,
                             Math::Vector3f& direction) override
    {
        const auto found = locations.find(Narrow(name));
        if (found == locations.end())
            return false;
        position = found->second.first;
        direction = found->second.second;
        return true;
    }
    // Only logs; the position GetPlacement reports changes through SetPlacement.
    void PlaceInArea(ObjectId object, const Math::Vector3f&) override
    {
        log.push_back("place in area " + std::to_string(object));
    }
    void SetAutomaticEnable(ObjectId object, bool on) override
    {
        log.push_back(std::string(on ? "auto enable " : "no auto enable ") + std::to_string(object));
    }
    IAnimatedModel* GetObjectModel(ObjectId object) override
    {
        const auto found = objects.find(object);
        return found == objects.end() ? nullptr : found->second.model.get();
    }
    // Returns the list the test set on the object. It is independent of the weights on the
    // object's model, so layers started by a cutscene do not appear here.
    std::vector<YDBase::YDString> GetPlayingAnimations(ObjectId object) override
    {
        std::vector<YDBase::YDString> out;
        for (const std::string& name : objects[object].animations)
            out.push_back(ConversationDetailWide(name));
        return out;
    }
    void RestartAnimation(ObjectId object, const YDBase::YDString& set) override
    {
        log.push_back("restart " + std::to_string(object) + " " + Narrow(set));
    }
    uint16_t GetAppearanceId(ObjectId object) override { return objects[object].appearance; }
    // As the running game: a mask that takes nothing off, or finds its parts already gone,
    // changes nothing and keeps no look.
    std::shared_ptr<const CAppearance> ApplyPartMask(ObjectId object, uint8_t mask) override
    {
        log.push_back("part mask " + std::to_string(object) + " " + std::to_string(mask));
        PlacedObject& placed = objects[object];
        // Only the low six bits count, and a set bit leaves its part on. Mask 0xFF gives 0x3F and
        // is refused; 0x3E has a bit clear and is accepted if maskOn is still 0xFF. A second mask
        // before RestoreAppearance gets null, so only the first call receives a look to restore.
        if ((mask & 0x3F) == 0x3F || placed.maskOn != 0xFF)
            return nullptr;
        placed.maskOn = mask;
        auto own = std::make_shared<CAppearance>();
        // The look carries the appearance number of this moment, which RestoreAppearance later
        // logs, so a test can tell that the same look came back.
        own->SetAppearanceType(placed.appearance);
        return own;
    }
    void RestoreAppearance(ObjectId object, const CAppearance& own) override
    {
        log.push_back("own look " + std::to_string(object) + " " + std::to_string(own.GetAppearanceType()));
        // Back to the value ApplyPartMask tests for, so a new mask can be applied again.
        objects[object].maskOn = 0xFF;
    }
    void PrepareCreature(ObjectId object) override { log.push_back("take " + std::to_string(object)); }
    void RestoreCreature(ObjectId object) override { log.push_back("give back " + std::to_string(object)); }
    CConversation* GetTagResolver() override { return &resolver; }
    // Creatures look with controllers of their own, made on first use as the creatures make them.
    std::map<ObjectId, std::unique_ptr<HeadTrackingController>> lookControllers;
    // The same controller is returned on each call for a creature, and the World keeps ownership.
    // The map is declared after objects, so controllers are destroyed before the models they were
    // built on.
    HeadTrackingController* GetCreatureLookController(ObjectId object) override
    {
        if (GetObjectType(object) != YD::Cutscene::CreatureType)
            return nullptr;
        auto& look = lookControllers[object];
        if (!look)
            look = std::make_unique<HeadTrackingController>(objects[object].model.get());
        return look.get();
    }
    // Every emitter an actor was given, in order of creation.
    std::vector<Emitter*> emitters;
    // The caller owns the emitter, and the list keeps only a plain pointer, valid for as long as
    // that owner keeps the emitter alive.
    std::unique_ptr<Ydrin::ISoundEmitter> CreateSoundEmitter() override
    {
        auto emitter = std::make_unique<Emitter>();
        emitters.push_back(emitter.get());
        return emitter;
    }
    // Never fails, and uses the parent only for the log line; no attachment is recorded. The new
    // model belongs to the caller and is not entered in objects, so GetObjectModel does not find
    // it.
    std::unique_ptr<IAnimatedModel> CreateModel(const YDBase::YDString& name, IAnimatedModel* parent) override
    {
        auto model = std::make_unique<Model>();
        model->name = Narrow(name);
        model->log = &log;
        log.push_back("create " + model->name + (parent ? " under " + static_cast<Model*>(parent)->name : ""));
        return model;
    }
    // Only the number of calls is kept, not which model was added. Comparing it with sceneRemoves
    // shows whether adds and removes balance.
    void AddToScene(IAnimatedModel&) override { ++sceneAdds; }
    void RemoveFromScene(IAnimatedModel&) override { ++sceneRemoves; }
    // Looked up by animation name alone, so the length is the same whatever the first argument is.
    // An unlisted animation has length 0.
    float GetAnimationLength(const YDBase::YDString&, const YDBase::YDString& animation) override
    {
        const auto found = animationLengths.find(Narrow(animation));
        return found == animationLengths.end() ? 0.0f : found->second;
    }
    const C2DASource* GetRulesTable(int32_t table) override
    {
        const auto found = tables.find(table);
        return found == tables.end() ? nullptr : found->second.second.get();
    }
    const C2DASource* GetRulesTableByName(const YDBase::YDString& name) override
    {
        const auto found = namedTables.find(Narrow(name));
        return found == namedTables.end() ? nullptr : found->second.second.get();
    }

    static YDBase::YDString ConversationDetailWide(const std::string& text) { return Fixtures::CutsceneDetail::Wide(text); }

    // The weight a model's layer of that animation plays with; -1 when it does not play.
    float Weight(const Model& model, const char16_t* animation)
    {
        // The name is turned into an id because the model's layers are keyed by id. The result -1
        // keeps an absent layer apart from one playing at weight 0.
        const auto found = model.weights.find(GetAnimationId(YDBase::YDString(animation)));
        return found == model.weights.end() ? -1.0f : found->second;
    }
};

inline Fixtures::CutsceneActorSpec Actor(const std::string& name, int32_t id, const std::string& tag = "")
{
    Fixtures::CutsceneActorSpec actor;
    actor.name = name;
    actor.id = id;
    actor.tag = tag;
    return actor;
}

// Without explicit times the action runs from 0 to 10. Fields not set here keep the defaults of
// the spec.
inline Fixtures::CutsceneActionSpec Action(uint8_t type, float start = 0.0f, float end = 10.0f)
{
    Fixtures::CutsceneActionSpec action;
    action.type = type;
    action.start = start;
    action.end = end;
    return action;
}

inline Fixtures::CutsceneActionSpec PlayAnimation(const std::string& animation)
{
    Fixtures::CutsceneActionSpec action = Action(YD::Cutscene::Actor::PlayAnimationType);
    action.animation = animation;
    return action;
}

// Loads the spec as "scene.cut"; the cutscene is the caller's.
inline std::unique_ptr<YD::Cutscene> LoadSpec(World& world, const Fixtures::CutsceneFileSpec& spec)
{
    // Stored under the name that Load then requests through RequestDocument. A second call on the
    // same World overwrites the entry. Models created for the cutscene log into this World, so it
    // must outlive the returned cutscene.
    world.files["scene.cut"] = Fixtures::WriteCutsceneFile(spec);
    return std::unique_ptr<YD::Cutscene>(YD::Cutscene::Load(W(u"scene.cut"), &world));
}
}
