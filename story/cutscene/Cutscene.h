#pragma once
// YD::Cutscene: a timed stretch of staging read from a ".cut" document (or a struct embedded in a
// conversation line) with its actors, their timed actions and the streaming path's curves. The
// cutscene keeps the document it was read from: actors, actions and curves read their keys and
// records in place, so nothing of it is copied.
//
// What a cutscene needs of the running game (resources, the module's area and scene, objects,
// models, rules tables, the party) goes through its Environment; the program's answers are the
// running game's, the tests give recording ones.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

class C2DASource;
class CAppearance;
class CCCreature;
class CConversation;
class HeadTrackingController;
class IAnimatedModel;

namespace Ydrin
{
class ISoundEmitter;
class ISoundInstance;
}

namespace Graphics
{
class ISceneInstance;
}

// One world object bound to a cutscene actor, with where it stood when it was bound.
struct CutsceneBinding
{
    ObjectId objectId = InvalidObjectId;
    Math::Vector3f savedPosition{0.0f, 0.0f, 0.0f};
    Math::Vector3f savedOrientation{0.0f, 0.0f, 0.0f};
    // The actor's end placement (fields 5221, 5222), in cutscene-local space.
    Math::Vector3f endPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion endRotation;
    bool restore = false;
    // For a placeable: the animations its model was playing.
    std::vector<YDBase::YDString> savedAnimations;
    // For a creature whose parts the actor's mask took off: its own look, given back when the
    // cutscene lets it go, so that the mask never outlives the cutscene (nor reaches a save).
    std::shared_ptr<const CAppearance> ownAppearance;
};

namespace YD
{
class Cutscene
{
public:
    class Actor;
    class Curve;

    // Playback states; a cutscene that fails to read is Failed. A cutscene is Starting while it
    // is built, and Prepare once it read.
    enum State : uint32_t
    {
        Prepare = 0,
        WaitForActors = 1,
        Constructing = 2,
        Starting = 2,
        Playing = 3,
        Failed = 6,
        Ended = 7,
    };

    // The screen that covers the display while a cutscene prepares.
    static constexpr int32_t PreparationScreen = 33;
    // Streaming passes a cutscene makes in one frame before it lets the frame go on.
    static constexpr int32_t MaxStreamingPasses = 10000;
    // The level-of-detail step that settles every pending decision at once.
    static constexpr float LodSettleSeconds = 1000.0f;

    // Object kinds as the cutscene tells them apart.
    static constexpr int32_t CreatureType = 6;
    static constexpr int32_t PlaceableType = 10;

    // The header's labels.
    static constexpr uint32_t AreaNameLabel = 3010;
    static constexpr uint32_t DurationLabel = 5000;
    static constexpr uint32_t ScriptLabel = 5001;
    static constexpr uint32_t AnimationSetLabel = 5007;
    static constexpr uint32_t MovieLabel = 5008;
    static constexpr uint32_t StreamingCurvesLabel = 5011;
    static constexpr uint32_t AnimationSwitchLabel = 5012;
    static constexpr uint32_t FrameBufferSwitchLabel = 5013;
    static constexpr uint32_t StreamingOffsetLabel = 5014;
    static constexpr uint32_t StreamingRotationLabel = 5015;
    static constexpr uint32_t FrameRateLabel = 5016;
    // The highest frame rate a file may ask for; 0 and anything above are refused on reading, as
    // every frame-stepped action runs a step per cutscene frame.
    static constexpr uint32_t MaxFrameRate = 1000;
    static constexpr uint32_t StageLabel = 5017;
    static constexpr uint32_t PendingWorkLabel = 5018;
    static constexpr uint32_t NeedsAreaLabel = 5019;
    static constexpr uint32_t DistanceLabel = 5020;
    static constexpr uint32_t RoomTrackingLabel = 5021;
    static constexpr uint32_t AnchorTagLabel = 5050;
    static constexpr uint32_t AnchorActionsLabel = 5051;
    static constexpr uint32_t PreloadsLabel = 5100;
    static constexpr uint32_t ActorsLabel = 5200;

    // The anchor actor's stand-in id in head-tracking targets.
    static constexpr int32_t AnchorTargetId = static_cast<int32_t>(4000000000u);

