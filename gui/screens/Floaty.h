#pragma once
// The floaties: the small interface elements that hang over game objects on the heads-up display
// (a creature's name and health bar, combat and status texts, icons, an action progress bar, an
// arrow at the screen's edge towards an off-screen combatant, a debugging text at a world point).
// The floaty manager owns them in pools and numbers them; each frame a floaty updates itself and
// writes what changed into the pending change lists (FloatyBatches), which the manager sends to the
// "FloatyLayer" movie in one batch and empties.
//
// A floaty keeps its target's object id, never a pointer: the object may be destroyed while the
// floaty lives, so the id is resolved through the world each frame, and a target that no longer
// resolves makes the floaty expire without being touched.
//
// Everything the floaties read of the world (the target, the camera and the stage projection, the
// ray test, the game mode, the movie's direct calls) goes through FloatyWorld, so the update can
// run against the program's world or a test's stand-in.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

// The floaty kinds: the type number of each class, also its pool in the manager. The symbol the
// movie makes for a kind is its number minus 1.
enum class FloatyKind : int32_t
{
    None = 0,
    Stats = 1,
    Message = 2,
    Icon = 3,
    ActionBar = 4,
    OffscreenIndicator = 5,
    DebugWorldSpaceText = 6,
};

// The pending change lists; within each group the lists are parallel to the group's id list. The
// manager adds the position group ("BatchUpdateIDs" and its positions and offsets) itself.
struct FloatyBatches
{
    std::vector<int32_t> createIds;
    std::vector<int32_t> createSymbols;
    std::vector<int32_t> destroyIds;
    std::vector<int32_t> showIds;
    std::vector<int32_t> hideIds;

    std::vector<int32_t> messageIds;
    std::vector<YDBase::YDString> messageStrings;
    std::vector<int32_t> messageStyles;
    std::vector<int32_t> messageColours;
    std::vector<float> messageDurations;

    std::vector<int32_t> statsIds;
    std::vector<int32_t> statsFlags;
    std::vector<YDBase::YDString> statsNames;
    std::vector<int32_t> statsCurrentHealths;
    std::vector<int32_t> statsTotalHealths;
    std::vector<int32_t> statsRanks;

    std::vector<int32_t> iconIds;
    std::vector<YDBase::YDString> iconNames;

    std::vector<int32_t> offscreenIds;
    std::vector<int32_t> offscreenTypes;
    std::vector<int32_t> offscreenXs;
    std::vector<int32_t> offscreenYs;

    bool IsEmpty() const;
    void Clear();
};

// What a floaty reads of its target in one frame.
struct FloatyTarget
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    float headHeight = 0.0f;
    // The target has no location object, or that object is in its ready state: only then does an
    // icon or bar over it show.
    bool locationReady = true;
    bool isCreature = false;
};

// The creature reads of the stats, action-bar and off-screen floaties.
struct FloatyCreature
{
    bool hostile = false;
    bool inParty = false;
    bool dead = false;
    bool stateRecordActive = false;
    // The flag of the statistics object (the class spends mana).
    bool statsFlag = false;
    int32_t rank = 0;
    // Health: the current and the maximum of the statistics' health property.
    float currentHealth = 0.0f;
    float totalHealth = 0.0f;
    // The action-progress record: a value in 0..1 and its flag.
    float actionProgress = 0.0f;
    bool actionFlag = false;
};

class FloatyWorld
{
public:
    virtual ~FloatyWorld() = default;

    // The manager calls it once a frame before it updates the floaties, so that what stays the
    // same through a frame (the camera) is read once.
    virtual void BeginFrame() {}

    // False when the id names no placed object (also the invalid id).
    virtual bool FindTarget(ObjectId id, FloatyTarget& out) = 0;
    // False when the object is not a creature.
    virtual bool ReadCreature(ObjectId id, FloatyCreature& out) = 0;
    // The object's "Name" text, or its "Tag" when the name is empty.
    virtual YDBase::YDString GetDisplayName(ObjectId id) = 0;
    // Where the creature's edge-of-screen indicator points, in stage units; false when it has none.
    virtual bool GetIndicatorPosition(ObjectId id, int32_t& x, int32_t& y) = 0;

