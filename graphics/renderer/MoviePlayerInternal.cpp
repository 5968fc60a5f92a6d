/*
 * Plays one Bink movie at a time by decoding each frame into locked plane textures and drawing
 * them as one screen quad through YUV shaders. Play closes the old movie, opens the new one or
 * takes its preloaded handle, fits it to the display and makes the textures. After that
 * DecodeFrame fills the textures and DrawFrame shows them; a movie that has run out is closed in
 * DrawFrame, after its last picture. The two share m_movie, m_frameBuffers and m_playing under one
 * lock. The quad and shaders outlive a single movie, while the plane textures go with it.
 */
#include "graphics/renderer/MoviePlayerInternal.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Shader.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Renderer
{
namespace
{
using YDBase::YDString;

constexpr uint32_t kOpenFlags = 1024;
// Engine texture numbers: dynamic usage, 8-bit luminance, the managed pool.
constexpr uint32_t kPlaneUsage = 1;
constexpr uint32_t kPlaneFormat = 12;
constexpr uint32_t kPlanePool = 1;
constexpr uint32_t kLockWrite = 0;
constexpr uint32_t kLockReadOnly = 2;
// Stream usage: dynamic and write-only; the quad is a strip of four transformed vertices.
constexpr uint32_t kDynamicWriteOnly = 3;
constexpr uint32_t kMoviePrimitiveTriangleStrip = 5;
// Four floats of position and two of texture coordinates, 16 + 8 bytes. This size,
// kMovieQuadLayout and the rows of the quad in DrawPlanes must change together.
constexpr uint32_t kMovieQuadVertexBytes = 24;
constexpr uint32_t kMovieQuadBytes = 4 * kMovieQuadVertexBytes;
constexpr Graphics::VertexElement kMovieQuadLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};

// Engine render states: depth test (0), depth write (3), culling (7), blending (11), source and
// destination blend (5, 6); values index the driver's state value list.
constexpr uint32_t kStateDepthTest = 0;
constexpr uint32_t kStateDepthWrite = 3;
constexpr uint32_t kStateCull = 7;
constexpr uint32_t kValueCullNone = 23;
constexpr uint32_t kStateBlend = 11;
constexpr uint32_t kStateSourceBlend = 5;
constexpr uint32_t kStateDestinationBlend = 6;
constexpr uint32_t kValueSourceAlpha = 12;
constexpr uint32_t kValueInverseSourceAlpha = 13;
// Sampler states: linear magnification and minification, every address mode clamped.
constexpr uint32_t kSamplerStates[5][2] = {{3, 7}, {4, 7}, {0, 2}, {1, 2}, {2, 2}};

constexpr const char16_t* kVertexShaderName = u"bink.vsh";
constexpr const char16_t* kNoAlphaShaderName = u"binkNoAlpha.psh";
constexpr const char16_t* kAlphaShaderName = u"binkAlpha.psh";
// The names stand in the plane order of PlaneOf (Y, cR, cB, A), because DrawPlanes binds plane i
// to the sampler found under name i.
constexpr const char* kNoAlphaSamplerNames[3] = {"YplaneNPA", "cRplaneNPA", "cBplaneNPA"};
constexpr const char* kAlphaSamplerNames[4] = {"Yplane", "cRplane", "cBplane", "Aplane"};

// The kind is checked before the cast, since a static_cast to the wrong texture class would go
// unnoticed. Null stays null.
Graphics::Texture2D* AsTexture2D(Graphics::TextureInternal* texture)
{
    return texture && texture->GetType() == Graphics::TextureKind2D ? static_cast<Graphics::Texture2D*>(texture)
                                                                     : nullptr;
}

// Gives the decoder's planes the index used for record.textures. It returns a reference, so that
// locking can write addresses into the slot itself. Any index past 2 means the alpha plane;
// callers stay within 0 to 3.
BinkPlaneBuffer& PlaneOf(BinkFrameSlot& slot, int plane)
{
    switch (plane)
    {
    case 0:
        return slot.yPlane;
    case 1:
        return slot.cRPlane;
    case 2:
        return slot.cBPlane;
    default:
        return slot.aPlane;
    }
}

// The count is tested for being positive before the cast, as a negative one would turn into a huge
// unsigned number. The cap keeps loops inside the slot arrays, and callers that divide by the
// result must handle 0 first.
uint32_t SlotCount(const BinkFrameBuffers& buffers)
{
    return buffers.totalFrames > 0 ? std::min<uint32_t>(static_cast<uint32_t>(buffers.totalFrames), kBinkFrameSlots)
                                   : 0;
}
}

