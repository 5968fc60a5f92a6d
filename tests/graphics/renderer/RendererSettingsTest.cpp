// The renderer's graphics settings: the detail level and its tables (force-low, levels out of
// range, the game client told), the texture pack, antialiasing, the machine's defaults from the
// video memory and the choice of the depth pass.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/textures/TextureManager.h"
#include "tests/graphics/driver/ManagerFixture.h"

#include <map>
#include <string>

namespace RendererSettingsTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;

// Client options kept in memory. Integers and booleans share one map, so a value set as a boolean
// can be read as 0 or 1, and a name never set reads as 0 or false.
class Options final : public Ydrin::IClientOptions
{
public:
    bool Exists() const override { return true; }
    int32_t GetInt(const char16_t* name) const override
    {
        auto found = ints.find(name);
        return found == ints.end() ? 0 : found->second;
    }
    void SetInt(const char16_t* name, int32_t value) override { ints[name] = value; }
    bool GetBool(const char16_t* name) const override { return GetInt(name) != 0; }
    void SetBool(const char16_t* name, bool value) override { ints[name] = value ? 1 : 0; }
    bool WasVideoSectionRead() const override { return videoSection; }
    void SetVideoDefaults(uint32_t megabytes) override { defaultsFrom = static_cast<int32_t>(megabytes); }

    std::map<std::u16string, int32_t> ints;
    // True when the options held video keys, false for a first start, where the machine's defaults
    // are applied.
    bool videoSection = true;
    // The megabytes last passed to SetVideoDefaults. It starts at -1 because 0 megabytes is a
    // possible report and must differ from no call at all.
    int32_t defaultsFrom = -1;
};

class Game final : public Ydrin::IGameClient
{
public:
    void OnDetailLevelChanged() override { ++detailChanges; }
    int32_t detailChanges = 0;
};

// Puts the test's options, game and front end in place of the registered services and puts the old
// ones back afterwards.
class RendererSettings : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        saved = Ydrin::GetAppServices();
        // Starting from a copy keeps the services that are not replaced here.
        Ydrin::AppServices services = saved;
        services.options = &options;
        services.game = &game;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
    }

    void TearDown() override
    {
        // Shut down while the services still point at this front end and at the options and game
        // beside it.
        frontEnd.Shutdown();
        // Read again after the shutdown, so the pointer is current when the base's TearDown runs.
        manager = D3DGraphicsDriverManager::GetInstance();
        // Must come before the detail level is restored: while low settings are forced, a request
        // for any level ends up as 0.
        Renderer::SetForceLowSettings(false);
        Renderer::SetRequestedAntialiasing(0);
        Renderer::SetGraphicsDetailLevel(Renderer::kDefaultDetailLevel);
        Renderer::SetColourDepthPass(false);
        // The registered services point at members of this fixture, so the old set has to return
        // before those members are destroyed.
        Ydrin::RegisterAppServices(saved);
        ManagerFixture::TearDown();
    }

    Ydrin::AppServices saved;
    Options options;
    Game game;
    Ydrin::GraphicsInternal frontEnd;
};

// Each call must tell the game exactly once, even if the stored level does not change: 7 is stored
// as 2, and the -1 after it is stored as 2 again, yet the count still rises.
TEST_F(RendererSettings, DetailLevelsSetTheirTablesAndAnOutsideLevelIsStoredAsTwo)
{
    struct Case
    {
        int32_t asked;
        int32_t stored;
        float distances[4];
        float nearDetail;
        float ambient;
        bool shadows;
    };
    for (const Case& c : {Case{0, 0, {100, 25, 5, 0.5f}, 30, 0.2f, false}, Case{1, 1, {1000, 40, 15, 1.0f}, 35, 0, true},
                          Case{2, 2, {1000, 60, 30, 1.2f}, 50, 0, true}, Case{3, 3, {1000, 80, 30, 1.5f}, 60, 0, true},
                          Case{7, 2, {1000, 60, 30, 1.2f}, 50, 0, true}, Case{-1, 2, {1000, 60, 30, 1.2f}, 50, 0, true}})
    {
        SCOPED_TRACE(c.asked);
        // The count runs on across the cases, so only the difference made by this one call is
        // compared.
        const int32_t toldBefore = game.detailChanges;
        Renderer::SetGraphicsDetailLevel(c.asked);
        EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), c.stored);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(Renderer::GetDetailDistance(i), c.distances[i]) << i;
        EXPECT_FLOAT_EQ(Renderer::GetNearDetailDistance(), c.nearDetail);
        // Level 0 alone raises the ambient bias, to 0.2, and it is also the only level without
        // shadows. The w component stays 1 at every level.
        const Math::Vector4f& bias = Renderer::GetRenderContext().ambientBias;
        EXPECT_FLOAT_EQ(bias.x, c.ambient);
        EXPECT_FLOAT_EQ(bias.w, 1.0f);
        EXPECT_EQ(Renderer::ShadowsEnabled(), c.shadows);
        EXPECT_EQ(game.detailChanges, toldBefore + 1);
    }
}

TEST_F(RendererSettings, ForceLowHoldsLevelZeroAndMarksTheOptions)
{
    Renderer::SetForceLowSettings(true);
    EXPECT_TRUE(Renderer::IsForceLowSettings());
    EXPECT_EQ(options.GetInt(u"GraphicsDetailLevel"), 0);
    EXPECT_TRUE(options.GetBool(u"ForceLowSettings"));
    // The request is accepted but has no effect while low settings are forced; the same request
    // works once they are released below.
    Renderer::SetGraphicsDetailLevel(3);
    EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 0);

    Renderer::SetForceLowSettings(false);
    EXPECT_FALSE(options.GetBool(u"ForceLowSettings"));
    Renderer::SetGraphicsDetailLevel(3);
    EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 3);
}

