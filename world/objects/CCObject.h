#pragma once
// CCObject: the base of every object placed in an area (creatures, items, placeables, stores,
// triggers, sound objects, waypoints, areas of effect, visual effects and projectiles). It holds
// what they share: identity (id, tag, name, template name), the transform, the area it stands in,
// the active, enabled, interactive and in-world flags, event scripts and listeners, the command
// queue, the script variables, the effects (through its SEffectsHolder base) and the animated
// model.
//
// Its virtual functions are the interface through which the game, the script commands, the AI
// master and the effects system act on any placed object. The interface reaches it through the
// SmartObject base ("ID", "Tag", "Name", "WorldPositionX", "WorldPositionY", "WorldOrientationY",
// "MapNoteVisible"); the effects system only through SEffectsHolder.
//
// A concrete class provides UpdateHostility and AITick. Objects refer to each other by id only
// and resolve ids through the object registry each time.
//
// Everything runs on the update thread.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/time/WorldTimeDelta.h"
#include "messages/smartdata/AttributeTypes.h"
#include "resources/resref/ResRef.h"
#include "script/ai/AIWorld.h"
#include "script/data/ScriptEventList.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SEffectsHolder.h"
#include "world/core/CGameObject.h"
#include "world/objects/IAnimatedModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class CAIEvent;
class CDataArrays;
class CommandActionState;
class CommandNode;
class CommandQueue;
class CScriptEvent;
class GameModeData;
class GFF4Document;
class IAreaRoom;
class IPlacementArea;
struct AnimationEvent;

// A layered animation that the object runs on its model.
struct AnimationLayerRequest
{
    uint32_t animation = 0;
    // Milliseconds: -1 for a looping layer that runs until stopped, 0 for a timed layer.
    int32_t duration = 0;
    float speed = 1.0f;
    uint32_t word = 0;
    // 0 waiting to start, 1 running.
    uint32_t state = 0;
    int32_t remaining = 0;
};

class CCObject : public CGameObject, public SmartData::SmartObject, public SEffectsHolder, public AI::IAIObject
{
public:
    // Placed objects are one receiver class; the classes below it register their handlers under
    // records whose parent this is. It has no handlers of its own, so set-up passes through.
    static MessageTypeRecord& StaticTypeRecord()
    {
        static MessageTypeRecord record(&SmartData::SmartObject::StaticTypeRecord());
        return record;
    }
    MessageTypeRecord& GetTypeRecord() const override { return StaticTypeRecord(); }
    void InitClass() override
    {
        if (StaticTypeRecord().GetId() == -1)
            SmartData::SmartObject::InitClass();
    }
    void RegisterMessageHandlers() override {}

    // Save fields of a placed object.
    static constexpr uint32_t TemplateField = 3;
    static constexpr uint32_t PositionField = 4;
    static constexpr uint32_t OrientationField = 5;
    static constexpr uint32_t ActiveField = 16201;
    static constexpr uint32_t ImmortalField = 16220;
    static constexpr uint32_t EventScriptField = 16221;
    static constexpr uint32_t TagField = 16222;
    static constexpr uint32_t PlotField = 16250;
    static constexpr uint32_t NameField = 16255;
    static constexpr uint32_t AnimationField = 16256;
    static constexpr uint32_t InteractRadiusField = 16262;
    static constexpr uint32_t TeamField = 16453;
    static constexpr uint32_t DerivedFlagField = 16455;
    static constexpr uint32_t CommandListField = 16721;
    static constexpr uint32_t ActionStateField = 16740;

    CCObject(GameObjectType type, ObjectId requestedId);
    ~CCObject() override;

    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    CCObject* Clone() const override { return nullptr; }

    // --- the game-object head ---
    void SetObjectId(ObjectId id) override;
    CCObject* AsCCObject() override { return this; }
    SEffectsHolder* AsEffectsHolder() override { return this; }
    SmartData::IAttribute* GetPublishedAttributes() override { return GetAttributeTable(); }
    void SaveToGff(GFF4Struct& data) override;
    bool LoadTransformFromGff(const GFF4Struct& data, uint32_t ignored) override;
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // The class name, " Tag:" and the tag.
    void GetTypeName(YDBase::YDString& out) override;
    // Called by the AI master right after AITick; no class gives it a body.
    void AfterAITick() override {}

    // --- transform (the facing is a direction; 0 degrees faces +y) ---
    virtual Math::Vector3f GetPosition(ObjectId approacher) const;
    virtual void SetFacingDegrees(float degrees);
    // Inline, their rare parts out of line: objects moved and turned every frame (projectiles,
    // effects) then make no call of their own for a move or a turn, only their model's.
    virtual void OnPositionChanged(const Math::Vector3f& previous, bool /*flag*/)
    {
        if (!m_linkedChildren.empty()) [[unlikely]]
            MoveLinkedChildren();
        if (m_model)
            m_model->SetPosition(m_position);
        if (m_areaId != InvalidObjectId)
            TellAreaOfMove(previous);
        m_positionXAttribute.SetValue(m_position.x);
        m_positionYAttribute.SetValue(m_position.y);
    }
    virtual void OnOrientationChanged()
    {
        if (m_model)
            m_model->SetFacing(m_facing, m_isVisualEffect);
        if (m_knownHeading || m_headingAttribute.GetObserverCount() != 0) [[unlikely]]
            PublishHeading();
        else
            m_headingAttribute.MarkStale();
    }
    virtual bool IsWithinReach(ObjectId target, const Math::Vector3f& point);
    // Whether a walking creature of the radius can get past this object at the point where their
    // ways meet (MovementStep.cpp).
    virtual bool CanPass(float walkerRadius, const Math::Vector3f& meetingPoint);
    virtual int32_t LoadFromSaveGff(const GFF4Struct& data);
    virtual void ClearVisualEffects();
    virtual bool IsDeadAndInteractive() { return false; }
    // Where the approacher should stand to reach this object; with `reserve` the place is held
    // for it. A plain object answers its own position.
    virtual bool GetApproachPosition(ObjectId approacher, Math::Vector3f& out, bool reserve);
    virtual float GetRadius() { return 0.0f; }
    // The area the object stands in, or null.
    virtual CCArea* GetAreaObject();
    void Refresh() override { UpdateAILevel(); }
    virtual bool IsAreaReady();
    virtual void OnRoomChanged();