    // The active camera's position; false while there is no active camera.
    virtual bool GetCameraPosition(Math::Vector3f& out) = 0;
    // The point on the movie's stage; false when it is not in front of the camera or there is no
    // camera (the outputs are then left alone).
    virtual bool ProjectToStage(const Math::Vector3f& point, float& x, float& y) = 0;
    // True when the segment hits nothing of the collision groups; false without a world.
    virtual bool IsLineClear(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groups) = 0;

    // The client's current game mode, -1 when none.
    virtual int32_t GetGameMode() = 0;
    // The game-mode controller's answer to whether party members get off-screen indicators in
    // combat.
    virtual bool ShowsPartyOffscreenIndicators() = 0;

    // The calls the action bar and the debugging text make on the movie themselves; each answers
    // false, having done nothing, while the "FloatyLayer" movie is not loaded.
    virtual bool IsFloatyLayerLoaded() = 0;
    virtual void UpdateActionBar(int32_t id, float progress, bool flag) = 0;
    virtual void SetFloatyPosition(int32_t id, float x, float y, float depth) = 0;
    virtual void UpdateDebugText(int32_t id, const YDBase::YDString& text) = 0;
};

// What a floaty updates against: the world it reads and the lists it writes.
struct FloatyContext
{
    FloatyWorld& world;
    FloatyBatches& batches;
};

class Floaty
{
public:
    // The collision groups between the camera and an icon or bar that hide it.
    static constexpr uint32_t RayGroups = 0x3024;
    // The height above the head at which a floaty hangs.
    static constexpr float HeadClearance = 0.1f;

    virtual ~Floaty() = default;

    // Starts the floaty over the target under the id; with `create` it records its creation.
    virtual void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context);
    virtual bool IsType(FloatyKind kind) const { return kind == GetKind(); }
    virtual bool IsStyle(uint32_t /*style*/) const { return false; }
    virtual void Update(float seconds, FloatyContext& context) { BaseUpdate(seconds, context); }
    virtual void SetMessage(const YDBase::YDString& /*text*/, uint32_t /*style*/, int32_t /*colour*/,
                            float /*duration*/, FloatyContext& /*context*/)
    {
    }
    virtual void SetIcon(const YDBase::YDString& /*name*/, FloatyContext& /*context*/) {}
    virtual void TargetHint(ObjectId /*object*/, FloatyContext& /*context*/) {}
    virtual FloatyKind GetKind() const = 0;
    // For a movie that knows none of the floaties (the layer loaded again): records the creation,
    // the show when shown, and what the kind last sent, or forgets it so the next update sends it.
    virtual void Resend(FloatyBatches& batches);

    // Record the id in the show or hide list and set the shown state; callers decide whether the
    // state changed.
    void Show(FloatyBatches& batches);
    void Hide(FloatyBatches& batches);

    ObjectId GetTarget() const { return m_target; }
    uint32_t GetId() const { return m_id; }
    bool IsShown() const { return m_shown; }
    float GetLifetime() const { return m_lifetime; }
    bool IsExpired() const { return m_expired; }
    void SetExpired() { m_expired = true; }
    bool HasMoved() const { return m_moved; }
    bool IsFixed() const { return m_fixed; }
    void SetFixedPosition(const Math::Vector3f& position);
    int32_t GetOffsetIndex() const { return m_offsetIndex; }
    void SetOffsetIndex(int32_t index) { m_offsetIndex = index; }
    float GetScreenX() const { return m_screen[0]; }
    float GetScreenY() const { return m_screen[1]; }
    float GetDepth() const { return m_screen[2]; }

protected:
    // Counts the lifetime down; true when it has run out (the floaty is then expired).
    bool CountDown(float seconds);
    // Expiry, projection and visibility; false when the floaty expired in it (its target gone or
    // its lifetime run out).
    bool BaseUpdate(float seconds, FloatyContext& context);
    // Icons and bars also hide behind the world; names and messages do not.
    virtual bool ShowsThroughWorld() const { return false; }
    void SetLifetime(float seconds) { m_lifetime = seconds; }

