// The module as the AI masters see it: the owner of the timed events addressed to the module, the
// per-frame area step and the listener forwards that reach it.
#include "client/module/CCModule.h"

#include "client/CClientExoApp.h"
#include "script/ai/AIEventPayload.h"
#include "script/data/CScriptEvent.h"

void CCModule::HandleAIEvent(int32_t eventId, ObjectId, void* payload, uint32_t, uint32_t)
{
    AI::DeliverToEventOwner(eventId, payload, GetId(), CClientExoApp::GetVirtualMachine(),
                            CClientExoApp::GetClientVirtualMachine(),
                            [this](CScriptEvent* event) { RunEventScripts(event); });
}

void CCModule::AIFrameStep()
{
    StepAreaUpdate();
}

void CCModule::HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded)
{
    // A script of the forward may itself be forwarded to: put back what was there.
    CDataArrays* previous = m_forwardedEvent;
    m_forwardedEvent = forwarded;
    RunEventScripts(event);
    m_forwardedEvent = previous;
}