    // --- model and animation ---
    virtual bool PlayAnimation(int32_t animation, float speed, float blendRate, int32_t flag);
    virtual uint32_t GetModelValue();
    virtual bool HandleAnimationEvent(const AnimationEvent& event, bool skip);
    // The placed object with that id, or null.
    virtual CCObject* LookupObject(ObjectId id);
    // Takes the payload, typed by event id (CCObjectEvents.cpp).
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    virtual void PlaySurfaceSound(int32_t, const Math::Vector3f&) {}
    virtual void OnCommandStarted(uint8_t) {}
    // Animation event 9: the attack's release frame (the creature fires its projectile).
    virtual void HandleAnimEventType9() {}
    // A projectile of that impact type hit the object at the point.
    virtual void OnProjectileImpact(int32_t /*impactType*/, const Math::Vector3f& /*point*/) {}
    // The launch event released a projectile that asks for the launcher's weapon release.
    virtual void OnWeaponReleased() {}
    virtual void RefillAmmunition() {}
    // Runs before an object spawned from a template enters its area, and for every object of an
    // area once its area list has loaded. Kinds with nothing to prepare keep this.
    virtual void PrepareForPlacement() {}
    // `rejoin` makes the object leave and join again even when it stands in that area.
    virtual void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin);
    virtual void RemoveFromArea();
    virtual uint16_t GetInteractionState(int32_t) { return 0; }
    virtual void AttachModelToScene(void* scene);
    virtual void DetachModelFromScene();
    virtual void* GetRenderObject();
    virtual void UpdateVisuals(float seconds);
    virtual void ClearModelRequest() { m_modelRequest = false; }
    virtual void UpdateModelTransform(float seconds);
    virtual void MoveAlongRootMotion(float, const Math::Vector3f&, const Math::Quaternion&) {}

    // --- health: plain objects have none (-1) ---
    virtual int32_t GetCurrentHealth() { return -1; }
    virtual void ChangeHealth(int32_t, int32_t) {}
    virtual int32_t GetMaxHealth() { return -1; }
    virtual void SetHealthDirect(int32_t) {}
    // True at 0 health or less, so plain objects count as dead.
    bool IsDead() { return GetCurrentHealth() <= 0; }

    // --- state ---
    virtual void SetName(const TlkString& name);
    // A literal name (a save's plain-text name): the stored name takes the text and keeps its
    // string id, and the "Name" attribute notifies its observers on every call, also when the
    // text is the one it had.
    void SetNameText(const YDBase::YDString& text);
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled() { return m_enabled; }
    // Set by default; a cutscene clears it on the objects it drives so that nothing of their own
    // switches them on or off, and sets it again when it lets them go.
    void SetAutomaticEnable(bool on) { m_automaticEnable = on; }
    bool IsAutomaticEnable() const { return m_automaticEnable; }
    // The speed factor of the object's animations and the way it is applied (0: plain factor).
    void SetAnimationSpeed(float factor, int32_t mode)
    {
        m_animationSpeed = factor;
        m_animationSpeedMode = mode;
    }
    void ResetAnimationSpeed() { SetAnimationSpeed(1.0f, 0); }
    float GetAnimationSpeed() const { return m_animationSpeed; }
    int32_t GetAnimationSpeedMode() const { return m_animationSpeedMode; }
    virtual void SetInWorld(bool inWorld);
    virtual void SetActive(bool active);
    virtual bool ApplyModelMode(uint32_t mode);
    virtual void SetModelLayerMask(uint32_t mask);
    virtual void* GetModelLayerState();
    void SetAILevel(int32_t level) override { m_aiLevel = level; }
    virtual void UpdateAILevel() {}
    // Called once an object made from a template has its template name.
    virtual void UpdateHostility() = 0;
    // The object's command and effect step for the AI master.
    void AITick() override = 0;
    void AIUpdate(float) override {}
    virtual void SetPlot(bool plot) { m_plot = plot; }
    virtual uint32_t IsImmortal() { return m_immortal; }
    virtual void SetImmortal(uint32_t value) { m_immortal = value; }
    virtual void SetGroupId(int32_t group) { m_groupId = group; }
    virtual void* GetActionProgress() { return nullptr; }
    virtual void ClearRootMotionFlag() { m_rootMotion = false; }
    virtual void SignalEventWithObject(bool flag, ObjectId creator, ObjectId target, int32_t value, bool immediate);
    // Whether the point lies inside the object's shape: the zone searches of the area ask it.
    // Only zones (triggers, areas of effect) have a shape that holds points.
    virtual bool ContainsPoint(const Math::Vector3f&) { return false; }
    // A creature put this zone into its overlap list.
    virtual void OnListedByCreature(ObjectId /*creature*/) {}
    virtual void SetPlotDestination(bool) {}
    virtual void SetTrackedFlag(bool) {}
    virtual void UpdatePlotMarker();
    void OnPlotAssistChanged() override { UpdatePlotMarker(); }
    virtual void OnPlayerObjectChanged(bool /*isPlayerObject*/) {}
    virtual bool IsInteractive() { return m_interactive; }
    virtual bool IsInteractiveSecondary() { return m_interactive; }
    // Posts the object's destruction once, after the delay in milliseconds.
    virtual void ScheduleDestroy(float delay);
    // Enabled, active and interactive.
    virtual bool IsTargetable();
    virtual bool IsNearCamera();
    virtual bool IsHighlightable() { return true; }
    virtual void UpdateSelectionMarker(bool, int32_t) {}
    virtual void SetMouseOver(bool over) { m_mouseOver = over; }
    bool IsMouseOver() const { return m_mouseOver; }
    virtual float GetHeadHeight() { return 0.0f; }
    virtual void SetHighlightRequest(bool request);
    virtual void SetHighlightColour(int32_t) {}
    // Appends the model's render object when there is one.
    virtual void CollectModels(std::vector<void*>& out);

    // --- SEffectsHolder ---
    EffectList* GetEffectList() final { return m_effects.get(); }
    ObjectId GetEffectsObjectId() override { return GetId(); }
    const void* GetEffectsTypeId() override;
    // The effect's reaction: a static command 32 at the front, unless one is there that the
    // effect does not outrank (an instant effect at least as high as the top effect).
    void OnEffectAnimation(CGameEffect& effect) override;
    int32_t CreateVisual(const VisualEffectRequest& request, int32_t existingId) override;
    CCArea* GetEffectsArea(Math::Vector3f& position, Math::Vector3f& orientation) override;
    // A copy of the event (the caller keeps its own) is signalled to the object.
    void SignalEventForEffects(CScriptEvent& event) override;
    WorldTimeDelta* GetTimeDelta() override { return &m_timeDelta; }
    void PlayAnimationForEffect(int32_t animation) override;
    void SetVisible(bool hidden) override;
    void SetOpacity(float opacity) override { m_fadeMultiplier = opacity; }
    float GetOpacity() const { return m_fadeMultiplier; }
    IAnimatedModel* GetModelForEffects() override { return m_model.get(); }
    int32_t GetModelStateIndex() override;
    // False while the current command is of type 38.
    bool CanPlayEffectAnimation() override;
    // Active and not waiting to deactivate after its animation.
    bool IsEffectsActive() override;

    // --- identity and transform ---
    const YDBase::YDString& GetTag() const { return m_tag; }
    // Refuses the tag "player" (exact case) unless AcceptsPlayerTag; false when refused. An object
    // entered in the module's tag table is re-entered under the new tag.
    bool SetTag(const YDBase::YDString& tag);
    // Enters the object's tag and id into the running module's tag table, once: the owners call it
    // when the object is loaded; the object leaves the table when it is deleted.
    void EnterTagInModule();
    void RemoveTagFromModule();
    bool IsTagInModule() const { return m_tagInModule; }
    const TlkString& GetName() const { return m_nameAttribute.Value(); }
    const YDBase::YDString& GetTemplateName() const { return m_templateName; }
    void SetTemplateName(const YDBase::YDString& name) { m_templateName = name; }
    const Math::Vector3f& GetPositionValue() const { return m_position; }
    // Moves the object; "WorldPositionX" and "WorldPositionY" follow and the ground cache is
    // dropped.
    // Inline, so that a final class moving itself every frame calls its change handler directly.
    void SetPosition(const Math::Vector3f& position, bool forced)
    {
        if (!forced && position == m_position) [[unlikely]]
            return;
        const Math::Vector3f previous = m_position;
        m_position = position;
        m_groundCacheValid = false;
        OnPositionChanged(previous, false);
    }
    const Math::Vector4f& GetFacing() const { return m_facing; }
    // Takes a facing direction; "WorldOrientationY" follows.
    void SetOrientation(const Math::Vector3f& facing)
    {
        m_facing = Math::Vector4f(facing.x, facing.y, facing.z, m_facing.w);
        m_knownHeading = nullptr;
        OnOrientationChanged();
    }
    // The same for a facing made from a heading the caller holds, in degrees: "WorldOrientationY"
    // takes that heading instead of measuring it from the facing again.
    void SetOrientation(const Math::Vector3f& facing, float headingDegrees);
    const Math::Quaternion& GetOrientation() const { return m_orientation; }
    ObjectId GetAreaId() const { return m_areaId; }
    void SetAreaId(ObjectId id) { m_areaId = id; }

    // --- flags ---
    bool IsActive() const override { return m_active; }
    bool IsInWorld() const { return m_inWorld; }
    bool GetDeactivateAfterAnimation() const { return m_deactivateAfterAnimation; }
    void SetDeactivateAfterAnimation(bool value) { m_deactivateAfterAnimation = value; }
    bool IsPlot() const { return m_plot; }
    bool IsDestroyable() const { return m_destroyable; }
    int32_t GetAILevel() const override { return m_aiLevel; }
    bool IsAILevelSet() const override { return m_aiLevelSet != 0; }
    // A locked AI level stays where a script put it until the script unlocks it.
    void SetAILevelLock(bool locked) { m_aiLevelSet = locked ? 1 : 0; }
    int32_t GetGroupId() const { return m_groupId; }
    int32_t GetTeamId() const { return m_teamId; }
    void SetTeamId(int32_t team) { m_teamId = team; }
    int32_t GetInitialTeamId() const { return m_initialTeamId; }
    float GetInteractRadius() const { return m_interactRadius; }
    void SetInteractRadius(float radius) { m_interactRadius = radius; }
    ObjectId GetLastHostileActor() const { return m_lastHostileActor; }
    bool IsGroupOverridden() const { return m_groupOverridden != 0; }
    bool IsGroupForcedHostile() const { return m_groupForcedHostile != 0; }
    // While the group is overridden, the forced flag alone says whether the object is hostile to
    // objects of other groups.
    void SetGroupOverride(bool overridden, bool forcedHostile)
    {
        m_groupOverridden = overridden ? 1 : 0;
        m_groupForcedHostile = forcedHostile ? 1 : 0;
    }
    const ResRef& GetConversation() const { return m_conversation; }
    bool IsMapNoteVisible() const { return m_mapNoteVisible.Value(); }
    // A script's request that the object be shown even where it would be hidden.
    bool IsForceVisible() const { return m_forceVisible; }
    void SetForceVisible(bool visible) { m_forceVisible = visible; }
    bool IsRootMotionSet() const { return m_rootMotion; }
    void SetRootMotionFlag() { m_rootMotion = true; }

    // --- events ---
    const YDBase::YDString& GetEventScript() const { return m_eventScript; }
    // A script given to the object after its template: the save keeps it.
    void SetEventScript(const YDBase::YDString& script)
    {
        m_eventScript = script;
        m_eventScriptChanged = true;
    }
    void SetEventScriptChanged(bool changed) { m_eventScriptChanged = changed; }
    bool IsEventScriptChanged() const { return m_eventScriptChanged; }
    bool IsEventSwitchedOff(int32_t eventType) const { return m_switchedOffEvents.count(eventType) != 0; }
    const std::set<int32_t>& GetSwitchedOffEvents() const { return m_switchedOffEvents; }
    const std::vector<std::unique_ptr<ScriptEventList>>& GetEventListeners() const { return m_eventListeners; }

    // --- events, scripts and game events (CCObjectEvents.cpp) ---
    // What the event operations need of subsystems above the objects; their owners install it.
    // Without an area object list nothing is found by tag; without conversation data no
    // conversation starts.
    struct EventServices
    {
        // The ids of every object in the area, in the area's order.
        std::function<void(ObjectId areaId, std::vector<ObjectId>& out)> areaObjects;
        // Drops one reference of an optional resource source (0 to OptionalResourceSources - 1).
        std::function<void(int32_t number)> releaseResourceSource;
        // The dialogue mode's data for a conversation, or null when it cannot be loaded.
        std::function<GameModeData*(ObjectId speaker, ObjectId listener, const YDBase::YDString& conversation,
                                    bool slideShow)>
            createConversationData;
    };
    static void InstallEventServices(const EventServices& services);
    static constexpr int32_t OptionalResourceSources = 9;
    // How deep listener forwards may nest; deeper ones are dropped.
    static constexpr int32_t MaxForwardDepth = 10;

    ObjectId GetAIObjectId() const override { return GetId(); }
    void RefreshWhilePaused() override;
    bool IsEventEnabled(int32_t eventType) const { return !IsEventSwitchedOff(eventType); }
    void SetEventEnabled(int32_t eventType, bool enabled);
    ScriptEventList* FindEventListeners(int32_t eventType) const;
    void AddEventListener(ObjectId listener, int32_t eventType);
    void RemoveEventListener(ObjectId listener, int32_t eventType);
    // Takes the event; runs the script chosen for its type (rules table 114, the event's own
    // script, the object's event script) and tells the listeners.
    virtual void SignalEvent(CScriptEvent* event);
    // Takes the event and queues it to the object as a signalled game event without delay,
    // from `caller` (the object itself by default); it is dropped without an AI master.
    void SignalEventLater(CScriptEvent* event, ObjectId caller);
    void SignalEventLater(CScriptEvent* event) { SignalEventLater(event, GetId()); }
    // Takes the event: runs the script for it with the event as current event data, then tells the
    // listeners of its type.
    void RunEventScript(CScriptEvent* event, const YDBase::YDString& scriptName);
    // Takes the event and signals it at once; the int the object's script answered with, 0 when
    // no script ran or it answered nothing (scripts that may veto an action answer 1 to allow it).
    virtual int32_t SignalEventForAnswer(CScriptEvent* event);
    // Runs the named script with the data as current event data; the run's result.
    int32_t RunScriptWithEvent(CDataArrays* data, const YDBase::YDString& scriptName);
    bool StartConversation(ObjectId listener, const YDBase::YDString& conversation);
    // The nearest object of the area with the tag, or -1; `limited` is set once a distance limit
    // applied to a match.
    ObjectId FindNearestTaggedObject(const YDBase::YDString& tag, bool includeInactive, float maxDistance,
                                     bool& limited);
    // The event data that scripts of this object read right now, or null.
    CDataArrays* GetCurrentEventData() const { return m_currentEvent; }
    // The event signalled to the object this one listens to, while the forward runs.
    CDataArrays* GetForwardedEventData() const { return m_forwardedEventData; }
    bool IsDestroyScheduled() const { return m_destroyScheduled; }
    // An owned area of effect takes its destruction back and leaves it to its effect's removal.
    void ClearDestroyScheduled() { m_destroyScheduled = false; }
    // Whether the command being carried out or a queued one is of the type.
    bool HasCommandOfType(uint8_t type) const;
    // Queues the effect's reaction (command 32), static and at the front; false when no command
    // node can be had.
    bool QueueEffectReaction(const CGameEffect& effect);
    void SetDestroyable(bool destroyable) { m_destroyable = destroyable; }

    // --- linked objects: children follow this object's position ---
    const std::vector<ObjectId>& GetLinkedChildren() const { return m_linkedChildren; }
    ObjectId GetParentLink() const { return m_parentLink; }
    // Links `child` to this object; false when it is null, this object, or linked already.
    bool LinkChild(CCObject& child);

    // --- commands, variables and the model ---
    // The commands not yet started, front first.
    CommandQueue& GetCommandQueue() { return m_commands; }
    // Never null: the state lives inside the object.
    CommandActionState* GetActionState() { return &m_actionState; }
    const CommandActionState* GetActionState() const { return &m_actionState; }
    ScriptVarTable& GetVariables() { return m_variables; }
    ScriptVarTable* GetScriptVariables() override { return &m_variables; }
    // The model the object shows itself with: its own, except for kinds that are shown by another
    // object's model (an equipped item by its wielder's).
    virtual IAnimatedModel* GetAnimatedModel() const { return m_model.get(); }
    // A copy of the model pointer that the object keeps equal to its model from now on (every
    // model it takes or lets go); null stops. For a class that reads it each frame beside its
    // other per-frame fields.
    void MirrorModelInto(IAnimatedModel** target)
    {
        m_modelMirror = target;
        WriteModelMirror();
    }
    void SetAnimatedModel(std::unique_ptr<IAnimatedModel> model);

    // --- the command queue (CCObjectCommands.cpp) ---
    // The command being carried out, or null; its type, 0 without one.
    CommandNode* GetCurrentCommand() const;
    uint8_t GetCurrentCommandType() const;
    // The command that finished last, or null; kept until the next one finishes.
    const CommandNode* GetPreviousCommand() const { return m_previousCommand; }
    // The queued node at the position (0: the front), or null past the end.
    CommandNode* GetQueuedCommand(uint16_t index) const;
    // The id of the current command's first sub-action, 0 without one.
    int32_t GetFirstSubActionId() const;
    // Queues the node at the front (atFront 1) or at the back; the queue owns it from then on. A
    // player's node signals script event 94 first; `mode` -1 reads the add behaviour from the
    // command table; 1 clears the queue, 2 clears it with force, 3 with force only when a
    // creature's new command aims at another target than its attack. 0 for a null node, else 1.
    int32_t AddCommandNode(CommandNode* node, int32_t atFront, int32_t mode);
    // Makes a node of the type with the parameters (the node takes them) and queues it. Without
    // a node the parameters are freed and 0 comes back.
    int32_t AddCommand(uint8_t type, std::unique_ptr<CDataArrays> parameters, int32_t atFront, int32_t isStatic,
                       int32_t playerIssued, int32_t mode, int32_t completionEvent);
    int32_t AddPlayerCommand(uint8_t type, std::unique_ptr<CDataArrays> parameters, int32_t atFront);
    int32_t AddJumpToLocationCommand(const Math::Vector3f& point, ObjectId areaId, int32_t flag, int32_t atFront,
                                     int32_t isStatic);
    // Queues command 14 for the animation, its two options, speed and text.
    int32_t AddPlayAnimationCommand(int32_t animation, int32_t optionA, int32_t optionB, float speed,
                                    const YDBase::YDString& text, int32_t atFront, int32_t isStatic, int32_t mode);
    void ClearAllCommands();
    // Gives back every queued command that is not static, then ends the current one with -2.
    void ClearAllCommands(bool force, int32_t allowStatic);
    // Ends the command with that id: the current one (with -2), else the first queued one goes
    // back to the pool. An id no command has changes nothing.
    void RemoveCommand(uint16_t id);
    void RemoveCommandAt(uint16_t index);
    // Ends the current command with the result through the command handler's finish. A static
    // command ends only with extra 1 or `allowStatic`; a first sub-action that must not be cut
    // short holds out against a clear without force. The finish's value, 0 when nothing ended.
    int32_t FinishCurrentCommand(int32_t result, int32_t extra, int32_t force, int32_t allowStatic);
    // The node becomes the previous command; the earlier one goes back to the pool.
    void SetPreviousCommand(CommandNode* node);
    int32_t GetCommandResult() const { return m_commandResult; }
    void SetCommandResult(int32_t result) { m_commandResult = result; }
    bool AreCommandsEnabled() const { return m_commandsEnabled; }
    void SetCommandsEnabled(bool enabled) { m_commandsEnabled = enabled; }
    // The AI step of a placed object: refreshes the update timer from the world clock, runs the
    // effects (an expiry can queue or clear commands), then the commands. Creatures, placeables,
    // items and areas of effect share it; the creature's frame update will wrap it.
    void RunEffectsAndCommandStep();
    // The per-update step: finishes a command whose sub-actions ran out, starts the next one and
    // runs the sub-actions within the time since the last update.
    void UpdateCommands();
    // Starts the front of the queue; a node no handler can start goes back to the pool.
    void ExecuteNextCommand();
    // Runs the due sub-actions within `budgetMs`: 1 when nothing is left pending or the last one
    // finished, 0 while one runs, else the failure that ends the command.
    int32_t RunSubActions(uint32_t budgetMs);
    // Adds a sub-action to the current command; the node takes the parameters. Without a node
    // they are freed and 0 comes back.
    int32_t AddSubAction(int32_t id, std::unique_ptr<CDataArrays> parameters, int32_t atFront, int32_t flag,
                         int32_t durationMs);
    // The object's debug trace of its commands.
    void TraceCommand(const YDBase::YDString& text) const;


    // --- placement, area membership and activation (CCObjectTransform.cpp) ---
    void AddLinkedObject(ObjectId id);
    void RemoveLinkedObjectId(ObjectId id);
    void UpdateGroundCache();
    bool IsGroundCacheValid() const { return m_groundCacheValid; }
    float GetGroundHeight() const { return m_groundHeight; }
    const Math::Vector4f& GetGroundNormal() const { return m_groundNormal; }
    // The sum of the radii of the objects given (either may be null).
    static float CombinedRadius(CCObject* first, CCObject* second);
    // False when the point cannot be projected (no camera).
    bool GetScreenPosition(float& x, float& y);
    // The area the area id names, as the object's placement sees it; null without one.
    IPlacementArea* GetArea() const;
    void UpdateRoom();
    void SetRoom(IAreaRoom* room);
    IAreaRoom* GetRoom() const { return m_currentRoom; }
    int32_t GetRoomIndex() const { return m_roomIndex; }
    void ApplyRoomToModel();
    bool IsInUpdateList() const { return m_inUpdateList; }
    bool IsTracked() const { return m_tracked; }
    void SetTracked(bool tracked);
    // The process-wide list of tracked object ids, and the timer its owner restarts (-1: now).
    static const std::vector<ObjectId>& GetTrackedObjects();
    static float GetTrackedListTimer();
    static void SetTrackedListTimer(float seconds);
    void SetInteractive(bool interactive);
    // The interaction effect marks an object the player can act on (a dead creature with loot);
    // applied once, removed whole.
    void ApplyInteractionEffect();
    void RemoveInteractionEffect();
    void RefreshHighlight();
    bool IsHighlightRequested() const { return m_highlightRequest; }
    // The explore family's marks: the object a click would act on (pending target), a party
    // member inside the drag-selection box, an object inside an area ability's preview. Each
    // change refreshes the highlight; the area-effect setter answers whether the mark changed.
    void SetPendingTargetMark(bool on);
    bool HasPendingTargetMark() const { return m_highlightA; }
    void SetBoxMark(bool on);
    bool HasBoxMark() const { return m_highlightC; }
    bool SetAreaEffectMark(bool on);
    bool HasAreaEffectMark() const { return m_areaEffectMark; }
    // The hover byte of the object under the cursor.
    void SetCursorHighlight(bool on) { SetMouseOver(on); }
    void SetPlotDestinationFlag(bool value) { m_plotDestination = value; }
    bool IsPlotDestination() const { return m_plotDestination; }
    void SetPlotGiverFlag(bool value) { m_plotGiver = value; }
    bool IsPlotGiver() const { return m_plotGiver; }
    void SetMapNoteVisible(bool visible);
    // Shows or hides the model's render objects and the object's visual effects by the enabled
    // flag.
    void ApplyEnabledToVisuals();
    // A script's override of how the object reacts to others; cleared by ResetReaction.
    void SetReactionOverride(int32_t reaction)
    {
        m_reactionOverridden = 1;
        m_reactionOverride = reaction;
    }
    void ResetReaction()
    {
        m_reactionOverridden = 0;
        m_reactionOverride = 0;
    }
    bool IsReactionOverridden() const { return m_reactionOverridden != 0; }
    int32_t GetReactionOverride() const { return m_reactionOverride; }
    // Plays the idle animation again and re-applies the effects of an object that was activated.
    void RestoreAfterActivation();
    // Placeables that ask for the special highlight level answer true.
    virtual bool UsesSpecialHighlight() { return false; }
    // How a facing direction is applied to an object that is active: plain objects turn at once;
    // a creature hands it to its movement controller.
    virtual void TurnToDirection(const Math::Vector3f& direction);
    // The id of the creature's current attack target; -1 for anything else.
    virtual ObjectId GetAttackTarget() { return InvalidObjectId; }
    // The path agent of a creature that stands on the area's grid; null for other objects.
    virtual const void* GetPathAgent() { return nullptr; }
    // Drops what holds a creature in place (its object link and its model's anchor) before it is
    // moved to a free spot; plain objects hold nothing.
    virtual void ReleasePlacementLinks() {}

    // --- model, animation and fading (CCObjectModel.cpp) ---
    // True only when no model had been created before.
    bool CreateAnimatedModel(std::unique_ptr<IAnimatedModel> model);
    // The owner's per-frame poll of its model's background builds.
    // Shows what finished loading; OnModelLoadFinished follows the poll that completed the model.
    void PollModelLoads();
    virtual void OnModelLoadFinished() {}
    int32_t GetAnimationLengthMs(uint32_t animation) const;
    bool HasAnimation(uint32_t animation) const { return GetAnimationLengthMs(animation) > 0; }
    bool ModelHasAnimation(uint32_t animation) const;
    bool IsLoopingAnimation(uint32_t animation) const;
    uint32_t GetCurrentAnimation() const;
    uint32_t GetBaseAnimation() const;
    void SetBaseAnimation(uint32_t animation);
    void PlayModelAnimation(uint32_t animation, float speed, float blendRate, float start,
                            const YDBase::YDString& name, const YDBase::YDString& secondName, bool snap);
    int32_t GetAnimationChainLength(uint32_t animation) const;
    uint32_t FindChainedAnimation(uint32_t first, uint32_t animation) const;
    void PlayIdleAnimation(bool useDefault);
    void QueueLoopingLayer(uint32_t animation, int32_t duration, float speed, uint32_t word);
    void QueueTimedLayer(uint32_t animation, int32_t duration, float speed, uint32_t word);
    const std::vector<std::unique_ptr<AnimationLayerRequest>>& GetTimedLayers() const { return m_timedLayers; }
    const std::vector<std::unique_ptr<AnimationLayerRequest>>& GetLoopingLayers() const { return m_loopingLayers; }
    bool IsModelRequested() const { return m_modelRequest; }
    void ProcessAnimationEvents(bool skip);
    virtual bool HandleAnimEventType10(const AnimationEvent& event);
    virtual bool HandleAnimEventType11(const AnimationEvent& event);
    virtual bool HandleAnimEventType13(const AnimationEvent& event);
    virtual bool StopEventAnimation(const AnimationEvent& event);
    virtual bool HandleAnimEventType16(const AnimationEvent& event);
    virtual bool HandleAnimEventType33(const AnimationEvent& event);
    virtual bool HandleAnimEventType38(const AnimationEvent& event);
    // Milliseconds of the creature's own animation for a mark (31 or 32) of the model's data; none
    // for plain objects.
    virtual int32_t GetMarkAnimationLength(int32_t /*mark*/) const { return 0; }
    void SetFadeValue(float value, bool renderFlag);
    void ApplyFade(bool force) override;
    float GetFadeValue() const { return m_fadeValue; }
    float GetAppliedFade() const { return m_appliedFadeValue; }
    uint8_t GetFadeState() const { return m_fadeState; }
    int32_t GetFadeTarget();
    // One step of the fade over the world's frame time.
    void UpdateFade() override;
    void SetFadeTargetSilently(bool shown);
    void SetFadeState(uint8_t state);
    void ShowAtOnce();
    void SetFadeLock(uint32_t lock) { m_fadeLock = lock; }
    uint32_t GetModelMode() const;
    void SaveModelMode();
    void RestoreModelMode();
    // Gives the creature's model its mode; plain objects have none to set.
    virtual void SetModelMode(uint32_t /*mode*/) {}
    std::vector<ObjectId>& GetPendingProjectiles();
    bool IsModelLoaded() const;
    // The object's own model is loaded and not hidden.
    bool IsModelLoadedAndShown() const;
    bool IsModelAnimationReady() const;
    void PlayOverlayAnimation(uint32_t animation, bool restart, float value);
    void SetModelRenderFlag(bool set);
    IAnimatedModel* SetModelOneShotVector(const Math::Vector4f& value);
    IAnimatedModel* SetModelOneShotFloat(float value);
    IAnimatedModel* SetModelOneShotTime(int32_t milliseconds);
    // Creates the visual effect through the manager once the object's model can carry it; the
    // given id back otherwise.
    int32_t CreateVisualEffect(int32_t effectId, float scale);
    // In an area that is not going away, with its model ready.
    bool CanShowVisualEffects();

    // --- level of detail (CCObjectLod.cpp): what the level-of-detail manager asks of an object ---
    // Creatures and placeables take part: they join the manager's object list while active.
    bool TakesPartInLod() const;
    // Adds the object to the manager's list when it is active and takes part, else takes it out.
    void UpdateLodRegistration();
    // The memory the object's model holds for its current level, which the level's budget counts;
    // the model's owner reports it.
    float GetLodMemory() const { return m_lodMemory; }
    void SetLodMemory(float memory) { m_lodMemory = memory; }
    int32_t GetLodLevel() const { return m_lodLevel; }
    // Keeps the level and hands it to the model, which shows it at its next refresh.
    void SetLodLevel(int32_t level);
    // Lets the model apply the level it holds.
    void RefreshLodLevel();
    // Full detail (faces, fine parts) for objects close by or of the party.
    void SetLodDetail(bool detailed);
    bool IsLodDetailed() const { return m_lodDetailed; }
    // The creature view the score weighs: only creatures have one.
    virtual bool IsLodCreature() const { return false; }
    virtual bool HasLodAppearance() const { return false; }
    // The ids the creature holds that the player's party may list.
    virtual void GetLodHeldIds(std::vector<ObjectId>& /*out*/) const {}
    // Objects whose data asks to be drawn at half distance count as twice as near.
    virtual bool IsDrawnAtHalfDistance() const { return false; }

    // --- save struct declarations; each class combines the ones it saves ---
    static void DeclareBaseFields(GFF4StructDefinition& definition);
    static void DeclareTemplateField(GFF4StructDefinition& definition);
    static void DeclareOrientationField(GFF4StructDefinition& definition);
    static void DeclareActiveField(GFF4StructDefinition& definition);
    static void DeclareInteractRadiusField(GFF4StructDefinition& definition);
    static void DeclareImmortalField(GFF4StructDefinition& definition);
    static void DeclarePlotField(GFF4StructDefinition& definition);
    static void DeclareField16455(GFF4StructDefinition& definition);
    static void DeclareEventScriptField(GFF4StructDefinition& definition);
    static void DeclareCommandFields(GFF4StructDefinition& definition, GFF4Document& document);
    // The name as a talk string; a struct may instead declare field 16255 as a string, and then
    // the name's text is saved.
    static void DeclareNameField(GFF4StructDefinition& definition);
    static void DeclareAnimationField(GFF4StructDefinition& definition);
    static void DeclareVarTableField(GFF4StructDefinition& definition, GFF4Document& document);
    static void DeclareEffectsField(GFF4StructDefinition& definition, GFF4Document& document);

    // Whether a save game is being written or restored right now: only then do objects save and
    // restore their commands. The running loading job answers (a save, the load of a save); a
    // scope answers for tools and tests that write or read objects outside any job.
    class SaveGameScope
    {
    public:
        SaveGameScope(bool writing, bool restoring);
        ~SaveGameScope();
        SaveGameScope(const SaveGameScope&) = delete;
        SaveGameScope& operator=(const SaveGameScope&) = delete;

    private:
        bool m_previousWriting;
        bool m_previousRestoring;
    };
    static bool IsWritingSaveGame();
    static bool IsRestoringSaveGame();

