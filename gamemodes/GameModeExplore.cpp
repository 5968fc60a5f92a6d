/*
 * Drives exploration and combat: it turns the cursor position into a picked object or ground
 * point, and derives from that the hover highlight, the pending target, the cursor image and the
 * input context. Update renews the pick at intervals: PickUnderCursor fills the sorted hit
 * records, ChoosePick selects one, and UpdatePick stores the result for the cursor methods to
 * read. Family state and class attributes are function-local statics, so the Explore and Combat
 * modes share them and they survive a switch between the two. Player, party, camera and interface
 * are looked up at each use and may be null.
 */
#include "gamemodes/GameModeExplore.h"

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "base/globals/GameModeDefaults.h"
#include "base/hash/Crc32.h"
#include "base/math/SharedRandom.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/ILodRecycler.h"
#include "gamemodes/ExploreObjects.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/OnScreenTests.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "gamemodes/targeting/TargetingState.h"
#include "graphics/scene/PinholeCamera.h"
#include "messages/MessageCatalogue.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/CRules.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PathAgent.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/DirectMovementController.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureMessages.h"

#include <algorithm>
#include <cmath>


namespace
{
constexpr const char16_t* kModeName = u"GameModeExplore";
constexpr const char16_t* kPostCutsceneContext = u"PostCutsceneInputFilter";
constexpr const char16_t* kTrainingContext = u"TrainingTutorialMode";
constexpr uint32_t kValueColumn = Crc32Wide(u"value");


// Without an interface system the answer is false, so picking goes on as if the cursor were over
// the world.
bool CursorOverInterface()
{
    const IGUISystem* gui = ExploreObjects::GUISystem();
    return gui && gui->IsCursorOverInterface();
}

bool ActionActive(int32_t action)
{
    return Ydrin::GetInput().IsActionActive(action);
}

// Callers take negative coordinates as a cursor outside the window: Update tests for -1, -1, and
// PickUnderCursor gives up when either value is below zero.
void CursorPosition(int32_t& x, int32_t& y)
{
    Ydrin::GetInput().GetActionPoint(GameModeExplore::CursorPositionAction, x, y);
}



// A usable placeable or a creature that offers itself to the cursor.
bool IsSelectableObject(CCObject& object)
{
    if (CCCreature* creature = object.AsCreature())
        return creature->IsSelectable();
    return object.IsInteractive();
}

// A body with loot stays selectable. One without is passed over by ChoosePick, so whatever lies
// behind it can still be picked.
bool IsDeadWithoutLoot(CCCreature& creature)
{
    return creature.IsDead() && !creature.HasLoot();
}

// The value cell of the game's value table, truncated as the table's floats are.
int32_t ValueTableInt(int32_t row)
{
    return static_cast<int32_t>(ExploreObjects::RuleFloat(GameModeExplore::ValueTable, row, kValueColumn, 0.0f));
}

// A missing camera controller counts as overhead, which makes ChoosePick look past scenery that
// cannot be walked on.
bool IsOverheadCamera()
{
    CameraControllerBase* camera = GameModeExplore::GetActiveCameraController();
    return !camera || camera->IsAboveHeightLimit();
}

// The module's training state when a module with a tutorial control runs.
Client::ITrainingState* Training()
{
    return Client::GetTrainingState();
}

// This can pause but not resume, so a caller that holds the pause by calling it each frame leaves
// the resuming to someone else.
void SetPaused()
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(true, true);
}
}

// --- construction ---------------------------------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(GameModeExplore, GameMode)

GameModeExplore::GameModeExplore(GameCamera* rig) : GameModeExplore(GameModeNumber::Explore, rig)
{
}

// The number settles both flags handed to the base, and exactly one of them is true: Combat passes
// true and false, any other number passes false and true.
GameModeExplore::GameModeExplore(int32_t number, GameCamera* rig)
    : GameMode(number, rig, number == GameModeNumber::Combat, number != GameModeNumber::Combat)
{
    Construct();
}

// The attributes declared here are the shared static ones, so each family member exposes the same
// storage under the same names: a value set while Explore runs is what Combat reads. The token
// root is registered under one name too, so constructing another member, a clone included, takes
// that name over.
void GameModeExplore::Construct()
{
    ExploreClassAttributes& attributes = GetClassAttributes();
    DeclareAttribute(Globals::GUITargetedPlayerName, attributes.guiTargetedPlayer);
    DeclareAttribute(Globals::InTargetingModeName, GetTargeting().GetAttribute());
    DeclareAttribute(Globals::TargetRadiusName, attributes.targetRadius);
    DeclareAttribute(Globals::CrossHairPosXName, attributes.crossHairPosX);
    DeclareAttribute(Globals::CrossHairPosYName, attributes.crossHairPosY);
    DeclareAttribute(Globals::PendingTargetIDName, attributes.pendingTargetId);
    DeclareAttribute(Globals::CameraPositionXName, attributes.cameraPositionX);
    DeclareAttribute(Globals::CameraPositionYName, attributes.cameraPositionY);
    DeclareAttribute(Globals::CameraOrientationYName, attributes.cameraOrientationY);
    DeclareAttribute(Globals::CameraPivotPositionXName, attributes.cameraPivotPositionX);
    DeclareAttribute(Globals::CameraPivotPositionYName, attributes.cameraPivotPositionY);
    SmartData::TokenManager::GetInstance().RegisterRoot(kModeName, this);
    // The scratch list is a member and gets its capacity here, so repeated picks can reuse it
    // instead of allocating.
    m_rayScratch.reserve(WorldQuery::RayHitReserve);
    // Bindings and scripts create quick-slot changes from their text.
    MessageCatalogue::GetInterfaceCatalogue().Register<SetQuickslotMessage>();
    MessageCatalogue::GetInputCatalogue().Register<SetQuickslotMessage>();
}

GameModeExplore::~GameModeExplore()
{
    ReleaseTokenRoot(kModeName);
}

// The root is removed while it still points at this object. If Explore registers, then Combat, and
// Explore is destroyed first, the name keeps pointing at Combat. GetExisting is used so that a
// destructor running without a token manager has nothing to do.
void GameModeExplore::ReleaseTokenRoot(const char16_t* name)
{
    // The name stays with whichever family member registered last.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        const uint32_t id = SmartData::MemberIdOf(YDBase::YDString(name));
        if (tokens->GetRootObject(id) == this)
            tokens->RemoveRoot(id);
    }
}

// Goes through the constructor, so the copy declares its attributes and registers itself before
// the per-mode fields are copied. Family state and class attributes need no copying because they
// are shared. The caller owns the returned object.
GameModeExplore* GameModeExplore::Clone() const
{
    auto* copy = new GameModeExplore(GetNumber(), GetRig());
    copy->m_hoverObjectId = m_hoverObjectId;
    copy->m_hoverLookDelayMs = m_hoverLookDelayMs;
    copy->m_playerTargetId = m_playerTargetId;
    copy->m_fadeHoldTime = m_fadeHoldTime;
    copy->m_fadeTracking = m_fadeTracking;
    copy->m_fadeStartLevel = m_fadeStartLevel;
    copy->m_objectUnderCursorId = m_objectUnderCursorId;
    // The records are copied before the ground hit, which is rebuilt from its index: a pointer to
    // record 3 here becomes a pointer to record 3 of the copy. Copying the raw pointer would tie
    // the clone to this object's lifetime.
    copy->m_hits = m_hits;
    copy->m_hitCount = m_hitCount;
    // The ground hit points into the copy's own records.
    copy->m_groundHit = m_groundHit ? &copy->m_hits[static_cast<size_t>(m_groundHit - m_hits.data())] : nullptr;
    copy->m_groundReachable = m_groundReachable;
    copy->m_pickTimer = m_pickTimer;
    copy->m_lastPickId = m_lastPickId;
    copy->m_highlightedId = m_highlightedId;
    copy->m_pickOrigin = m_pickOrigin;
    copy->m_handlingCamera = m_handlingCamera;
    return copy;
}