// Methods call one another with the lock held, as Play does with Stop, so the mutex has to let its
// owner lock it again.
MoviePlayerInternal::MoviePlayerInternal(Graphics::GraphicsDriver* driver)
    : m_driver(driver), m_lock(std::make_unique<Multithreading::Mutex>(true))
{
}

MoviePlayerInternal::~MoviePlayerInternal()
{
    // The guard ends with the destructor's body, before the members go, so the mutex still exists
    // when it is unlocked.
    Multithreading::ScopedLock guard(*m_lock);
    Stop();
    ClearPreloads();
    ReleaseYuvShaders(SubmissionDriver());
    // Cleared last, because SubmissionDriver falls back to it while the textures, quad and shaders
    // above are being released.
    m_driver = nullptr;
}

Graphics::GraphicsDriver* MoviePlayerInternal::ThreadDriver() const
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    return driver ? driver : m_driver;
}

Graphics::GraphicsDriver* MoviePlayerInternal::SubmissionDriver() const
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    return driver ? driver : m_driver;
}

bool MoviePlayerInternal::ExpandMoviePath(const YDString& name, YDString& path)
{
    // A refused name leaves the path empty rather than holding an earlier value.
    path.clear();
    // For "DATA:movies\\intro.bik" the colon is at 4, so "DATA" is the category and the rest is
    // the path in its folder. In "C:\\intro.bik" it is at 1, and the name is taken as it stands.
    const int colon = name.Find(u':');
    // A one-letter prefix is a drive, not a category.
    if (colon < 2)
    {
        path = name;
        return !name.IsEmpty();
    }
    const PathCategories* categories = YDBase::GetPathCategories();
    const YDString category = name.Left(static_cast<uint32_t>(colon));
    // An empty folder counts as an unknown category, so a mistyped prefix is refused here instead
    // of being expanded to some other place.
    if (!categories || categories->GetFolder(category).IsEmpty())
    {
        QM_LOG(Graphics, u"The movie %ls names an unknown path category; it is refused", name.c_str());
        return false;
    }
    if (!YDFileAccess::StaysInsideFolder(name.Mid(static_cast<uint32_t>(colon) + 1)))
    {
        QM_LOG(Graphics, u"The movie %ls leaves its category's folder; it is refused", name.c_str());
        return false;
    }
    path = categories->ExpandPath(name);
    return true;
}

BinkMovie* MoviePlayerInternal::OpenFile(const YDString& path) const
{
    // By full path: changing the working folder would move every other thread's relative paths.
    const std::string native = Win32::NativePath(path.c_str());
    // The caller owns the handle and must end it with BinkClose or store it in m_movie or
    // m_preloads.
    return BinkOpen(native.c_str(), kOpenFlags);
}

// ---- Interface

bool MoviePlayerInternal::Preload(const YDString& name)
{
    Multithreading::ScopedLock guard(*m_lock);
    YDString path;
    if (!ExpandMoviePath(name, path) || !m_driver)
        return false;
    // Opened before the table is touched, so a failed open neither adds an empty entry nor costs
    // an earlier preload of the same path its handle.
    BinkMovie* movie = OpenFile(path);
    if (!movie)
    {
        QM_LOG(Graphics, u"The movie %ls cannot be opened for preloading", path.c_str());
        return false;
    }
    // The key is the expanded path, the same one that Play passes to Open; a key made from the raw
    // name would not be found there.
    BinkMovie*& slot = m_preloads.FindOrAdd(path);
    // A second preload of the same path keeps the newer handle.
    if (slot)
        BinkClose(slot);
    slot = movie;
    return true;
}

