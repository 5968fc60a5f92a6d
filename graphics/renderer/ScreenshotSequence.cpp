/*
 * Hands the driver one numbered TGA path per saved picture, with the prefix acting as the on
 * switch and the counter moving on only in TakeNextPath.
 */
#include "graphics/renderer/ScreenshotSequence.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/ImageSave.h"

namespace Ydrin
{
void ScreenshotSequence::SetScreenshotPrefix(const YDBase::YDString& prefix)
{
    m_prefix = prefix;
    m_counter = 0;
}

YDBase::YDString ScreenshotSequence::TakeNextPath()
{
    if (m_prefix.IsEmpty())
        return YDBase::YDString();
    // Five digits are a minimum width: 7 gives "00007", and 100000 is written in full with six.
    return YDBase::YDString::Formatted(u"%ls%05i.tga", m_prefix.c_str(), m_counter++);
}

bool ScreenshotSequence::SaveRenderTarget(Graphics::GraphicsDriver& driver, Graphics::RenderTarget* target)
{
    // Checked before TakeNextPath, so a refused call uses up no number.
    if (!target || m_prefix.IsEmpty())
        return false;
    // The whole target, no metadata.
    const uint32_t words[6] = {Graphics::ImageTypeTga, 0, 0, 0, 0, 0};
    driver.SaveRenderTargetImage(target, TakeNextPath(), words);
    return true;
}

bool ScreenshotSequence::SaveSwapChain(Graphics::GraphicsDriver& driver, Graphics::SwapChain* swapChain)
{
    // As for a render target, a refusal comes before the counter is touched.
    if (!swapChain || m_prefix.IsEmpty())
        return false;
    // No thumbnail, the whole image, no metadata, written before the call returns.
    const uint32_t words[8] = {Graphics::ImageTypeTga, 0, 0, 0, 0, 0, 0, 0};
    driver.SaveSwapChainImage(swapChain, TakeNextPath(), words);
    return true;
}
}