private:
    // The world point of this frame; false when it has none (no target, or a position that is
    // not a number).
    bool GetWorldPoint(const FloatyTarget* target, Math::Vector3f& out) const;

    ObjectId m_target = InvalidObjectId;
    uint32_t m_id = 0;
    bool m_shown = false;
    float m_lifetime = -1.0f;
    bool m_expired = false;
    bool m_moved = false;
    bool m_fixed = false;
    int32_t m_offsetIndex = 0;
    Math::Vector3f m_fixedPosition{0.0f, 0.0f, 0.0f};
    float m_screen[3] = {0.0f, 0.0f, 0.0f};
};

// A creature's (or placeable's) name plate with its health bar.
class StatsFloaty final : public Floaty
{
public:
    // The flags sent with a plate.
    static constexpr int32_t FlagPlate = 1;
    static constexpr int32_t FlagHostilePartyOrState = 2;
    static constexpr int32_t FlagStats = 8;
    static constexpr int32_t FlagDead = 16;
    static constexpr int32_t FlagHostile = 32;
    static constexpr int32_t FlagInParty = 64;

    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    void Update(float seconds, FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::Stats; }
    bool ShowsThroughWorld() const override { return true; }
    void Resend(FloatyBatches& batches) override;

private:
    int32_t m_lastFlags = 0;
    int32_t m_lastCurrentHealth = 0;
    int32_t m_lastTotalHealth = 0;
    int32_t m_lastRank = 0;
};

// A floating text: combat numbers, status words, lines spoken over a head.
class MessageFloaty final : public Floaty
{
public:
    // Style 3 (an ambient line) stays until it is destroyed; the movie is told it lasts this long.
    static constexpr uint32_t LastingStyle = 3;
    static constexpr float LastingDuration = 2147483648.0f;
    // Texts are faded out over this long after their duration.
    static constexpr float FadeSeconds = 2.0f;
    // Styles 1 and 2 (hits) stay where they were struck for this long.
    static constexpr float StrikeSeconds = 1.25f;
    static constexpr float InitialLifetime = 4.0f;

    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    bool IsStyle(uint32_t style) const override { return style == m_style; }
    void SetMessage(const YDBase::YDString& text, uint32_t style, int32_t colour, float duration,
                    FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::Message; }
    bool ShowsThroughWorld() const override { return true; }
    void Resend(FloatyBatches& batches) override;

private:
    uint32_t m_style = 0;
    bool m_hasMessage = false;
    YDBase::YDString m_text;
    int32_t m_colour = 0;
    float m_duration = 0.0f;
};

// An icon over an object (a quest marker).
class IconFloaty final : public Floaty
{
public:
    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    void SetIcon(const YDBase::YDString& name, FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::Icon; }
    void Resend(FloatyBatches& batches) override;

private:
    YDBase::YDString m_icon;
};

// The progress bar of a creature's current action.
class ActionBarFloaty final : public Floaty
{
public:
    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    void Update(float seconds, FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::ActionBar; }
    void Resend(FloatyBatches& batches) override;

private:
    float m_lastProgress = -1.0f;
    bool m_lastFlag = false;
};

// The arrow at the screen's edge towards a combatant off the screen.
class OffscreenIndicatorFloaty final : public Floaty
{
public:
    static constexpr int32_t PartyType = 0;
    static constexpr int32_t OtherType = 1;
    // A hint of a hostile target keeps its indicator this long.
    static constexpr float HintSeconds = 2.0f;

    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    void Update(float seconds, FloatyContext& context) override;
    void TargetHint(ObjectId object, FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::OffscreenIndicator; }
    void Resend(FloatyBatches& batches) override;

private:
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
};

// A debugging text at a world point.
class DebugWorldSpaceTextFloaty final : public Floaty
{
public:
    void Init(bool create, ObjectId target, uint32_t id, FloatyContext& context) override;
    void Update(float seconds, FloatyContext& context) override;
    FloatyKind GetKind() const override { return FloatyKind::DebugWorldSpaceText; }
    void SetText(const Math::Vector3f& position, const YDBase::YDString& text)
    {
        m_position = position;
        m_text = text;
    }

private:
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    YDBase::YDString m_text;
};

// The game modes in which floaties over the world show: explore, combat and the party picker.
bool IsFloatyGameMode(int32_t mode);