bool MoviePlayerInternal::Play(const YDString& name, bool loop)
{
    Multithreading::ScopedLock guard(*m_lock);
    // The running movie ends even if the new name turns out to be refused.
    Stop();
    // A target belongs to one movie, so callers must set it after Play, not before.
    m_targetTime = 0.0f;
    YDString path;
    if (ExpandMoviePath(name, path) && m_driver)
    {
        Open(path, loop);
        if (!m_movie)
        {
            QM_LOG(Graphics, u"The movie %ls cannot be opened; it is not played", path.c_str());
        }
        else
        {
            // Set only after Open, since the Stop above has cleared it; Close needs it for its log
            // line.
            m_moviePath = path;
            m_framesShown = 0;
            QM_LOG(Graphics, u"The movie %ls plays: %u frames", path.c_str(), m_movie->frames);
            AllocateFrameBuffers();
        }
    }
    // Comes after opening because volume is set per track, and without a movie there are no
    // tracks.
    ApplyVolume();
    // Not simply true: AllocateFrameBuffers stops the movie again when its textures cannot be
    // made.
    return m_playing;
}

void MoviePlayerInternal::Pause(bool pause)
{
    Multithreading::ScopedLock guard(*m_lock);
    if (m_movie)
        BinkPause(m_movie, pause ? 1 : 0);
}

int32_t MoviePlayerInternal::SetSoundOutput(void* directSound)
{
    Multithreading::ScopedLock guard(*m_lock);
    if (!directSound)
        return -1;
    return BinkSetSoundSystem(&BinkOpenDirectSound, reinterpret_cast<uintptr_t>(directSound));
}

void MoviePlayerInternal::SetAudioEnabled(bool enabled)
{
    Multithreading::ScopedLock guard(*m_lock);
    m_audioEnabled = enabled;
}

void MoviePlayerInternal::SetVolume(int32_t volume)
{
    Multithreading::ScopedLock guard(*m_lock);
    // Only stored here; ApplyVolume hands it to the tracks and puts 0 in its place while audio is
    // disabled.
    m_volume = volume;
}

void MoviePlayerInternal::Stop()
{
    Multithreading::ScopedLock guard(*m_lock);
    Close();
}

void MoviePlayerInternal::SetSuspended(bool suspended)
{
    Multithreading::ScopedLock guard(*m_lock);
    m_suspended = suspended;
}

bool MoviePlayerInternal::IsPlaying()
{
    Multithreading::ScopedLock guard(*m_lock);
    return m_playing;
}

void MoviePlayerInternal::SetTargetTime(float seconds)
{
    Multithreading::ScopedLock guard(*m_lock);
    // 0 turns off the catching up in DecodeFrame.
    m_targetTime = seconds;
}

void MoviePlayerInternal::ClearPreloads()
{
    Multithreading::ScopedLock guard(*m_lock);
    // The table owns its handles. The playing movie is not among them, because Open removes a
    // handle from the table when it takes it over.
    for (auto& entry : m_preloads)
        BinkClose(entry.value);
    m_preloads.Clear();
}

double MoviePlayerInternal::GetMovieLength(const YDString& name)
{
    Multithreading::ScopedLock guard(*m_lock);
    YDString path;
    if (!ExpandMoviePath(name, path))
        return -1.0;
    // A handle of its own, closed again below, so that asking for the length disturbs neither the
    // playing movie nor a preload.
    BinkMovie* movie = OpenFile(path);
    if (!movie)
        return -1.0;
    // A movie without a rate has no length (and no division by zero).
    double length = -1.0;
    if (movie->frameRate != 0 && movie->frameRateDiv != 0)
        length = double(movie->frames) / (double(movie->frameRate) / double(movie->frameRateDiv));
    BinkClose(movie);
    return length;
}

void MoviePlayerInternal::SetFitMode(int32_t mode)
{
    Multithreading::ScopedLock guard(*m_lock);
    // Takes effect at the next Fit, that is when a movie is opened or the device objects are
    // rebuilt.
    m_fitMode = static_cast<uint8_t>(mode);
}

