/*
 * Ties a placed object to the registries that know it, unties it again, and answers the basic
 * questions about its place, model and state. The constructor takes its id from the object
 * registry and publishes the attributes; the destructor leaves the tag table, the AI levels and
 * the level-of-detail list before it gives the id up. Parent, children and area are kept as ids
 * and looked up at each use, so one that is gone is simply not found. Tag and id together name the
 * entry in the module's tag table, so a change of either removes the entry first and adds it again
 * afterwards.
 */
#include "world/objects/CCObject.h"

#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/ILodRecycler.h"
#include "client/module/CCModule.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/VisualEffectManager.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t CommandTypeNoEffects = 38;

CCObject* PlacedObject(ObjectId id)
{
    CGameObject* object = nullptr;
    // Lookup answers 0 on success; any other result gives null here.
    return ObjectRegistry::Lookup(id, object) == 0 ? object->AsCCObject() : nullptr;
}
}

CCObject::CCObject(GameObjectType type, ObjectId requestedId)
    : CGameObject(type, requestedId), m_isVisualEffect(type == GameObjectType::VisualEffect),
      m_effects(std::make_unique<EffectList>())
{
    SetOwnEffectList(m_effects.get());
    // The registry's answer becomes the id, so callers must use GetId afterwards rather than the
    // id they asked for.
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    m_mapNoteVisible.SetValue(false);

    m_tagAttribute.Bind(&m_tag);
    m_headingAttribute.SetGetter(&m_headingOfFacing);
    // Every placed object publishes these: their ids are the compiler's, their names registered once.
    static constexpr SmartData::DeclaredName Names[] = {u"ID",         u"Tag",
                                                        u"Name",       u"WorldPositionX",
                                                        u"WorldPositionY", u"WorldOrientationY",
                                                        u"MapNoteVisible"};
    [[maybe_unused]] static const bool registered = SmartData::RegisterDeclaredNames(Names);
    // Paired with Names by position: the fourth name, WorldPositionX, belongs to the fourth entry.
    // A new attribute must go into both arrays at the same place.
    SmartData::IAttribute* const attributes[] = {&GetIdAttribute(),     &m_tagAttribute,       &m_nameAttribute,
                                                 &m_positionXAttribute, &m_positionYAttribute, &m_headingAttribute,
                                                 &m_mapNoteVisible};
    DeclareAttributes(Names, attributes);

    m_rootMotion = false;
}

CCObject::~CCObject()
{
    // Copied once for the whole teardown, which still needs the id after UnregisterId has run.
    const ObjectId id = GetId();
    RemoveTagFromModule();
    WorldObjectServices& services = WorldObjectServices::Get();
    services.StopAmbientDialogs(id);
    services.DropFloatingTexts(id);
    // A level that still lists the id would stop its walk there.
    if (GetAILevel() != -1)
        services.RemoveFromAILevels(*this);
    // The manager keeps ids only; one left behind would be scored until the next evaluation.
    if (TakesPartInLod())
        ILodRecycler::Get().RemoveObject(id);

    m_commands.ReleaseAll();
    ReleaseCommandNodeToSource(m_spareCommandNode);
    m_spareCommandNode = nullptr;
    ReleaseCommandNodeToSource(m_previousCommand);
    m_previousCommand = nullptr;
    m_actionState.ReleaseAll();

    m_currentEvent = nullptr;
    m_currentEventData.reset();
    m_forwardedEventData = nullptr;
    m_model.reset();
    // The mirror is rewritten straight after the model is freed, or its reader would keep a
    // dangling pointer.
    WriteModelMirror();

    // Effects are removed while their list still exists. The base then forgets its pointer to the
    // list before the list is freed.
    services.RemoveAllEffects(*this);
    SetOwnEffectList(nullptr);
    m_effects.reset();
    m_pendingProjectiles.reset();

    RemoveLinks();

    if (ObjectRegistry::IsAvailable())
    {
        if (m_inUpdateList)
        {
            services.RemoveFromUpdateList(id);
            m_inUpdateList = false;
        }
        m_areaId = InvalidObjectId;
        ObjectRegistry::UnregisterId(id);
    }

    m_timedLayers.clear();
    m_loopingLayers.clear();

    VisualEffectManager::GetInstance().RemoveEffectsOfObject(id, true);
    // The list of tracked ids is shared by the whole process and outlives the object, so the id
    // has to be taken out here.
    if (m_tracked)
        SetTracked(false);

    m_variables.Clear();
}

