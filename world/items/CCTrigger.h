#pragma once
// CCTrigger: an invisible polygon laid on the ground of an area (object type 8). Creatures walking
// into or out of it signal it, and it runs its enter and exit scripts; its kinds also act by
// themselves: a trap, an area transition, a reverb zone, an audio volume (a reverb zone holding
// ambient sounds that follow the listener along its edge) and a music zone.
//
// The area makes triggers by kind (CCArea::CreateTrigger) and loads them from its data or a save.
// Geometry: the vertices are kept in world space (the trigger's position plus the template's
// points); only x and y decide what is inside.
//
// Update thread only.

#include "world/objects/CCObject.h"

#include <cstdint>
#include <vector>

class CCTriggerTrap;
class CCTriggerAreaTransition;
class CCTriggerAudioReverb;
class CCTriggerAudioVolume;
class CCTriggerAudioMusicVolume;
class GFF4List;

class CCTrigger : public CCObject
{
public:
    static constexpr int32_t PlainKind = 0;
    static constexpr int32_t AreaTransitionKind = 1;
    static constexpr int32_t TrapKind = 2;
    static constexpr int32_t AudioReverbKind = 3;
    static constexpr int32_t AudioVolumeKind = 4;
    static constexpr int32_t AudioMusicVolumeKind = 5;
    static constexpr int32_t TemplateResourceType = 2032;
    // Script event 3 the first time the trigger joins an area.
    static constexpr int32_t FirstJoinEventType = 3;

    // Save struct "TRGR" and the fields of its kinds.
    static constexpr uint32_t KindField = 16112;
    static constexpr uint32_t GeometryField = 16101;
    static constexpr uint32_t TrapDetectableField = 16103;
    static constexpr uint32_t TrapDisarmableField = 16104;
    static constexpr uint32_t TrapDetectionField = 16105;
    static constexpr uint32_t TrapDisarmField = 16106;
    static constexpr uint32_t TrapWordField = 16107;
    static constexpr uint32_t ReverbPresetField = 16108;
    static constexpr uint32_t LoadScreenField = 16110;
    static constexpr uint32_t SoundListField = 16111;
    static constexpr uint32_t EnterStateField = 16113;
    static constexpr uint32_t ExitStateField = 16114;
    static constexpr uint32_t EnterStateDelayField = 16115;
    static constexpr uint32_t ExitStateDelayField = 16116;

    // `requestedId` -1 asks the registry for a new id.
    explicit CCTrigger(ObjectId requestedId);
    ~CCTrigger() override;

    CCTrigger* AsTrigger() override { return this; }
    // The trigger with the id, or null.
    static CCTrigger* Find(ObjectId id);
    void UpdateHostility() override {}
    // The command step: a trigger has no visual update.
    void AITick() override { RunEffectsAndCommandStep(); }
    void UpdateAILevel() override { UpdateBaseAILevel(); }

    // --- kind ---
    virtual int32_t GetTriggerKind() const { return PlainKind; }
    virtual CCTriggerTrap* AsTrap() { return nullptr; }
    virtual CCTriggerAudioReverb* AsAudioReverb() { return nullptr; }
    virtual CCTriggerAudioVolume* AsAudioVolume() { return nullptr; }
    virtual CCTriggerAudioMusicVolume* AsAudioMusicVolume() { return nullptr; }
    virtual CCTriggerAreaTransition* AsAreaTransition() { return nullptr; }

    // --- geometry ---
    // Replaces the vertices by the points given relative to the trigger's position.
    void SetRelativeVertices(const std::vector<Math::Vector3f>& points);
    const std::vector<Math::Vector4f>& GetVertices() const { return m_vertices; }
    // Crossings of a ray in x-y; odd is inside. Points on the lower and right-going edges count
    // in, those on the upper and left edges out, as the crossing rule falls.
    bool IsPointInside(float px, float py) const;
    bool ContainsPoint(const Math::Vector3f& point) override { return IsPointInside(point.x, point.y); }
    // The point of the outline nearest the point (3D); (0, 0, 0) without vertices.
    Math::Vector3f GetNearestBoundaryPoint(const Math::Vector3f& point);
    // The x-y box of the vertices, worked out once; zero without vertices.
    void GetBounds(float& minX, float& minY, float& maxX, float& maxY);

