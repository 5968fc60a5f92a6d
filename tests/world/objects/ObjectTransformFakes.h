/*
 * Lets a test run real CCObject code and read back what it asked of its surroundings. Calls that
 * change something mostly end up as short strings in a log or as values in a field, while queries
 * are answered from maps and fields that the test fills beforehand. World has to exist before
 * objects are made, and Services takes the place of the installed services for as long as it
 * lives. GiveModel then hands an object its Model and returns a reference, through which the test
 * sets up answers and inspects the log.
 */
#pragma once
// Recording neighbours of a placed object for the transform, model and position command tests: a
// model that logs what it is told and answers from tables, an area registered as a game object,
// and world services that log and answer from fields.

#include "base/objects/CGameObjectArray.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/IMaterialInstance.h"
#include "world/objects/WorldObjectServices.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ObjectFakes
{
// Uses %g so that whole numbers lose their decimals and log strings stay short: 5.0f becomes "5"
// and 0.25f becomes "0.25". Six significant digits are kept, so values that differ beyond that
// look the same in a log.
inline std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Makes CCObject concrete with the least behaviour: hostility updates and AI ticks do nothing, and
// a highlight change is stored for the test to read.
struct Placed : CCObject
{
    explicit Placed(GameObjectType type = GameObjectType::Placeable) : CCObject(type, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    void SetHighlightColour(int32_t level) override { highlight = level; }
    bool UsesSpecialHighlight() override { return special; }
    // Scripts reach a second object through the attack target.
    ObjectId GetAttackTarget() override { return attackTarget; }

    ObjectId attackTarget = InvalidObjectId;
    // Starts at -1 so that a test can tell "no level set yet" from level 0.
    int32_t highlight = -1;
    bool special = false;
};

// Cuts each UTF-16 unit down to one char, so ASCII names alone come through intact. U+0141, for
// instance, would turn into 0x41, the letter A, and could collide with another key.
inline std::string Narrow(const YDBase::YDString& text)
{
    std::string out;
    for (size_t i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text.c_str()[i]);
    return out;
}

// A material instance with named floats, vectors and vector arrays.
struct Material final : IMaterialInstance
{
    // A name counts as present whichever of the three maps holds it. Setting a float or vector
    // inserts its name, so from then on the parameter is reported as present.
    bool HasParameter(const YDBase::YDString& name) const override
    {
        const std::string key = Narrow(name);
        return floats.count(key) || vectors.count(key) || arrays.count(key);
    }
    void SetFloatParameter(const YDBase::YDString& name, float value) override { floats[Narrow(name)] = value; }
    void SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value) override
    {
        vectors[Narrow(name)] = value;
    }
    // On a miss `out` keeps what the caller had in it; on a hit its whole content is replaced.
    bool ReadVectorArray(const YDBase::YDString& name, std::vector<Math::Vector4f>& out) const override
    {
        const auto found = arrays.find(Narrow(name));
        if (found == arrays.end())
            return false;
        out = found->second;
        return true;
    }

    std::map<std::string, float> floats;
    std::map<std::string, Math::Vector4f> vectors;
    std::map<std::string, std::vector<Math::Vector4f>> arrays;
};

// A named node of the recording model.
struct Node final : IModelNode
{
    Math::Vector3f GetWorldPosition() const override { return position; }
    Math::Quaternion GetWorldRotation() const override { return rotation; }
    uint32_t GetRenderFlags() const override { return flags; }
    void SetRenderFlags(uint32_t value) override { flags = value; }
    void UpdateOcclusionFlags() override { ++occlusionUpdates; }
    IMaterialInstance* GetMaterialInstance() override { return material; }

    Math::Vector3f position;
    Math::Quaternion rotation;
    uint32_t flags = 0;
    int occlusionUpdates = 0;
    // Not owned: the test keeps the material alive for as long as the node may hand it out.
    Material* material = nullptr;
};

// An animation exists for this model once it has an entry in `animations`; without one it cannot
// be played, has length 0 and does not loop. Commands have no effect beyond the fields and the
// log, so time does not pass here and a layer keeps its state until it is stopped or the test
// changes it.
struct Model final : IAnimatedModel
{
    struct Animation
    {
        int32_t length = 0;
        bool loops = false;
    };

    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return base; }
    void SetBaseAnimation(uint32_t animation) override { base = animation; }
    // The log entry leaves the speed out and `lastSpeed` holds it instead, so a varying speed does
    // not disturb string comparisons. A start of animation 7 with blend 5 reads "play 7 blend 5";
    // the start offset, the two texts and the flag are dropped.
    void StartAnimation(uint32_t animation, float speed, float blend, float, const YDBase::YDString&,
                        const YDBase::YDString&, bool) override
    {
        current = animation;
        lastSpeed = speed;
        log.push_back("play " + std::to_string(animation) + " blend " + Num(blend));
    }
    // Any non-null pointer serves as the render object here, and the model's own address is unique
    // to it.
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool hidden) override { log.push_back(hidden ? "hide" : "show"); }
    int32_t GetStateIndex() const override { return stateIndex; }

    bool CanPlay(uint32_t id) const override { return animations.count(id) != 0; }
    int32_t GetAnimationLength(uint32_t id) const override
    {
        const auto found = animations.find(id);
        return found == animations.end() ? 0 : found->second.length;
    }
    bool IsLooping(uint32_t id) const override
    {
        const auto found = animations.find(id);
        return found != animations.end() && found->second.loops;
    }
    uint32_t GetCurrentAnimation() const override { return current; }
    // Animation 0 stands for none. StopAnimation leaves `current` alone, so after a start this
    // stays true until a test resets the field.
    bool IsPlaying() const override { return current != 0; }
    // State 0 means the layer is not running. StartLayer sets 1 and StopAnimation erases the
    // entry, which brings the answer back to 0; a test can also write another state into `layers`.
    int32_t GetLayerState(uint32_t id) const override
    {
        const auto found = layers.find(id);
        return found == layers.end() ? 0 : found->second;
    }
    bool StartLayer(uint32_t id, float, float, float, float, float, float) override
    {
        layers[id] = 1;
        log.push_back("layer " + std::to_string(id));
        return true;
    }
    void StopAnimation(uint32_t id) override
    {
        layers.erase(id);
        log.push_back("stop " + std::to_string(id));
    }
    void SetPosition(const Math::Vector3f& p) override { position = p; }
    bool IsInScene(void* s) const override { return scene == s; }
    void AttachToScene(void* s) override
    {
        scene = s;
        log.push_back("attach");
    }
    void DetachFromScene() override
    {
        scene = nullptr;
        log.push_back("detach");
    }
    // Kept apart from the log, so fade values handed over frame by frame do not get in the way of
    // exact log comparisons.
    void SetFade(float value, bool) override { fades.push_back(value); }
    void ClearOneShotValues() override { log.push_back("clear one-shots"); }

    // --- parts: named nodes, banks and material instances that a test sets up ---
    bool IsLoaded() const override { return loaded; }
    bool HasNodeSet() const override { return !nodes.empty(); }
    // Depends on `nodes`, not on `skeleton`: a test that fills just the skeleton map still gets
    // false here, although FindSkeletonNode finds the entry.
    bool HasSkeleton() const override { return !nodes.empty(); }
    // The pointer leads into the map and stays valid while other nodes are added, since std::map
    // does not move its elements. It ends with the entry or the model.
    IModelNode* FindNode(const YDBase::YDString& name) override
    {
        const auto found = nodes.find(Narrow(name));
        return found == nodes.end() ? nullptr : &found->second;
    }
    IModelNode* GetHook(int32_t index) override
    {
        const auto found = hooks.find(index);
        return found == hooks.end() ? nullptr : &found->second;
    }
    IModelNode* FindSkeletonNode(int32_t kind) override
    {
        const auto found = skeleton.find(kind);
        return found == skeleton.end() ? nullptr : &found->second;
    }
    Math::Vector3f GetOrigin() const override { return position; }
    void SetSkeletonScale(float x, float y, float z) override
    {
        log.push_back("scale " + Num(x) + " " + Num(y) + " " + Num(z));
    }
    // One shared bit is enough: with modelFlags 4, asking for 6 gives 4 and so true.
    bool HasModelFlag(uint32_t flag) const override { return (modelFlags & flag) != 0; }
    int32_t LoadPartMesh(int32_t part, const YDBase::YDString& name, IModelPartLoader*, int32_t) override
    {
        log.push_back("mesh " + std::to_string(part) + " " + Narrow(name));
        return partMeshResult;
    }
    void SetPartVariation(int32_t part, const YDBase::YDString& variation) override
    {
        log.push_back("variation " + std::to_string(part) + " " + Narrow(variation));
    }
    bool AttachWeaponPart(int32_t part, int32_t point, int32_t, uint8_t, int32_t, int32_t) override
    {
        log.push_back("attach part " + std::to_string(part) + " at " + std::to_string(point));
        return true;
    }
    void ClearWeaponPart(int32_t part) override { log.push_back("clear part " + std::to_string(part)); }
    // The handle is the bank's index in `banks`, so the first bank gets 0 and the second 1. Banks
    // from LoadAnimationBank take up an index too, while moving or replacing a bank leaves the
    // list as it is.
    int32_t AddAnimationBank(const YDBase::YDString& name, uint32_t priority) override
    {
        banks.push_back(Narrow(name));
        log.push_back("add bank " + Narrow(name) + " " + std::to_string(priority));
        return static_cast<int32_t>(banks.size()) - 1;
    }
    bool LoadAnimationBank(const YDBase::YDString& name, uint32_t priority) override
    {
        banks.push_back(Narrow(name));
        log.push_back("load bank " + Narrow(name) + " " + std::to_string(priority));
        return true;
    }
    void MoveAnimationBank(const YDBase::YDString& name, int32_t position) override
    {
        log.push_back("move bank " + Narrow(name) + " to " + std::to_string(position));
    }
    void MoveAnimationBankNextTo(const YDBase::YDString& name, int32_t handle) override
    {
        log.push_back("move bank " + Narrow(name) + " next to " + std::to_string(handle));
    }
    void PutAnimationBankAhead(const YDBase::YDString& ahead, const YDBase::YDString& behind) override
    {
        log.push_back("bank " + Narrow(ahead) + " ahead of " + Narrow(behind));
        // Imitates a model whose playing animation changes name when the bank order does. The test
        // sets the new name beforehand; left unset, the current name becomes empty.
        animationName = animationAfterBankChange;
    }
    void ReplaceAnimationBank(const YDBase::YDString& old, const YDBase::YDString& replacement) override
    {
        log.push_back("replace bank " + Narrow(old) + " by " + Narrow(replacement));
    }
    YDBase::YDString GetCurrentAnimationName() const override
    {
        // Widens char by char, the counterpart of Narrow, so it too is meant for ASCII names.
        return YDBase::YDString(std::u16string(animationName.begin(), animationName.end()).c_str());
    }
    void SetLayerWeightByIndex(int32_t layer, bool, float weight, float blendTime) override
    {
        layerWeights[layer] = weight;
        // Begins like the entry of StartLayer but goes on: "layer 2 weight 0.5 blend 0.2" against
        // the plain "layer 2".
        log.push_back("layer " + std::to_string(layer) + " weight " + Num(weight) + " blend " + Num(blendTime));
    }
    IMaterialInstance* GetPartMaterial(int32_t part) override
    {
        const auto found = partMaterials.find(part);
        return found == partMaterials.end() ? nullptr : found->second;
    }
    std::vector<IMaterialInstance*> GetObserverMaterials(int32_t observer) override
    {
        // Indexing creates an empty list for an unknown observer, so the answer is then empty. The
        // list is rebuilt from iterators because a vector of Material pointers does not convert to
        // one of interface pointers.
        return {observerMaterials[observer].begin(), observerMaterials[observer].end()};
    }
    std::vector<IMaterialInstance*> GetAttachedMaterials(int32_t slot) override
    {
        return {attachedMaterials[slot].begin(), attachedMaterials[slot].end()};
    }

    bool loaded = false;
    std::map<std::string, Node> nodes;
    std::map<int32_t, Node> hooks;
    // Skeleton nodes by kind.
    std::map<int32_t, Node> skeleton;
    uint32_t modelFlags = 0;
    int32_t partMeshResult = 1;
    std::vector<std::string> banks;
    std::string animationName;
    // The name the model plays once the bank order changed.
    std::string animationAfterBankChange;
    std::map<int32_t, float> layerWeights;
    std::map<int32_t, Material*> partMaterials;
    std::map<int32_t, std::vector<Material*>> observerMaterials;
    std::map<int32_t, std::vector<Material*>> attachedMaterials;

    std::map<uint32_t, Animation> animations;
    std::map<uint32_t, int32_t> layers;
    uint32_t base = 0;
    uint32_t current = 0;
    float lastSpeed = 0.0f;
    int32_t stateIndex = 0;
    Math::Vector3f position;
    void* scene = nullptr;
    std::vector<float> fades;
    std::vector<std::string> log;
};