void CCObject::RemoveLinks()
{
    if (m_parentLink != InvalidObjectId)
    {
        if (CCObject* parent = PlacedObject(m_parentLink))
        {
            auto& siblings = parent->m_linkedChildren;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), GetId()), siblings.end());
        }
        m_parentLink = InvalidObjectId;
    }
    // Children are only unlinked, not destroyed. One that no longer resolves is skipped, and the
    // list is emptied in any case.
    for (const ObjectId childId : m_linkedChildren)
    {
        if (CCObject* child = PlacedObject(childId))
            child->m_parentLink = InvalidObjectId;
    }
    m_linkedChildren.clear();
}

bool CCObject::LinkChild(CCObject& child)
{
    // A child has at most one parent: an object already linked is refused until its old link is
    // removed, and so is the object itself.
    if (&child == this || child.m_parentLink != InvalidObjectId)
        return false;
    child.m_parentLink = GetId();
    m_linkedChildren.push_back(child.GetId());
    return true;
}

void CCObject::SetObjectId(ObjectId id)
{
    // Read first, because RemoveTagFromModule clears the flag. Going from id 5 to id 9, the entry
    // is removed under 5 and added under 9; after SetId the old entry could no longer be named.
    const bool entered = m_tagInModule;
    RemoveTagFromModule();
    SetId(id);
    if (entered)
        EnterTagInModule();
}

namespace
{
CCModule* RunningModule()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetModule() : nullptr;
}
}

void CCObject::EnterTagInModule()
{
    CCModule* module = RunningModule();
    if (!module)
        return;
    // A repeated call removes the earlier entry first, so the object is not listed twice. Without
    // a module the function has already returned with the flag unchanged, and a later call can
    // still enter the tag.
    if (m_tagInModule)
        module->RemoveObjectTag(m_tag, GetId());
    module->AddObjectTag(m_tag, GetId());
    m_tagInModule = true;
}

void CCObject::RemoveTagFromModule()
{
    if (!m_tagInModule)
        return;
    // Cleared even when no module is running any more, so that a later SetTag does not try to
    // enter the tag again.
    m_tagInModule = false;
    if (CCModule* module = RunningModule())
        module->RemoveObjectTag(m_tag, GetId());
}

void CCObject::GetTypeName(YDBase::YDString& out)
{
    CGameObject::GetTypeName(out);
    out += u" Tag:";
    out += m_tag;
}

// --- transform ------------------------------------------------------------------------------------

Math::Vector3f CCObject::GetPosition(ObjectId) const
{
    return m_position;
}

bool CCObject::IsWithinReach(ObjectId, const Math::Vector3f&)
{
    return true;
}

bool CCObject::GetApproachPosition(ObjectId, Math::Vector3f& out, bool)
{
    out = m_position;
    return true;
}

CCArea* CCObject::GetAreaObject()
{
    CGameObject* object = nullptr;
    if (m_areaId == InvalidObjectId || ObjectRegistry::Lookup(m_areaId, object) != 0)
        return nullptr;
    return object->AsArea();
}

bool CCObject::IsAreaReady()
{
    // The area's layout reports its readiness once areas stream their layouts.
    return false;
}

// --- model and animation ----------------------------------------------------------------------

void CCObject::SetAnimatedModel(std::unique_ptr<IAnimatedModel> model)
{
    // The assignment frees the previous model, so the mirror must follow at once. Passing null
    // removes the model but leaves m_modelCreated set.
    m_model = std::move(model);
    WriteModelMirror();
    if (m_model)
        m_modelCreated = true;
}

uint32_t CCObject::GetModelValue()
{
    return m_model ? m_model->GetModelValue() : 0;
}

void* CCObject::GetRenderObject()
{
    return m_model ? m_model->GetRenderObject() : nullptr;
}