void MoviePlayerInternal::RebuildDeviceObjects()
{
    Multithreading::ScopedLock guard(*m_lock);
    Graphics::GraphicsDriver* submission = SubmissionDriver();
    // The old textures are released while the record still holds their pointers; the record is
    // overwritten further down.
    if (m_frameBuffers)
        ReleasePlaneTextures(submission, *m_frameBuffers);
    ReleaseYuvShaders(submission);
    if (!m_driver)
        return;
    int32_t width = 0, height = 0;
    bool windowed = true;
    m_driver->GetDisplaySize(width, height, windowed);
    // Made anew even when no movie is open, so that the next one finds them ready.
    CreateYuvShaders(m_driver, width, height);
    if (!m_movie || !m_frameBuffers)
        return;
    // The display may have changed size: the picture is fitted to the new one.
    Fit();
    *m_frameBuffers = PlaneRecord{};
    // The new record is blank, and CreatePlaneTextures reads the slot count, sizes and allocate
    // flags from it, so the decoder must fill it in first.
    BinkGetFrameBuffersInfo(m_movie, &m_frameBuffers->buffers);
    if (!CreatePlaneTextures(m_driver, *m_frameBuffers))
    {
        Stop();
        return;
    }
    BinkSummary summary;
    BinkGetSummary(m_movie, &summary);
    // The new textures hold no picture, and frames between key frames store only changes against
    // earlier ones. Decoding therefore resumes from a key frame at or before the current frame,
    // and the movie may step back a little.
    BinkGoto(m_movie, BinkGetKeyFrame(m_movie, m_movie->frameNum, kBinkKeyBackward), 0);
}

void MoviePlayerInternal::ApplyVolume()
{
    Multithreading::ScopedLock guard(*m_lock);
    if (!m_movie)
        return;
    for (uint32_t i = 0; i < m_movie->numTracks; ++i)
        BinkSetVolume(m_movie, m_movie->trackIds[i], m_audioEnabled ? m_volume : 0);
}

// ---- Opening and closing

void MoviePlayerInternal::Open(const YDString& path, bool loop)
{
    // -1 means that no distance between key frames is known, which keeps DecodeFrame from skipping
    // ahead.
    m_leadFrames = -1;
    // Ownership moves from the table to m_movie. The handle is read before Remove because the
    // found pointer refers into the table, and the entry must go or ClearPreloads would close the
    // playing movie.
    BinkMovie** preloaded = m_preloads.IsEmpty() ? nullptr : m_preloads.Find(path);
    if (preloaded)
    {
        m_movie = *preloaded;
        m_preloads.Remove(path);
    }
    else
    {
        m_movie = OpenFile(path);
    }
    if (!m_movie)
        return;
    Fit();
    m_playing = true;
    m_loop = loop;
    // The distance from frame 1 to the next key frame serves as the lag worth a jump. With key
    // frames at 1 and 31, m_leadFrames becomes 30.
    const uint32_t firstKey = BinkGetKeyFrame(m_movie, 1, kBinkKeyForward | kBinkKeyNotThisFrame);
    if (firstKey > 1)
        m_leadFrames = static_cast<int32_t>(firstKey) - 1;
}

// Works out where the picture's corner lies and how many display pixels one movie pixel covers.
// m_movie and m_driver must both be set.
void MoviePlayerInternal::Fit()
{
    int32_t displayWidth = 0, displayHeight = 0;
    bool windowed = true;
    m_driver->GetDisplaySize(displayWidth, displayHeight, windowed);
    const float W = static_cast<float>(displayWidth);
    const float H = static_cast<float>(displayHeight);
    const float w = static_cast<float>(m_movie->width);
    const float h = static_cast<float>(m_movie->height);
    // Without a display size the former offsets and scales stay, and nothing is divided by zero.
    if (W <= 0.0f || H <= 0.0f)
        return;
    // Above 1 the display is wider than the movie. For 640 x 480 on 1920 x 1080 it is 1.333: mode
    // 0 gives scale 2.25 and offset 240 at the left, so 1440 pixels are covered; mode 1 gives
    // scale 3 and offset -180 at the top, so 180 rows are cut off at each end.
    const float a = (W / H) / (w / h);
    m_aspect = a;
    if ((m_fitMode == 0 && a > 1.0f) || (m_fitMode == 1 && a < 1.0f))
    {
        // Full height: bars at the sides (fit) or the top and bottom cut away (fill).
        m_offsetX = (W - W / a) / 2.0f;
        m_offsetY = 0.0f;
        m_scaleX = W / w / a;
        m_scaleY = H / h;
    }
    else
    {
        m_offsetX = 0.0f;
        m_offsetY = (H - H * a) / 2.0f;
        m_scaleX = W / w;
        m_scaleY = a * H / h;
    }
}

