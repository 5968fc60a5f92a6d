#pragma once
// GUI::GUIMessage, the base of the interface's console, log and script messages, which no receiver
// of the interface handles: a handler for the base alone takes the whole family.
//
// GUI::PrintToLogWindowMessage: a line for the interface's log window, sent to the game's GUI
// system. The second text names the window's channel (empty: the default one); the flag is set by
// every sender there is.

#include "messages/core/GameMessageClass.h"

#include "base/text/YDString.h"

#include <utility>

namespace GUI
{
class GUIMessage : public Messages::GameMessage
{
public:
    static MessageTypeRecord& StaticTypeRecord();
    MessageTypeRecord& GetTypeRecord() const override;
    void InitClass() override;
    void RegisterMessageHandlers() override;

protected:
    GUIMessage() = default;
    GUIMessage(const GUIMessage&) = default;
    GUIMessage& operator=(const GUIMessage&) = default;
};

class PrintToLogWindowMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(PrintToLogWindowMessage)

public:
    PrintToLogWindowMessage(YDBase::YDString text, YDBase::YDString secondText, bool flag = true)
        : text(std::move(text)), secondText(std::move(secondText)), flag(flag)
    {
    }
    void ReadArguments(Messages::DataStream& stream) override;

    YDBase::YDString text;
    YDBase::YDString secondText;
    bool flag = true;
};
}
