// The party picker's environment as the running game answers it: the player's party, the module's
// picker table and shared character stage, figures made as creatures of the stage, the waypoint the
// figures look at, the pick through the world queries and the module's script events.

#include "gamemodes/GameModePartyPicker.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/ILodRecycler.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/OnScreenTests.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCParty.h"
#include "world/areas/SharedCharacterStage.h"
#include "world/areas/WorldQuery.h"
#include "world/items/CCWayPoint.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <string>

namespace
{
using YDBase::YDString;

// Picker table columns.
constexpr uint32_t TagColumn = 0x88578372u;
// ReadPickerTable passes these numbers to the table to choose a column, one for each TableRow
// field it fills. A constant and its field must stay paired, because nothing else ties a value to
// its meaning.
constexpr uint32_t IdColumn = 0x66FBC936u;
constexpr uint32_t SizeColumn = 0xF495CE71u;
constexpr uint32_t BankColumn = 0x70F463FAu;
constexpr uint32_t EffectColumn = 0x9512145Eu;
constexpr uint32_t SelectedAnimationColumn = 0xA1A48550u;
constexpr uint32_t UnselectedAnimationColumn = 0xFCA8F41Du;
constexpr uint32_t SelectSoundColumn = 0x50853E6Bu;
constexpr uint32_t UnselectSoundColumn = 0xFD7493A7u;
constexpr uint32_t FigureModelMode = 14;
constexpr int32_t LookAtSlot = 2;
constexpr int32_t LevelProperty = 15;

CClientExoApp* App()
{
    return CClientExoApp::GetInstance();
}

// Null when there is no application object as well as when the application has no party. The
// callers below therefore test the result and give a neutral answer of their own: an empty list,
// 0, false or InvalidObjectId, and SetFollowerState drops the change.
CCParty* Party()
{
    CClientExoApp* app = App();
    return app ? app->GetPlayerParty() : nullptr;
}

// A follower's display copy: a creature of its own, never in an area's lists.
class CreatureFigure final : public PartyPickerFigure
{
public:
    // Copies the follower's appearance, name and sound set on to a new creature; the class keeps
    // no reference to the follower itself. The scene is borrowed, not owned, and may be null, in
    // which case the figure exists without its model being attached anywhere.
    CreatureFigure(CCCreature& follower, ObjectId lookTarget, void* scene)
        : m_creature(new CCCreature(InvalidObjectId)), m_scene(scene)
    {
        m_creature->SetModelMode(FigureModelMode);
        if (const CAppearance* appearance = follower.GetAppearance())
            m_creature->ApplyAppearanceToModel(*appearance);
        m_creature->SetName(follower.GetName());
        m_creature->SetHealthDirect(1);
        m_creature->SetCurrentSoundSetName(follower.GetSoundSetName());
        // The creature is given the waypoint's id, not a position, so the waypoint has to be
        // created before the figures, and MoveLookTarget can later move it without going through
        // them.
        m_creature->SetLookAtTarget(lookTarget, LookAtSlot);
        if (m_scene)
            m_creature->AttachModelToScene(m_scene);
    }
    ~CreatureFigure() override
    {
        // Mirrors the constructor: the model is detached only if a scene was given, and this comes
        // before the delete because the call needs the creature alive.
        if (m_scene)
            m_creature->DetachModelFromScene();
        delete m_creature;
    }
    // The figure owns its creature through a plain pointer, so a copied figure would delete the
    // same creature a second time.
    CreatureFigure(const CreatureFigure&) = delete;
    CreatureFigure& operator=(const CreatureFigure&) = delete;