// Both a game object and a placement area, so code that looks an area up by id and code that holds
// the interface reach the same instance.
struct Area final : CGameObject, IPlacementArea
{
    // The id is known only after registration, so the base starts with the invalid id and SetId
    // stores the one the registry returns. The destructor takes the id out again, so a lookup
    // cannot reach a destroyed area.
    Area() : CGameObject(GameObjectType::Area, InvalidObjectId) { SetId(ObjectRegistry::Register(InvalidObjectId, this)); }
    ~Area() override { ObjectRegistry::UnregisterId(GetId()); }

    ObjectId GetAreaObjectId() const override { return GetId(); }
    void AddObject(ObjectId id, bool) override { log.push_back("add " + std::to_string(id)); }
    void RemoveObject(ObjectId id) override { log.push_back("remove " + std::to_string(id)); }
    void AddToTeam(ObjectId, int32_t) override {}
    void RemoveFromTeam(ObjectId, int32_t) override {}
    void OnObjectMoved(ObjectId id, const Math::Vector3f&) override { log.push_back("moved " + std::to_string(id)); }
    // Flat ground at one height for the whole area. The vector argument is left as the caller
    // passed it.
    bool GetGroundHeight(const Math::Vector3f&, float& height, Math::Vector4f&) override
    {
        height = ground;
        return true;
    }
    IAreaRoom* FindRoomAt(const Math::Vector3f&) override { return nullptr; }
    // The address of a member serves as the scene, which gives each area its own and lets
    // IsInScene tell two areas apart.
    void* GetScene() override { return &scene; }
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return safe; }
    int32_t FindFreePosition(const Math::Vector3f& target, float range, const PathAgent*, bool, Math::Vector3f* found,
                             bool, bool, float) override
    {
        // Range and starting point are recorded ahead of the check, so a failed search leaves its
        // traces as well. On failure `found` is not written; on success it is dereferenced and
        // must not be null.
        log.push_back("free spot within " + Num(range));
        searchedFrom = target;
        if (!freeSpot)
            return 0;
        *found = *freeSpot;
        return 1;
    }
    bool SweepTest(const Math::Vector3f&, const Math::Vector3f&, ObjectId, uint32_t) override { return clear; }

    int scene = 0;
    // The point the last free-spot search started from.
    Math::Vector3f searchedFrom{0.0f, 0.0f, 0.0f};
    float ground = 0.0f;
    bool safe = true;
    bool clear = true;
    std::optional<Math::Vector3f> freeSpot;
    std::vector<std::string> log;
};