private:
    friend class CurrentEventScope;

protected:
    // The creature that plays the player's character accepts the tag "player"; nothing else does.
    virtual bool AcceptsPlayerTag() { return false; }
    // Moves the object's world time delta on to now (elapsed since the last step).
    void AdvanceTimeDelta() { RefreshUpdateTimer(); }
    // For objects whose AI step only runs their effects and commands: on the main AI master's
    // lowest level while they stand active in an area, off its levels otherwise.
    void UpdateBaseAILevel();

    // Reads the world clock into the object's time delta.
    void RefreshUpdateTimer();

private:
    void RemoveLinks();
    // The out-of-line parts of a move: the linked children follow, the area hears of it.
    void MoveLinkedChildren();
    void TellAreaOfMove(const Math::Vector3f& previous);
    // "WorldOrientationY" takes the heading now: the caller knows it, or someone observes it.
    void PublishHeading();

    // Published attributes.
    SmartData::ExternalStringAttribute m_tagAttribute;
    YDBase::YDString m_tag;
    SmartData::TlkStringAttribute m_nameAttribute;

    // What every move and turn reads or writes, together, so that an object moved every frame
    // (projectiles, effects) touches as few cache lines as it can: the published position and
    // heading, the linked children, the position with its area, the facing and the model.
    SmartData::FloatAttribute m_positionXAttribute{0.0f};
    SmartData::FloatAttribute m_positionYAttribute{0.0f};
    // Derived from the facing on its first read after a turn nobody observed: objects that turn
    // every frame (projectiles, effects) take no arc tangent per frame for a value seldom read.
    SmartData::DeferredFloatAttribute m_headingAttribute;
    // Set only while SetOrientation with a known heading runs the orientation change.
    const float* m_knownHeading = nullptr;
    std::vector<ObjectId> m_linkedChildren;
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    // Carried along with the position; nothing reads it here.
    float m_positionW = 0.0f;
    ObjectId m_areaId = InvalidObjectId;
    bool m_groundCacheValid = false;
    // The object's type as its model's facing wants it, beside the facing rather than on the
    // object's first cache line.
    bool m_isVisualEffect = false;
    // w is copied along and not interpreted.
    Math::Vector4f m_facing{0.0f, 1.0f, 0.0f, 0.0f};
    std::unique_ptr<IAnimatedModel> m_model;
    IAnimatedModel** m_modelMirror = nullptr;
    void WriteModelMirror()
    {
        if (m_modelMirror)
            *m_modelMirror = m_model.get();
    }

    float HeadingOfFacing();
    SmartData::CustomPolicyHelpers::MemberGetterFunctor<float, CCObject> m_headingOfFacing{this,
                                                                                          &CCObject::HeadingOfFacing};
    ObjectId m_parentLink = InvalidObjectId;
    Math::Quaternion m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_roomIndex = -1;
    std::unique_ptr<EffectList> m_effects;
    std::unique_ptr<std::vector<ObjectId>> m_pendingProjectiles;
    void (*m_pendingModelCallback)(CCObject&, uint32_t) = nullptr;
    uint32_t m_pendingModelContext = 0;
    std::vector<std::unique_ptr<AnimationLayerRequest>> m_timedLayers;
    std::vector<std::unique_ptr<AnimationLayerRequest>> m_loopingLayers;