    // This is the copy's own id, not the follower's. Party calls such as GetFollowerState need the
    // follower's id, so the caller has to keep track of which figure stands for which follower.
    ObjectId GetObjectId() const override { return m_creature->GetId(); }
    Math::Vector3f GetPosition() const override { return m_creature->GetPositionValue(); }
    Math::Vector3f GetFacing() const override
    {
        // The creature holds its facing with four components; the picker works with the first
        // three and the fourth is dropped.
        const Math::Vector4f& facing = m_creature->GetFacing();
        return {facing.x, facing.y, facing.z};
    }
    void Place(const Math::Vector3f& position, const Math::Vector3f& facing) override
    {
        m_creature->SetPosition(position, true);
        m_creature->SetOrientation(facing);
    }
    void MoveAnimationBankToFront(int32_t /*animation*/) override {}
    void PlayAnimation(int32_t animation, float speed, float blend, int32_t flag) override
    {
        m_creature->PlayAnimation(animation, speed, blend, flag);
    }
    void PlaySoundSetEntry(int32_t entry) override { m_creature->PlaySoundSetEntry(entry, 1.0f, false); }
    void SetHighlight(const float (&)[4], float) override {}
    // Hands an animation event value to the caller once. Events are processed first so that a
    // value raised by this call is already seen, and a non-zero value is cleared after reading: if
    // an event leaves 3, this call returns 3 and the next returns 0 unless another event has come
    // in. 0 therefore means no event.
    int32_t Update(float /*frameSeconds*/) override
    {
        m_creature->ProcessAnimationEvents(false);
        const int32_t value = m_creature->GetAnimationEventValue();
        if (value != 0)
            m_creature->ClearAnimationEventValue();
        return value;
    }

private:
    CCCreature* m_creature;
    void* m_scene;
};

// The waypoint the figures look at, one per picker visit.
CCWayPoint*& LookTarget()
{
    // Owning pointer, returned by reference so that CreateLookTarget and DestroyLookTarget can
    // assign through the call. Being a function static, it is shared by every Environment object
    // rather than held by one.
    static CCWayPoint* target = nullptr;
    return target;
}
}

std::vector<ObjectId> GameModePartyPicker::Environment::GetPoolMembers()
{
    CCParty* party = Party();
    return party ? party->GetFollowers().GetPoolMembers() : std::vector<ObjectId>{};
}

// Stricter than ResolvesToCreature: the id must resolve and the creature must not be a summoned
// one.
bool GameModePartyPicker::Environment::IsCandidateCreature(ObjectId follower)
{
    const CCCreature* creature = CCCreature::Find(follower);
    return creature && !creature->IsSummonedCreature();
}

// Also true for a summoned creature, which IsCandidateCreature turns down.
bool GameModePartyPicker::Environment::ResolvesToCreature(ObjectId follower)
{
    return CCCreature::Find(follower) != nullptr;
}

int32_t GameModePartyPicker::Environment::GetFollowerState(ObjectId follower)
{
    const CCParty* party = Party();
    return party ? party->GetFollowerState(follower) : 0;
}

void GameModePartyPicker::Environment::SetFollowerState(ObjectId follower, int32_t state)
{
    if (CCParty* party = Party())
        party->SetFollowerState(follower, state);
}

ObjectId GameModePartyPicker::Environment::GetLeader()
{
    const CCParty* party = Party();
    return party ? party->GetLeaderId() : InvalidObjectId;
}

ObjectId GameModePartyPicker::Environment::GetHero()
{
    const CCParty* party = Party();
    return party ? party->GetHeroId() : InvalidObjectId;
}

bool GameModePartyPicker::Environment::IsInCamp()
{
    const CCParty* party = Party();
    return party && party->IsInCamp();
}

int32_t GameModePartyPicker::Environment::GetPickerStatus()
{
    const CCParty* party = Party();
    return party ? party->GetFollowers().GetPartyPickerStatus() : 0;
}

int32_t GameModePartyPicker::Environment::GetApproval(ObjectId follower)
{
    const CCParty* party = Party();
    return party ? party->GetApproval(follower) : 0;
}

bool GameModePartyPicker::Environment::IsPoolMember(ObjectId follower)
{
    const CCParty* party = Party();
    return party && party->IsInPool(follower);
}

YDString GameModePartyPicker::Environment::GetTag(ObjectId follower)
{
    const CCCreature* creature = CCCreature::Find(follower);
    return creature ? creature->GetTag() : YDString();
}

YDString GameModePartyPicker::Environment::GetDisplayName(ObjectId follower)
{
    return GetObjectDisplayName(follower);
}

