#pragma once
// Renderer::MoviePlayerInternal: plays movies full screen through the movie decoder
// (platform/bink). The decoder writes each frame straight into locked luminance textures, one per
// plane (Y, cR, cB and, when the movie has one, alpha) in each of its two frame slots, and the
// player draws the current slot with the "bink.vsh" vertex shader and the "binkNoAlpha.psh" or
// "binkAlpha.psh" pixel shader on a screen-space quad fitted to the display.
//
// The main renderer owns the one player and gives it the driver it was made with; a frame is
// DecodeFrame(false), the renderer's Begin, DrawFrame, the renderer's End. Decoding and drawing
// run on the update thread through the driver of the calling thread, after the front end has
// waited for the render thread; device objects are created on the Direct3D driver and released
// through the submission driver, in order with the recorded commands.
//
// Movies are opened by full path: a name with a path category must stay inside that category's
// folder, and the working folder of the process is never changed. Every operation takes the
// player's recursive lock.

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/renderer/MoviePlayer.h"
#include "platform/bink/Bink.h"

#include <cstdint>
#include <memory>

namespace Multithreading
{
class Mutex;
}

namespace Renderer
{
class MoviePlayerInternal : public Graphics::IMoviePlayer
{
public:
    // The textures of each frame slot (Y, cR, cB, alpha; null when the plane is absent) and the
    // decoder's description of the frame buffers.
    struct PlaneRecord
    {
        Graphics::TextureInternal* textures[kBinkFrameSlots][4] = {};
        BinkFrameBuffers buffers;
    };

    // Made by the main renderer with its driver (null: no movie ever opens).
    explicit MoviePlayerInternal(Graphics::GraphicsDriver* driver);
    ~MoviePlayerInternal() override;
    MoviePlayerInternal(const MoviePlayerInternal&) = delete;
    MoviePlayerInternal& operator=(const MoviePlayerInternal&) = delete;

    bool Preload(const YDBase::YDString& name) override;
    bool Play(const YDBase::YDString& name, bool loop) override;
    void Pause(bool pause) override;
    int32_t SetSoundOutput(void* directSound) override;
    void SetAudioEnabled(bool enabled) override;
    void SetVolume(int32_t volume) override;
    void Stop() override;
    void SetSuspended(bool suspended) override;
    bool IsPlaying() override;
    void SetTargetTime(float seconds) override;
    void ClearPreloads() override;
    double GetMovieLength(const YDBase::YDString& name) override;
    void SetFitMode(int32_t mode) override;
    void RebuildDeviceObjects() override;
    // Every sound track of the open movie at the volume, or at 0 with audio off.
    virtual void ApplyVolume();

    // Decodes the next frame when it is due (always with dontWait), skipping ahead to a key frame
    // when the movie has fallen behind the target time; false without a movie or frame buffers.
    bool DecodeFrame(bool dontWait);
    // Clears the target to black and draws the current frame; closes a movie that has ended.
    void DrawFrame();

    // The fitted picture: screen position of the top-left corner and screen pixels per movie pixel.
    float GetOffsetX() const { return m_offsetX; }
    float GetOffsetY() const { return m_offsetY; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    bool IsSuspended() const { return m_suspended; }
    const BinkMovie* GetMovie() const { return m_movie; }
    const PlaneRecord* GetPlaneRecord() const { return m_frameBuffers.get(); }
    int32_t GetPreloadCount() const { return m_preloads.Size(); }

    // The engine path a movie name stands for: a name with a path category expands to that
    // category's folder and must stay inside it; any other name is used as it is. False (logged)
    // for a name that leaves its folder or names an unknown category.
    static bool ExpandMoviePath(const YDBase::YDString& name, YDBase::YDString& path);

private:
    BinkMovie* OpenFile(const YDBase::YDString& path) const;
    void Open(const YDBase::YDString& path, bool loop);
    void Fit();
    void AllocateFrameBuffers();
    void FreeFrameBuffers();
    void Close();

    bool CreateYuvShaders(Graphics::GraphicsDriver* driver, int32_t width, int32_t height);
    void ReleaseYuvShaders(Graphics::GraphicsDriver* driver);
    bool CreatePlaneTextures(Graphics::GraphicsDriver* driver, PlaneRecord& record);
    static void ReleasePlaneTextures(Graphics::GraphicsDriver* driver, PlaneRecord& record);
    static void LockPlaneTextures(PlaneRecord& record);
    static void UnlockPlaneTextures(PlaneRecord& record);
    void DrawPlanes(Graphics::GraphicsDriver* driver, PlaneRecord& record, uint32_t width, uint32_t height,
                    float offsetX, float offsetY, float scaleX, float scaleY, float alpha);

    Graphics::GraphicsDriver* ThreadDriver() const;
    Graphics::GraphicsDriver* SubmissionDriver() const;

    // The YUV drawing resources: the display size, the quad's stream and batch, the shaders and
    // their sampler and constant handles (without alpha, then with it).
    struct YuvResources
    {
        float displayWidth = 0.0f;
        float displayHeight = 0.0f;
        Graphics::VertexRenderStream* stream = nullptr;
        Graphics::Batch* batch = nullptr;
        Graphics::MaterialVertexShaderPointer vertexShader;
        Graphics::MaterialPixelShaderPointer noAlphaShader;
        Graphics::MaterialPixelShaderPointer alphaShader;
        int32_t noAlphaSamplers[3] = {-1, -1, -1};
        Graphics::ShaderParameter noAlphaConstant = nullptr;
        int32_t alphaSamplers[4] = {-1, -1, -1, -1};
        Graphics::ShaderParameter alphaConstant = nullptr;
        bool made = false;
    };

    Graphics::GraphicsDriver* m_driver;
    std::unique_ptr<Multithreading::Mutex> m_lock;
    BinkMovie* m_movie = nullptr;
    std::unique_ptr<PlaneRecord> m_frameBuffers;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_aspect = 1.0f;
    uint8_t m_fitMode = 0;
    bool m_playing = false;
    bool m_loop = false;
    bool m_suspended = false;
    float m_targetTime = 0.0f;
    int32_t m_leadFrames = -1;
    int32_t m_volume = 0x8000;
    bool m_audioEnabled = true;
    YDBase::YDHashMap<YDBase::YDString, BinkMovie*> m_preloads;
    YuvResources m_yuv;
    // For the log: the open movie's path and the frames decoded since it started.
    YDBase::YDString m_moviePath;
    uint32_t m_framesShown = 0;
};
}
