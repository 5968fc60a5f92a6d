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
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ObjectFakes
{
inline std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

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
    int32_t highlight = -1;
    bool special = false;
};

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
    void StartAnimation(uint32_t animation, float speed, float blend, float, const YDBase::YDString&,
                        const YDBase::YDString&, bool) override
    {
        current = animation;
        lastSpeed = speed;
        log.push_back("play " + std::to_string(animation) + " blend " + Num(blend));
    }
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
    bool IsPlaying() const override { return current != 0; }
    int32_t GetLayerState(uint32_t id) const override
    {
        const auto found = layers.find(id);
        return found == layers.end() ? 0 : found->second;
    }
    void StartLayer(uint32_t id, float, float, float, float, float, float) override
    {
        layers[id] = 1;
        log.push_back("layer " + std::to_string(id));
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
    void SetFade(float value, bool) override { fades.push_back(value); }
    void ClearOneShotValues() override { log.push_back("clear one-shots"); }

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

struct Area final : CGameObject, IPlacementArea
{
    Area() : CGameObject(GameObjectType::Area, InvalidObjectId) { SetId(ObjectRegistry::Register(InvalidObjectId, this)); }
    ~Area() override { ObjectRegistry::UnregisterId(GetId()); }

    ObjectId GetAreaObjectId() const override { return GetId(); }
    void AddObject(ObjectId id, bool) override { log.push_back("add " + std::to_string(id)); }
    void RemoveObject(ObjectId id) override { log.push_back("remove " + std::to_string(id)); }
    void AddToTeam(ObjectId, int32_t) override {}
    void RemoveFromTeam(ObjectId, int32_t) override {}
    void OnObjectMoved(ObjectId id, const Math::Vector3f&) override { log.push_back("moved " + std::to_string(id)); }
    bool GetGroundHeight(const Math::Vector3f&, float& height, Math::Vector4f&) override
    {
        height = ground;
        return true;
    }
    IAreaRoom* FindRoomAt(const Math::Vector3f&) override { return nullptr; }
    void* GetScene() override { return &scene; }
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return safe; }
    int32_t FindFreePosition(const Math::Vector3f& target, float range, const void*, float,
                             Math::Vector3f& found) override
    {
        log.push_back("free spot within " + Num(range));
        if (!freeSpot)
            return 0;
        found = *freeSpot;
        (void)target;
        return 1;
    }
    bool SweepTest(const Math::Vector3f&, const Math::Vector3f&, ObjectId, uint32_t) override { return clear; }

    int scene = 0;
    float ground = 0.0f;
    bool safe = true;
    bool clear = true;
    std::optional<Math::Vector3f> freeSpot;
    std::vector<std::string> log;
};

struct Services final : WorldObjectServices
{
    Services() { previous = Install(this); }
    ~Services() override { Install(previous); }

    void SetMarkerText(ObjectId, const YDBase::YDString& text) override { marker = text; }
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
inline Model& GiveModel(CCObject& object)
{
    auto model = std::make_unique<Model>();
    Model& recording = *model;
    object.CreateAnimatedModel(std::move(model));
    return recording;
}
}