protected:
    // Left to the derived classes; the base only initialises them.
    uint32_t m_loaderWord = 0;
    uint32_t m_markerWord = 0;
    YDBase::YDString m_extraStrings[3];
    bool m_updateGate = true;
    bool m_spareFlag = false;
    int32_t m_derivedInt = 2;
    float m_derivedFloatA = 1.0f;
    uint32_t m_derivedWord = 0;
    float m_derivedFloatB = 0.0f;

private:
    // Fading: 0 hidden, 1 shown, 2 fading in, 3 fading out.
    uint8_t m_fadeState = 0;
    bool m_fadeTarget = false;
    float m_fadeValue = 0.0f;
    float m_appliedFadeValue = 0.0f;
    float m_fadeMultiplier = 1.0f;
    float m_appliedFadeMultiplier = 0.0f;
    bool m_fadeRenderFlag = false;
    bool m_appliedFadeRenderFlag = false;
    bool m_inWorld = false;
    Math::Vector4f m_groundNormal{0.0f, 0.0f, 1.0f, 0.0f};
    float m_groundHeight = 0.0f;
    uint32_t m_fadeLock = 0;
    YDBase::YDString m_templateName;
    bool m_enabled = false;
    bool m_automaticEnable = true;
    float m_animationSpeed = 1.0f;
    int32_t m_animationSpeedMode = 0;
    bool m_tracked = false;
    bool m_modelRequest = false;
    bool m_tagInModule = false;
    bool m_modelCreated = false;
    bool m_plotDestination = false;
    bool m_plotGiver = false;
    SmartData::BoolAttribute m_mapNoteVisible{false};
    bool m_forceVisible = false;
    YDBase::YDString m_eventScript;
    bool m_eventScriptChanged = false;
    std::set<int32_t> m_switchedOffEvents;
    std::vector<std::unique_ptr<ScriptEventList>> m_eventListeners;
    std::unique_ptr<CDataArrays> m_currentEventData;
    // Borrowed while a listener runs.
    CDataArrays* m_forwardedEventData = nullptr;
    // The event data scripts read: a running event (borrowed) or the kept data of event 29.
    CDataArrays* m_currentEvent = nullptr;
    // What the last script run for a signalled event answered (SignalEventForAnswer).
    int32_t m_lastEventAnswer = 0;
    int32_t m_aiLevel = -1;
    int32_t m_aiLevelSet = 0;
    // In the object: its command step reads the elapsed time every update.
    WorldTimeDelta m_timeDelta;
    bool m_destroyable = true;
    bool m_destroyScheduled = false;
    uint32_t m_immortal = 0;
    bool m_plot = false;
    bool m_active = true;
    CommandNode* m_spareCommandNode = nullptr;
    CommandNode* m_previousCommand = nullptr;
    bool m_commandsEnabled = true;
    int32_t m_commandResult = 0;
    int32_t m_reactionOverridden = 0;
    int32_t m_reactionOverride = 0;
    // Inside the object rather than in records of their own: every command step reads both, next
    // to the previous command and the flags above.
    CommandQueue m_commands;
    CommandActionState m_actionState;
    ScriptVarTable m_variables;
    ObjectId m_lastHostileActor = InvalidObjectId;
    uint32_t m_groupOverridden = 0;
    uint32_t m_groupForcedHostile = 0;
    int32_t m_groupId = -1;
    int32_t m_teamId = -1;
    int32_t m_initialTeamId = -1;
    float m_interactRadius = 0.0f;
    uint32_t m_animationWords[2] = {0, 0x80000000u};
    ResRef m_conversation;
    IAreaRoom* m_currentRoom = nullptr;
    bool m_rootMotion = false;
    bool m_deactivateAfterAnimation = false;
    uint32_t m_modelMode = 0;
    int32_t m_modelState = -1;
    bool m_interactive = true;
    bool m_mouseOver = false;
    bool m_highlightA = false;
    bool m_highlightRequest = false;
    bool m_highlightC = false;
    bool m_areaEffectMark = false;
    bool m_inUpdateList = false;

    // Level of detail.
    float m_lodMemory = 0.0f;
    int32_t m_lodLevel = 0;
    bool m_lodDetailed = false;
};
