#pragma once
// The switches and option flags that the graphics front end keeps beside its frame. The first
// three are process-wide, because code outside the front end reads them while drawing; the rest
// belong to the front end, which holds a FrontEndSwitches. The renderer's other settings (detail
// level, material option, simple pixel shader) are in RendererSettings.h, the frame-buffer
// effects' switch in FrameBufferGlobals.h and the shadow maps' in ShadowMaps.h.

namespace Renderer
{
// When off, the frame draws no active scene; on at start.
void SetDrawActiveScene(bool on);
bool IsDrawActiveScene();
// On while the frame draws its active scene (rendering enabled), off for the extra scenes: the
// occlusion commander then records the visible nodes for the render thread. Off at start.
void SetRecordMainScene(bool on);
bool IsRecordMainScene();
// The scene graph's option flag; on at start. Kept for the start-up that sets it; nothing reads it.
void SetSceneGraphOption(bool on);
bool GetSceneGraphOption();
}

namespace Ydrin
{
class FrontEndSwitches
{
public:
    // Texture lookups and reloads of the texture manager read it; off at start.
    void SetTextureOption(bool on) { m_textureOption = on; }
    bool GetTextureOption() const { return m_textureOption; }
    // Kept for the start-up that sets it; off at start.
    void SetReservedOption(bool on) { m_reservedOption = on; }
    bool GetReservedOption() const { return m_reservedOption; }
    // On from a cutscene's start to its end.
    void BeginCutsceneMode() { m_cutsceneMode = true; }
    void EndCutsceneMode() { m_cutsceneMode = false; }
    bool IsCutsceneMode() const { return m_cutsceneMode; }

private:
    bool m_textureOption = false;
    bool m_reservedOption = false;
    bool m_cutsceneMode = false;
};
}
