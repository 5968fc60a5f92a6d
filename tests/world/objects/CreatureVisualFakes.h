/*
 * Lets creature code run against engine interfaces whose answers come from public fields and whose
 * calls end up in logs or counters that a test compares. Effects, Parts and Draws install
 * themselves on construction and restore the previous instance on destruction, so they have to be
 * taken down in reverse order. A Model goes to its object through GiveModel, which returns a
 * reference for the test, and it points to a Scene it does not own. Parts gives its look-at parts
 * away in the same manner and keeps plain pointers to them, usable as long as their owners live.
 */
#pragma once
// Recording neighbours of a creature's visual state: a model with look-at anchors, a detail level,
// a highlight colour, a weapon trail and a physics scene; the scene's selection actors; a visual
// effect manager that numbers and logs what it makes and destroys; look-at parts that ease at a
// fixed rate and log what they were asked; and draws fixed by the test.

#include "world/actions/VisualEffectManager.h"
#include "world/objects/CCObject.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/ModelPhysicsScene.h"
#include "world/objects/PartLookAt.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VisualFakes
{
struct Actor final : Physics::IPhysicsActor
{
    void SetShapeGroup(uint16_t value) override { group = value; }
    void SetShapeFlag(uint32_t value) override { flag = value; }
    void SetPose(const Math::Vector3f& at, const Math::Quaternion& turn) override
    {
        position = at;
        rotation = turn;
        ++poses;
    }
    uint16_t group = 0;
    uint32_t flag = 0;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    // Starts away from the identity, so a test that finds the identity here knows that SetPose
    // wrote it.
    Math::Quaternion rotation{0.5f, 0.5f, 0.5f, 0.5f};
    int poses = 0;
};

struct Scene final : Physics::IModelPhysicsScene
{
    // Returns the first actor of that name, or null when there is none. The scene keeps ownership.
    Physics::IPhysicsActor* FindActor(const YDBase::YDString& name) override
    {
        for (auto& [actorName, actor] : actors)
            if (actorName == name)
                return actor.get();
        return nullptr;
    }
    // Does not look for an existing actor of the same name, so code that fails to search first
    // shows up as a second entry in created. The actors are held by pointer, so the returned
    // address survives growth of the vector.
    Physics::IPhysicsActor* CreateCapsuleActor(const Physics::SCapsuleActorDesc& desc) override
    {
        created.push_back(desc);
        actors.emplace_back(desc.name, std::make_unique<Actor>());
        return actors.back().second.get();
    }
    uint16_t GetSelectionGroup() const override { return 7; }
    // Null unless the scene holds exactly one actor, which makes a surplus actor fail the test as
    // surely as a missing one.
    Actor* Only() { return actors.size() == 1 ? actors.front().second.get() : nullptr; }

    std::vector<std::pair<YDBase::YDString, std::unique_ptr<Actor>>> actors;
    std::vector<Physics::SCapsuleActorDesc> created;
};

struct Model final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    // Keeps just the animation id, which GetCurrentAnimation then reports; blend values and names
    // are dropped.
    void StartAnimation(uint32_t animation, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
        current = animation;
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool IsLoaded() const override { return loaded; }
    uint32_t GetCurrentAnimation() const override { return current; }
    void ClearWeaponPart(int32_t part) override { log.push_back("clear part " + std::to_string(part)); }

    // An anchor exists when the test put it in the map. For an absent one the outputs stay
    // untouched, so a caller has to look at the result first.
    bool GetLookAtAnchor(int32_t anchor, Math::Vector3f& position, Math::Quaternion& orientation) const override
    {
        const auto found = anchors.find(anchor);
        if (found == anchors.end())
            return false;
        position = found->second;
        orientation = Math::Quaternion();
        return true;
    }
    int32_t GetDetailLevel() const override { return detail; }
    void SetHighlightColour(const Math::Vector3f& colour) override { highlight = colour; }
    void SetWeaponTrail(bool enabled) override { log.push_back(enabled ? "trail on" : "trail off"); }
    Physics::IModelPhysicsScene* GetPhysicsScene() override { return scene; }
    void ReleaseAnchorParent() override { log.push_back("clear anchor"); }

    uint32_t current = 0;
    bool loaded = true;
    int32_t detail = 0;
    std::map<int32_t, Math::Vector3f> anchors;
    // Empty until a colour is set, which separates a model that was never coloured from one
    // coloured black.
    std::optional<Math::Vector3f> highlight;
    // Not owned, and null stands for a model without a physics scene.
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

inline Model& GiveModel(CCObject& object)
{
    auto model = std::make_unique<Model>();
    // Taken before the move: handing over the unique_ptr changes the owner but not the address, so
    // the reference stays good while the object keeps this model.
    Model& recording = *model;
    object.CreateAnimatedModel(std::move(model));
    return recording;
}

struct Effects final : VisualEffectManager
{
    Effects() { previous = SetInstance(this); }
    ~Effects() override { SetInstance(previous); }
    int32_t CreateEffect(int32_t effect, ObjectId owner, float scale) override
    {
        // The scale is cut to three characters, so 1.0 is logged as "1.0" and 0.75 as "0.7". The
        // number after the arrow is the id returned, and ids go up without reuse.
        log.push_back("create " + std::to_string(effect) + " on " + std::to_string(owner) + " scale " +
                      std::to_string(scale).substr(0, 3) + " -> " + std::to_string(nextId));
        return nextId++;
    }
    void DestroyEffect(int32_t id, int32_t) override { log.push_back("destroy " + std::to_string(id)); }

    VisualEffectManager* previous = nullptr;
    int32_t nextId = 100;
    std::vector<std::string> log;
};

// A look-at part that eases toward what it is asked by `rate` of the way per second (at most the
// whole way) and writes down what it was asked.
struct Part final : IPartLookAtController
{
    Math::Quaternion TurnToward(const Math::Quaternion& wanted, float seconds) override
    {
        asked.push_back(wanted);
        // With the default rate of 0.5, half a second covers a quarter of the way still left, and
        // two seconds or more land exactly on the wanted rotation.
        const float step = rate * seconds;
        if (step >= 1.0f)
            rotation = wanted;
        else
        {
            Math::Quaternion next;
            Math::QuaternionSlerp(rotation, wanted, next, step);
            rotation = next;
        }
        return rotation;
    }
    // Goes through TurnToward, so a return to rest also adds an identity rotation to asked; rests
    // tells the two kinds of request apart.
    Math::Quaternion ReturnToRest(float seconds) override
    {
        ++rests;
        return TurnToward(Math::Quaternion(), seconds);
    }
    Math::Quaternion GetRotation() const override { return rotation; }
    void SetSpeed(float value, float yaw, float pitch) override
    {
        speed = value;
        yawRate = yaw;
        pitchRate = pitch;
    }
    // The yaw and pitch factors differ, so swapping them changes the result.
    float GetYawFactor() const override { return 2.0f; }
    float GetPitchFactor() const override { return 0.5f; }
    void ResetTiming() override { ++timingResets; }
    void SetBlendTime(float seconds) override { blend = seconds; }
    // Jumps to the identity at once and leaves asked and the counters alone.
    void Reset() override { rotation = Math::Quaternion(); }

    float rate = 0.5f;
    Math::Quaternion rotation;
    std::vector<Math::Quaternion> asked;
    int rests = 0;
    float speed = 0.0f;
    float yawRate = 0.0f;
    float pitchRate = 0.0f;
    int timingResets = 0;
    float blend = 0.0f;
};

// Installs a factory that hands out recording parts, kept here for the test to look at.
struct Parts
{
    Parts()
    {
        // Set before the factory is installed, because Make follows this pointer without a check;
        // the destructor undoes the two steps in the opposite order.
        Current() = this;
        previous = InstallPartLookAtFactory(&Make);
    }
    ~Parts()
    {
        InstallPartLookAtFactory(previous);
        Current() = nullptr;
    }
    // Static, so it can be installed as a plain function, and it finds its instance through
    // Current. The caller owns the part; made keeps a pointer that dangles once the owner is gone.
    static std::unique_ptr<IPartLookAtController> Make(IAnimatedModel*, int32_t)
    {
        auto part = std::make_unique<Part>();
        Current()->made.push_back(part.get());
        return part;
    }
    static Parts*& Current()
    {
        static Parts* parts = nullptr;
        return parts;
    }
    PartLookAtFactory previous = nullptr;
    std::vector<Part*> made;
};

// Draws the test fixed in advance: rolls below a bound in order (the bounds asked are kept), and
// one fraction.
struct Draws final : HeadTrackingController::Random
{
    Draws() { previous = HeadTrackingController::InstallRandom(this); }
    ~Draws() override { HeadTrackingController::InstallRandom(previous); }
    // Records the bound even when no roll is queued, and then answers 0. A queued roll is returned
    // as it is, so the test has to keep it below the bound.
    int32_t Below(int32_t bound) override
    {
        bounds.push_back(bound);
        if (rolls.empty())
            return 0;
        const int32_t roll = rolls.front();
        rolls.pop_front();
        return roll;
    }
    float Fraction() override { return fraction; }

    HeadTrackingController::Random* previous = nullptr;
    std::deque<int32_t> rolls;
    std::vector<int32_t> bounds;
    float fraction = 0.5f;
};
}