    // --- values the scripts and the interface read ---
    const YDBase::YDString& GetLinkedTo() const { return m_linkedTo; }
    uint32_t GetLinkedToFlags() const { return m_linkedToFlags; }
    const YDBase::YDString& GetKeyName() const { return m_keyName; }
    bool GetAutoRemoveKey() const { return m_autoRemoveKey; }
    bool IsTrapOneShot() const { return m_trapOneShot; }
    uint8_t GetCursor() const { return m_cursor; }
    float GetHighlightHeight() const { return m_highlightHeight; }
    ObjectId GetCreatorId() const { return m_creatorId; }
    bool IsAddedToArea() const { return m_addedToArea; }

    // --- area ---
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;
    // The object's enter (8) or exit (9) event, then the kind's own reaction for the player.
    void SignalEventWithObject(bool flag, ObjectId creator, ObjectId target, int32_t value, bool immediate) override;
    virtual void OnEnter(bool /*player*/) {}
    virtual void OnExit(bool /*player*/) {}

    // --- data ---
    // "<name>.utt"; false when the template is missing.
    virtual bool LoadTemplate(const YDBase::YDString& name, bool saveFlag);
    // From a save (its template first) or from area data (its template, then the instance);
    // false when nothing could be read.
    virtual bool LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved);
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    void SaveToGff(GFF4Struct& data) override;
    // The six save structs of the trigger kinds; each kind's index comes from GetSaveStructIndex.
    static void DeclareSaveStructs(GFF4Document& document);
    // The kind's own definition (declared when missing); -1 when it cannot be declared.
    virtual int32_t GetSaveStructIndex(GFF4Document& document) const;

protected:
    static void DeclareTriggerFields(GFF4StructDefinition& definition, GFF4Document& document);
    static int32_t DeclareKindStruct(GFF4Document& document, int32_t kind);
    // The base labels without the post-load hook of the kinds.
    bool LoadTriggerLabels(const CResGFF& gff, CResStruct data, uint32_t flag);
    // A trap shows no cursor of its own.
    void ClearCursor() { m_cursor = 0; }

private:
    YDBase::YDString m_linkedTo;
    uint32_t m_linkedToFlags = 0;
    YDBase::YDString m_keyName;
    bool m_autoRemoveKey = false;
    bool m_trapOneShot = true;
    uint8_t m_cursor = 0;
    float m_highlightHeight = 0.1f;
    std::vector<Math::Vector4f> m_vertices;
    std::vector<int32_t> m_indices;
    ObjectId m_creatorId = InvalidObjectId;
    float m_minX = 0.0f;
    float m_maxX = 0.0f;
    float m_minY = 0.0f;
    float m_maxY = 0.0f;
    Math::Vector3f m_nearestQuery{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_nearestResult{0.0f, 0.0f, 0.0f};
    bool m_nearestCached = false;
    bool m_addedToArea = false;
};

class CCTriggerTrap final : public CCTrigger
{
public:
    explicit CCTriggerTrap(ObjectId requestedId) : CCTrigger(requestedId) {}
    int32_t GetTriggerKind() const override { return TrapKind; }
    CCTriggerTrap* AsTrap() override { return this; }
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    void SaveToGff(GFF4Struct& data) override;

    bool IsDetectable() const { return m_detectable; }
    bool IsDisarmable() const { return m_disarmable; }
    int32_t GetDetection() const { return m_detection; }
    int32_t GetDisarm() const { return m_disarm; }
    int32_t GetTrapWord() const { return m_trapWord; }

private:
    bool m_detectable = true;
    bool m_disarmable = true;
    int32_t m_detection = 0;
    int32_t m_disarm = 0;
    int32_t m_trapWord = -1;
};