void MoviePlayerInternal::AllocateFrameBuffers()
{
    // Textures are made on the wrapped driver, and without one nothing is made. A record that
    // already exists is kept.
    Graphics::GraphicsDriver* direct = m_driver ? m_driver->GetWrappedDriver() : nullptr;
    if (!m_movie || !direct || m_frameBuffers)
        return;
    if (!m_yuv.made)
    {
        int32_t width = 0, height = 0;
        bool windowed = true;
        direct->GetDisplaySize(width, height, windowed);
        CreateYuvShaders(direct, width, height);
    }
    m_frameBuffers = std::make_unique<PlaneRecord>();
    BinkGetFrameBuffersInfo(m_movie, &m_frameBuffers->buffers);
    // On failure, textures made so far are still in the record; Stop reaches FreeFrameBuffers
    // through Close, and that releases them.
    if (!CreatePlaneTextures(direct, *m_frameBuffers))
    {
        QM_LOG(Graphics, u"The movie's plane textures (%u x %u) cannot be made; the movie stops",
               m_frameBuffers->buffers.yAWidth, m_frameBuffers->buffers.yAHeight);
        Stop();
    }
}

void MoviePlayerInternal::FreeFrameBuffers()
{
    if (!m_frameBuffers)
        return;
    // The record holds bare texture pointers, so dropping it without this call would leak them.
    ReleasePlaneTextures(SubmissionDriver(), *m_frameBuffers);
    m_frameBuffers.reset();
}

void MoviePlayerInternal::Close()
{
    if (!m_movie)
        return;
    // Still playing means it was cut short.
    QM_LOG(Graphics, m_playing ? u"The movie %ls stopped after %u frames" : u"The movie %ls ended after %u frames",
           m_moviePath.c_str(), m_framesShown);
    // The decoder is closed before its textures go, as it has been given their addresses. The log
    // line above must stay ahead of the resets, since it reads m_playing and m_moviePath.
    BinkClose(m_movie);
    m_movie = nullptr;
    m_moviePath.clear();
    FreeFrameBuffers();
    m_loop = false;
    m_playing = false;
}

// ---- Decoding and drawing

bool MoviePlayerInternal::DecodeFrame(bool dontWait)
{
    Multithreading::ScopedLock guard(*m_lock);
    // False means only that there is nothing to decode into or from. Being suspended, waiting for
    // the next frame's time and reaching the end all return true.
    if (!m_movie || !m_frameBuffers)
        return false;
    if (m_suspended)
        return true;
    uint32_t skip = 0;
    const uint32_t current = m_movie->frameNum;
    // With dontWait a frame is decoded at once, without the timing check and without catching up
    // to the target time.
    if (!dontWait)
    {
        if (m_targetTime != 0.0f && m_leadFrames != -1 && m_movie->frameRate != 0 && m_movie->frameRateDiv != 0)
        {
            // The target as a frame number, rounded to the nearest: 10 seconds at 30 frames per
            // second is frame 300.
            const double wanted = std::floor(double(m_targetTime) * double(m_movie->frameRate) /
                                                 double(m_movie->frameRateDiv) +
                                             0.5);
            // Only a lag of more than m_leadFrames counts. With 30 lead frames and 300 wanted,
            // frame 100 gives a skip of 200, while frame 280 plays on normally. The cap to the
            // movie's length keeps the cast in range for a huge target.
            if (double(m_leadFrames) + double(current) < wanted)
                skip = static_cast<uint32_t>(std::min(wanted - double(current), double(m_movie->frames)));
        }
        // The next frame is not due yet, so the textures keep the current picture.
        if (BinkWait(m_movie))
            return true;
    }
    // Locking comes first because it writes the addresses that the next call hands to the decoder.
    // They hold only until the unlock, so both steps are repeated for every frame.
    LockPlaneTextures(*m_frameBuffers);
    BinkRegisterFrameBuffers(m_movie, &m_frameBuffers->buffers);
    BinkDoFrame(m_movie);
    // When decoding lags, late frames are still decoded, because later ones build on them. Only
    // the final one is shown and counted.
    while (BinkShouldSkip(m_movie))
    {
        BinkNextFrame(m_movie);
        BinkDoFrame(m_movie);
    }
    UnlockPlaneTextures(*m_frameBuffers);
    ++m_framesShown;

    // Frame numbers start at 1, so being equal to the count means the last frame has just been
    // decoded.
    const uint32_t now = m_movie->frameNum;
    if (now >= m_movie->frames)
    {
        // A looping movie returns to its start. Otherwise only m_playing is cleared and the movie
        // stays open, so that DrawFrame can still show this frame before it closes it.
        if (m_loop)
            BinkGoto(m_movie, BinkGetKeyFrame(m_movie, 0, kBinkKeyBackward), 0);
        else
            m_playing = false;
        return true;
    }
    if (skip != 0)
    {
        // The jump must land on a key frame, as others cannot be decoded on their own. From frame
        // 100 with a skip of 200 and key frames at 1, 31, 61 and so on, it lands on 301. If no key
        // frame lies beyond the goal, the movie simply advances by one.
        const uint32_t key = BinkGetKeyFrame(m_movie, now + skip, kBinkKeyForward | kBinkKeyNotThisFrame);
        if (key > now + skip)
        {
            BinkGoto(m_movie, key, kBinkGotoQuick);
            return true;
        }
    }
    BinkNextFrame(m_movie);
    return true;
}

