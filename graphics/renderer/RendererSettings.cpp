/*
 * Holds the graphics options as process-wide atomics and passes each change on to the systems that
 * depend on it. The getters can be called from any thread, while the detail level and texture pack
 * setters first wait for the render commands to finish. Each atomic stands alone: a reader on
 * another thread may see a new detail level together with an old distance. At startup the defaults
 * come from the video memory, unless the options already had a video section.
 */
#include "graphics/renderer/RendererSettings.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/YdrinUmbraServices.h"

#include <algorithm>
#include <atomic>

namespace Renderer
{
namespace
{
// Read by technique selection on whatever thread loads materials.
std::atomic<int32_t> g_detailLevel{kDefaultDetailLevel};
std::atomic<bool> g_materialOption{true};
std::atomic<bool> g_colourDepthPass{false};
std::atomic<float> g_nearDetailDistance{60.0f};
// These starting distances match no row of the table below; they hold until SetGraphicsDetailLevel
// first runs.
std::atomic<float> g_detailDistances[kDetailDistanceCount] = {2000.0f, 80.0f, 30.0f, 1.0f};
std::atomic<bool> g_forceLow{false};
std::atomic<int32_t> g_texturePack{0};
std::atomic<int32_t> g_requestedAntialiasing{0};

struct DetailDistances
{
    float values[kDetailDistanceCount];
};

const DetailDistances& DetailDistancesOf(int32_t level)
{
    static constexpr DetailDistances kTables[] = {
        {{100.0f, 25.0f, 5.0f, 0.5f}},
        {{1000.0f, 40.0f, 15.0f, 1.0f}},
        {{1000.0f, 60.0f, 30.0f, 1.2f}},
        {{1000.0f, 80.0f, 30.0f, 1.5f}},
    };
    // A level outside 0 to 3 takes the default row, so the index cannot leave the table.
    return kTables[level >= 0 && level <= 3 ? level : kDefaultDetailLevel];
}

float NearDetailDistanceOf(int32_t level)
{
    switch (level)
    {
    case 0:
        return 30.0f;
    case 1:
        return 35.0f;
    case 3:
        return 60.0f;
    // Covers level 2 as well as any level outside the range.
    default:
        return 50.0f;
    }
}
}

void SetGraphicsDetailLevel(int32_t level)
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    // The render thread must have finished its queued commands before the material passes and
    // shadow settings they use are changed below.
    graphics.WaitForRenderCommands();
    // While low settings are forced, every request ends as level 0: asking for 3 stores 0 and
    // applies the tables for 0.
    if (g_forceLow.load(std::memory_order_relaxed))
        level = 0;
    // The option is the player's to edit: what is stored is the level whose table applies, so
    // that the materials' detail tests agree with what the renderer does.
    if (level < 0 || level > 3)
        level = kDefaultDetailLevel;
    // The previous level comes back from the exchange, so that setting the same level again skips
    // the costly reselection and reload but still refreshes everything else.
    const int32_t before = g_detailLevel.exchange(level, std::memory_order_relaxed);
    g_nearDetailDistance.store(NearDetailDistanceOf(level), std::memory_order_relaxed);
    const DetailDistances& distances = DetailDistancesOf(level);
    for (int32_t i = 0; i < kDetailDistanceCount; ++i)
        g_detailDistances[i].store(distances.values[i], std::memory_order_relaxed);
    EnableShadows(level > 0);
    // Techniques are chosen by detail level: the libraries choose again and the material objects
    // take the values their new passes ask for. Nothing is loaded before the device exists.
    if (level != before && graphics.GetDriverForCurrentThread())
    {
        Graphics::MaterialManager::GetInstance().ReselectTechniques();
        Graphics::MaterialObjectManager::GetInstance().ReloadAll();
    }
    graphics.RefreshSceneLightLimits();
    SetShadowQuality(level);
    const float bias = level == 0 ? 0.2f : 0.0f;
    GetRenderContext().ambientBias = {bias, bias, bias, 1.0f};
    // Told last, so that the game already reads the new level and distances when it reacts.
    Ydrin::GetGame().OnDetailLevelChanged();
}

int32_t GetGraphicsDetailLevel()
{
    return g_detailLevel.load(std::memory_order_relaxed);
}

float GetNearDetailDistance()
{
    return g_nearDetailDistance.load(std::memory_order_relaxed);
}

float GetDetailDistance(int32_t index)
{
    if (index < 0 || index >= kDetailDistanceCount)
        return 0.0f;
    return g_detailDistances[index].load(std::memory_order_relaxed);
}

void SetTexturePack(int32_t level)
{
    Ydrin::GetGraphics().WaitForRenderCommands();
    // A level of 5 becomes 2, and -1 becomes 0.
    level = std::clamp(level, 0, 2);
    // Stored before the texture manager is looked for, so a level chosen too early is still
    // reported by GetTexturePack, although no texture has been read with it.
    g_texturePack.store(level, std::memory_order_relaxed);
    if (!TexManager::TextureManager::Exists())
        return;
    if (YDWinApp* application = YDWinApp::Get())
        application->SetTextureQuality(level);
    // Level 0 drops the top mip level of DDS textures; every texture is read again.
    TexManager::TextureManager::GetInstance()->SetTextureQuality(level);
}