// Joins the talk table's text, the level and the class name with single blanks: "Level", 7 and
// "Mage" would give "Level 7 Mage". A creature without stats still gets a text, with level 0 and
// nothing after the last blank; an id that doesn't resolve gives an empty string.
YDString GameModePartyPicker::Environment::GetDescription(ObjectId follower)
{
    CCCreature* creature = CCCreature::Find(follower);
    CClientExoApp* app = App();
    if (!creature || !app)
        return {};
    YDString text = app->GetTalkTableString(DescriptionStringId);
    text += u" ";
    const CCCreatureStats* stats = creature->GetStats();
    const int32_t level = stats ? static_cast<int32_t>(stats->GetProperties().GetPropertyCurrent(LevelProperty)) : 0;
    text += YDString::Formatted(u"%d", level);
    text += u" ";
    if (stats)
        text += stats->GetClassNameText();
    return text;
}

// Rows are cleared before anything can fail, so after false the caller holds an empty list and not
// the rows of an earlier read. True means the table was found, even if it has no rows.
bool GameModePartyPicker::Environment::ReadPickerTable(std::vector<TableRow>& rows)
{
    rows.clear();
    CClientExoApp* app = App();
    const CCModule* module = app ? app->GetModule() : nullptr;
    // The default name is used only when there is no module. A module's own name is taken as it
    // stands, and if no table goes by it the read fails instead of falling back to the default.
    const YDString name = module ? module->GetPartyPickerName() : YDString(CCParty::DefaultPartyPickerTable);
    const CRules* rules = CRules::GetInstance();
    const C2DASource* table = rules && rules->GetManager() ? rules->GetManager()->GetTableByName(name) : nullptr;
    if (!table)
        return false;
    for (int32_t index = 0; index < table->GetRowCount(); ++index)
    {
        // Made anew on each pass, so a value can't carry over from the row before.
        TableRow row;
        table->GetStringAtRow(index, TagColumn, row.tag);
        table->GetIntAtRow(index, IdColumn, row.id);
        table->GetIntAtRow(index, SizeColumn, row.sizeClass);
        table->GetStringAtRow(index, BankColumn, row.animationBank);
        table->GetIntAtRow(index, EffectColumn, row.effectId);
        table->GetIntAtRow(index, SelectedAnimationColumn, row.selectedAnimation);
        table->GetIntAtRow(index, UnselectedAnimationColumn, row.unselectedAnimation);
        table->GetIntAtRow(index, SelectSoundColumn, row.selectSound);
        table->GetIntAtRow(index, UnselectSoundColumn, row.unselectSound);
        rows.push_back(row);
    }
    return true;
}

// Null without an application, a module or a stage, and also when the module's stage is of another
// type, since the cast then fails. CreateFigure, CollectRayHits and UpdateWorld each carry on
// without a stage in their own way.
SharedCharacterStage* GameModePartyPicker::Environment::GetStage()
{
    CClientExoApp* app = App();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module ? dynamic_cast<SharedCharacterStage*>(module->GetSharedCharacterStage()) : nullptr;
}

// Null only when the follower doesn't resolve to a creature. Without a stage the figure is still
// made, attached to no scene. The caller owns the result and should destroy it while the stage's
// scene still exists, because the destructor detaches the model from it.
std::unique_ptr<PartyPickerFigure> GameModePartyPicker::Environment::CreateFigure(ObjectId follower, ObjectId lookTarget,
                                                                                  const YDString& /*animationBank*/)
{
    // The figure's extra animation bank needs the animation side's bank loading, not built yet.
    CCCreature* creature = CCCreature::Find(follower);
    if (!creature)
        return nullptr;
    SharedCharacterStage* stage = GetStage();
    void* scene = stage ? static_cast<void*>(stage->GetSceneInstance()) : nullptr;
    return std::make_unique<CreatureFigure>(*creature, lookTarget, scene);
}

// Call this before CreateFigure, which takes the id returned here. An existing waypoint is
// destroyed first, so a second call leaks nothing, but the id from the first call then no longer
// names a waypoint.
ObjectId GameModePartyPicker::Environment::CreateLookTarget()
{
    DestroyLookTarget();
    LookTarget() = new CCWayPoint(InvalidObjectId);
    return LookTarget()->GetId();
}

void GameModePartyPicker::Environment::MoveLookTarget(const Math::Vector3f& position)
{
    if (CCWayPoint* target = LookTarget())
        target->SetPosition(position, true);
}

// The pointer is reset after the delete, so a repeated call deletes null, which does nothing, and
// MoveLookTarget sees that there is no target.
void GameModePartyPicker::Environment::DestroyLookTarget()
{
    delete LookTarget();
    LookTarget() = nullptr;
}

