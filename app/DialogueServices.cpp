// The program's conversations: placed objects make the dialogue mode's payload through the story
// side, and the game-mode controller makes its mode 4 with the world the program has: the camera
// rig, the placed objects and creatures with their look controllers, the module's journal, the
// rules tables, the talk table, the input contexts, the front end's scene aspect, the renderer's
// transient frame-buffer effects (the depth of field), the level-of-detail manager and the per-
// frame AI list (the hostile creatures hidden while the conversation runs). What has no owner yet
// (voice-over playing, the animation banks, the screens, an object resuming its command) keeps
// the mode's do-nothing defaults; the fading placeables need nothing here, as the game layer
// gives the scene camera no fade while mode 4 runs.

#include "app/DialogueServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/ILodRecycler.h"
#include "client/GameModeData.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameModeDialog.h"
#include "gamemodes/GameModes.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "base/log/Log.h"
#include "script/ai/CPerFrameAIMaster.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "script/data/CScriptEvent.h"
#include "story/conversation/CConversation.h"
#include "story/journal/Journal.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/HeadTrackingController.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Quellmoor
{
namespace
{
CCObject* DialoguePlacedObject(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

CCCreature* DialogueCreature(ObjectId id)
{
    CCObject* placed = DialoguePlacedObject(id);
    return placed ? placed->AsCreature() : nullptr;
}

Journal* DialogueJournal()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetJournal() : nullptr;
}

// The input context the bindings of a running conversation answer to.
constexpr const char16_t* DialogueInputContext = u"GameModeDialog";
// The look-at slot of conversations, shared with ambient lines: a conversation's look replaces an
// ambient one, and scripts keep the other slot.
constexpr int32_t DialogueLookAtSlot = 1;
// Steps of 1000 seconds settle every pending level-of-detail decision; a model that keeps loading
// must not hold the frame for ever.
constexpr float DialogueLodStepSeconds = 1000.0f;
constexpr int32_t DialogueLodStepLimit = 16;

class ProgramDialogueWorld final : public GameModeDialog::Environment
{
public:
    explicit ProgramDialogueWorld(GameCamera* rig) : m_rig(rig) {}

    const C2DASource* GetRulesTable(int32_t table) override
    {
        const CRules* rules = CRules::GetInstance();
        const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
        return manager ? manager->GetTable(table) : nullptr;
    }
    YDBase::YDString GetTalkText(uint32_t stringId) override
    {
        const TlkString text(stringId);
        return text.HasText() ? text.GetText() : YDBase::YDString();
    }

    // The conversation is framed 16:9 on a wider screen.
    void LimitView(bool limited) override
    {
        if (limited)
            Ydrin::GetGraphics().EnableAspectLetterbox();
        else
            Ydrin::GetGraphics().DisableAspectLetterbox();
    }

    void SetInputContext(bool active) override
    {
        const YDBase::YDString name(DialogueInputContext);
        if (active)
            Ydrin::GetInput().AddInputContext(name);
        else
            Ydrin::GetInput().RemovePendingInputContext(name);
        QM_LOG(General, u"Dialogue: input context \"%ls\" %ls", name.c_str(), active ? u"on" : u"off");
    }

    // --- the frame ---
    float GetAspectRatio() override { return Ydrin::GetGraphics().GetMainSceneAspect(); }
    void SetDepthOfField(bool on) override
    {
        Renderer::FrameBufferEffect* effect = DepthOfField();
        if (!effect)
            return;
        Renderer::FrameBufferEffectList& transient = Renderer::GetTransientEffects();
        if (on && !transient.Contains(effect))
            transient.Add(effect, true);
        else if (!on)
            transient.Remove(effect);
    }
    void SetDepthOfFieldParameter(const YDBase::YDString& name, float value) override
    {
        Renderer::FrameBufferEffect* effect = DepthOfField();
        Renderer::FrameBufferResource* resource = effect ? effect->FindResource(name) : nullptr;
        if (resource && resource->type == Renderer::FBResourceFloat32)
            static_cast<Renderer::FBFloat32Resource*>(resource)->SetValue(value);
    }
    void StepLevelOfDetail() override
    {
        ILodRecycler& lod = ILodRecycler::Get();
        lod.Update(DialogueLodStepSeconds);
        for (int32_t step = 1; step < DialogueLodStepLimit && lod.IsLoadingSeen(); ++step)
            lod.Update(DialogueLodStepSeconds);
    }

    // --- the party around a conversation ---
    void RefreshPartyForConversation() override
    {
        if (CCParty* party = Party())
            party->ClearMemberStamps();
    }
    void RestorePartyPositions() override
    {
        if (CCParty* party = Party())
            party->SnapMembersToFormation();
    }

    // --- the camera rig ---
    bool HasCamera() override { return m_rig != nullptr; }
    void GetCamera(Math::Vector3f& position, Math::Quaternion& orientation, float& zoom) override
    {
        if (!m_rig)
            return;
        position = m_rig->position;
        orientation = m_rig->orientation;
        zoom = m_rig->fov;
    }
    void SetCamera(const Math::Vector3f& position, const Math::Quaternion& orientation) override
    {
        if (!m_rig)
            return;
        m_rig->position = position;
        m_rig->orientation = orientation;
    }
    void SetCameraZoom(float zoom) override
    {
        if (m_rig)
            m_rig->fov = zoom;
    }
    void CameraLookAt(ObjectId object, const Math::Vector3f& offset) override
    {
        if (m_rig)
            m_rig->StartLookAt(object, offset);
    }
    void ClearCameraLookAt() override
    {
        if (m_rig)
            m_rig->StartLookAt(InvalidObjectId, Math::Vector3f(0.0f, 0.0f, 0.0f));
    }
    void ResetCamera() override
    {
        if (m_rig)
            m_rig->Reset();
    }

    // --- objects ---
    ObjectId GetPlayerCreature() override
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        return app ? app->GetPlayerCreatureId() : InvalidObjectId;
    }
    ObjectId GetFocusCreature() override
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        CCParty* party = app ? app->GetPlayerParty() : nullptr;
        return party ? party->GetFocusCreatureId() : InvalidObjectId;
    }
    bool IsCreature(ObjectId object) override { return DialogueCreature(object) != nullptr; }
    bool GetPosition(ObjectId object, Math::Vector3f& position) override
    {
        const CCObject* placed = DialoguePlacedObject(object);
        if (placed)
            position = placed->GetPositionValue();
        return placed != nullptr;
    }
    bool GetFacing(ObjectId object, Math::Vector3f& facing) override
    {
        const CCObject* placed = DialoguePlacedObject(object);
        if (!placed)
            return false;
        const Math::Vector4f& f = placed->GetFacing();
        facing = Math::Vector3f(f.x, f.y, f.z);
        return true;
    }
    bool GetEyeOffset(ObjectId creature, Math::Vector3f& offset) override
    {
        CCCreature* found = DialogueCreature(creature);
        if (!found)
            return false;
        Math::Vector3f eye;
        found->GetEyePosition(eye);
        offset = eye - found->GetPositionValue();
        return true;
    }
    uint32_t GetNameStringId(ObjectId object) override
    {
        const CCObject* placed = DialoguePlacedObject(object);
        return placed ? placed->GetName().GetStringId() : TlkString::NoStringId;
    }
    void StopMovement(ObjectId creature) override
    {
        if (CCCreature* found = DialogueCreature(creature))
            found->GetMovementController().Stop();
    }
    void ClearCommands(ObjectId object) override
    {
        if (CCObject* placed = DialoguePlacedObject(object))
            placed->ClearAllCommands(true, false);
    }
    void PlayAnimation(ObjectId creature, int32_t animation, float speed, float blend, int32_t reset) override
    {
        if (CCCreature* found = DialogueCreature(creature))
            found->PlayAnimation(animation, speed, blend, reset);
    }
    void FaceTowards(ObjectId creature, ObjectId target) override
    {
        CCCreature* found = DialogueCreature(creature);
        const CCObject* other = DialoguePlacedObject(target);
        if (!found || !other || other == found)
            return;
        const Math::Vector3f direction = other->GetPositionValue() - found->GetPositionValue();
        if (direction.x * direction.x + direction.y * direction.y > 1e-8f)
            found->TurnToDirection(Math::Vector3f(direction.x, direction.y, 0.0f));
    }
    void LookAt(ObjectId creature, ObjectId target) override
    {
        CCCreature* found = DialogueCreature(creature);
        if (!found)
            return;
        found->SetLookAtTarget(target, DialogueLookAtSlot);
        // What the controller took, read back: a creature never looks at itself.
        QM_LOG(General, u"Dialogue: %d looks at %d", static_cast<int32_t>(creature),
               static_cast<int32_t>(found->GetHeadTrackingController().GetTargetId(DialogueLookAtSlot)));
    }
    // The listener holds still while the speaker talks and moves again for a line's cutscene.
    void SetAnimationSpeed(ObjectId creature, float factor) override
    {
        if (CCCreature* found = DialogueCreature(creature))
            found->SetAnimationSpeed(factor, 0);
    }
    // Living hostile creatures that the per-frame AI runs and that are switched on.
    std::vector<ObjectId> GetActiveHostileCreatures() override
    {
        std::vector<ObjectId> hostile;
        CClientExoApp* app = CClientExoApp::GetInstance();
        const auto* master = app ? dynamic_cast<const AI::CPerFrameAIMaster*>(app->GetPerFrameAI()) : nullptr;
        if (!master)
            return hostile;
        for (const ObjectId id : master->GetUpdateList())
        {
            CCCreature* found = DialogueCreature(id);
            if (found && !found->IsDead() && found->IsHostile() && found->IsActive() &&
                !found->GetDeactivateAfterAnimation() &&
                std::find(hostile.begin(), hostile.end(), id) == hostile.end())
                hostile.push_back(id);
        }
        return hostile;
    }
    void PostSpeakerEvent(ObjectId speaker) override
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        CCModule* module = app ? app->GetModule() : nullptr;
        Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
        if (!module || !master)
            return;
        auto event = std::make_unique<CScriptEvent>();
        event->SetEventType(GameModeDialog::SpeakerEvent);
        event->SetCreator(speaker);
        event->SetTarget(module->GetId());
        event->SetObjectId(0, speaker);
        master->QueueScriptEventNow(std::move(event), speaker, module->GetId());
    }
    void ReleaseBlockedCreature(ObjectId creature) override
    {
        if (CCCreature* found = DialogueCreature(creature))
            found->GetMovementController().SetSuspended(false);
    }
    void SetActive(ObjectId object, bool active) override
    {
        if (CCObject* placed = DialoguePlacedObject(object))
            placed->SetActive(active);
    }

    // --- the conversation history of the module's journal ---
    void BeginConversationRecord() override
    {
        if (Journal* journal = DialogueJournal())
            journal->BeginConversationRecord();
    }
    void AddConversationLine(uint32_t speakerName, uint32_t text) override
    {
        if (Journal* journal = DialogueJournal())
            journal->AddConversationLine(speakerName, text);
    }
    void AddPlayerConversationLine(uint32_t text) override
    {
        if (Journal* journal = DialogueJournal())
            journal->AddPlayerConversationLine(text);
    }

    ~ProgramDialogueWorld() override
    {
        if (m_depthOfField)
        {
            Renderer::GetTransientEffects().Remove(m_depthOfField);
            Renderer::SetFrameBufferNodeActive(m_depthOfField, false);
            delete m_depthOfField;
        }
    }
    ProgramDialogueWorld(const ProgramDialogueWorld&) = delete;
    ProgramDialogueWorld& operator=(const ProgramDialogueWorld&) = delete;

