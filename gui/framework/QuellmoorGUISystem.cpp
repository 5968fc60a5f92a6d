#include "gui/framework/QuellmoorGUISystem.h"

#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUISystem, Messages::MessageReceiver)

void GUISystem::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUISystem, Messages::Message>(&GUISystem::HandleMessage);
}

GUISystem::GUISystem()
{
    InitClass();
}

GUISystem* GUISystem::Clone() const
{
    return new GUISystem(*this);
}

void GUISystem::Update(float /*frameSeconds*/, float /*realFrameSeconds*/, bool /*paused*/)
{
    Messages::MessageManager::GetInstance().DrainQueue();
}

bool GUISystem::HandleMessage(const Messages::Message& /*message*/)
{
    return false;
}
}
