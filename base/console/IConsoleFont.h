#pragma once
// Console::IConsoleFont: what the console needs of the screen font that draws its texts. The
// renderer's font implements it and hands itself to the console; the console never owns it.
// Texts are queued between Begin and Draw, so a frame costs one begin, one add per text and one
// draw.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Console
{
struct ConsoleColour;

class IConsoleFont
{
public:
    virtual ~IConsoleFont() = default;

    // Queues one text at pixel (x, y) in the colour's 0 to 255 channels; an empty text is ignored.
    virtual void AddText(const YDBase::YDString& text, int32_t x, int32_t y, const ConsoleColour& colour) = 0;
    // Empties the queue; the frame's texts follow it.
    virtual void Begin() = 0;
    // Draws the queued texts with the render context the renderer handed to the console.
    virtual void Draw(void* renderContext) = 0;
    // Stores the screen height; false, and nothing changed, for a height below 1.
    virtual bool SetScreenHeight(int32_t pixels) = 0;
    virtual uint32_t GetLineHeight() const = 0;
    virtual int32_t GetScreenHeight() const = 0;
};
}
