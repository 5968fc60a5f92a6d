// The running game's answers to a cutscene: its documents from the resource manager, the module's
// area and the renderer's current scene, the placed objects and the party through the client, the
// models from the animation side's factory, and the rules tables.

#include "story/cutscene/Cutscene.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "story/conversation/CConversation.h"
#include "world/areas/CCParty.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

namespace YD
{
namespace
{
// Movie capture plays cutscenes at this rate.
constexpr float CaptureFrameRate = 30.0f;

CCObject* PlacedObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && id != InvalidObjectId ? app->GetCCObjectByObjectId(id) : nullptr;
}

C2DAManager* RulesManager()
{
    const CRules* rules = CRules::GetInstance();
    return rules ? rules->GetManager() : nullptr;
}
}

float Cutscene::Environment::GetForcedFrameRate()
{
    const YDWinApp* app = YDWinApp::Get();
    return app && app->IsCaptureMovie() ? CaptureFrameRate : 0.0f;
}

bool Cutscene::Environment::RequestDocument(const YDBase::YDString& name, uint32_t priority, bool wait, Document& out)
{
    out = Document();
    out.handle = wait ? YDResMan::RequestResourceAndWait(name, priority) : YDResMan::RequestResource(name, priority);
    if (out.handle.IsEmpty() || (wait && !out.handle.GetData()))
    {
        out = Document();
        return false;
    }
    return true;
}

bool Cutscene::Environment::HasArea()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module && module->GetCurrentArea();
}

Graphics::ISceneInstance* Cutscene::Environment::GetScene()
{
    Ydrin::IGraphicsInternal* graphics = Ydrin::GetAppServices().graphics;
    return graphics ? graphics->GetCurrentScene() : nullptr;
}

bool Cutscene::Environment::HasClient()
{
    return CClientExoApp::GetInstance() != nullptr;
}

int32_t Cutscene::Environment::GetObjectType(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? static_cast<int32_t>(placed->GetObjectType()) : 0;
}

YDBase::YDString Cutscene::Environment::GetTag(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? placed->GetTag() : YDBase::YDString();
}

ObjectId Cutscene::Environment::GetPartyLeader()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? party->GetLeaderId() : InvalidObjectId;
}

bool Cutscene::Environment::GetPlacement(ObjectId object, Math::Vector3f& position, Math::Vector3f& facing)
{
    const CCObject* placed = PlacedObject(object);
    if (!placed)
        return false;
    position = placed->GetPositionValue();
    const Math::Vector4f& f = placed->GetFacing();
    facing = Math::Vector3f(f.x, f.y, f.z);
    return true;
}

void Cutscene::Environment::SetPlacement(ObjectId object, const Math::Vector3f& position, const Math::Vector3f& facing)
{
    CCObject* placed = PlacedObject(object);
    if (!placed)
        return;
    placed->SetPosition(position, true);
    placed->SetOrientation(facing);
}

IAnimatedModel* Cutscene::Environment::GetObjectModel(ObjectId object)
{
    const CCObject* placed = PlacedObject(object);
    return placed ? placed->GetAnimatedModel() : nullptr;
}

void Cutscene::Environment::PrepareCreature(ObjectId object)
{
    CConversation::RunningGame().PrepareCreature(object);
}

void Cutscene::Environment::RestoreCreature(ObjectId object)
{
    CConversation::RunningGame().RestoreCreature(object, -1);
}

CConversation* Cutscene::Environment::GetTagResolver()
{
    // Only its speaker resolution is used: it opens no file and takes no participant.
    static CConversation* resolver = new CConversation();
    return resolver;
}

std::unique_ptr<IAnimatedModel> Cutscene::Environment::CreateModel(const YDBase::YDString& name, IAnimatedModel* parent)
{
    std::unique_ptr<IAnimatedModel> model = MakeAnimatedModel();
    if (!model || !model->LoadByName(InvalidObjectId, name, Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion()))
        return nullptr;
    if (parent)
        parent->AttachChild(*model);
    return model;
}

void Cutscene::Environment::AddToScene(IAnimatedModel& model)
{
    model.AttachToScene(GetScene());
}

void Cutscene::Environment::RemoveFromScene(IAnimatedModel& model)
{
    model.DetachFromScene();
}

const C2DASource* Cutscene::Environment::GetRulesTable(int32_t table)
{
    const C2DAManager* manager = RulesManager();
    return manager ? manager->GetTable(table) : nullptr;
}

const C2DASource* Cutscene::Environment::GetRulesTableByName(const YDBase::YDString& name)
{
    const C2DAManager* manager = RulesManager();
    return manager ? manager->GetTableByName(name) : nullptr;
}
}