private:
    static CCParty* Party()
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        return app ? app->GetPlayerParty() : nullptr;
    }

    // The first effect of "qm_dof", loaded on first use; null when the file gives none. It joins
    // the renderer's transient effects while a line without a cutscene is shown.
    Renderer::FrameBufferEffect* DepthOfField()
    {
        if (!m_depthOfFieldLoaded)
        {
            m_depthOfFieldLoaded = true;
            m_depthOfField = Renderer::LoadFirstFrameBufferEffect(YDBase::YDString(u"qm_dof"));
            // Loaded effects start switched off; this one shows whenever it is in the list.
            if (m_depthOfField)
                Renderer::SetFrameBufferNodeActive(m_depthOfField, true);
            else
                QM_LOG(Warning, u"Dialogue: no depth of field effect in \"qm_dof\"; conversations show without it");
        }
        return m_depthOfField;
    }

    GameCamera* m_rig;
    Renderer::FrameBufferEffect* m_depthOfField = nullptr;
    bool m_depthOfFieldLoaded = false;
};
}

GameModeData* CreateConversationData(ObjectId speaker, ObjectId listener, const YDBase::YDString& conversation,
                                     bool slideShow)
{
    return GameModeDialogData::CreateForConversation(speaker, listener, conversation, slideShow ? 1 : 0);
}

void InstallDialogueServices()
{
    SetDialogModeFactory([](GameCamera* rig) -> std::unique_ptr<GameMode> {
        return std::make_unique<GameModeDialog>(rig, std::make_unique<ProgramDialogueWorld>(rig));
    });
}

void UninstallDialogueServices()
{
    SetDialogModeFactory(nullptr);
}
}