    // A loaded document and what keeps it alive: the resource handle in the running game, or the
    // bytes themselves.
    struct Document
    {
        YDResMan::ResourceHandle handle;
        std::vector<uint8_t> bytes;
        const uint8_t* Data() const { return bytes.empty() ? handle.GetData() : bytes.data(); }
        size_t Size() const { return bytes.empty() ? handle.GetSize() : bytes.size(); }
    };

    // A frame-buffer effect loaded for a cutscene, as the renderer keeps it: its resources by name
    // (a handle and a kind), their values, its place in the renderer's set of active effects and
    // its own switch. The renderer's side lives above the story; the program makes these.
    class EffectNode
    {
    public:
        // Resource kinds as the effects name them.
        static constexpr int32_t FloatResource = 3;
        static constexpr int32_t VectorResource = 4;
        static constexpr int32_t EngineValueResource = 5;

        virtual ~EffectNode() = default;
        // The handle of the effect's resource of that name, with its kind; -1 when it has none.
        virtual int32_t FindResource(const YDBase::YDString& name, int32_t& kind) = 0;
        virtual void SetFloat(int32_t resource, float value) = 0;
        virtual void SetVector(int32_t resource, const float (&values)[4]) = 0;
        // An engine value driven from outside: held first, so that the renderer leaves it as set.
        virtual void HoldEngineValue(int32_t resource) = 0;
        virtual void SetEngineValue(int32_t resource, float value) = 0;
        // Membership of the renderer's set of active effects.
        virtual void SetInActiveSet(bool in) = 0;
        virtual void SetSwitch(bool on) = 0;
    };

    // The running game as a cutscene sees it; the base answers from the running game (what has no
    // owner yet, such as the area's named locations, answers as a program without it).
    class Environment
    {
    public:
        virtual ~Environment() = default;

        // --- application and resources ---
        // The frame rate the application forces (movie capture); 0 when none.
        virtual float GetForcedFrameRate();
        // Requests the resource (name with extension) and, with `wait`, waits for it. False when
        // no source holds it or it failed to load.
        virtual bool RequestDocument(const YDBase::YDString& name, uint32_t priority, bool wait, Document& out);
        // A preload without waiting; false when the request yields no handle.
        virtual bool RequestPreload(const YDBase::YDString& name, YDResMan::ResourceHandle& out);

        // --- area, scene and renderer ---
        virtual bool HasArea();
        virtual Graphics::ISceneInstance* GetScene();
        // The renderer's global squared distance.
        virtual float GetRendererDistance();
        virtual void SetRendererDistance(float squared);
        // The switch of the current frame-buffer effect set; false when there is none.
        virtual bool SetFrameBufferEffectSwitch(bool on);