// One instance for the whole family, built on first use. Pending moves, the drag box, the glow
// flag, the current target and the remaining filter time live here because they must not reset
// when Explore hands over to Combat.
ExploreFamilyState& GameModeExplore::GetFamilyState()
{
    static ExploreFamilyState state;
    return state;
}

ExploreClassAttributes& GameModeExplore::GetClassAttributes()
{
    static ExploreClassAttributes attributes;
    return attributes;
}

// Null when there is no application, or when its controller is not a GameModeController. The
// result is fetched anew at each use instead of being stored, so a replaced camera controller
// leaves no stale pointer behind.
CameraControllerBase* GameModeExplore::GetActiveCameraController()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return controller ? controller->FindExploreCameraController() : nullptr;
}

// Null while a mode outside the family runs, so a caller can use the result as the test for
// whether exploration or combat is current.
GameModeExplore* GameModeExplore::GetRunningMode()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    GameMode* mode = controller ? controller->GetCurrentMode() : nullptr;
    return mode && mode->IsExploreFamily() ? dynamic_cast<GameModeExplore*>(mode) : nullptr;
}

CCParty* GameModeExplore::GetParty()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}

CCCreature* GameModeExplore::GetPlayerCreature()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreature() : nullptr;
}

// --- entry and exit ---------------------------------------------------------------------------------

void GameModeExplore::OnEnter()
{
    GameMode::OnEnter();
    FocusCamera();
    if (Client::ITrainingState* training = Training())
        training->SetExploreFlag(true);
    Ydrin::GetInput().SetActiveContext(ModeContextSlot, YDBase::YDString(kModeName));
    m_fadeHoldTime = 0.0f;
    m_fadeTracking = false;

    CCCreature* player = GetPlayerCreature();
    if (player)
    {
        // The room is updated first because the area is then told the player's room; in the other
        // order it could be given the room from before the last move.
        player->UpdateRoom();
        if (IPlacementArea* area = player->GetArea())
            area->SetCurrentRoom(player->GetRoom());
    }

    ExploreFamilyState& family = GetFamilyState();
    CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    const int32_t previous = controller ? controller->GetPreviousGameMode() : GameModeNumber::None;
    // The remembered player target is dropped on every entry, but hover and a pending move are
    // dropped only when coming from outside the family. Going from Explore to Combat keeps them,
    // in step with OnExit, which also spares the hover on that switch.
    m_playerTargetId = InvalidObjectId;
    if (previous != GameModeNumber::Explore && previous != GameModeNumber::Combat)
    {
        ClearHover();
        family.movePending = false;
    }
    if (IGUISystem* gui = ExploreObjects::GUISystem())
        gui->ShowControlledCharacter();

    // Automatic level-ups are not sent on entering Combat. Elsewhere a member needs a resolved
    // creature, a level-up due, stats and the automatic option for its id; members failing one of
    // these are skipped.
    if (GetNumber() != GameModeNumber::Combat)
    {
        if (CCParty* party = GetParty())
        {
            InterfaceServices& interface = InterfaceServices::Get();
            for (const ObjectId id : party->GetMemberIds())
            {
                CCCreature* member = ExploreObjects::FindCreature(id);
                if (member && member->CanLevelUp() && member->GetStats() && interface.GetAutoLevelUp(id))
                    interface.SendAutoLevelUp(id);
            }
        }
    }

    // Coming from a dialogue or cutscene restarts the filter time. The second test covers a switch
    // in mid-filter: OnExit removes the input context but leaves the remaining time, so entering
    // Combat with half the time left adds the context again for the other half.
    const bool fromScene = previous == GameModeNumber::Dialog || previous == GameModeNumber::Cutscene;
    if (fromScene)
        family.postCutsceneFilterTime = PostCutsceneFilterSeconds;
    if (fromScene || family.postCutsceneFilterTime > 0.0f)
        Ydrin::GetInput().AddInputContext(YDBase::YDString(kPostCutsceneContext));

    // OnExit switches the glow off, so a glow key still held during a mode change has to be picked
    // up again here.
    if (ActionActive(ObjectGlowEnabledAction))
    {
        family.glowEnabled = true;
        RefreshAreaGlow();
    }
    if (Client::ITrainingState* training = Training(); training && training->IsTrainingMode())
    {
        SetPaused();
        Ydrin::GetInput().AddInputContext(YDBase::YDString(kTrainingContext));
    }
}

void GameModeExplore::OnExit(int32_t next)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    // Saving and the interface leave the tutorial's explore flag as it is.
    const bool keepsFlag = next == GameModeNumber::GUI ||
                           (next == GameModeNumber::Loading && controller && controller->GetLoadingOperationKind() == 3);
    // The flag set in OnEnter is withdrawn here unless the next mode is one of the exceptions
    // above.
    if (!keepsFlag)
    {
        if (Client::ITrainingState* training = Training())
            training->SetExploreFlag(false);
    }
    Ydrin::GetInput().ClearActiveContext(ModeContextSlot, YDBase::YDString(kModeName));
    // Targeting and hover end only when the family is left, so an ability being aimed in Explore
    // can still be aimed after the change to Combat.
    if (next != GameModeNumber::Explore && next != GameModeNumber::Combat)
    {
        ClearHover();
        CancelTargeting();
    }
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->Deactivate();
    // UpdatePlayerHeadLook sets this offset from the camera each frame. Once the mode is left
    // those updates stop, and without the reset the head would stay turned as it last was.
    if (CCCreature* player = GetPlayerCreature())
        player->SetHeadTrackingOffset(0.0f, 0.0f);
    ClearAreaHighlights();
    SetPendingTarget(InvalidObjectId);
    if (IGUISystem* gui = ExploreObjects::GUISystem(); gui && gui->HasSelectionBox())
        gui->HideSelectionBox();
    // The flag goes down before the refresh, so an object that consults it while refreshing
    // already finds the glow off.
    GetFamilyState().glowEnabled = false;
    RefreshAreaGlow();
    // Only the context goes; the remaining filter time stays in the family state so that OnEnter
    // can resume it.
    Ydrin::GetInput().RemovePendingInputContext(YDBase::YDString(kPostCutsceneContext));
    GameMode::OnExit(next);
}

// --- the frame ---------------------------------------------------------------------------------------

