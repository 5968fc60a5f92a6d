/*
 * Fills the debug movie from the live options and commits them on closing. Show walks the members
 * of the options object and picks a toggle or a slider by each member's attribute type, so a new
 * bool, int or float switch appears without a change here. Hide hands the commit message straight
 * to the options object.
 */
#include "gui/screens/GUIDebugOptions.h"

#include "client/CClientOptions.h"
#include "client/options/DebugOptions.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/MemberIterator.h"
#include "platform/flash/GFx.h"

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

bool GUIDebugOptions::Show()
{
    const bool shown = GUIScene::Show();
    // The movie is looked up only after the base Show. Without a movie or live options the list
    // stays unfilled, but the base result is still returned.
    ScaleformMovie* movie = FindMovie();
    CClientOptions* live = GetLiveClientOptions();
    if (!movie || !live)
        return shown;
    DebugOptions& switches = live->GetDebugOptions();
    for (SmartData::MemberIterator it(&switches); it.IsValid(); it.Next())
    {
        // The name stays in a local because its c_str() pointer has to last until Invoke returns.
        const YDBase::YDString name = it.CurrentName();
        SmartData::IAttribute* value = it.Current();
        const void* type = value->TypeId();
        if (type == SmartData::BoolAttribute::StaticTypeId())
        {
            const KitValue arguments[2] = {KitValue::Wide(name.c_str()), KitValue::Bool(value->AsFloat() != 0.0f)};
            movie->Invoke("DebugOptions.AddToggle", nullptr, arguments, 2);
        }
        else if (type == SmartData::IntAttribute::StaticTypeId() || type == SmartData::FloatAttribute::StaticTypeId())
        {
            // A switch at 3 with a range of 0 to 10 is sent as name, 3, 0, 10; members of other
            // types are skipped.
            const auto [minimum, maximum] = switches.GetSliderRange(name);
            const KitValue arguments[4] = {KitValue::Wide(name.c_str()),
                                           KitValue::Number(static_cast<double>(value->AsFloat())),
                                           KitValue::Number(static_cast<double>(minimum)),
                                           KitValue::Number(static_cast<double>(maximum))};
            movie->Invoke("DebugOptions.AddSlider", nullptr, arguments, 4);
        }
    }
    return shown;
}

void GUIDebugOptions::Hide()
{
    GUIScene::Hide();
    if (CClientOptions* live = GetLiveClientOptions())
        live->HandleMessage(CommitOptionsMessage());
}

// The value carried by the message is not used; the message is only reported as handled.
bool GUIDebugOptions::HandleMessage(const TestMessage&)
{
    return true;
}
}