        // --- objects ---
        virtual bool HasClient();
        // CreatureType, PlaceableType, another object type, or 0 when the object does not exist.
        virtual int32_t GetObjectType(ObjectId object);
        virtual YDBase::YDString GetTag(ObjectId object);
        virtual ObjectId GetPartyLeader();
        virtual bool GetPlacement(ObjectId object, Math::Vector3f& position, Math::Vector3f& facing);
        // Puts the object there (forced) facing that way.
        virtual void SetPlacement(ObjectId object, const Math::Vector3f& position, const Math::Vector3f& facing);
        // The area's location of that name nearest (horizontally) to the point, with its direction;
        // false when none has the name. Areas keep no named locations yet: none is found.
        virtual bool FindNearestLocation(const YDBase::YDString& /*name*/, const Math::Vector3f& /*from*/,
                                         Math::Vector3f& /*position*/, Math::Vector3f& /*direction*/)
        {
            return false;
        }
        // Places a creature in its area's walkable layout at the point.
        virtual void PlaceInArea(ObjectId /*object*/, const Math::Vector3f& /*position*/) {}
        virtual void RefreshModelRoom(ObjectId object);
        virtual void ResetAnimationSpeed(ObjectId object);
        virtual void SetAutomaticEnable(ObjectId object, bool on);
        // The object's animated model; null when it has none.
        virtual IAnimatedModel* GetObjectModel(ObjectId object);
        // A placeable's playing animations, and those started again on its model.
        virtual std::vector<YDBase::YDString> GetPlayingAnimations(ObjectId /*object*/) { return {}; }
        virtual void RestartAnimation(ObjectId /*object*/, const YDBase::YDString& /*animationSet*/) {}
        // A creature's appearance: its id (0xFFFF none), its height (0 without a record), and the
        // parts that the mask removes taken off (only when that changes the appearance), which
        // answers the creature's own appearance as it was before (null when nothing changed);
        // RestoreAppearance puts that back.
        virtual uint16_t GetAppearanceId(ObjectId object);
        virtual float GetAppearanceHeight(ObjectId object);
        virtual std::shared_ptr<const CAppearance> ApplyPartMask(ObjectId object, uint8_t mask);
        virtual void RestoreAppearance(ObjectId object, const CAppearance& own);
        // The running game's two steps on the creature itself.
        static std::shared_ptr<const CAppearance> MaskCreatureAppearance(CCCreature& creature, uint8_t mask);
        static void RestoreCreatureAppearance(CCCreature& creature, const CAppearance& own);
        // Without a conversation the cutscene takes and gives back creatures itself.
        virtual void PrepareCreature(ObjectId object);
        virtual void RestoreCreature(ObjectId object);
        // The tags, party and nearest-object answers of the conversation's speaker resolution.
        virtual CConversation* GetTagResolver();
        // A bound creature's own look controller; null when the object is no creature.
        virtual HeadTrackingController* GetCreatureLookController(ObjectId object);
        // The emitter an actor's sounds play from; null without an audio output.
        virtual std::unique_ptr<Ydrin::ISoundEmitter> CreateSoundEmitter();

        // --- models ---
        // A model made for the cutscene (loaded by name), free or created under a parent model.
        virtual std::unique_ptr<IAnimatedModel> CreateModel(const YDBase::YDString& name, IAnimatedModel* parent);
        // A model built from an appearance template with the masked parts removed, and that
        // appearance's id (0xFFFF none).
        virtual std::unique_ptr<IAnimatedModel> CreateAppearanceModel(const YDBase::YDString& appearance,
                                                                      uint8_t partMask, uint16_t& appearanceId);
        virtual void AddToScene(IAnimatedModel& model);
        virtual void RemoveFromScene(IAnimatedModel& model);
        // The animation set's length of an animation in seconds; 0 when unknown.
        virtual float GetAnimationLength(const YDBase::YDString& set, const YDBase::YDString& animation);
        // The number of an animation name as the models take it.
        virtual uint32_t GetAnimationId(const YDBase::YDString& name);
        // Puts a playing animation layer at the time; `animationSwitch` is the header's 5012.
        virtual void SetAnimationTime(IAnimatedModel& model, uint32_t animation, float seconds, bool animationSwitch);

        // --- rules ---
        virtual const C2DASource* GetRulesTable(int32_t table);
        virtual const C2DASource* GetRulesTableByName(const YDBase::YDString& name);