struct Services final : WorldObjectServices
{
    // Install returns the services it replaces, and the destructor puts them back. Nested
    // instances therefore have to end in reverse order of their creation.
    Services() { previous = Install(this); }
    ~Services() override { Install(previous); }

    void SetMarkerText(ObjectId, const YDBase::YDString& text) override { marker = text; }
    // Notes the type and then runs the base class's real application, so the list holds each
    // attempt, whatever the base answers. The type is read first, so the effect is not touched
    // after it was handed on.
    bool ApplyEffect(SEffectsHolder& holder, CGameEffect* effect) override
    {
        appliedEffects.push_back(effect->GetType());
        return WorldObjectServices::ApplyEffect(holder, effect);
    }
    void AddToUpdateList(ObjectId) override { ++updateListAdds; }
    void RemoveFromUpdateList(ObjectId) override { ++updateListRemovals; }
    int32_t GetGameMode() override { return gameMode; }
    int32_t GetFrameMilliseconds() override { return frameMs; }
    ObjectId GetPlayerCreatureId() override { return player; }
    bool IsObjectInCurrentScene(ObjectId) override { return inScene; }
    bool IsPlotAssistOn() override { return plotAssist; }
    bool HasPlayerParty() override { return true; }
    bool GetCameraPosition(Math::Vector3f& out) override
    {
        if (!camera)
            return false;
        out = *camera;
        return true;
    }
    // A lookup without an entry leaves `out` untouched. Writing services.rows[20].type in a test
    // is enough to create a row whose other fields keep their defaults.
    bool GetAnimationRow(uint32_t animation, AnimationRow& out) override
    {
        const auto found = rows.find(animation);
        if (found == rows.end())
            return false;
        out = found->second;
        return true;
    }