int32_t GetTexturePack()
{
    return g_texturePack.load(std::memory_order_relaxed);
}

void SetRequestedAntialiasing(int32_t level)
{
    level = std::max(level, 0);
    g_requestedAntialiasing.store(level, std::memory_order_relaxed);
    // The driver manager takes it at the next device creation or reset.
    D3DDriver::SetRequestedMultisampleType(static_cast<uint32_t>(level));
}

int32_t GetRequestedAntialiasing()
{
    return g_requestedAntialiasing.load(std::memory_order_relaxed);
}

int32_t GetEffectiveAntialiasing()
{
    // A request of 8 on a device that allows 4 gives 4, while the stored request stays 8.
    return std::min(GetRequestedAntialiasing(), static_cast<int32_t>(D3DDriver::GetMaxMultisampleType()));
}

void SetForceLowSettings(bool on)
{
    // Has to be stored before the detail level is set, because SetGraphicsDetailLevel reads it.
    // Switching it off lifts the limit only: the level stays 0 until someone sets another.
    g_forceLow.store(on, std::memory_order_relaxed);
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (on)
    {
        SetGraphicsDetailLevel(0);
        if (options.Exists())
        {
            options.SetInt(u"GraphicsDetailLevel", 0);
            options.SetBool(u"ForceLowSettings", true);
        }
    }
    else if (options.Exists())
    {
        options.SetBool(u"ForceLowSettings", false);
    }
}

bool IsForceLowSettings()
{
    return g_forceLow.load(std::memory_order_relaxed);
}

void DetectDefaultSettings()
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (!options.Exists())
        return;
    D3DDriver::D3DGraphicsDriverManager* drivers = D3DDriver::D3DGraphicsDriverManager::GetInstance();
    // Without a driver manager the defaults are those for 0 megabytes.
    const uint32_t megabytes = drivers ? drivers->GetVideoMemoryMB() : 0;
    // A video section that was read holds the player's own choices, which the detected defaults
    // must not replace.
    if (!options.WasVideoSectionRead())
    {
        const Ydrin::IClientOptions::VideoDefaults defaults = Ydrin::IClientOptions::VideoDefaultsFor(megabytes);
        SetTexturePack(defaults.texturePack);
        SetGraphicsDetailLevel(defaults.detailLevel);
        SetFrameBufferEffectsEnabled(defaults.frameBufferEffects);
    }
    // The live options take them only at a first start; the default options always.
    options.SetVideoDefaults(megabytes);
}

void ChooseDepthPass()
{
    const YDBase::YDString name(u"qm_depth");
    FrameBufferEffect* depth = FindLibraryEffect(name);
    if (!depth)
    {
        // The effect is not in the library yet, so it is asked for by name and resolved at once.
        // If the second lookup fails too, the depth pass settings stay as they were.
        AddEffectRequirement(nullptr, name, name);
        ResolveEffectRequirements();
        depth = FindLibraryEffect(name);
        if (!depth)
            return;
    }
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    Graphics::GraphicsCapabilitiesDriver* caps =
        driver ? driver->GetWrappedDriver()->GetCapabilitiesDriver() : nullptr;
    // Any one of the three reasons is enough. The antialiasing test uses the requested level, not
    // the effective one, so a request of 4 counts even on a device that allows none.
    const bool depthOnly =
        GetRequestedAntialiasing() > 0 || Ydrin::GetOptions().GetBool(u"DisableMRT") || (caps && caps->mrtLimited);
    // The switch and the effect node are set from the same value and must stay in step: with
    // antialiasing requested both are off, and with none of the reasons present both are on.
    SetColourDepthPass(!depthOnly);
    SetFrameBufferNodeActive(depth, !depthOnly);
}

bool IsRenderingEnabled()
{
    return Ydrin::GetGraphics().IsRenderingEnabled();
}

void SetMaterialOption(bool on)
{
    g_materialOption.store(on, std::memory_order_relaxed);
}

bool GetMaterialOption()
{
    return g_materialOption.load(std::memory_order_relaxed);
}

void SetSimplePixelShader(bool on)
{
    // Kept by the shader manager and not among the atomics above, so this setting has a single
    // copy.
    Graphics::MaterialShaderManager::SetSimplePixelShader(on);
}

bool IsSimplePixelShader()
{
    return Graphics::MaterialShaderManager::IsSimplePixelShader();
}

// The exchange is the first operand and so runs on every call: before the occlusion services
// start, the new value is stored even though no states are applied.
void SetColourDepthPass(bool on)
{
    // The depth pre-pass states only change with the switch, and only while the pre-pass can run:
    // the occlusion services set them from the switch when they start.
    if (g_colourDepthPass.exchange(on, std::memory_order_relaxed) != on && IsOcclusionInitialised())
        ApplyColourDepthPassStates(on);
}

bool IsColourDepthPass()
{
    return g_colourDepthPass.load(std::memory_order_relaxed);
}
}