        // --- playback (CutsceneGame.cpp answers for the running game) ---
        // The application's movie capture: every actor is prepared and streaming finished in one
        // frame.
        virtual bool IsCaptureMode();
        // False while the area's streamer reports a stall: the timeline stands still.
        virtual bool IsStreamingReady();
        // The preload's loading state (2 loaded, 3 failed), and the wait for it.
        virtual int32_t GetPreloadState(const YDResMan::ResourceHandle& handle);
        virtual bool WaitForPreload(YDResMan::ResourceHandle& handle);
        // The game camera's position; false without an active camera.
        virtual bool GetActiveCameraPosition(Math::Vector3f& position);
        // The audio listener, without smoothing.
        virtual void SetListenerPosition(const Math::Vector3f& position);
        virtual void SetListenerOrientation(const Math::Quaternion& rotation);
        virtual bool LoadEventGroup(const YDBase::YDString& group);
        virtual void UnloadEventGroup(const YDBase::YDString& group);
        // The music controller moves to its "main" cue (a skip past the last marker).
        virtual void MusicToMainCue();
        // The area's streamer: whether there is one, its two focus switches, the focus and
        // look-ahead points the cutscene gives it, one streaming step and the units still busy.
        virtual bool HasStreamer();
        virtual void SetStreamerFocusSwitches(bool first, bool second);
        virtual void SetStreamerFocus(const Math::Vector3f& focus, const Math::Vector3f& lookAhead);
        virtual void PumpStreamer();
        virtual int32_t GetStreamerBusyUnits();
        // The level-of-detail manager: its pending decisions and a step of that many seconds.
        virtual bool IsLodPending();
        virtual void UpdateLod(float seconds);
        // The area's cutscene mode and the graphics front end's cutscene flag.
        virtual void SetAreaCutsceneMode(bool on);
        virtual void SetFrontEndCutsceneFlag(bool /*on*/) {}
        // The scene's visibility resolved once before the first frame.
        virtual void ResolveVisibility() {}
        virtual void RemoveProjectiles();
        virtual void SetObjectEnabled(ObjectId object, bool enabled);
        // A placeable's per-frame update with time 0, so that it stands as its actor put it.
        virtual void UpdatePlaceable(ObjectId /*placeable*/) {}
        // The run switch of the scene's emitter manager of kind 1, refreshed after the change.
        virtual void SetEmitterRunSwitch(bool /*on*/) {}
        virtual void ClearFogOverride() {}
        // The scene's fog override, replacing the area environment's colour and three values.
        virtual void SetFogOverride(const Math::Vector3f& /*color*/, const float (& /*parameters*/)[3]) {}
        // The graphics front end's movie player (a plain movie name with its extension), and
        // sound events played and stopped by name.
        // The movie time is the position the player keeps up with; closing lets go of the
        // movies opened ahead of time.
        virtual void PreloadMovie(const YDBase::YDString& movie);
        virtual void PlayMovie(const YDBase::YDString& movie);
        virtual void StopMovie();
        virtual void SetMovieTime(float seconds);
        virtual void CloseMovies();
        virtual void PlaySoundEvent(const YDBase::YDString& event);
        virtual void StopSoundEvent(const YDBase::YDString& event);
        // A bound creature's gore level on its appearance record (already clamped), applied to its
        // model; false when the object is no creature with a record.
        virtual bool SetCreatureGore(ObjectId object, float level);
        // A bound object's own visibility, and the cutscene showing or hiding it.
        virtual bool IsObjectVisible(ObjectId object);
        virtual void SetObjectVisible(ObjectId object, bool visible);
        // Hands the movie (name with ".bik") to the movie mode.
        virtual void QueueMovie(const YDBase::YDString& movie);
        virtual void ShowScreen(int32_t screen);
        virtual void HideScreen(int32_t screen);
        // The active scene camera's value by which the cutscene camera's field of view is divided
        // for the game camera; 1 without one.
        virtual float GetCameraFieldOfViewScale() { return 1.0f; }
        // The area room that holds the point (-1 none), and a model or bound object told its room.
        virtual int32_t FindRoom(const Math::Vector3f& point);
        virtual void SetModelRoom(IAnimatedModel* model, ObjectId object, int32_t room);
        // The party leader's creature height (its height query); false without a party leader.
        virtual bool GetPartyLeaderHeight(float& height);

