#include "gui/screens/GUIDebugOptions.h"

#include "client/CClientOptions.h"
#include "client/options/DebugOptions.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/MemberIterator.h"

QM_DEFINE_GAME_MESSAGES(QM_DEBUG_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIDebugOptions, GUIScene)

GUIDebugOptions::GUIDebugOptions()
    : GUIScene(YDBase::YDString(u"DebugOptions"), YDBase::YDString(u"DebugOptions"), 8, 0, 0)
{
    InitClass();
    MessageCatalogue::GetInterfaceCatalogue().Register<TestMessage>();
}

void GUIDebugOptions::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIDebugOptions, TestMessage>(&GUIDebugOptions::HandleMessage);
}

void GUIDebugOptions::Show()
{
    GUIScene::Show();
    Movie* movie = MovieManager::GetInstance().FindMovie(GetFileName());
    CClientOptions* live = GetLiveClientOptions();
    if (!movie || !live)
        return;
    DebugOptions& switches = live->GetDebugOptions();
    const YDBase::YDString toggle(u"DebugOptions.AddToggle");
    const YDBase::YDString slider(u"DebugOptions.AddSlider");
    for (SmartData::MemberIterator it(&switches); it.IsValid(); it.Next())
    {
        const YDBase::YDString name = it.CurrentName();
        SmartData::IAttribute* value = it.Current();
        const void* type = value->TypeId();
        if (type == SmartData::BoolAttribute::StaticTypeId())
            movie->Invoke(toggle, {name, value->AsFloat() != 0.0f});
        else if (type == SmartData::IntAttribute::StaticTypeId() || type == SmartData::FloatAttribute::StaticTypeId())
        {
            const auto [minimum, maximum] = switches.GetSliderRange(name);
            movie->Invoke(slider, {name, static_cast<double>(value->AsFloat()), static_cast<double>(minimum),
                                   static_cast<double>(maximum)});
        }
    }
}

void GUIDebugOptions::Hide()
{
    GUIScene::Hide();
    if (CClientOptions* live = GetLiveClientOptions())
        live->HandleMessage(CommitOptionsMessage());
}

bool GUIDebugOptions::HandleMessage(const TestMessage&)
{
    return true;
}
}
