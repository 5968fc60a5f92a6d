/*
 * Builds a cutscene from GFF V4.0 bytes, ties its actors to objects of the world and puts those
 * objects back afterwards. Load and LoadEmbedded both end in ReadCutscene, which makes the actors
 * and curves and leaves the state at Prepare or Failed. Binding then records how each object
 * stood, and PutBackObjects works from these records and the base transform that PlaceOnStage or
 * SetBaseTransform has set. The world is reached only through the Environment picked at
 * construction. Data is read in place, so the bytes have to outlive the cutscene's views of them.
 */
#include "story/cutscene/Cutscene.h"

#include "base/app/services/ISceneInstance.h"
#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "base/log/Log.h"
#include "client/module/CampaignFileView.h"
#include "story/StoryGffLists.h"
#include "story/conversation/CConversation.h"
#include "story/cutscene/CutsceneAction.h"
#include "story/cutscene/CutsceneActor.h"
#include "story/cutscene/CutsceneCurve.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Types.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace YD
{
namespace
{
constexpr float DefaultFrameRate = 30.0f;
constexpr uint32_t CutscenePriority = 3;
constexpr uint32_t PreloadPriority = 2;
// The renderer's global squared distance as the program without a renderer keeps it.
float g_rendererDistance = 900.0f;
Cutscene::Environment g_defaultEnvironment;
Cutscene::Environment* g_runningGame = nullptr;

// Looks at the header's magic and version alone; the structure behind it may still be damaged. The
// size is tested first, because both words are read straight from the bytes. A file of exactly the
// header's size holds no data and is refused too.
bool IsCutsceneDocument(const Cutscene::Document& document)
{
    const uint8_t* data = document.Data();
    const size_t size = document.Size();
    if (!data || size <= GFF4::HeaderSize)
        return false;
    return YDBase::LoadLE<uint32_t>(data + GFF4::HeaderMagic) == GFF4::Magic &&
           YDBase::LoadLE<uint32_t>(data + GFF4::HeaderVersion) == GFF4::Version;
}

Math::Quaternion ReadQuaternion(const GFF4StructView& view, uint32_t label)
{
    return Math::Quaternion(view.GetVector4ByLabel(label, Math::Quaternion()));
}
}

// --- environment defaults ---

bool Cutscene::Environment::RequestPreload(const YDBase::YDString& name, YDResMan::ResourceHandle& out)
{
    out = YDResMan::RequestResource(name, PreloadPriority);
    return !out.IsEmpty();
}

float Cutscene::Environment::GetRendererDistance()
{
    return g_rendererDistance;
}

// The distance is kept squared: the starting value of 900 belongs to a distance of 30.
void Cutscene::Environment::SetRendererDistance(float squared)
{
    g_rendererDistance = squared;
}

// The name is lowered before hashing, so "Walk" and "walk" give the same id.
uint32_t Cutscene::Environment::GetAnimationId(const YDBase::YDString& name)
{
    const YDBase::YDString lower = name.ToLower();
    return Crc32Wide(lower.c_str(), lower.Length());
}

// A cutscene stores the environment it gets here at construction, so a later SetRunningGame
// affects new cutscenes and not those that already exist.
Cutscene::Environment& Cutscene::RunningGame()
{
    return g_runningGame ? *g_runningGame : g_defaultEnvironment;
}

// The pointer is only borrowed: the environment has to outlive each cutscene made with it. Null
// brings back the default environment.
void Cutscene::SetRunningGame(Environment* environment)
{
    g_runningGame = environment;
}

// --- construction and loading ---

Cutscene::Cutscene(Environment* environment) : m_env(environment ? environment : &RunningGame())
{
    SetDefaults();
}

void Cutscene::SetDefaults()
{
    m_frameRate = DefaultFrameRate;
    m_state = Constructing;
    m_savedRendererDistance = m_env->GetRendererDistance();
    // A forced rate other than zero wins over the file as well: ReadCutscene then neither reads
    // nor checks the rate stored there.
    const float forced = m_env->GetForcedFrameRate();
    if (forced != 0.0f)
        m_frameRate = forced;
}

// The result is never null. A failed load is known by the Failed state, so callers have to test
// that and not the pointer, and they take over the new object in either case.
Cutscene* Cutscene::Load(const YDBase::YDString& name, Environment* environment)
{
    auto* cutscene = new Cutscene(environment);
    cutscene->m_name = name;
    if (!cutscene->ReadDocument(name))
        cutscene->m_state = Failed;
    return cutscene;
}

// True means that the document was read, not that the cutscene can play: ReadCutscene may still
// have set Failed, for a missing area or a bad frame rate, and Load leaves that state as it is.
bool Cutscene::ReadDocument(const YDBase::YDString& name)
{
    if (!m_env->RequestDocument(name, CutscenePriority, true, m_document))
        return false;
    if (!IsCutsceneDocument(m_document))
    {
        QM_LOG(Error, u"Cutscene \"%ls\" is refused: it is no GFF V4.0 document", name.c_str());
        m_document = Document();
        return false;
    }
    // The cutscene is read in place, and what lies outside its bytes reads as absent (a list past
    // the end has no elements): a file whose structure does not hold together still plays what it
    // holds, and is named so that whoever shipped it can find it.
    if (!GFF4Document().Load(m_document.Data(), m_document.Size()))
        QM_LOG(Error, u"Cutscene \"%ls\" is cut or damaged: what cannot be read is left out", name.c_str());
    ReadCutscene(GFF4StructView::GetRootStruct(m_document.Data(), m_document.Size()), true);
    return true;
}

// There is no document of its own here: the views, among them the root kept for the anchor
// actions, go on pointing into the caller's bytes. The caller has to keep those alive as long as
// the cutscene.
Cutscene* Cutscene::LoadEmbedded(const GFF4StructView& root, const YDBase::YDString& name, Environment* environment)
{
    auto* cutscene = new Cutscene(environment);
    cutscene->m_name = name;
    cutscene->ReadCutscene(root, true);
    return cutscene;
}

// Finds where a cutscene begins without building it: no actors, no preloads and no change to the
// renderer. The outputs are written only once an area name is found, so on false they keep their
// old values.
bool Cutscene::PeekStartPoint(const YDBase::YDString& name, YDBase::YDString& areaName, Math::Vector3f& point,
                              Environment* environment)
{
    Environment& env = environment ? *environment : RunningGame();
    Document document;
    if (!env.RequestDocument(name, CutscenePriority, true, document) || !IsCutsceneDocument(document))
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(document.Data(), document.Size());
    const YDBase::YDString area = root.IsEmpty() ? YDBase::YDString() : root.GetStringByLabel(AreaNameLabel, {});
    if (area.IsEmpty())
        return false;
    areaName = area;
    point = Math::Vector3f(0.0f, 0.0f, 0.0f);
    // Exactly three curves are taken as x, y and z at time 0. With any other number the point
    // stays at the origin and the answer is still true.
    if (StoryGff::ListCount(root, StreamingCurvesLabel) == 3)
    {
        float xyz[3];
        for (uint32_t i = 0; i < 3; ++i)
            xyz[i] = Curve(StoryGff::ListElement(root, StreamingCurvesLabel, i)).Evaluate(0.0f);
        point = Math::Vector3f(xyz[0], xyz[1], xyz[2]);
    }
    return true;
}

void Cutscene::ReadCutscene(const GFF4StructView& root, bool readPreloads)
{
    m_movieName = root.GetStringByLabel(MovieLabel, {});
    // The scene and the area answer are fetched together and only while no scene is set, so a
    // scene that is already there is kept.
    if (!m_scene)
    {
        m_hasArea = m_env->HasArea();
        m_scene = m_env->GetScene();
    }
    // A file without this field counts as needing an area. The check comes before any actor or
    // curve is made, so a refused cutscene holds just its movie name.
    if (root.GetUInt8ByLabel(NeedsAreaLabel, 1) != 0 && (!m_scene || !m_hasArea))
    {
        m_state = Failed;
        return;
    }
    m_stageName = root.GetStringByLabel(StageLabel, {});
    float duration = root.GetFloatByLabel(DurationLabel, 0.0f);
    // A damaged duration would overflow the frame count and stall the timeline.
    if (!std::isfinite(duration) || duration < 0.0f)
        duration = 0.0f;
    m_duration = duration;
    if (m_env->GetForcedFrameRate() == 0.0f)
    {
        const uint32_t rate = root.GetUInt32ByLabel(FrameRateLabel, 30);
        // A rate equal to the maximum is still accepted; zero is not, since it would leave the
        // timeline without frames.
        if (rate == 0 || rate > MaxFrameRate)
        {
            QM_LOG(Error, u"Cutscene \"%ls\": frame rate %u is outside 1 to %u; the cutscene is refused",
                   m_name.c_str(), rate, MaxFrameRate);
            m_state = Failed;
            return;
        }
        m_frameRate = static_cast<float>(rate);
    }
    // Computed in double and cut down to whole frames: 30 frames a second for 2.05 seconds is 61.5
    // and gives 61. Converting a value beyond the int32 range is undefined, so 100,000,000 seconds
    // at 30, which is 3,000,000,000 frames, is held at 2,147,483,647.
    const double frames = static_cast<double>(m_frameRate) * static_cast<double>(m_duration);
    m_frameCount = frames >= static_cast<double>(std::numeric_limits<int32_t>::max())
                       ? std::numeric_limits<int32_t>::max()
                       : static_cast<int32_t>(frames);
    m_scriptName = root.GetStringByLabel(ScriptLabel, {});
    m_animationSetResource = root.GetStringByLabel(AnimationSetLabel, {});
    // Drops the last four characters, the length of a dot and a three-letter extension: a name of
    // ten characters keeps its first six. A name of four or fewer has nothing left and gives an
    // empty set name.
    m_animationSetName = m_animationSetResource.Length() > 4
                             ? m_animationSetResource.Left(m_animationSetResource.Length() - 4)
                             : YDBase::YDString();
    if (readPreloads)
    {
        for (const YDBase::YDString& preload : CampaignFileView::GetStringList(root, PreloadsLabel))
        {
            YDResMan::ResourceHandle handle;
            // A preload is asked for as named and then with ".xml" added: "intro", then
            // "intro.xml". If neither is found it is skipped, and the cutscene loads without it.
            if (!m_env->RequestPreload(preload, handle))
            {
                YDBase::YDString xml = preload;
                xml += u".xml";
                if (!m_env->RequestPreload(xml, handle))
                    continue;
            }
            m_preloads.push_back(std::move(handle));
        }
    }
    const uint32_t actors = StoryGff::ListCount(root, ActorsLabel);
    for (uint32_t i = 0; i < actors; ++i)
    {
        const GFF4StructView actor = StoryGff::ListElement(root, ActorsLabel, i);
        // Empty records are passed over, and AddActor may refuse one too, so an actor's place in
        // m_actors need not match its place in the file. Actors are looked up by id or name
        // instead.
        if (!actor.IsEmpty())
            AddActor(actor);
    }
    const uint32_t curves = StoryGff::ListCount(root, StreamingCurvesLabel);
    m_curves.reserve(curves);
    // Here, unlike with the actors, an empty element still gets its curve, so an index into
    // m_curves equals the index in the file's list.
    for (uint32_t i = 0; i < curves; ++i)
        m_curves.push_back(new Curve(StoryGff::ListElement(root, StreamingCurvesLabel, i)));
    m_streamingOffset = root.GetVector3ByLabel(StreamingOffsetLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_streamingRotation = ReadQuaternion(root, StreamingRotationLabel);
    // The root view is kept because the anchor actions are read from it much later, when
    // AdoptAnchorActor runs during binding.
    m_anchorOwner = root;
    m_anchorTag = root.GetStringByLabel(AnchorTagLabel, {});
    m_animationSwitch = root.GetUInt8ByLabel(AnimationSwitchLabel, 1) != 0;
    m_pendingWorkSwitch = root.GetUInt8ByLabel(PendingWorkLabel, 0) != 0;
    m_env->SetFrameBufferEffectSwitch(root.GetUInt8ByLabel(FrameBufferSwitchLabel, 1) != 0);
    // Saved again right before it is overwritten, since the distance may have changed after
    // construction.
    m_savedRendererDistance = m_env->GetRendererDistance();
    const float distance = root.GetFloatByLabel(DistanceLabel, 30.0f);
    // The stored distance is squared for the renderer: an absent field gives 30 and so 900. Zero
    // or a negative value leaves the renderer's distance alone.
    if (distance > 0.0f)
        m_env->SetRendererDistance(distance * distance);
    m_roomTracking = root.GetUInt8ByLabel(RoomTrackingLabel, 0) != 0;
    // Set last, so Prepare is reached only when none of the checks above has ended the reading.
    m_state = Prepare;
}

// An id of -1 marks a record that gave no actor; it is deleted here and null returned, so the
// lookups never meet it.
Cutscene::Actor* Cutscene::AddActor(const GFF4StructView& record)
{
    auto* actor = new Actor(record, this);
    if (actor->GetId() == -1)
    {
        delete actor;
        return nullptr;
    }
    m_actors.push_back(actor);
    return actor;
}

// Clearing the camera actor, or setting the one already in place, asks for no relight.
void Cutscene::SetCameraActor(Actor* actor)
{
    // Lights fading in and out across a cut would show the old view's choice in the new one.
    if (actor && actor != m_cameraActor && m_scene)
        m_scene->RequestInstantRelight();
    m_cameraActor = actor;
}

void Cutscene::AddSkipMarker(float time)
{
    // Keeps the markers in rising order: 3 put into 1, 4 gives 1, 3, 4. Equal times are all kept,
    // the new one behind the old.
    m_skipMarkers.insert(std::upper_bound(m_skipMarkers.begin(), m_skipMarkers.end(), time), time);
}

// The conversation decides which way objects are looked up, taken and released, so it should be
// settled before the first object is taken. A change in between would release an object by another
// way than it was taken.
void Cutscene::SetConversation(CConversation* conversation, ObjectId owner, bool speakerSwitch, ObjectId speaker)
{
    m_conversation = conversation;
    m_ownerId = owner;
    m_speakerSwitch = speakerSwitch;
    m_speakerId = speaker;
}

void Cutscene::SetConversationFocus(const float (&focus)[4])
{
    std::copy(focus, focus + 4, m_focus);
}

// --- actors ---

Cutscene::Actor* Cutscene::FindActorById(int32_t id) const
{
    for (Actor* actor : m_actors)
        if (actor->GetId() == id)
            return actor;
    return nullptr;
}

Cutscene::Actor* Cutscene::FindActorByName(const YDBase::YDString& name) const
{
    for (Actor* actor : m_actors)
        if (actor->GetName() == name)
            return actor;
    return nullptr;
}

// Finds the actor whose jump to the place ended last, among jumps begun by the given time. With
// jumps ending at 2 and 5, the second actor is chosen; with equal ends, the first one found stays.
// Only the start is compared with the time, so a jump still under way counts.
Cutscene::Actor* Cutscene::FindActorAtPlace(const YDBase::YDString& place, float time) const
{
    Actor* found = nullptr;
    float latestEnd = 0.0f;
    for (Actor* actor : m_actors)
    {
        for (Actor::Action* action : actor->GetActions())
        {
            if (action->type != Actor::JumpToPlaceType || action->start > time)
                continue;
            if (static_cast<Actor::ActionJumpToPlace*>(action)->placeName != place)
                continue;
            // The test for no find yet is needed because latestEnd starts at 0: a jump that ends
            // at 0 would otherwise never be taken.
            if (!found || action->end > latestEnd)
            {
                found = actor;
                latestEnd = action->end;
            }
        }
    }
    return found;
}

bool Cutscene::IsObjectBound(ObjectId object) const
{
    for (const auto& binding : m_bindings)
        if (binding->objectId == object)
            return true;
    return false;
}

// --- binding ---

bool Cutscene::BindActorByName(const YDBase::YDString& name, ObjectId object, bool restore)
{
    const Actor* actor = FindActorByName(name);
    return actor && BindActorById(actor->GetId(), object, restore);
}

// No client or no object is a valid request and leads to the placeholder model. An id that is
// given but has object type 0 is refused, and the actor stays as it was.
bool Cutscene::BindActorById(int32_t actorId, ObjectId object, bool restore)
{
    if (!m_env->HasClient() || object == InvalidObjectId)
        return BindActor(actorId, InvalidObjectId, restore);
    if (m_env->GetObjectType(object) == 0)
        return false;
    return BindActor(actorId, object, restore);
}

bool Cutscene::BindActor(int32_t actorId, ObjectId object, bool restore)
{
    if (object != InvalidObjectId)
        m_env->ResetAnimationSpeed(object);
    Actor* actor = FindActorById(actorId);
    if (!actor)
        return false;
    const int32_t type = object == InvalidObjectId ? 0 : m_env->GetObjectType(object);
    // Only creatures and placeables are bound. In all other cases the actor shows the placeholder
    // and the call succeeds without a binding, so IsObjectBound does not know the object and
    // PutBackObjects has nothing to undo.
    if (type != CreatureType && type != PlaceableType)
    {
        actor->SetModelName(YDBase::YDString(Actor::PlaceholderModel));
        return true;
    }
    // Switched off while the cutscene holds the object; PutBackObjects switches it on again.
    m_env->SetAutomaticEnable(object, false);
    // Held on the heap because the actor is handed its address below: moving the pointer into
    // m_bindings, or the growth of that list, leaves the binding itself where it is.
    auto binding = std::make_unique<CutsceneBinding>();
    if (type == CreatureType)
    {
        actor->BindObject(object, binding.get());
        // The first creature with the anchor tag becomes the anchor, and later ones with the same
        // tag are bound as plain actors. The member is set before the call, as AdoptAnchorActor
        // works on it.
        if (!m_anchorTag.IsEmpty() && !m_anchorActor && m_env->GetTag(object) == m_anchorTag)
        {
            m_anchorActor = actor;
            AdoptAnchorActor();
        }
    }
    else
    {
        IAnimatedModel* model = m_env->GetObjectModel(object);
        // Read before the actor takes over the model, so that PutBackObjects can start the same
        // animations again.
        if (model)
            binding->savedAnimations = m_env->GetPlayingAnimations(object);
        actor->BindPlaceable(object, binding.get(), model);
    }
    binding->objectId = object;
    // This placement serves twice at the end: as the place to return to, and as the mark by which
    // PutBackObjects sees whether anything has moved the object.
    m_env->GetPlacement(object, binding->savedPosition, binding->savedOrientation);
    binding->restore = restore;
    binding->endPosition = actor->GetEndPosition();
    binding->endRotation = actor->GetEndRotation();
    m_bindings.push_back(std::move(binding));
    return true;
}

// Gives the anchor its own actions in place of its animations and points the other actors at it.
// The removing loops run from the back, because a removal shifts the entries behind it: with four
// actions the first loop visits 3, 2 and 1, and leaves 0.
void Cutscene::AdoptAnchorActor()
{
    Actor* anchor = m_anchorActor;
    if (!anchor)
        return;
    // The first action is left as it stands: what an anchored scene opens with depends on it.
    for (size_t i = anchor->GetActions().size(); i-- > 1;)
        if (anchor->GetActions()[i]->type == Actor::PlayAnimationType)
            anchor->RemoveActionAt(i);
    // Added only after the old animations are gone, since an animation among these new actions
    // would be removed with them otherwise.
    const uint32_t count = StoryGff::ListCount(m_anchorOwner, AnchorActionsLabel);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView record = StoryGff::ListElement(m_anchorOwner, AnchorActionsLabel, i);
        if (!record.IsEmpty())
            anchor->AddAction(record);
    }
    // Tracking aimed at AnchorTargetId gets the anchor's real id; the anchor's own is removed, as
    // it would have to look at itself. This runs after the new actions are added, so those are
    // covered too.
    for (Actor* actor : m_actors)
    {
        for (size_t i = actor->GetActions().size(); i-- > 0;)
        {
            Actor::Action* action = actor->GetActions()[i];
            if (action->type != Actor::HeadtrackingType)
                continue;
            auto* tracking = static_cast<Actor::ActionHeadtracking*>(action);
            if (tracking->targetActorId != AnchorTargetId)
                continue;
            if (actor == anchor)
                actor->RemoveActionAt(i);
            else
                tracking->targetActorId = anchor->GetId();
        }
    }
}

// The conversation in charge resolves the tag, or the environment's resolver when there is none;
// in both cases the search is made on behalf of the stored owner.
ObjectId Cutscene::FindObjectByTag(const YDBase::YDString& tag, int32_t index)
{
    CConversation* resolver = m_conversation ? m_conversation : m_env->GetTagResolver();
    if (!resolver)
        return InvalidObjectId;
    return resolver->ResolveSpeakerTag(tag, m_ownerId, false, index);
}

void Cutscene::TakeObject(ObjectId object)
{
    if (m_conversation)
        m_conversation->TakeParticipant(object);
    else
        m_env->PrepareCreature(object);
}

// Undoes TakeObject by the same route. A conversation is only told to mark the participant for
// release, while without one the creature is restored at once.
void Cutscene::ReleaseObject(ObjectId object)
{
    if (m_conversation)
        m_conversation->MarkParticipantForRelease(object);
    else
        m_env->RestoreCreature(object);
}

void Cutscene::PutBackObjects()
{
    for (const auto& binding : m_bindings)
    {
        const ObjectId object = binding->objectId;
        // Type 0 means the object is gone, so there is nothing left to place or to release.
        const int32_t type = m_env->GetObjectType(object);
        if (type == 0)
            continue;
        m_env->SetAutomaticEnable(object, true);
        // Placeables go back to their old place whatever the binding says; the restore switch
        // matters for creatures alone.
        if (binding->restore || type == PlaceableType)
        {
            m_env->SetPlacement(object, binding->savedPosition, binding->savedOrientation);
        }
        else
        {
            Math::Vector3f position;
            Math::Vector3f facing;
            m_env->GetPlacement(object, position, facing);
            // An object still exactly at its saved placement was moved by nothing else, so it is
            // now brought to where its actor ended.
            if (position == binding->savedPosition && facing == binding->savedOrientation)
            {
                // End positions are relative to the base: the base rotation turns them first and
                // the base position is added after. With a base at (10, 5, 0) and no turn, an end
                // of (2, 0, 0) becomes (12, 5, 0).
                const Math::Vector3f end = m_basePosition + Math::QuaternionRotate(m_baseRotation, binding->endPosition);
                Math::Vector3f direction = Math::QuaternionRotate(
                    Math::QuaternionMultiply(m_baseRotation, binding->endRotation), Math::Vector3f(0.0f, 1.0f, 0.0f));
                // The facing starts as the y axis turned by the end rotation and then by the base.
                // Its height is removed so the creature faces along the ground, and the shortened
                // vector has to be normalized again.
                direction.z = 0.0f;
                direction = Math::Vector3f::Normalize(direction);
                m_env->SetPlacement(object, end, direction);
                m_env->PlaceInArea(object, end);
            }
            else
            {
                // Something else moved it during the cutscene: it stays where it was put.
                m_env->SetPlacement(object, position, facing);
            }
        }
        m_env->RefreshModelRoom(object);
        // Only bindings that hold an appearance of their own have one to give back.
        if (binding->ownAppearance)
            m_env->RestoreAppearance(object, *binding->ownAppearance);
        if (type == PlaceableType)
            for (const YDBase::YDString& animation : binding->savedAnimations)
            {
                YDBase::YDString set = animation;
                set += u".anb";
                m_env->RestartAnimation(object, set);
            }
        // Released last, once placement, appearance and animations are back, so that whoever takes
        // over finds the object in its final state.
        ReleaseObject(object);
    }
}

// --- placement and the stage ---

bool Cutscene::PlaceOnStage(const YDBase::YDString& place)
{
    if (!m_env->HasClient() || m_stageName.IsEmpty() || place.IsEmpty())
        return false;
    // The leader is needed in both cases: as the point the speaker faces, or as the point from
    // which the nearest location is sought.
    const ObjectId leader = m_env->GetPartyLeader();
    Math::Vector3f leaderAt;
    Math::Vector3f leaderFacing;
    if (!m_env->GetPlacement(leader, leaderAt, leaderFacing))
        return false;
    Math::Vector3f position;
    Math::Vector3f direction;
    if (m_speakerSwitch)
    {
        Math::Vector3f speakerFacing;
        if (!m_env->GetPlacement(m_speakerId, position, speakerFacing))
            return false;
        direction = leaderAt - position;
        // A leader standing exactly on the speaker gives a zero vector, which has no direction and
        // is left as it is rather than divided by its length.
        if (direction.LengthSquared() > 0.0f)
            direction = Math::Vector3f::Normalize(direction);
    }
    else if (!m_env->FindNearestLocation(place, leaderAt, position, direction))
    {
        return false;
    }
    // The heading in degrees taken to radians with the engine's own factor.
    constexpr float DegreesToRadians = 0.01745328f;
    // Turns about the vertical axis only, so the stage stays level: a heading of 90 degrees
    // becomes about 1.5708 radians.
    const Math::Quaternion rotation =
        Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), Math::HeadingDegrees(direction) * DegreesToRadians);
    // The base is set before the stage is read, and the result of LoadStage is not passed on: true
    // means that the base was placed, while a stage that could not be read shows as an empty stage
    // root.
    SetBaseTransform(position, rotation);
    LoadStage();
    return true;
}