        // --- what the action kinds of animation, speech, sound, weapons and effects reach
        // (CutsceneActionGame.cpp answers for the running game) ---
        // The resource that the animation set's tree lists for the animation; empty when the tree
        // or the entry is missing.
        virtual YDBase::YDString FindAnimationResource(const YDBase::YDString& animationSet,
                                                       const YDBase::YDString& animation);
        // A bound object dispatches the animation events its model sent back.
        virtual void ProcessAnimationEvents(ObjectId object);
        // The voice-over of a line in the folder: its path and name; false when it has none.
        virtual bool GetVoiceOverPath(uint32_t stringId, const YDBase::YDString& folder, YDBase::YDString& path,
                                      YDBase::YDString& name);
        // A free sound instance, null without audio; one handed back plays on and is freed by the
        // audio director when it ends.
        virtual std::unique_ptr<Ydrin::ISoundInstance> CreateSoundInstance();
        virtual void ReleaseSoundWhenDone(std::unique_ptr<Ydrin::ISoundInstance> sound);
        // The area's reverb region at the point; empty outside every region.
        virtual YDBase::YDString GetRegionNameAt(const Math::Vector3f& point);
        // The facial animation manager's sets, by voice-over name; Load is true when the set is
        // there.
        virtual bool LoadFacialAnimationSet(const YDBase::YDString& name);
        virtual void UnloadFacialAnimationSet(const YDBase::YDString& name);
        // A spoken line's text for the current game mode: shown (the cutscene mode's subtitle or
        // the dialogue mode's NPC line), finished, and, from the cutscene mode only, cleared.
        virtual void ShowLine(const YDBase::YDString& text, bool speaking);
        virtual void FinishLine(const YDBase::YDString& text);
        virtual void ClearSubtitle(const YDBase::YDString& text);
        // A bound creature's appearance: the item appearance of an item slot (0 to 6); -1 without
        // a record or an item. The weapon of the slot hung on the model at an attachment point.
        virtual int32_t GetItemAppearance(ObjectId object, int32_t slot);
        virtual bool AttachWeapon(ObjectId object, IAnimatedModel& model, int32_t slot, int32_t point);
        // The effect of that exact name loaded from its file, switched off and in no set; null
        // when it does not load.
        virtual std::unique_ptr<EffectNode> LoadFrameBufferEffect(const YDBase::YDString& name);
    };

    // The running game's answers, used by every cutscene made without an environment.
    static Environment& RunningGame();
    static void SetRunningGame(Environment* environment);
    // The renderer's loader of cutscene frame-buffer effects, which the program installs.
    using EffectLoader = std::unique_ptr<EffectNode> (*)(const YDBase::YDString& name);
    static void InstallEffectLoader(EffectLoader loader);

    explicit Cutscene(Environment* environment = nullptr);
    ~Cutscene();
    Cutscene(const Cutscene&) = delete;
    Cutscene& operator=(const Cutscene&) = delete;

    // Loads the resource `name` (with its extension). The caller checks the state.
    static Cutscene* Load(const YDBase::YDString& name, Environment* environment = nullptr);
    // Reads a cutscene struct that lives in another document; the document must outlive it.
    static Cutscene* LoadEmbedded(const GFF4StructView& root, const YDBase::YDString& name,
                                  Environment* environment = nullptr);
    // The area name (3010) and the streaming path's point at time 0 of a cutscene resource.
    static bool PeekStartPoint(const YDBase::YDString& name, YDBase::YDString& areaName, Math::Vector3f& point,
                               Environment* environment = nullptr);

    void ReadCutscene(const GFF4StructView& root, bool readPreloads);
    Actor* AddActor(const GFF4StructView& actor);
    YDBase::YDString GetScriptName() const { return m_scriptName; }

    // --- binding ---
    bool BindActorByName(const YDBase::YDString& name, ObjectId object, bool restore);
    bool BindActorById(int32_t actorId, ObjectId object, bool restore);
    // The object may be InvalidObjectId: the actor then gets the placeholder model.
    bool BindActor(int32_t actorId, ObjectId object, bool restore);
    void AdoptAnchorActor();
    Actor* FindActorById(int32_t id) const;
    Actor* FindActorByName(const YDBase::YDString& name) const;
    Actor* FindActorAtPlace(const YDBase::YDString& place, float time) const;
    bool IsObjectBound(ObjectId object) const;
    ObjectId FindObjectByTag(const YDBase::YDString& tag, int32_t index);
    void TakeObject(ObjectId object);
    void ReleaseObject(ObjectId object);
    // Puts every bound object back (the clean-up of a cutscene that played).
    void PutBackObjects();

