// The game layer as the command sets see it: the clock of the game layer, objects by id through the
// typed lookups, and the AI master's script trace.
#include "client/CClientExoApp.h"

#include "world/core/CGameObject.h"

uint32_t CClientExoApp::GetTickCount()
{
    return Client::GetTickCount();
}

bool CClientExoApp::DescribeObject(int32_t objectId, ScriptObjectDescription& out)
{
    CGameObject* object = GetGameObject(objectId);
    if (!object)
        return false;
    out = ScriptObjectDescription{};
    out.objectType = static_cast<int32_t>(object->GetObjectType());
    out.placed = GetCCObjectByObjectId(objectId) != nullptr;
    // Tags and names belong to the placed objects; the base object has neither, so both stay empty
    // until the object layer answers for them.
    return true;
}

void CClientExoApp::TraceScriptStarted(const YDBase::YDString& scriptName)
{
    if (m_aiMaster)
        m_aiMaster->TraceScript(scriptName);
}
