/*
 * Loads two frame-buffer effects by name and steers them by writing values into resources looked
 * up inside them. The resource pointers are found once in Load and are only valid as long as their
 * effect, so Unload clears both together. SetFadeTime compares the new time with the stored one to
 * decide when the fade enters or leaves the transient list, while SetBlurMode acts only when the
 * mode changes. Both setters store their value even when the effect is absent.
 */
#include "graphics/renderer/ScreenFadeController.h"

#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

namespace
{
using Renderer::FrameBufferEffect;
using Renderer::FrameBufferResource;

FrameBufferEffect* LoadFirstEffect(const char16_t* name)
{
    return Renderer::LoadFirstFrameBufferEffect(YDBase::YDString(name));
}

// Float resources take the value as their own, engine values have it written over; others are
// left alone.
void WriteFloat(FrameBufferResource* resource, float value)
{
    // Results of FindResource are passed in unchecked, so a name the effect does not have ends
    // here as a null and the write is skipped.
    if (!resource)
        return;
    if (resource->type == Renderer::FBResourceFloat32)
        static_cast<Renderer::FBFloat32Resource*>(resource)->SetValue(value);
    else if (resource->type == Renderer::FBResourceYdrin)
        static_cast<Renderer::FBYdrinResource*>(resource)->value = value;
}

float ReadFloat(const FrameBufferResource* resource)
{
    if (!resource)
        return 0.0f;
    if (resource->type == Renderer::FBResourceFloat32)
        return static_cast<const Renderer::FBFloat32Resource*>(resource)->GetCurrentValue();
    if (resource->type == Renderer::FBResourceYdrin)
        return static_cast<const Renderer::FBYdrinResource*>(resource)->value;
    // A resource of another type reads as 0, the same as a missing one.
    return 0.0f;
}

void SetVector(FrameBufferResource* resource, const Math::VectorUA4f& value)
{
    if (resource && resource->type == Renderer::FBResourceVector4f)
        static_cast<Renderer::FBVector4fResource*>(resource)->value = value;
}
}

ScreenFadeController::~ScreenFadeController()
{
    Unload();
}

void ScreenFadeController::Load()
{
    if (!m_colourFade)
    {
        m_colourFade = LoadFirstEffect(u"qm_colorfade");
        if (m_colourFade)
        {
            m_colourFadeTime = m_colourFade->FindResource(u"Time");
            // SetFadeTime stores its time even without an effect. Back at zero, the next non-zero
            // time counts as a start and puts the new effect in the list; with 0.5 left here, a
            // following 0.7 would not.
            m_fadeTime = 0.0f;
            SetVector(m_colourFade->FindResource(u"StartColour"), Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f));
            SetVector(m_colourFade->FindResource(u"EndColour"), Math::VectorUA4f(0.0f, 0.0f, 0.0f, 1.0f));
            FrameBufferResource* timeToFade = m_colourFade->FindResource(u"TimeToFade");
            if (timeToFade && timeToFade->type == Renderer::FBResourceFloat32)
                static_cast<Renderer::FBFloat32Resource*>(timeToFade)->SetValue(1.0f);
            if (m_colourFadeTime && m_colourFadeTime->type == Renderer::FBResourceYdrin)
                static_cast<Renderer::FBYdrinResource*>(m_colourFadeTime)->hold = true;
            // The fade is switched by being in the transient list, so its node can stay active
            // from the start. The blur below works the other way round: it is always listed and is
            // switched by its active state.
            Renderer::SetFrameBufferNodeActive(m_colourFade, true);
        }
    }
    if (!m_blurEffect)
    {
        m_blurEffect = LoadFirstEffect(u"qm_blurdesaturate");
        if (m_blurEffect)
        {
            m_blurTime = m_blurEffect->FindResource(u"Time");
            m_blurFadeOutStart = m_blurEffect->FindResource(u"FadeOutStart");
            m_blurFadeDirection = m_blurEffect->FindResource(u"FadeDirection");
            Renderer::SetFrameBufferNodeActive(m_blurEffect, false);
            Renderer::GetTransientEffects().Add(m_blurEffect, true);
        }
    }
}

void ScreenFadeController::Unload()
{
    // A running fade is in the transient list: it leaves it before it goes, so that a later Load
    // does not add a second one beside a dangling entry.
    if (m_colourFade)
    {
        Renderer::GetTransientEffects().Remove(m_colourFade);
        delete m_colourFade;
    }
    m_colourFade = nullptr;
    m_colourFadeTime = nullptr;
    m_fadeTime = 0.0f;
    if (m_blurEffect)
    {
        Renderer::GetTransientEffects().Remove(m_blurEffect);
        delete m_blurEffect;
    }
    m_blurEffect = nullptr;
    m_blurTime = nullptr;
    m_blurFadeOutStart = nullptr;
    m_blurFadeDirection = nullptr;
}

void ScreenFadeController::SetFadeTime(float time)
{
    if (m_colourFade)
    {
        Renderer::FrameBufferEffectList& transient = Renderer::GetTransientEffects();
        // Only the edges touch the list: going from 0 to 0.3 adds the effect, 0.3 to 0.6 just
        // writes the time, and 0.6 to 0 removes it.
        if (time != 0.0f && m_fadeTime == 0.0f && !transient.Contains(m_colourFade))
            transient.Add(m_colourFade, true);
        else if (time == 0.0f && m_fadeTime != 0.0f)
            transient.Remove(m_colourFade);
        WriteFloat(m_colourFadeTime, time);
    }
    m_fadeTime = time;
}

void ScreenFadeController::SetBlurMode(int32_t mode)
{
    // Repeating a mode must do nothing: a second 1 would move the start of the fade-out to a later
    // time.
    if (m_blurEffect && mode != m_blurMode)
    {
        switch (mode)
        {
        case 0:
            Renderer::SetFrameBufferNodeActive(m_blurEffect, true);
            WriteFloat(m_blurFadeDirection, 0.0f);
            break;
        case 1:
            // The fade-out is counted from the effect's own clock: if Time reads 4.2 now,
            // FadeOutStart becomes 4.2. The node stays active so that the fade-out can be drawn,
            // until mode 2 switches it off.
            WriteFloat(m_blurFadeOutStart, ReadFloat(m_blurTime));
            WriteFloat(m_blurFadeDirection, 1.0f);
            break;
        case 2:
            Renderer::SetFrameBufferNodeActive(m_blurEffect, false);
            break;
        // An unknown mode leaves the effect as it is but is stored below, so the next known mode
        // counts as a change.
        default:
            break;
        }
    }
    m_blurMode = mode;
}