void GameModeExplore::Update(float frameSeconds)
{
    ExploreFamilyState& family = GetFamilyState();
    // Targeting is validated before anything else, because the pick rate and ChoosePick's choice
    // below depend on whether targeting is on.
    ValidateTargeting();

    // Zero means that no filter is running. With 0.01 s left and a frame of 0.03 s the time
    // becomes -0.02, the context is removed and the time is set to exactly 0, so the removal
    // happens once.
    if (family.postCutsceneFilterTime != 0.0f)
    {
        family.postCutsceneFilterTime -= frameSeconds;
        if (family.postCutsceneFilterTime <= 0.0f)
        {
            Ydrin::GetInput().RemovePendingInputContext(YDBase::YDString(kPostCutsceneContext));
            family.postCutsceneFilterTime = 0.0f;
        }
    }

    // Rays are costly, so the pick is renewed when the interval has run out, and on every frame
    // while targeting, where the cursor must react at once. Between picks the last object id and
    // ground hit stay in use.
    m_pickTimer -= frameSeconds;
    if (m_pickTimer < 0.0f || IsTargeting())
    {
        m_pickTimer = PickInterval;
        UpdatePick();
        UpdateHoverHighlight();
    }
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    CursorPosition(cursorX, cursorY);
    // Outside the window: pick again as soon as the cursor comes back.
    if (cursorX == -1 && cursorY == -1)
        m_pickTimer = -1.0f;

    UpdateSelectionTargetMarker();
    CCCreature* player = GetPlayerCreature();
    if (player)
    {
        // The last valid target is kept after the player's creature stops attacking or loses it;
        // GetCycleStart uses it as the place to go on from. Only a new target or entering the mode
        // replaces it.
        const ObjectId target = GetObjectTargetId(player->GetId());
        if (target != InvalidObjectId)
            m_playerTargetId = target;
    }

    // The pause is requested again on each frame that one of these modes is held, so it returns if
    // something else resumes the game meanwhile.
    if (ActionActive(RadialTargetModeAction) || ActionActive(LinearAnalogTargetModeAction))
        SetPaused();

    // The drag box and pending target come after the pick, so on a frame that picks they work with
    // the new result.
    UpdateDragSelect();
    UpdatePendingTarget();
    if (DirectMovementController* steering = player ? player->GetDirectMovementController() : nullptr)
        steering->Update(frameSeconds, GetActiveCameraController(), m_handlingCamera);

    if (CCParty* party = GetParty())
    {
        party->Update();
        party->UpdateTrackedCreatures(frameSeconds);
    }
    UpdateTargetingVisual();
    if (IGUISystem* gui = ExploreObjects::GUISystem())
        gui->ShowPendingDialogBox();
    GameMode::Update(frameSeconds);
}

// Pausing leaves the steering alone. On resuming, the steering gets the chance to stop, since the
// input that drove it may have been released during the pause.
void GameModeExplore::OnPauseChanged(bool paused)
{
    GameMode::OnPauseChanged(paused);
    if (paused)
        return;
    CCCreature* player = GetPlayerCreature();
    if (DirectMovementController* steering = player ? player->GetDirectMovementController() : nullptr)
        steering->StopIfIdle();
}

// Combat shows the markers whatever the camera does; elsewhere they need the tactical view or the
// held party-select action.
bool GameModeExplore::ShowsSelectionMarkers() const
{
    if (GetNumber() == GameModeNumber::Combat)
        return true;
    const CameraControllerBase* camera = GetActiveCameraController();
    return (camera && camera->IsTacticalView()) || ActionActive(RadialPartySelectModeAction);
}

// The followed creature is set before the activation, so the controller knows its subject when it
// starts. Without a player it is given InvalidObjectId.
void GameModeExplore::FocusCamera()
{
    CCCreature* player = GetPlayerCreature();
    if (CameraControllerBase* camera = GetActiveCameraController())
    {
        camera->SetFollowedCreature(player ? player->GetId() : InvalidObjectId);
        camera->Activate();
    }
    m_handlingCamera = true;
}

// The targeting attribute doubles as the cursor mode; it is the same value that the interface
// reads under InTargetingModeName.
int32_t GameModeExplore::GetCursorMode() const
{
    return GetTargeting().GetAttribute().Value();
}

// Comes after the base settings, so that raw distances are on whatever the base chooses.
void GameModeExplore::ApplyLodSettings()
{
    GameMode::ApplyLodSettings();
    ILodRecycler::Get().SetRawDistances(true);
}

// The order matters: the controller moves first, the rig follows, and only then are the head look
// and published attributes taken from the rig; otherwise they would lag a frame behind. The
// followed creature is set again each frame so that a change of controlled character takes effect.
// Without a controller the pivot attributes keep their last values.
void GameModeExplore::UpdateCamera(float frameSeconds)
{
    CameraControllerBase* camera = GetActiveCameraController();
    if (camera)
    {
        CCCreature* player = GetPlayerCreature();
        camera->SetFollowedCreature(player ? player->GetId() : InvalidObjectId);
        camera->Update(frameSeconds);
    }
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    rig->Update(frameSeconds);
    UpdatePlayerHeadLook();
    ExploreClassAttributes& attributes = GetClassAttributes();
    attributes.cameraPositionX.SetValue(rig->position.x);
    attributes.cameraPositionY.SetValue(rig->position.y);
    attributes.cameraOrientationY.SetValue(rig->orientation.GetYaw());
    if (camera)
    {
        const Math::Vector3f pivot = camera->GetFocusPoint();
        attributes.cameraPivotPositionX.SetValue(pivot.x);
        attributes.cameraPivotPositionY.SetValue(pivot.y);
    }
}

// The offset is the camera's direction minus the body's, wrapped so that the head takes the short
// way round: camera yaw 170 and body heading -170 differ by 340, which wraps to -20. During free
// look, or without a rig, both angles stay 0 and the head faces forward.
void GameModeExplore::UpdatePlayerHeadLook()
{
    CCCreature* player = GetPlayerCreature();
    if (!player)
        return;
    float yaw = 0.0f;
    float pitch = 0.0f;
    const GameCamera* rig = GetRig();
    if (!ActionActive(FreeLookModeAction) && rig)
    {
        const Math::Vector4f& facing = player->GetFacing();
        const Math::Vector3f direction(facing.x, facing.y, facing.z);
        pitch = Math::WrapAngleDegrees(rig->orientation.GetPitchDegrees() - Math::ElevationAngle(direction), -180.0f,
                                       180.0f);
        yaw = Math::WrapAngleDegrees(rig->orientation.GetYaw() - Math::HeadingDegrees(direction), -180.0f, 180.0f);
        // Looking back over the shoulder is not a head turn.
        if (std::fabs(yaw) > 120.0f)
        {
            yaw = 0.0f;
            pitch = 0.0f;
        }
    }
    // From high above, the camera's steep downward pitch would bow the head, so only the sideways
    // turn is kept.
    const CameraControllerBase* camera = GetActiveCameraController();
    if (camera && camera->IsAboveHeightLimit())
        pitch = 0.0f;
    player->SetHeadTrackingOffset(yaw, pitch);
}

// --- the pick ----------------------------------------------------------------------------------------

bool GameModeExplore::GetScreenCamera(Graphics::PinholeCamera& camera) const
{
    // A camera set on the mode takes precedence over the active scene camera, both for the pick
    // ray and for projecting party members into the drag box.
    if (m_screenCamera)
    {
        camera = *m_screenCamera;
        return true;
    }
    return OnScreen::GetActiveCamera(camera);
}