    // --- playback (CutscenePlayback.cpp) ---
    // One frame of the state machine; false once the cutscene is over (Failed or Ended).
    bool Update(float frameTime);
    // Asks for the start; true when the cutscene is ready to start (Starting).
    bool Play();
    void Stop();
    bool IsFinished() const;
    // Jumps to the first skip point after the running time at the next step; false when none is
    // left (the music then goes to its main cue).
    bool SkipToNextMarker();
    void SetBlockingLoad(bool blocking);
    void SetSpeakerSwitch(bool on) { m_speakerSwitch = on; }
    void SetSpeakerObject(ObjectId object) { m_speakerId = object; }
    void SetCamera(const Math::Vector3f& position, const Math::Quaternion& rotation, float fieldOfView);
    void GetCamera(Math::Vector3f& position, Math::Quaternion& rotation, float& fieldOfView) const;
    bool LoadEventGroup(const YDBase::YDString& name);
    void SortHenchmanActors();
    void MoveAttachedActorsLast();
    void OrderActors();
    void CollectEventTimes(float step, std::vector<float>& times) const;
    void AdvanceTimeline(float step, bool media);
    Math::Vector3f EvaluateStreamingPath(float time) const;
    void UpdateStreamingFocus(float time);
    // A line cutscene runs on at its end until its conversation ends it, and waits for no frame.
    void SetLineCutscene(bool line);
    bool IsLineCutscene() const { return m_lineCutscene; }
    void SetPreparationScreen(bool on) { m_preparationScreen = on; }
    void SetSkipped(bool skipped) { m_skipped = skipped; }
    bool WasSkipped() const { return m_skipped; }
    bool IsPlayRequested() const { return (m_flags & PlayRequestedBit) != 0; }
    bool HasReachedEnd() const { return m_reachedEnd; }
    bool EndedAtEnd() const { return m_endedAtEnd; }
    float GetCurrentTime() const { return m_currentTime; }
    float GetRunningTime() const { return m_runningTime; }
    float GetSkipTarget() const { return m_skipTarget; }
    int32_t GetSubState() const { return m_subState; }
    int32_t GetPendingWork() const { return m_pendingWork; }
    void AddPendingWork(int32_t delta) { m_pendingWork += delta; }
    const std::vector<YDBase::YDString>& GetEventGroups() const { return m_eventGroups; }

    // --- placement and the stage ---
    // Stands the cutscene at the speaker of a switching line, else at the area's location of that
    // name nearest the party leader, facing the leader, and loads the stage document.
    bool PlaceOnStage(const YDBase::YDString& place);
    void SetBaseTransform(const Math::Vector3f& position, const Math::Quaternion& rotation);
    // Takes the stage document named by 5017 for the stage lookups; false when it does not load.
    bool LoadStage();
    GFF4StructView GetStageRoot() const;
    bool GetStageBounds(Math::Vector3f& low, Math::Vector3f& high) const;

    // --- accessors ---
    Environment& GetEnvironment() const { return *m_env; }
    uint32_t GetState() const { return m_state; }
    float GetFrameRate() const { return m_frameRate; }
    float GetDuration() const { return m_duration; }
    int32_t GetFrameCount() const { return m_frameCount; }
    const YDBase::YDString& GetName() const { return m_name; }
    const YDBase::YDString& GetStageName() const { return m_stageName; }
    const YDBase::YDString& GetMovieName() const { return m_movieName; }
    const YDBase::YDString& GetAnimationSetResource() const { return m_animationSetResource; }
    const YDBase::YDString& GetAnimationSetName() const { return m_animationSetName; }
    const YDBase::YDString& GetAnchorTag() const { return m_anchorTag; }
    Actor* GetAnchorActor() const { return m_anchorActor; }
    Actor* GetCameraActor() const { return m_cameraActor; }
    // A cut to another camera actor relights the scene at once.
    void SetCameraActor(Actor* actor);
    const std::vector<Actor*>& GetActors() const { return m_actors; }
    const std::vector<Curve*>& GetStreamingCurves() const { return m_curves; }
    const std::vector<YDResMan::ResourceHandle>& GetPreloads() const { return m_preloads; }
    const std::vector<std::unique_ptr<CutsceneBinding>>& GetBindings() const { return m_bindings; }
    const std::vector<ObjectId>& GetBoundObjects() const { return m_boundObjects; }
    const std::vector<float>& GetSkipMarkers() const { return m_skipMarkers; }
    void AddSkipMarker(float time);
    float GetSavedRendererDistance() const { return m_savedRendererDistance; }
    bool GetRoomTracking() const { return m_roomTracking; }
    bool GetAnimationSwitch() const { return m_animationSwitch; }
    bool HasPendingWorkSwitch() const { return m_pendingWorkSwitch; }
    const Math::Vector3f& GetStreamingOffset() const { return m_streamingOffset; }
    const Math::Quaternion& GetStreamingRotation() const { return m_streamingRotation; }
    const Math::Vector3f& GetBasePosition() const { return m_basePosition; }
    const Math::Quaternion& GetBaseRotation() const { return m_baseRotation; }
    Graphics::ISceneInstance* GetScene() const { return m_scene; }
    bool HasArea() const { return m_hasArea; }
    uint32_t NextPartyMemberIndex() { return ++m_partyMemberCounter; }
    void AddBoundObject(ObjectId object) { m_boundObjects.push_back(object); }

