#pragma once
// Console::IConsole: the developer console as the rest of the system sees it (the window layer,
// the script commands, the renderer and the tools reach it through Console::GetConsole).
//
// Every text result (of Execute, ExecuteStream, OnChar) is one string owned by the console and
// overwritten by the next such call: callers that keep a result copy it first.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <iosfwd>

namespace Console
{
class IConsole
{
public:
    virtual ~IConsole() = default;

    // Binds a command to a character typed while the console is closed. False for an empty
    // command or a character that already has one.
    virtual bool BindKey(char16_t character, const YDBase::YDString& command) = 0;
    // False when the character has no binding.
    virtual bool UnbindKey(char16_t character) = 0;
    virtual const YDBase::YDString& OnChar(char16_t character) = 0;
    // Runs one line: "[...]" groups are run first and replaced by their results, then the first
    // word names the function and the rest is its argument text. Unless quiet, the result (or the
    // error for an unknown function) is shown on top line 1.
    virtual const YDBase::YDString& Execute(const YDBase::YDString& line, bool quiet) = 0;
    // Runs every line of the stream; unless quiet each is shown with its result from top line 3.
    virtual const YDBase::YDString& ExecuteStream(std::wistream& stream, bool quiet) = 0;
    // An earlier (backwards) or later history line into the input; nothing while closed.
    virtual void StepHistory(bool backwards) = 0;
    // Registered names beginning with the word, case-blind, in registry order. The list belongs
    // to the console and is refilled by the next call.
    virtual const YDBase::YDDynArray<YDBase::YDString>& GetCompletions(const YDBase::YDString& word) = 0;
    // The font's line height in pixels; 0 without a font.
    virtual int32_t GetLineHeight() const = 0;
    virtual bool SetScreenHeight(int32_t pixels) = 0;
    // Hidden, nothing is drawn or aged.
    virtual void SetHidden(bool hidden) = 0;
    // A text at pixel (x, y) for `seconds`; its id, or -1 for an empty text.
    virtual int32_t AddTimedText(const YDBase::YDString& text, int32_t x, int32_t y, float seconds) = 0;
    // Puts the text on the board one screen line per line feed; the number of lines used.
    virtual int32_t PrintAtLine(const YDBase::YDString& text, int32_t line, bool fromBottom, float seconds) = 0;
    // Kept for the caller; the console never reads it.
    virtual void SetUserData(int32_t value) = 0;
};
}