// Leaves the hits in m_hits, nearest first, with m_hitCount telling how many are valid. The early
// returns leave the count at 0, so ChoosePick finds nothing to choose. The records are overwritten
// in place while m_groundHit may still point into them, so a caller must reset that pointer
// afterwards, as UpdatePick does.
void GameModeExplore::PickUnderCursor()
{
    m_hitCount = 0;
    int32_t x = 0;
    int32_t y = 0;
    CursorPosition(x, y);
    if (x < 0 || y < 0)
        return;
    Graphics::PinholeCamera camera;
    if (!GetScreenCamera(camera))
        return;
    Math::Vector3f origin;
    Math::Vector3f direction;
    if (!camera.ScreenRay(static_cast<float>(x), static_cast<float>(y), origin, direction))
        return;
    m_pickOrigin = origin;

    CClientExoApp* app = CClientExoApp::GetInstance();
    // When the application offers no WorldQuery, a plain one stands in; it is static so that it is
    // built once and not for each pick.
    auto* query = app ? dynamic_cast<WorldQuery*>(app->GetWorldQuery()) : nullptr;
    static WorldQuery plainQuery;
    WorldQuery& rays = query ? *query : plainQuery;
    m_hitCount =
        rays.CollectRayHits(m_hits.data(), HitCapacity, origin, direction, PickMask, true, m_pickScene, m_rayScratch);
    // The count bounds later indexing into the fixed records, so it is forced into range whatever
    // the query returned.
    m_hitCount = std::clamp(m_hitCount, 0, HitCapacity);

    // Nearest first; an insertion sort keeps the pick free of allocations.
    auto distance = [&](const CollisionQueryResult& hit) {
        // Squared distance orders the hits just as distance does and saves the root.
        const float dx = hit.position.x - origin.x;
        const float dy = hit.position.y - origin.y;
        const float dz = hit.position.z - origin.z;
        return dx * dx + dy * dy + dz * dz;
    };
    for (int32_t i = 1; i < m_hitCount; ++i)
    {
        // The record is copied out first because the shifting overwrites its slot. The strict
        // comparison keeps equal distances in the query's order: 9, 4, 4 becomes 4, 4, 9 with the
        // two fours unswapped.
        CollisionQueryResult moving = m_hits[static_cast<size_t>(i)];
        const float key = distance(moving);
        int32_t j = i - 1;
        while (j >= 0 && distance(m_hits[static_cast<size_t>(j)]) > key)
        {
            m_hits[static_cast<size_t>(j + 1)] = m_hits[static_cast<size_t>(j)];
            --j;
        }
        m_hits[static_cast<size_t>(j + 1)] = moving;
    }
}

// Walks the hits from near to far and returns an index into m_hits, or -1 for nothing. A direct
// hit on a selectable thing ends the walk at once. A hit on a creature's selection volume is only
// remembered, and it beats the ground if the walk ends without a direct hit. Scenery that ends the
// walk hides what lies behind it.
int32_t GameModeExplore::ChoosePick()
{
    CCCreature* player = GetPlayerCreature();
    CCArea* area = player ? player->GetAreaObject() : nullptr;
    if (CursorOverInterface() || !area)
        return -1;
    CCParty* party = GetParty();
    if (!party)
        return -1;
    const bool overhead = IsOverheadCamera();
    const bool targeting = IsTargeting();
    const int32_t flags = GetTargeting().GetTargetFlags();
    const CameraControllerBase* camera = GetActiveCameraController();
    const bool tactical = camera && camera->IsTacticalView();
    const std::vector<ObjectId>& selected = party->GetFollowers().GetSelected();
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    // The controller's rig is preferred because its fade targets decide below which objects the
    // ray passes through; the mode's own rig is the fallback.
    const GameCamera* rig = controller ? &controller->GetCameraRig() : GetRig();

    // Fallback candidates for the end of the walk. With a selection volume at 0 and walkable
    // ground at 1, both are set and the volume at 0 is returned.
    int32_t groundIndex = -1;
    int32_t volumeIndex = -1;
    for (int32_t i = 0; i < m_hitCount; ++i)
    {
        const CollisionQueryResult& hit = m_hits[static_cast<size_t>(i)];
        if (hit.kind == CollisionQueryResult::KindScenery)
        {
            const Math::Vector3f point(hit.position.x, hit.position.y, hit.position.z);
            const IRoomLayout* room = area->FindLayoutRoomAt(point);
            // Stopping before groundIndex is assigned means that this hit is not offered; an
            // unwalkable hit accepted earlier remains the candidate.
            if (room && room->GetFadeClass() == 0)
            {
                // A room the party has not seen: the ground there is no place to go to.
                if (!overhead || hit.walkable)
                    break;
                groundIndex = i;
                continue;
            }
            // From overhead, unwalkable scenery such as a wall top is a provisional answer: with
            // hit 0 unwalkable and hit 1 walkable the index becomes 0, then 1, and the walk ends.
            // From a lower camera the first scenery hit ends it at 0.
            groundIndex = i;
            if (!overhead || hit.walkable)
                break;
            continue;
        }
        if (hit.kind != CollisionQueryResult::KindObject)
        {
            m_lastPickId = hit.objectId;
            return i;
        }
        // An id that no longer resolves is still returned as the pick. The later users look it up
        // again and must cope with finding no object.
        CCObject* object = ExploreObjects::FindObject(hit.objectId);
        if (!object)
        {
            m_lastPickId = hit.objectId;
            return i;
        }
        // Objects the camera is fading do not catch the cursor, so the player can point at what
        // they would otherwise cover.
        if (rig && rig->GetFadeTargets().count(hit.objectId) != 0)
            continue;
        if (!object->IsActive() || !object->IsInteractive())
            continue;
        CCCreature* creature = object->AsCreature();
        if (!creature)
        {
            if (IsSelectableObject(*object))
            {
                m_lastPickId = hit.objectId;
                return i;
            }
            m_lastPickId = InvalidObjectId;
            return -1;
        }
        // When a single creature is selected it lets the ray through, since in a following view it
        // would often stand in front of the ground to be clicked. In the tactical view or while
        // targeting it can be picked like others.
        if (selected.size() == 1 && selected.front() == hit.objectId && !tactical && !targeting)
            continue;
        if (IsDeadWithoutLoot(*creature))
            continue;
        // With this bit set, creatures that fail the target test are passed through instead of
        // blocking a valid one behind them.
        if ((flags & 0x20) != 0 && !IsValidTarget(creature, flags))
            continue;
        // A hit outside the selection volume is on the creature itself and settles the pick. A
        // creature that cannot be selected blocks it: the result is nothing, not the ground
        // behind.
        if ((hit.tagBits & SelectionVolumeTag) == 0)
        {
            if (creature->IsSelectable())
            {
                m_lastPickId = hit.objectId;
                return i;
            }
            m_lastPickId = InvalidObjectId;
            return -1;
        }
        // A body counts by a direct hit alone; its larger selection volume is ignored.
        if (creature->IsDead())
            continue;
        // The nearest volume wins unless the last picked creature is also on the ray. With A at
        // hit 1, B at hit 3 and B picked last, the index goes from 1 to 3. This keeps the choice
        // from flickering between overlapping volumes.
        if (volumeIndex == -1 || hit.objectId == m_lastPickId)
            volumeIndex = i;
    }

    if (volumeIndex != -1)
    {
        const ObjectId id = m_hits[static_cast<size_t>(volumeIndex)].objectId;
        m_lastPickId = id;
        CCObject* object = ExploreObjects::FindObject(id);
        if (object && !IsSelectableObject(*object))
        {
            m_lastPickId = InvalidObjectId;
            return -1;
        }
        return volumeIndex;
    }
    // A ground pick leaves m_lastPickId alone, so the last creature keeps its preference when the
    // cursor returns to overlapping volumes.
    if (groundIndex != -1)
        return groundIndex;
    m_lastPickId = InvalidObjectId;
    return -1;
}