void MoviePlayerInternal::DrawFrame()
{
    Multithreading::ScopedLock guard(*m_lock);
    // This also puts off the closing below: a movie that ended stays open until drawing resumes.
    if (m_suspended)
        return;
    Graphics::GraphicsDriver* driver = ThreadDriver();
    if (!driver)
        return;
    // Black fills the bars beside a fitted picture, and the whole target when there is no movie to
    // draw.
    driver->SetClearColour(0.0f, 0.0f, 0.0f, 1.0f);
    driver->Clear(Graphics::ClearColourTarget);
    if (m_movie && m_frameBuffers)
        DrawPlanes(driver, *m_frameBuffers, m_movie->width, m_movie->height, m_offsetX, m_offsetY, m_scaleX,
                   m_scaleY, 1.0f);
    // Must follow the drawing, since closing frees the plane textures.
    if (!m_playing)
        Close();
}

// ---- Plane textures and the YUV resources

bool MoviePlayerInternal::CreateYuvShaders(Graphics::GraphicsDriver* driver, int32_t width, int32_t height)
{
    if (!driver)
        return false;
    m_yuv.displayWidth = static_cast<float>(width);
    m_yuv.displayHeight = static_cast<float>(height);
    // Made without contents; DrawPlanes writes the four corners before each draw.
    m_yuv.stream = driver->CreateVertexStream(nullptr, kMovieQuadBytes, kDynamicWriteOnly, 1, false, false);
    if (m_yuv.stream)
    {
        const Graphics::StreamEntry streams[2] = {{m_yuv.stream, 0, 0, kMovieQuadVertexBytes}, {nullptr, 0, 0, 0}};
        m_yuv.batch = driver->CreateBatch(streams, 4, kMoviePrimitiveTriangleStrip, 0, kMovieQuadLayout, 1);
    }
    Graphics::MaterialShaderManager& shaders = Graphics::MaterialShaderManager::GetInstance();
    m_yuv.vertexShader = shaders.GetVertexShader(YDString(kVertexShaderName));
    m_yuv.noAlphaShader = shaders.GetPixelShader(YDString(kNoAlphaShaderName));
    m_yuv.alphaShader = shaders.GetPixelShader(YDString(kAlphaShaderName));
    // Sampler indices and the alpha constant are looked up by name once here, so DrawPlanes need
    // not search for every frame.
    if (Graphics::Shader* shader = m_yuv.noAlphaShader.Get() ? m_yuv.noAlphaShader->GetDriverShader() : nullptr)
    {
        for (int i = 0; i < 3; ++i)
            m_yuv.noAlphaSamplers[i] = driver->GetShaderSamplerIndex(shader, kNoAlphaSamplerNames[i]);
        m_yuv.noAlphaConstant = driver->GetShaderParameter(shader, "AlphaNPA");
    }
    if (Graphics::Shader* shader = m_yuv.alphaShader.Get() ? m_yuv.alphaShader->GetDriverShader() : nullptr)
    {
        for (int i = 0; i < 4; ++i)
            m_yuv.alphaSamplers[i] = driver->GetShaderSamplerIndex(shader, kAlphaSamplerNames[i]);
        m_yuv.alphaConstant = driver->GetShaderParameter(shader, "Alpha");
    }
    // Set even when a part is missing, so that AllocateFrameBuffers does not try again for each
    // movie. DrawPlanes checks the parts itself.
    m_yuv.made = true;
    const bool complete = m_yuv.batch && m_yuv.vertexShader.Get() && m_yuv.noAlphaShader.Get() && m_yuv.alphaShader.Get();
    if (!complete)
        QM_LOG(Graphics, u"The movie player's quad or YUV shaders cannot be made; movies show black");
    return complete;
}