TEST_F(RendererSettings, TheVideoMemoryPicksTheMachineDefaults)
{
    struct Case
    {
        uint32_t megabytes;
        int32_t detail;
        int32_t texture;
        bool effects;
    };
    // The values sit on both sides of the limits: 255 gets the lowest settings and 256 the next,
    // 512 still gets detail level 2 and 513 gets 3. The texture pack goes no higher than 2.
    for (const Case& c : {Case{255, 0, 0, false}, Case{256, 1, 1, true}, Case{512, 2, 2, true}, Case{513, 3, 2, true},
                          Case{0, 0, 0, false}})
    {
        const Ydrin::IClientOptions::VideoDefaults defaults = Ydrin::IClientOptions::VideoDefaultsFor(c.megabytes);
        EXPECT_EQ(defaults.detailLevel, c.detail) << c.megabytes;
        EXPECT_EQ(defaults.texturePack, c.texture) << c.megabytes;
        EXPECT_EQ(defaults.frameBufferEffects, c.effects) << c.megabytes;
    }
}

TEST_F(RendererSettings, TheDefaultsApplyAtAFirstStartOnlyAndAlwaysBecomeTheDefaultOptions)
{
    // DirectDraw reports 256 MB.
    DDrawStandIn::Control::SetDefaultTotal(256u << 20);
    options.videoSection = true;
    // Level 3 is not what 256 MB would pick, which is 1, so a default applied by mistake would
    // show.
    Renderer::SetGraphicsDetailLevel(3);
    // Opening the device also runs the detection, as the report to the options below shows.
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    // The options file held video keys: the player's level stays.
    EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 3);
    // The options hear of the memory even though the player's level was left alone.
    EXPECT_EQ(options.defaultsFrom, 256);

    // Now a first start. The recorded report and the effects switch are set to values the
    // detection must change, so nothing left over from the first half can satisfy the checks.
    options.videoSection = false;
    options.defaultsFrom = -1;
    Renderer::SetFrameBufferEffectsEnabled(false);
    Renderer::DetectDefaultSettings();
    // 256 MB picks detail level 1, texture pack 1 and effects on, matching the table in the test
    // above.
    EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 1);
    EXPECT_EQ(Renderer::GetTexturePack(), 1);
    EXPECT_TRUE(Renderer::AreFrameBufferEffectsEnabled());
    EXPECT_EQ(options.defaultsFrom, 256);
}

TEST_F(RendererSettings, TheTexturePackSetsTheManagersQualityAndIsClamped)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    // Requests are clamped to 0 to 2, so 5 becomes 2 and -3 becomes 0. Pack 0 skips two mip
    // levels, while packs 1 and 2 both skip one.
    for (const auto& [asked, stored, mipSkip] : {std::tuple{0, 0, 2}, std::tuple{1, 1, 1}, std::tuple{5, 2, 1},
                                                 std::tuple{-3, 0, 2}})
    {
        Renderer::SetTexturePack(asked);
        EXPECT_EQ(Renderer::GetTexturePack(), stored) << asked;
        EXPECT_EQ(textures->GetMipSkip(), mipSkip) << asked;
    }
}

TEST_F(RendererSettings, AntialiasingAndTheMultipleTargetLimitTurnTheDepthEffectOff)
{
    // A negative request is stored as 0.
    Renderer::SetRequestedAntialiasing(-4);
    EXPECT_EQ(Renderer::GetRequestedAntialiasing(), 0);
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    // A missing "qm_depth" leaves the depth pass as it was.
    Renderer::SetColourDepthPass(true);
    // The flag was set to true first, so a call that switched it off without finding the effect
    // would be noticed.
    Renderer::ChooseDepthPass();
    EXPECT_TRUE(Renderer::IsColourDepthPass());

    Renderer::FrameBufferEffect* depth = Renderer::CreateFrameBufferEffect(YDBase::YDString(u"qm_depth"));
    // From here on the library has the effect, and ChooseDepthPass decides both its active state
    // and the colour depth pass.
    Renderer::GetLibraryEffects().Add(depth, false);
    struct Case
    {
        const char* what;
        int32_t antialiasing;
        bool disableMrt;
        bool limited;
        bool on;
    };
    // Each case sets all three conditions, so none is inherited from the case before. Any one of
    // them turns the effect off, and the last case shows that it comes back once they are gone.
    for (const Case& c : {Case{"nothing stops it", 0, false, false, true}, Case{"antialiasing", 2, false, false, false},
                          Case{"DisableMRT", 0, true, false, false}, Case{"one target at once", 0, false, true, false},
                          Case{"back again", 0, false, false, true}})
    {
        SCOPED_TRACE(c.what);
        Renderer::SetRequestedAntialiasing(c.antialiasing);
        options.SetBool(u"DisableMRT", c.disableMrt);
        frontEnd.GetDriverForCurrentThread()->GetCapabilitiesDriver()->mrtLimited = c.limited;
        Renderer::ChooseDepthPass();
        // The effect and the pass flag must switch together.
        EXPECT_EQ(depth->active, c.on);
        EXPECT_EQ(Renderer::IsColourDepthPass(), c.on);
    }
    // The last case left the request at 0. Below, 4 is granted as asked, while 64 is cut down to
    // the largest multisample type the driver reports.
    EXPECT_EQ(Renderer::GetEffectiveAntialiasing(), 0);
    Renderer::SetRequestedAntialiasing(4);
    EXPECT_EQ(Renderer::GetEffectiveAntialiasing(), 4);
    Renderer::SetRequestedAntialiasing(64);
    EXPECT_EQ(Renderer::GetEffectiveAntialiasing(), static_cast<int32_t>(D3DDriver::GetMaxMultisampleType()));
}
}