// Sets either the object under the cursor or the ground hit, never both; both are cleared first,
// so a failed pick leaves nothing from the previous one.
void GameModeExplore::UpdatePick()
{
    PickUnderCursor();
    const int32_t pick = ChoosePick();
    m_objectUnderCursorId = InvalidObjectId;
    m_groundHit = nullptr;
    m_groundReachable = false;
    // A player pointed at through the interface overrides the world pick. Both 0 and 0xFFFFFFFF
    // mean that nobody is pointed at.
    const uint32_t pointed = GetClassAttributes().guiTargetedPlayer.Value();
    if (pointed != 0 && pointed != 0xFFFFFFFFu)
    {
        m_objectUnderCursorId = static_cast<ObjectId>(pointed);
        return;
    }
    if (pick < 0)
        return;
    const CollisionQueryResult& hit = m_hits[static_cast<size_t>(pick)];
    if (hit.kind == CollisionQueryResult::KindScenery)
    {
        // The pointer refers to a record in m_hits and holds until the next pick rewrites them.
        m_groundHit = &hit;
        m_groundReachable = CanReachGroundPoint(hit);
    }
    else
        m_objectUnderCursorId = hit.objectId;
}

// Reachable here means walkable ground at which the area finds a free position for the player's
// agent; no route to it is computed. Without a party, player, area or agent the answer is false.
bool GameModeExplore::CanReachGroundPoint(const CollisionQueryResult& hit)
{
    if (hit.kind != CollisionQueryResult::KindScenery || !hit.walkable || !GetParty())
        return false;
    CCCreature* player = GetPlayerCreature();
    CCArea* area = player ? player->GetAreaObject() : nullptr;
    auto* agent = player ? const_cast<PathAgent*>(static_cast<const PathAgent*>(player->GetPathAgent())) : nullptr;
    if (!area || !agent)
        return false;
    // The search asks on the creature's behalf, so that its own footprint does not block it.
    PathAgentBody& body = agent->GetBody();
    // The owner is borrowed for the query and must be put back on every path, so do not add a
    // return between the two assignments. This temporary change is also why the agent's constness
    // is cast away.
    const ObjectId owner = body.owner;
    body.owner = player->GetId();
    Math::Vector3f found;
    const bool free = area->FindFreePosition(Math::Vector3f(hit.position.x, hit.position.y, hit.position.z), 0.0f,
                                             agent, false, &found, false, false, 0.0f) != 0;
    body.owner = owner;
    return free;
}

// At most one object carries the highlight. The id is recorded only if the object was found, so an
// unresolved one is tried again after the next pick.
void GameModeExplore::UpdateHoverHighlight()
{
    if (m_highlightedId == m_objectUnderCursorId)
        return;
    if (CCObject* old = ExploreObjects::FindObject(m_highlightedId))
        old->SetCursorHighlight(false);
    m_highlightedId = InvalidObjectId;
    if (CCObject* now = ExploreObjects::FindObject(m_objectUnderCursorId))
    {
        now->SetCursorHighlight(true);
        m_highlightedId = m_objectUnderCursorId;
    }
}

// A current target set through SetTarget takes precedence, and hovering changes nothing until it
// is cleared. Otherwise the object is judged afresh each frame, even between picks: a creature
// must be alive or hold loot, a placeable must be usable, and the cursor must be off the
// interface. Anything else clears the pending target.
void GameModeExplore::UpdatePendingTarget()
{
    if (GetFamilyState().currentTargetId != InvalidObjectId)
        return;
    const bool overInterface = CursorOverInterface();
    CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId);
    ObjectId pending = InvalidObjectId;
    if (object && object->IsActive() && object->IsModelLoaded())
    {
        if (CCCreature* creature = object->AsCreature())
        {
            if (!overInterface && (!creature->IsDead() || creature->HasLoot()))
                pending = creature->GetId();
        }
        else if (CCPlaceable* placeable = object->AsPlaceable())
        {
            if (!overInterface && placeable->IsUsable())
                pending = placeable->GetId();
        }
    }
    SetPendingTarget(pending);
}

// The shared attribute is also the record of who carries the mark, so the mark must be moved
// through this method; setting the attribute elsewhere would leave the old object marked.
void GameModeExplore::SetPendingTarget(ObjectId id)
{
    SmartData::UIntAttribute& attribute = GetClassAttributes().pendingTargetId;
    const ObjectId previous = static_cast<ObjectId>(attribute.Value());
    if (previous == id)
        return;
    if (CCObject* old = ExploreObjects::FindObject(previous))
        old->SetPendingTargetMark(false);
    if (CCObject* now = ExploreObjects::FindObject(id))
        now->SetPendingTargetMark(true);
    attribute.SetValue(static_cast<uint32_t>(id));
}

// InvalidObjectId clears the target: it is stored, the head look and pending target are released,
// and UpdatePendingTarget follows the cursor again from the next frame. An id without an object is
// stored as well, but prints no console line.
void GameModeExplore::SetTarget(ObjectId id)
{
    ExploreFamilyState& family = GetFamilyState();
    if (id == family.currentTargetId)
        return;
    family.currentTargetId = id;
    if (CCObject* object = ExploreObjects::FindObject(id))
    {
        if (IGUISystem* gui = ExploreObjects::GUISystem())
            gui->PrintToConsole(GetObjectDisplayName(id) + YDBase::YDString(u" targeted"), 9, 5);
        (void)object;
    }
    if (CCCreature* player = GetPlayerCreature())
        player->SetLookAtTarget(id, HeadLookChannel);
    SetPendingTarget(id);
}

// Also sets the standard cursor, so UpdateCursor calls it before choosing its own name. When
// nothing is hovered it returns early and leaves the cursor and head look untouched.
void GameModeExplore::ClearHover()
{
    if (m_hoverObjectId == InvalidObjectId)
        return;
    m_hoverObjectId = InvalidObjectId;
    SetCursorName(YDBase::YDString(u"standard"));
    if (CCCreature* player = GetPlayerCreature())
        player->SetLookAtTarget(InvalidObjectId, HeadLookChannel);
}