// Without a stage name the call changes nothing, and actor positions go on being taken from the
// base as it was.
void Cutscene::SetBaseTransform(const Math::Vector3f& position, const Math::Quaternion& rotation)
{
    if (m_stageName.IsEmpty())
        return;
    m_basePosition = position;
    m_baseRotation = rotation;
}

bool Cutscene::LoadStage()
{
    if (m_stageName.IsEmpty())
        return false;
    if (!m_env->RequestDocument(m_stageName, CutscenePriority, true, m_stage) || !IsCutsceneDocument(m_stage))
    {
        // The request may have filled the document before the header test refused it; clearing it
        // makes GetStageRoot answer with an empty view.
        m_stage = Document();
        return false;
    }
    return true;
}

// The view points into m_stage, so it should not be kept across another LoadStage, which replaces
// those bytes.
GFF4StructView Cutscene::GetStageRoot() const
{
    if (!m_stage.Data())
        return {};
    return GFF4StructView::GetRootStruct(m_stage.Data(), m_stage.Size());
}
}

namespace YD
{
// This default ignores the last argument and sets the time on the model directly.
void Cutscene::Environment::SetAnimationTime(IAnimatedModel& model, uint32_t animation, float seconds, bool)
{
    model.SetBlendAnimationTime(animation, seconds);
}
}

#include "story/cutscene/CutsceneStage.h"

namespace YD
{
// The bounds are taken under the current base transform, so the base has to be set first; a later
// change of it calls for asking again. Without a loaded stage the answer is false and both corners
// stay untouched.
bool Cutscene::GetStageBounds(Math::Vector3f& low, Math::Vector3f& high) const
{
    const GFF4StructView root = GetStageRoot();
    if (root.IsEmpty())
        return false;
    return CutsceneStage(root).GetBounds(m_baseRotation, m_basePosition, low, high);
}
}
