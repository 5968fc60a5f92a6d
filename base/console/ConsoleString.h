#pragma once
// Console::ConsoleString: a text on the console's board that lives for a set time and fades out
// over the end of its life.

#include "base/text/YDString.h"

#include <cstdint>

namespace Console
{
// Red, green, blue and alpha on a 0 to 255 scale, as the font takes them.
struct ConsoleColour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Opaque white, and the same white fully transparent: fading only moves alpha between them.
inline constexpr ConsoleColour FullColour{255.0f, 255.0f, 255.0f, 255.0f};
inline constexpr ConsoleColour FadedColour{255.0f, 255.0f, 255.0f, 0.0f};

// How long before its end a text starts to fade.
inline constexpr float FadeSeconds = 5.0f;

class ConsoleString
{
public:
    // The id comes from a process-wide counter, so ids stay unique across the whole run.
    ConsoleString(const YDBase::YDString& text, float seconds);
    virtual ~ConsoleString() = default;

    // Ages the text by `elapsed` seconds and recomputes its colour. False once the text is to go:
    // its time ran out, or it is empty.
    virtual bool Update(float elapsed);
    virtual const YDBase::YDString& GetText() const { return m_text; }
    virtual const ConsoleColour& GetColour() const { return m_colour; }
    virtual int32_t GetId() const { return m_id; }
    // A renewed text keeps its fade time, so it fades the same way again.
    virtual void SetTimeLeft(float seconds) { m_timeLeft = seconds; }
    virtual void SetText(const YDBase::YDString& text) { m_text = text; }

    float GetTimeLeft() const { return m_timeLeft; }
    float GetFadeTime() const { return m_fadeTime; }

private:
    YDBase::YDString m_text;
    float m_timeLeft;
    float m_fadeTime;
    ConsoleColour m_colour = FullColour;
    int32_t m_id;
};
}