// Tries three starting points in order: the player's remembered target if it is targetable and
// alive, then the family's current target, then the player's creature. The result is
// InvalidObjectId when all three are missing.
ObjectId GameModeExplore::GetCycleStart()
{
    CCObject* target = ExploreObjects::FindObject(m_playerTargetId);
    if (target && target->IsTargetable())
    {
        CCCreature* creature = target->AsCreature();
        if (!(creature ? creature->IsDead() : target->IsDead()))
            return m_playerTargetId;
    }
    const ExploreFamilyState& family = GetFamilyState();
    if (family.currentTargetId != InvalidObjectId)
        return family.currentTargetId;
    CCCreature* player = GetPlayerCreature();
    return player ? player->GetId() : InvalidObjectId;
}

// Returns the ids by value, so callers can walk them while the area's own list changes. No player
// or no area gives an empty list.
std::vector<ObjectId> ExploreObjects::PlayerAreaObjectIds()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = app ? app->GetPlayerCreature() : nullptr;
    CCArea* area = player ? player->GetAreaObject() : nullptr;
    return area ? area->GetObjectIds() : std::vector<ObjectId>();
}

namespace
{
// Every object of the player's area, resolved. A glow refresh may not change the list, but an
// object's answer could: the walk is over a copy.
template <class Visit>
void ForEachAreaObject(Visit visit)
{
    // Each id is resolved when its turn comes, so an object removed earlier in the walk is
    // skipped.
    for (const ObjectId id : ExploreObjects::PlayerAreaObjectIds())
    {
        if (CCObject* object = ExploreObjects::FindObject(id))
            visit(*object);
    }
}
}

void GameModeExplore::RefreshAreaGlow()
{
    ForEachAreaObject([](CCObject& object) {
        if (object.IsTargetable())
            object.RefreshHighlight();
    });
}

// Reaches all the area's objects, whereas the glow refresh asks only the targetable ones; an
// object that has stopped being targetable loses its colour here too.
void GameModeExplore::ClearAreaHighlights()
{
    ForEachAreaObject([](CCObject& object) { object.SetHighlightColour(0); });
}

// --- selection ---------------------------------------------------------------------------------------

ObjectId GameModeExplore::GetCreatureTargetId(CCCreature* creature)
{
    // A dead creature has no target, even if it still holds one from before it died.
    if (!creature || creature->IsDead())
        return InvalidObjectId;
    return creature->GetAttackTarget();
}

ObjectId GameModeExplore::GetObjectTargetId(ObjectId id)
{
    CCCreature* creature = ExploreObjects::FindCreature(id);
    return creature ? GetCreatureTargetId(creature) : InvalidObjectId;
}

// Marks a creature when the whole selection attacks it. Targets A, A, B end at the third with no
// common target, and so does a member without one. An empty selection also yields none, which
// removes the old mark.
void GameModeExplore::UpdateSelectionTargetMarker()
{
    CCParty* party = GetParty();
    if (!party)
        return;
    // Static so that its capacity is reused from frame to frame; the contents are valid only
    // during this call.
    static std::vector<CCCreature*> selected;
    selected.clear();
    party->CollectSelectedWithoutFlags(InputBlockedFlag, selected);
    ObjectId common = InvalidObjectId;
    for (size_t i = 0; i < selected.size(); ++i)
    {
        const ObjectId target = GetCreatureTargetId(selected[i]);
        if (i == 0)
            common = target;
        else if (target != common)
        {
            common = InvalidObjectId;
            break;
        }
    }
    ExploreFamilyState& family = GetFamilyState();
    if (common == family.selectionTargetId)
        return;
    if (CCCreature* now = ExploreObjects::FindCreature(common))
        now->SetSharedTargetMark(true);
    if (CCCreature* old = ExploreObjects::FindCreature(family.selectionTargetId))
        old->SetSharedTargetMark(false);
    family.selectionTargetId = common;
}

// Rebuilds the candidate list from the party members in the box. Smaller corner and absolute size
// make the direction of the pull irrelevant: anchor 300, 200 and cursor 100, 250 give left 100,
// top 200, width 200 and height 50, edges included. With `inclusive`, living members already
// selected stay in the list wherever they are.
void GameModeExplore::GatherDragCandidates(int32_t cursorX, int32_t cursorY, bool inclusive)
{
    ExploreFamilyState& family = GetFamilyState();
    family.dragCandidates.clear();
    CCParty* party = GetParty();
    Graphics::PinholeCamera camera;
    if (!party || !GetScreenCamera(camera))
        return;
    const int32_t left = std::min(family.dragAnchorX, cursorX);
    const int32_t top = std::min(family.dragAnchorY, cursorY);
    const int32_t width = std::abs(cursorX - family.dragAnchorX);
    const int32_t height = std::abs(cursorY - family.dragAnchorY);
    for (const ObjectId id : party->GetMemberIds())
    {
        CCCreature* member = ExploreObjects::FindCreature(id);
        if (!member || member->IsDead())
            continue;
        int32_t x = 0;
        int32_t y = 0;
        // The point is projected only after the on-screen test passes; otherwise x and y are left
        // unused.
        const bool onScreen = OnScreen::IsPointOnScreen(camera, member->GetPositionValue(), 0, 0) &&
                              camera.Project(member->GetPositionValue(), x, y);
        const bool inside = onScreen && x >= left && x <= left + width && y >= top && y <= top + height;
        if (inside || (inclusive && party->IsSelected(id)))
            family.dragCandidates.push_back(id);
    }
}

// Returns whether a drag was running. The candidate list is the record of who is marked, so the
// marks are removed before it is emptied. A box that caught nobody leaves the party's selection as
// it was.
bool GameModeExplore::EndDragSelect()
{
    ExploreFamilyState& family = GetFamilyState();
    if (!family.dragSelecting)
        return false;
    for (const ObjectId id : family.dragCandidates)
    {
        if (CCObject* object = ExploreObjects::FindObject(id))
            object->SetBoxMark(false);
    }
    CCParty* party = GetParty();
    if (party && !family.dragCandidates.empty())
        party->SetSelection(family.dragCandidates, true);
    family.dragCandidates.clear();
    family.dragSelecting = false;
    family.dragAnchorX = -1;
    family.dragAnchorY = -1;
    if (IGUISystem* gui = ExploreObjects::GUISystem())
        gui->HideSelectionBox();
    return true;
}