float GameModePartyPicker::Environment::GetStageAspect()
{
    return Ydrin::GetGraphics().GetMainSceneAspect();
}

bool GameModePartyPicker::Environment::GetScreenCamera(Graphics::PinholeCamera& camera)
{
    return OnScreen::GetActiveCamera(camera);
}

void GameModePartyPicker::Environment::GetCursor(int32_t& x, int32_t& y)
{
    Ydrin::GetInput().GetActionPoint(Ydrin::IInputSystem::CursorPositionAction, x, y);
}

int32_t GameModePartyPicker::Environment::CollectRayHits(CollisionQueryResult* results, int32_t capacity,
                                                          const Math::Vector3f& origin, const Math::Vector3f& direction,
                                                          uint32_t mask)
{
    // The rays run in the stage's own physics scene, which is handed to the query explicitly. With
    // no stage or no scene the count is 0 and the results array is left untouched.
    SharedCharacterStage* stage = GetStage();
    Physics::IPhysicsScene* scene = stage ? stage->GetPhysicsScene() : nullptr;
    if (!scene)
        return 0;
    CClientExoApp* app = App();
    auto* query = app ? dynamic_cast<WorldQuery*>(app->GetWorldQuery()) : nullptr;
    // Stands in when the application has no WorldQuery to offer. It is built once, the first time
    // a call gets this far, and kept for later calls.
    static WorldQuery plainQuery;
    WorldQuery& rays = query ? *query : plainQuery;
    // One result per object: a figure's selection volume and its body are one hit.
    return rays.CollectRayHits(results, capacity, origin, direction, mask, false, scene);
}

double GameModePartyPicker::Environment::GetTime()
{
    // Converted to double before the division so that the fraction survives: 2500 ticks give 2.5.
    return static_cast<double>(Client::GetTickCount()) / 1000.0;
}

// Each object goes into the event slot that matches its place in the list, so the first is slot 0
// and the caller's order matters to the scripts that read it.
void GameModePartyPicker::Environment::SendModuleEvent(int32_t eventType, const std::vector<ObjectId>& objects)
{
    CClientExoApp* app = App();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // The test of the master comes first for a reason: it can only be set if the application was
    // found, so the application can be used without a test of its own from here on.
    if (!master || app->GetModuleId() == InvalidObjectId)
        return;
    const ObjectId module = app->GetModuleId();
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    event->SetCreator(module);
    for (size_t i = 0; i < objects.size(); ++i)
        event->SetObjectId(static_cast<int32_t>(i), objects[i]);
    // The queue takes ownership, so the event must be filled in completely before this and not
    // used after it.
    master->QueueScriptEventNow(std::move(event), module, module);
}

bool GameModePartyPicker::Environment::IsFadeScreenWaiting()
{
    // The fade movie reports the end of its fade through the screen's flag; a fade screen that
    // never reports it is waited out to the mode's time limit.
    CClientExoApp* app = App();
    // Without an interface, or with the fade screen absent or not shown, the answer is false and
    // the picker is not held up.
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    return gui && gui->HasScreen(FadeScreen) && gui->IsScreenShown(FadeScreen) &&
           !gui->GetScreenFlag(FadeScreen, YDString(u"FadeComplete"), false);
}

bool GameModePartyPicker::Environment::IsCursorOverInterface()
{
    CClientExoApp* app = App();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    return gui && gui->IsCursorOverInterface();
}

void GameModePartyPicker::Environment::PlayInterfaceSound(const YDString& name, int32_t category)
{
    CClientExoApp* app = App();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->PlayInterfaceSound(name, category);
}

// Advances the LOD recycler, the effects and the stage for one frame. Effects move only if the
// manager in use is a WorldVisualEffectManager, and the stage's update takes no time step.
void GameModePartyPicker::Environment::UpdateWorld(float frameSeconds)
{
    ILodRecycler::Get().Update(frameSeconds);
    if (auto* effects = dynamic_cast<WorldVisualEffectManager*>(&VisualEffectManager::GetInstance()))
        effects->Update(frameSeconds, false);
    if (SharedCharacterStage* stage = GetStage())
        stage->Update();
}