void MoviePlayerInternal::ReleaseYuvShaders(Graphics::GraphicsDriver* driver)
{
    if (driver)
    {
        // The batch refers to the stream, so it goes first.
        driver->DestroyBatch(m_yuv.batch);
        driver->DestroyStream(m_yuv.stream);
    }
    // Clears the released pointers and the made flag, so that AllocateFrameBuffers can create
    // everything again.
    m_yuv = YuvResources{};
}

bool MoviePlayerInternal::CreatePlaneTextures(Graphics::GraphicsDriver* driver, PlaneRecord& record)
{
    if (!driver)
        return false;
    const BinkFrameBuffers& buffers = record.buffers;
    for (uint32_t slot = 0; slot < SlotCount(buffers); ++slot)
    {
        BinkFrameSlot frameSlot = buffers.frames[slot];
        for (int plane = 0; plane < 4; ++plane)
        {
            // Planes the decoder does not ask for keep a null texture. For the fourth plane, that
            // is how DrawPlanes knows a movie has no alpha.
            if (!PlaneOf(frameSlot, plane).allocate)
                continue;
            // The two colour planes have a size of their own; Y and alpha share the other one.
            const bool chroma = plane == 1 || plane == 2;
            Graphics::TextureInternal* texture =
                driver->CreateTexture2D(chroma ? buffers.cRcBWidth : buffers.yAWidth,
                                        chroma ? buffers.cRcBHeight : buffers.yAHeight, 1, kPlaneUsage, kPlaneFormat,
                                        kPlanePool);
            if (!texture)
                return false;
            record.textures[slot][plane] = texture;
        }
    }
    return true;
}

void MoviePlayerInternal::ReleasePlaneTextures(Graphics::GraphicsDriver* driver, PlaneRecord& record)
{
    for (auto& slot : record.textures)
        for (Graphics::TextureInternal*& texture : slot)
        {
            if (texture && driver)
                driver->DestroyTexture(texture);
            // Nulled so that a second release of the same record destroys nothing twice.
            texture = nullptr;
        }
}

void MoviePlayerInternal::LockPlaneTextures(PlaneRecord& record)
{
    BinkFrameBuffers& buffers = record.buffers;
    const uint32_t slots = SlotCount(buffers);
    if (slots == 0)
        return;
    // The slot after the current one receives the new picture, and the others are locked for
    // reading as earlier pictures. With two slots and frameNum 1, slot 0 is written while slot 1
    // holds the previous picture.
    const uint32_t fill = (buffers.frameNum + 1) % slots;
    for (uint32_t slot = 0; slot < slots; ++slot)
        for (int plane = 0; plane < 4; ++plane)
        {
            BinkPlaneBuffer& target = PlaneOf(buffers.frames[slot], plane);
            // Cleared first, so that a plane without a texture or with a failed lock offers no
            // stale address. UnlockPlaneTextures takes a non-null buffer as the sign that the
            // plane was locked.
            target.buffer = nullptr;
            target.bufferPitch = 0;
            Graphics::Texture2D* texture = AsTexture2D(record.textures[slot][plane]);
            if (!texture)
                continue;
            Graphics::LockedRect locked;
            texture->Lock(0, nullptr, locked, slot == fill ? kLockWrite : kLockReadOnly);
            if (!locked.bits || locked.pitch <= 0)
                continue;
            target.buffer = locked.bits;
            target.bufferPitch = static_cast<uint32_t>(locked.pitch);
        }
}

void MoviePlayerInternal::UnlockPlaneTextures(PlaneRecord& record)
{
    BinkFrameBuffers& buffers = record.buffers;
    for (uint32_t slot = 0; slot < SlotCount(buffers); ++slot)
        for (int plane = 0; plane < 4; ++plane)
        {
            BinkPlaneBuffer& target = PlaneOf(buffers.frames[slot], plane);
            Graphics::Texture2D* texture = AsTexture2D(record.textures[slot][plane]);
            if (texture && target.buffer)
                texture->Unlock(0);
            // The addresses are no longer valid once the texture is unlocked.
            target.buffer = nullptr;
            target.bufferPitch = 0;
        }
}