void GameModeExplore::UpdateDragSelect()
{
    IGUISystem* gui = ExploreObjects::GUISystem();
    if (!gui || !gui->HasSelectionBox())
        return;
    const CameraControllerBase* camera = GetActiveCameraController();
    // Combat permits the box whatever the camera says; in other modes the camera can forbid it.
    if (camera && !camera->AllowsDragSelect() && GetNumber() != GameModeNumber::Combat)
    {
        gui->HideSelectionBox();
        return;
    }
    ExploreFamilyState& family = GetFamilyState();
    const bool inclusive = ActionActive(InclusiveDragSelectAction);
    const bool pressed = ActionActive(DragSelectAction) || inclusive;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    CursorPosition(cursorX, cursorY);
    auto clearMarks = [&] {
        for (const ObjectId id : family.dragCandidates)
        {
            if (CCObject* object = ExploreObjects::FindObject(id))
                object->SetBoxMark(false);
        }
    };

    if (!family.dragSelecting)
    {
        if (pressed)
        {
            // An anchor of -1, -1 means that none is set. The first pressed frame only records
            // where the pull began.
            if (family.dragAnchorX == -1 && family.dragAnchorY == -1)
            {
                family.dragAnchorX = cursorX;
                family.dragAnchorY = cursorY;
            }
            // Only a sideways pull starts a box.
            else if (2 * std::abs(cursorX - family.dragAnchorX) > 7)
            {
                // The doubled distance must exceed 7, so the box starts at four pixels: 2 * 3 = 6
                // is too little, 2 * 4 = 8 is enough. A click with a slight tremble thus stays a
                // click.
                family.dragSelecting = true;
                gui->ShowSelectionBox(family.dragAnchorX, family.dragAnchorY, 0, 0);
            }
        }
        else
        {
            clearMarks();
            family.dragAnchorX = -1;
            family.dragAnchorY = -1;
        }
    }
    // A box started just above is filled in the same frame. The old marks go before the list is
    // rebuilt, because afterwards it no longer names the members that have left the box.
    if (family.dragSelecting && pressed)
    {
        clearMarks();
        GatherDragCandidates(cursorX, cursorY, inclusive);
        for (const ObjectId id : family.dragCandidates)
        {
            if (CCObject* object = ExploreObjects::FindObject(id))
                object->SetBoxMark(true);
        }
    }
    else if (family.dragSelecting)
    {
        EndDragSelect();
        return;
    }
    if (family.dragSelecting)
    {
        // The cursor may be left of or above the anchor, so the corner is the smaller of each pair
        // and the size is always positive or zero.
        gui->ShowSelectionBox(std::min(family.dragAnchorX, cursorX), std::min(family.dragAnchorY, cursorY),
                              std::abs(cursorX - family.dragAnchorX), std::abs(cursorY - family.dragAnchorY));
    }
}

// --- action kinds and cursors -------------------------------------------------------------------------

int32_t GameModeExplore::GetPrimaryActionKind(CCObject* object)
{
    return GetActionKind(object, false);
}

int32_t GameModeExplore::GetSecondaryActionKind(CCObject* object)
{
    return GetActionKind(object, true);
}

// The secondary action differs: a party member is never addressed, the non-interactive word is
// not asked, a body counts by its loot placeable alone, and a placeable by its second action.
int32_t GameModeExplore::GetActionKind(CCObject* object, bool secondary)
{
    if (!object)
        return ActionNone;
    // The order of the tests decides: party membership comes before death and hostility, and death
    // before hostility, so a slain enemy offers its loot instead of an attack. Hostility comes
    // before conversation, so a hostile creature with something to say is still attacked.
    if (CCCreature* creature = object->AsCreature())
    {
        CCCreature* player = GetPlayerCreature();
        if (player == creature)
            return ActionNone;
        CCParty* party = GetParty();
        if (party && party->IsActiveMember(creature->GetId()))
        {
            // A player without a combat state counts as out of combat. Addressing a party member
            // needs a player, the primary action and no combat; otherwise the answer is
            // ActionNotNow, which differs from ActionNone.
            const CombatState* combat = player ? player->GetCombatState() : nullptr;
            return !secondary && player && (!combat || combat->state == 0) ? ActionConverse : ActionNotNow;
        }
        if (!secondary && creature->GetNonInteractiveWord() != 0)
            return ActionNone;
        if (creature->IsDead())
        {
            const bool loot = secondary ? creature->GetLootContainerId() != InvalidObjectId : creature->HasLoot();
            return loot ? ActionUse : ActionNone;
        }
        if (creature->IsHostile())
            return ActionAttack;
        // Combat mode offers no conversation, even with a creature that has one.
        if (creature->HasConversation())
            return GetNumber() == GameModeNumber::Combat ? ActionNone : ActionConverse;
        return ActionNone;
    }
    if (object->AsItem())
        return ActionItem;
    CCPlaceable* placeable = object->AsPlaceable();
    if (!placeable || !placeable->IsUsable())
        return ActionNone;
    // Either action makes the primary kind ActionUse, so a placeable with just a second action
    // still responds. The secondary kind needs the second action itself, and reports an attack
    // when its value equals ActionAttack.
    const uint16_t second = placeable->GetStateAction(1);
    if (!secondary)
        return placeable->GetStateAction(0) != 0 || second != 0 ? ActionUse : ActionNone;
    if (second == 0)
        return ActionNone;
    return second == ActionAttack ? ActionAttack : ActionUse;
}

YDBase::YDString GameModeExplore::GetObjectCursorName(CCObject* object)
{
    YDBase::YDString name(u"standard");
    const bool secondary = ActionActive(ShowSecondaryInteractionAction);
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        const int32_t kind = secondary ? GetSecondaryActionKind(creature) : GetPrimaryActionKind(creature);
        CCParty* party = GetParty();
        // A selection under an effect that forbids acting keeps the standard cursor over an enemy
        // instead of promising an attack.
        if (kind == ActionAttack)
            name = party && (party->GetSelectionEffectFlags() & NoActingFlag) != 0 ? u"standard" : u"attack";
        else if (kind == ActionConverse)
            name = creature->IsExamineOnly() ? u"examine" : u"converse";
        else if (kind == ActionUse)
            name = u"chest";
        else if (kind == ActionNotNow && !creature->IsInParty())
            name = u"invalid";
    }
    else if (CCPlaceable* placeable = object ? object->AsPlaceable() : nullptr; placeable && placeable->IsUsable())
    {
        const uint16_t action = placeable->GetStateAction(secondary ? 1 : 0);
        CCCreature* player = GetPlayerCreature();
        // Whether the player's creature can carry the action out is the placeable's usable answer.
        const bool available = secondary || player != nullptr;
        // The rules table names the cursor for the action; if the lookup fails the standard name
        // stays.
        YDBase::YDString cell;
        if (ExploreObjects::RuleString(PlaceableActionTable, action, available ? CursorColumnAvailable : CursorColumnUnavailable, cell))
            name = cell;
    }
    // The pressed form applies to the standard cursor alone; an attack or chest cursor does not
    // change while the button is held.
    if (name == YDBase::YDString(u"standard") && ActionActive(PrePerformActionAction))
        name = u"standard_pressed";
    return name;
}

void GameModeExplore::SetCursorName(const YDBase::YDString& name)
{
    m_cursorName = name;
    if (IGUISystem* gui = ExploreObjects::GUISystem())
        gui->SetCursor(name);
}

// Keeps one cursor context in the slot: a different old one is cleared before the new one is set.
// Setting the same context again skips the clearing.
void GameModeExplore::SetCursorContext(const char16_t* name)
{
    const YDBase::YDString context(name);
    if (!m_cursorContext.IsEmpty() && m_cursorContext != context)
        Ydrin::GetInput().ClearActiveContext(CursorContextSlot, m_cursorContext);
    m_cursorContext = context;
    Ydrin::GetInput().SetActiveContext(CursorContextSlot, context);
}

namespace
{
// The targeting cursors by situation (rows) and shape (columns), each with its pressed form.
constexpr const char16_t* kTargetingCursors[4][3] = {
    {u"target_creature", u"target_circle", u"target_cone"},
    {u"target_creature", u"target_circle", u"target_creature"},
    {u"target_creatureLock", u"target_creatureLock", u"target_creatureLock"},
    {u"target_creature_invalid", u"target_circle_invalid", u"target_cone_invalid"},
};
}

