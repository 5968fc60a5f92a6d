#include "base/console/ConsoleString.h"

#include <atomic>

namespace Console
{
namespace
{
std::atomic<int32_t> s_nextId{0};
}

ConsoleString::ConsoleString(const YDBase::YDString& text, float seconds)
    : m_text(text),
      m_timeLeft(seconds),
      m_fadeTime(seconds < FadeSeconds ? seconds : FadeSeconds),
      m_id(s_nextId.fetch_add(1, std::memory_order_relaxed))
{
}

bool ConsoleString::Update(float elapsed)
{
    m_timeLeft -= elapsed;
    if (m_text.IsEmpty())
        return false;

    if (m_timeLeft >= FadeSeconds)
    {
        m_colour = FullColour;
    }
    else
    {
        // A text shown for no time has no fade to run: it is either still whole or gone. Dividing
        // by its zero fade time would draw it with a colour of not-a-number.
        float t;
        if (m_fadeTime > 0.0f)
            t = m_timeLeft / m_fadeTime;
        else
            t = m_timeLeft >= 0.0f ? 1.0f : -1.0f;

        if (t < 0.0f)
        {
            m_colour = FadedColour;
        }
        else
        {
            if (t > 1.0f)
                t = 1.0f;
            const float u = 1.0f - t;
            m_colour.r = FullColour.r * t + FadedColour.r * u;
            m_colour.g = FullColour.g * t + FadedColour.g * u;
            m_colour.b = FullColour.b * t + FadedColour.b * u;
            m_colour.a = FullColour.a * t + FadedColour.a * u;
        }
    }
    return m_timeLeft >= 0.0f;
}
}
