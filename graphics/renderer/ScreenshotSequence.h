#pragma once
// Numbered pictures of the frame: while a prefix is set, each frame's picture goes to the next
// file "<prefix>00000.tga", "<prefix>00001.tga", ... (movie capture sets a folder as the prefix).
// The number advances with every picture asked for, also when its file cannot be written (the
// driver logs that), so that the numbers stay in step with the frames.

#include "base/text/YDString.h"

#include <cstdint>

namespace Graphics
{
class GraphicsDriver;
class RenderTarget;
class SwapChain;
}

namespace Ydrin
{
class ScreenshotSequence
{
public:
    // Numbering starts again at 0; an empty prefix stops the pictures.
    void SetScreenshotPrefix(const YDBase::YDString& prefix);
    const YDBase::YDString& GetPrefix() const { return m_prefix; }
    bool IsActive() const { return !m_prefix.IsEmpty(); }
    int32_t GetCounter() const { return m_counter; }

    // The next file's path, the number advanced; empty, and nothing advanced, without a prefix.
    YDBase::YDString TakeNextPath();
    // The whole target (or the chain's image) saved through the driver as the next numbered TGA
    // file, before this returns. False without a prefix or without a target.
    bool SaveRenderTarget(Graphics::GraphicsDriver& driver, Graphics::RenderTarget* target);
    bool SaveSwapChain(Graphics::GraphicsDriver& driver, Graphics::SwapChain* swapChain);

private:
    YDBase::YDString m_prefix;
    int32_t m_counter = 0;
};
}
