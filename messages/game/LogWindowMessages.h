#pragma once
// GUI::PrintToLogWindowMessage: a line for the interface's log window, sent to the game's GUI
// system. The second text names the window's channel (empty: the default one); the flag is set by
// every sender there is.

#include "messages/core/Message.h"

#include "base/text/YDString.h"

#include <utility>

namespace GUI
{
class PrintToLogWindowMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(PrintToLogWindowMessage)

public:
    PrintToLogWindowMessage() = default;
    PrintToLogWindowMessage(YDBase::YDString text, YDBase::YDString secondText, bool flag)
        : text(std::move(text)), secondText(std::move(secondText)), flag(flag)
    {
    }
    PrintToLogWindowMessage(const PrintToLogWindowMessage&) = default;
    PrintToLogWindowMessage& operator=(const PrintToLogWindowMessage&) = default;

    YDBase::YDString text;
    YDBase::YDString secondText;
    bool flag = true;
};
}