    // The conversation that owns a line cutscene, with its owner and whether the line switches
    // speakers; none for cutscenes started by scripts.
    void SetConversation(CConversation* conversation, ObjectId owner, bool speakerSwitch, ObjectId speaker);
    CConversation* GetConversation() const { return m_conversation; }
    ObjectId GetConversationOwner() const { return m_ownerId; }
    bool HasSpeakerSwitch() const { return m_speakerSwitch; }
    // The first three floats of the conversation's camera focus, as angles in degrees.
    void SetConversationFocus(const float (&focus)[4]);
    const float* GetConversationFocus() const { return m_focus; }

private:
    static constexpr uint8_t BlockingLoadBit = 1;
    static constexpr uint8_t PlayRequestedBit = 2;

    void SetDefaults();
    bool ReadDocument(const YDBase::YDString& name);
    bool ArePreloadsReady();
    // The steps of Update by state; false ends the call where it stands.
    bool UpdateWaitForActors(bool capture);
    void UpdateStarting(bool capture);
    void UpdatePlaying();
    void CopyCameraActor();

    Environment* m_env;
    bool m_hasArea = false;
    float m_frameRate = 30.0f;
    float m_duration = 0.0f;
    float m_currentTime = 0.0f;
    float m_runningTime = 0.0f;
    int32_t m_frameCount = 0;
    Graphics::ISceneInstance* m_scene = nullptr;
    float m_savedRendererDistance = 0.0f;
    bool m_roomTracking = false;
    YDBase::YDString m_name;
    YDBase::YDString m_stageName;
    uint32_t m_state = Constructing;
    Math::Vector3f m_basePosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_baseRotation;
    Document m_stage;
    YDBase::YDString m_scriptName;
    std::vector<std::unique_ptr<CutsceneBinding>> m_bindings;
    std::vector<ObjectId> m_boundObjects;
    Document m_document;
    bool m_animationSwitch = true;
    bool m_pendingWorkSwitch = false;
    bool m_speakerSwitch = false;
    ObjectId m_speakerId = InvalidObjectId;
    YDBase::YDString m_movieName;
    YDBase::YDString m_animationSetResource;
    YDBase::YDString m_animationSetName;
    uint32_t m_partyMemberCounter = 0;
    float m_focus[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> m_skipMarkers;
    std::vector<YDResMan::ResourceHandle> m_preloads;
    std::vector<Actor*> m_actors;
    Actor* m_cameraActor = nullptr;
    std::vector<Curve*> m_curves;
    Math::Vector3f m_streamingOffset{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_streamingRotation;
    YDBase::YDString m_anchorTag;
    Actor* m_anchorActor = nullptr;
    GFF4StructView m_anchorOwner;
    CConversation* m_conversation = nullptr;
    ObjectId m_ownerId = InvalidObjectId;

    // --- playback ---
    uint8_t m_flags = 0;
    int32_t m_subState = 0;
    bool m_reachedEnd = false;
    bool m_endedAtEnd = false;
    bool m_skipped = false;
    float m_skipTarget = 0.0f;
    int32_t m_pendingWork = 0;
    Math::Vector3f m_cameraPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_cameraRotation;
    float m_cameraFieldOfView = 45.0f;
    bool m_lineCutscene = false;
    bool m_waitsPerFrame = true;
    bool m_preparationScreen = true;
    // Started playing (the area's cutscene mode and the front end's flag are on), and the
    // streamer switched to the cutscene's focus.
    bool m_started = false;
    bool m_streamerFocused = false;
    float m_pendingFrameTime = 0.0f;
    std::vector<float> m_eventTimes;
    std::vector<YDBase::YDString> m_eventGroups;
};
}