void MoviePlayerInternal::DrawPlanes(Graphics::GraphicsDriver* driver, PlaneRecord& record, uint32_t width,
                                     uint32_t height, float offsetX, float offsetY, float scaleX, float scaleY,
                                     float alpha)
{
    if (!driver || !m_yuv.batch || !m_yuv.vertexShader.Get() || !m_yuv.noAlphaShader.Get() || !m_yuv.alphaShader.Get())
        return;
    driver->SetRenderState(kStateDepthTest, 0);
    driver->SetRenderState(kStateDepthWrite, 0);
    driver->SetRenderState(kStateCull, kValueCullNone);
    // Without slots there is no picture, and the remainder below would divide by zero.
    const uint32_t slots = SlotCount(record.buffers);
    if (slots == 0)
        return;
    // Selects the slot the decoder filled last, by the same counting that LockPlaneTextures uses
    // for the one to fill next.
    const uint32_t slot = record.buffers.frameNum % slots;
    Graphics::TextureInternal* const* planes = record.textures[slot];
    const float alphaVector[4] = {alpha, alpha, alpha, alpha};
    auto bindSamplers = [&](const int32_t* samplers, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            driver->SetTextureIfValidStage(planes[i], samplers[i]);
            for (const auto& state : kSamplerStates)
                driver->SetSamplerState(samplers[i], state[0], state[1]);
        }
    };
    auto enableBlending = [&]
    {
        driver->SetRenderState(kStateBlend, 1);
        driver->SetRenderState(kStateSourceBlend, kValueSourceAlpha);
        driver->SetRenderState(kStateDestinationBlend, kValueInverseSourceAlpha);
    };
    Graphics::Shader* vertexShader = m_yuv.vertexShader->GetDriverShader();
    driver->SetVertexShader(static_cast<Graphics::VertexShader*>(vertexShader));
    // The presence of an alpha texture picks the shader. Such a movie is always blended, as its
    // transparency varies by pixel.
    if (planes[3])
    {
        Graphics::Shader* shader = m_yuv.alphaShader->GetDriverShader();
        driver->SetPixelShader(static_cast<Graphics::PixelShader*>(shader));
        driver->SetShaderVector(shader, m_yuv.alphaConstant, alphaVector);
        bindSamplers(m_yuv.alphaSamplers, 4);
        enableBlending();
    }
    else
    {
        Graphics::Shader* shader = m_yuv.noAlphaShader->GetDriverShader();
        driver->SetPixelShader(static_cast<Graphics::PixelShader*>(shader));
        driver->SetShaderVector(shader, m_yuv.noAlphaConstant, alphaVector);
        bindSamplers(m_yuv.noAlphaSamplers, 3);
        // An opaque movie needs no blending, but the state is switched off explicitly because
        // earlier drawing may have left it on.
        if (alpha < 0.999f)
            enableBlending();
        else
            driver->SetRenderState(kStateBlend, 0);
    }

    // Corners in display pixels: 640 x 480 at scale 2.25 and offset 240 reaches from 240 to 1680
    // across and from 0 to 1080 down.
    const float right = offsetX + float(width) * scaleX;
    const float bottom = offsetY + float(height) * scaleY;
    // Top left, top right, bottom left, bottom right: the order a triangle strip needs to cover
    // the rectangle.
    const float quad[4][6] = {
        {offsetX, offsetY, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, offsetY, 0.0f, 1.0f, 1.0f, 0.0f},
        {offsetX, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    // Discarding the old contents lets the driver hand out fresh memory instead of waiting for a
    // quad still in use. All four vertices must therefore be written each time.
    void* target = driver->LockStream(m_yuv.stream, 0, kMovieQuadBytes, Graphics::LockDiscard);
    if (!target)
        return;
    std::memcpy(target, quad, kMovieQuadBytes);
    driver->UnlockStream(m_yuv.stream);
    driver->DrawBatch(m_yuv.batch, 1, UINT32_MAX, nullptr, nullptr);
}
}