class CCTriggerAreaTransition final : public CCTrigger
{
public:
    explicit CCTriggerAreaTransition(ObjectId requestedId) : CCTrigger(requestedId) {}
    int32_t GetTriggerKind() const override { return AreaTransitionKind; }
    CCTriggerAreaTransition* AsAreaTransition() override { return this; }
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    void SaveToGff(GFF4Struct& data) override;

    uint32_t GetLoadScreenId() const { return m_loadScreenId; }

private:
    uint32_t m_loadScreenId = 0;
};

class CCTriggerAudioReverb : public CCTrigger
{
public:
    explicit CCTriggerAudioReverb(ObjectId requestedId) : CCTrigger(requestedId) {}
    ~CCTriggerAudioReverb() override;
    int32_t GetTriggerKind() const override { return AudioReverbKind; }
    CCTriggerAudioReverb* AsAudioReverb() override { return this; }
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    void SaveToGff(GFF4Struct& data) override;
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;
    // The player entering applies the preset; leaving goes back to the zone entered last among
    // those still entered, or to the area's own reverb.
    void OnEnter(bool player) override;
    void OnExit(bool player) override;

    const YDBase::YDString& GetReverbPreset() const { return m_reverbPreset; }
    int32_t GetPriority() const { return m_priority; }

protected:
    bool LoadReverbLabels(const CResGFF& gff, CResStruct data);

private:
    YDBase::YDString m_reverbPreset;
    int32_t m_priority = 0;
};

class CCTriggerAudioVolume final : public CCTriggerAudioReverb
{
public:
    static constexpr float ReachMargin = 4.0f;

    explicit CCTriggerAudioVolume(ObjectId requestedId) : CCTriggerAudioReverb(requestedId) {}
    ~CCTriggerAudioVolume() override;
    int32_t GetTriggerKind() const override { return AudioVolumeKind; }
    CCTriggerAudioVolume* AsAudioVolume() override { return this; }
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    void SaveToGff(GFF4Struct& data) override;
    bool LoadFromArea(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved) override;
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;

    // The farthest vertex from the position, plus the margin; worked out when the volume is loaded.
    float GetReach() const { return m_reach; }
    void UpdateReach();
    const std::vector<ObjectId>& GetSoundObjectIds() const { return m_soundObjects; }

private:
    void DeleteSoundObjects();
    void AdoptSoundObject(class CCSoundObject* sound);

    float m_reach = 0.0f;
    // Owned: made with the volume and deleted with it. A growing list: a template may hold any
    // number of sounds.
    std::vector<ObjectId> m_soundObjects;
};

class CCTriggerAudioMusicVolume final : public CCTrigger
{
public:
    explicit CCTriggerAudioMusicVolume(ObjectId requestedId) : CCTrigger(requestedId) {}
    int32_t GetTriggerKind() const override { return AudioMusicVolumeKind; }
    CCTriggerAudioMusicVolume* AsAudioMusicVolume() override { return this; }
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    void SaveToGff(GFF4Struct& data) override;
    void OnEnter(bool player) override;
    void OnExit(bool player) override;

    int32_t GetEnterState() const { return m_enterState; }
    int32_t GetExitState() const { return m_exitState; }
    float GetEnterStateDelay() const { return m_enterStateDelay; }
    float GetExitStateDelay() const { return m_exitStateDelay; }
    bool IsEntered() const { return m_entered; }
    // A script's new enter state; the player standing inside hears it at once.
    void SetEnterState(int32_t state);

private:
    int32_t m_enterState = 0;
    int32_t m_exitState = 0;
    float m_enterStateDelay = 0.0f;
    float m_exitStateDelay = 0.0f;
    bool m_entered = false;
};