void GameModeExplore::UpdateCursor(float frameSeconds)
{
    const bool overInterface = CursorOverInterface();
    CameraControllerBase* camera = GetActiveCameraController();
    // Panning comes before everything else, so the hand stays while the camera is dragged across
    // objects or the interface.
    if (ActionActive(CameraPanModeAction) && camera && camera->ShowsPanCursor())
    {
        SetCursorName(YDBase::YDString(camera->IsDragPanning() ? u"panning" : u"panning1"));
        return;
    }
    const bool targeting = IsTargeting();
    // Being over the interface ends the matter only if no object is pointed at. A portrait
    // supplies an object, and then the cursor is chosen as for that object in the world.
    if (overInterface && m_objectUnderCursorId == InvalidObjectId)
    {
        ClearHover();
        SetCursorName(YDBase::YDString(targeting ? u"standard_targeting" : u""));
        return;
    }
    if (ActionActive(PreSelectionAction))
    {
        SetCursorName(YDBase::YDString(u"standard_pressed"));
        return;
    }
    ExploreFamilyState& family = GetFamilyState();
    if (targeting)
    {
        const TargetingState& state = GetTargeting();
        const int32_t flags = state.GetTargetFlags();
        const bool groundValid = IsValidGroundTarget(m_groundHit, flags);
        // Starts from the invalid row, and the tests replace it. With neither ground nor object
        // valid and shape 2, the name is target_cone_invalid; a valid object alone gives
        // target_creatureLock for all shapes.
        int32_t row = 3;
        if (groundValid && m_objectUnderCursorId == InvalidObjectId)
            row = 0;
        else if (groundValid)
            row = 1;
        else if (IsValidTarget(m_objectUnderCursorId, flags))
            row = 2;
        // Guards the table's three columns; a shape outside them leaves the cursor as it was.
        if (state.shape < 0 || state.shape > 2)
            return;
        YDBase::YDString name(kTargetingCursors[row][state.shape]);
        if (ActionActive(PrePerformAbilityAction))
            name += u"_pressed";
        SetCursorName(name);
        return;
    }
    if (m_objectUnderCursorId == InvalidObjectId)
    {
        ClearHover();
        // Reachable ground shows the pressed cursor while a move order is pending;
        // UpdateCursorOverGUIContext drops that flag when the ground is lost.
        if (m_groundReachable && m_groundHit)
            SetCursorName(YDBase::YDString(family.movePending ? u"standard_pressed" : u"standard"));
        else
            SetCursorName(YDBase::YDString(u"invalid_move"));
        return;
    }
    CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId);
    if (!object)
        return;
    if (m_objectUnderCursorId == m_hoverObjectId)
    {
        // Counts down in whole milliseconds, then turns the head once; -1 marks it as done. From
        // 40 with frames of 16.7 ms the delay goes 24, 8, 0, and the fourth frame turns the head.
        // Brushing past an object therefore does not make the character look at it.
        if (m_hoverLookDelayMs > 0)
            m_hoverLookDelayMs = std::max(0, m_hoverLookDelayMs - static_cast<int32_t>(frameSeconds * 1000.0f));
        else if (m_hoverLookDelayMs == 0)
        {
            if (CCCreature* player = GetPlayerCreature())
                player->SetLookAtTarget(m_hoverObjectId, HeadLookChannel);
            m_hoverLookDelayMs = -1;
        }
    }
    else
    {
        m_hoverObjectId = m_objectUnderCursorId;
        CCCreature* creature = object->AsCreature();
        // Clearing the hover resets the id just stored, so for such a creature no delay starts and
        // the head turns to nothing; this branch runs again on the next frame.
        if (creature && creature->GetNonInteractiveWord() != 0)
            ClearHover();
        else
        {
            // A fresh delay is drawn for each new hover: with 300 and 800 in the table it is 300
            // plus RandomInt(500).
            const int32_t minimum = ValueTableInt(HoverDelayMinRow);
            const int32_t maximum = ValueTableInt(HoverDelayMaxRow);
            // An empty range leaves the least delay.
            m_hoverLookDelayMs =
                minimum + (maximum > minimum ? GraphicsStructures::RandomInt(maximum - minimum) : 0);
        }
    }
    SetCursorName(GetObjectCursorName(object));
}

// Either a valid ground point or a valid object is enough.
bool GameModeExplore::IsObjectValidForFlags(int32_t flags)
{
    return IsValidGroundTarget(m_groundHit, flags) || IsValidTarget(m_objectUnderCursorId, flags);
}

// Chooses the input context from the last pick, so the same button can mean different things over
// different targets. It also cancels a pending move during camera dragging, box selection,
// targeting or when no reachable ground is under the cursor.
void GameModeExplore::UpdateCursorOverGUIContext()
{
    ExploreFamilyState& family = GetFamilyState();
    const CameraControllerExplore* camera = dynamic_cast<const CameraControllerExplore*>(GetActiveCameraController());
    if (camera && camera->dragging == 1)
    {
        family.movePending = false;
        SetCursorContext(u"CursorLookMode");
        return;
    }
    if (family.dragSelecting)
    {
        family.movePending = false;
        SetCursorContext(u"DragSelectMode");
        return;
    }
    const bool targeting = IsTargeting();
    if (targeting)
        family.movePending = false;
    const bool overInterface = CursorOverInterface();
    // Remains for what no branch claims: unreachable ground, an unusable placeable, or an id that
    // no longer resolves.
    const char16_t* context = u"CursorOverNull";
    if (overInterface && m_objectUnderCursorId == InvalidObjectId)
        context = targeting ? u"TargetingModeOverGUI" : u"CursorOverGUI";
    else if (targeting)
        context = IsObjectValidForFlags(GetTargeting().GetTargetFlags()) ? u"TargetingModeOverValidTarget"
                                                                          : u"TargetingModeOverInvalidTarget";
    else if (CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId))
    {
        CCParty* party = GetParty();
        const char16_t* partyContext = overInterface ? u"CursorOverPortrait" : u"CursorOverPartyMember";
        if (CCCreature* creature = object->AsCreature())
        {
            // The player's own creature is tested before death, so it keeps the party context even
            // when dead; another dead member counts as a usable object.
            if (creature == GetPlayerCreature())
                context = partyContext;
            else if (creature->IsDead())
                context = u"CursorOverUsableObject";
            else if (party && party->IsActiveMember(creature->GetId()))
                context = partyContext;
            else
                context = creature->IsHostile() ? u"CursorOverHostileNPC" : u"CursorOverFriendlyNPC";
        }
        else if (CCPlaceable* placeable = object->AsPlaceable(); placeable && placeable->IsUsable())
            context = u"CursorOverUsableObject";
    }
    else if (m_objectUnderCursorId == InvalidObjectId && m_groundReachable && m_groundHit)
        context = u"CursorOverStaticGeometry";
    // Runs after the context is chosen, so it holds for all the branches above: a pending move
    // lasts only while reachable ground stays under the cursor.
    if (!(m_groundReachable && m_groundHit))
        family.movePending = false;
    SetCursorContext(context);
}