    WorldObjectServices* previous = nullptr;
    int32_t gameMode = 0;
    // Frame length in milliseconds; at 100, a fade of 500 ms advances by 0.2 in each frame.
    int32_t frameMs = 100;
    ObjectId player = InvalidObjectId;
    bool inScene = false;
    bool plotAssist = false;
    std::optional<Math::Vector3f> camera;
    std::map<uint32_t, AnimationRow> rows;
    YDBase::YDString marker;
    std::vector<int32_t> appliedEffects;
    int updateListAdds = 0;
    int updateListRemovals = 0;
};

// The registry and the services around each test.
struct World
{
    World() { CGameObjectArray::Create(); }
    ~World() { CGameObjectArray::Destroy(); }
};

// The object with a recording model; the model stays owned by the object.
// Gives the two models the nodes an object link aligns through: the owner's "root" and the
// target's alignment node. Works for any test model with `nodes` by name and `skeleton` by kind.
template <typename OwnerModel, typename TargetModel>
void GiveLinkNodes(OwnerModel& owner, TargetModel& target)
{
    // Indexing alone inserts a default node and keeps one that is already there. With Model, this
    // entry also makes the owner's HasSkeleton true; the target gets a skeleton entry but none in
    // `nodes`, so its answer does not change.
    owner.nodes["root"];
    target.skeleton[IAnimatedModel::AlignmentNodeKind];
}

// Links `owner` to `target` and sets the rate; the link's state, or null when the target is gone.
inline ObjectLinkState* StartLink(CCCreature& owner, const CCCreature& target, float rate, bool mode = false)
{
    ObjectLink& link = owner.GetObjectLink();
    // Set ahead of Attach, which is passed just the mode and so depends on the id stored in the
    // link.
    link.targetId = target.GetId();
    ObjectLinkState* state = link.Attach(mode);
    link.SetRate(rate);
    return state;
}

inline Model& GiveModel(CCObject& object)
{
    auto model = std::make_unique<Model>();
    // Taken before the move: moving the unique_ptr passes on ownership but leaves the Model at its
    // address, so the reference holds until the object gives the model up or is destroyed.
    Model& recording = *model;
    object.CreateAnimatedModel(std::move(model));
    return recording;
}
}