void CCObject::CollectModels(std::vector<void*>& out)
{
    if (void* render = GetRenderObject())
        out.push_back(render);
}

void* CCObject::GetModelLayerState()
{
    return nullptr;
}

CCObject* CCObject::LookupObject(ObjectId id)
{
    // Before the game layer exists (tools, tests) the registry answers alone.
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetCCObjectByObjectId(id) : PlacedObject(id);
}

// --- events -------------------------------------------------------------------------------------

// Script events, listeners, timed events and effect reactions: CCObjectEvents.cpp.

// --- state --------------------------------------------------------------------------------------

void CCObject::SetName(const TlkString& name)
{
    m_nameAttribute.SetValue(name);
}

void CCObject::SetNameText(const YDBase::YDString& text)
{
    // The stored name is edited in place, so the observers have to be told by hand.
    m_nameAttribute.MutableValue().SetText(text);
    m_nameAttribute.NotifyChanged();
}

bool CCObject::SetTag(const YDBase::YDString& tag)
{
    // The refusal comes before anything is changed, so a refused object keeps its old tag and its
    // table entry.
    if (tag == YDBase::YDString(u"player") && !AcceptsPlayerTag())
        return false;
    // An object the module's tag table knows moves to its new tag there too.
    const bool entered = m_tagInModule;
    // Must run before SetValue, which overwrites m_tag through the bound attribute: the entry is
    // removed under the old tag and added under the new one.
    RemoveTagFromModule();
    m_tagAttribute.SetValue(tag);
    if (entered)
        EnterTagInModule();
    return true;
}

bool CCObject::IsTargetable()
{
    return IsEnabled() && IsEffectsActive() && IsInteractive();
}

// --- SEffectsHolder -----------------------------------------------------------------------------

const void* CCObject::GetEffectsTypeId()
{
    return &GetTypeRecord();
}

void CCObject::PlayAnimationForEffect(int32_t animation)
{
    PlayAnimation(animation, 1.0f, -2.0f, 1);
}

CCArea* CCObject::GetEffectsArea(Math::Vector3f& position, Math::Vector3f& orientation)
{
    // Position and facing are filled in even when the object stands in no area and null is
    // returned.
    position = m_position;
    orientation = Math::Vector3f(m_facing.x, m_facing.y, m_facing.z);
    return GetAreaObject();
}

int32_t CCObject::GetModelStateIndex()
{
    return m_model ? m_model->GetStateIndex() : -1;
}

bool CCObject::CanPlayEffectAnimation()
{
    return GetCurrentCommandType() != CommandTypeNoEffects;
}

bool CCObject::IsEffectsActive()
{
    return m_active && !m_deactivateAfterAnimation;
}

// --- save-game scope ----------------------------------------------------------------------------

namespace
{
bool g_writingSaveGame = false;
bool g_restoringSaveGame = false;
}

CCObject::SaveGameScope::SaveGameScope(bool writing, bool restoring)
    : m_previousWriting(g_writingSaveGame), m_previousRestoring(g_restoringSaveGame)
{
    // Both flags are replaced, not merged: a scope (false, true) inside a scope (true, false)
    // turns writing off until it ends. The destructor then puts back the saved pair, so scopes
    // must end in the reverse order of their start.
    g_writingSaveGame = writing;
    g_restoringSaveGame = restoring;
}

CCObject::SaveGameScope::~SaveGameScope()
{
    g_writingSaveGame = m_previousWriting;
    g_restoringSaveGame = m_previousRestoring;
}

namespace
{
const GameModeLoadingData* RunningLoadingJob()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetLoadingModeData() : nullptr;
}
}

bool CCObject::IsWritingSaveGame()
{
    // A scope can only add a yes: when its flag is false, a running job that saves object commands
    // still makes the answer true.
    if (g_writingSaveGame)
        return true;
    const GameModeLoadingData* job = RunningLoadingJob();
    return job && job->saveObjectCommands;
}

bool CCObject::IsRestoringSaveGame()
{
    if (g_restoringSaveGame)
        return true;
    // Null without an app or a loading job, and the answer is then false.
    const GameModeLoadingData* job = RunningLoadingJob();
    return job && job->loadObjectCommands;
}
