// The program's conversations: placed objects make the dialogue mode's payload through the story
// side, and the game-mode controller makes its mode 4 with the world the program has: the camera
// rig, the placed objects and creatures, the module's journal, the rules tables and the talk
// table. What has no owner yet (voice-over playing, the animation banks, the screens, the frame-
// buffer effects) keeps the mode's do-nothing defaults.

#include "app/DialogueServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameModeDialog.h"
#include "gamemodes/GameModes.h"
#include "gamemodes/camera/GameCamera.h"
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

#include <memory>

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

private:
    static CCParty* Party()
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        return app ? app->GetPlayerParty() : nullptr;
    }

    GameCamera* m_rig;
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
