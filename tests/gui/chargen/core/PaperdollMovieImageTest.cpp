// A paperdoll's own scene drawn into its movie's "paperdoll" image on the headless Direct3D: the
// movie gives a bitmap of its library a new zero-filled engine render texture, which replaces the
// bitmap's pixels through the interface renderer (a second call replaces the first), and a name
// that is no image, or a size out of range, gets none; the game's paperdoll world binds the image
// at its own size and draws the scene into it every frame, with its light rig and probe.

#include "base/app/services/AppServices.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/SceneInstance.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/support/LogCapture.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <string>
#include <vector>

namespace
{
using YDBase::YDString;

// Counts matching lines, not occurrences: a warning that holds the text twice adds one.
size_t WarningsWith(const QmTest::LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : log.Lines("Warning"))
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Records the interface textures asked for over engine textures.
class PaperdollImageTextures final : public GUI::IInterfaceImageRenderer
{
public:
    GRenderer* GetKitRenderer() override { return nullptr; }
    bool GetViewport(GUI::ScreenRect&) override { return false; }
    GTexture* CreateAtlasTexture(const GUI::AtlasEntry&, int32_t, int32_t) override { return nullptr; }
    GTexture* CreateEngineTexture(Graphics::Texture* texture, int32_t width, int32_t height) override
    {
        // The kit texture is recorded so that a test can check by address that the movie's image
        // ended up with this very one.
        made.push_back({texture, width, height, new GTexture});
        return made.back().kit;
    }
    struct Made
    {
        Graphics::Texture* engine;
        int32_t width;
        int32_t height;
        GTexture* kit;
    };
    // In call order, so made[0] belongs to the first request and made[1] to the second.
    std::vector<Made> made;
};

// Runs real interface movies, built in memory, against a headless device, with a recording
// renderer in place of the one that makes interface textures.
class PaperdollMovieImage : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        saved = Ydrin::GetAppServices();
        // A copy with only the graphics entry changed, so that the other services stay reachable.
        // TearDown registers the saved set again.
        Ydrin::AppServices services = saved;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
        // The renderer is a member of this fixture, so TearDown has to uninstall it before the
        // fixture goes away.
        GUI::InstallInterfaceImageRenderer(&textures);

        // Record.gfx holds a single 8 by 16 bitmap exported as "paperdoll"; Plain.gfx has no
        // images, for the case where the lookup finds nothing.
        Fixtures::InterfaceMovie layout;
        Fixtures::InterfaceMovieImage image;
        image.id = 3;
        image.exportName = "paperdoll";
        image.width = 8;
        image.height = 16;
        layout.images.push_back(image);
        opener->Add("Record.gfx", layout.Bytes());
        opener->Add("Plain.gfx", Fixtures::InterfaceMovie().Bytes());
        loader = std::make_unique<GFxLoader>(opener.Get(), zlib.Get(), nullptr);
    }
    void TearDown() override
    {
        // The movies go first, while the interface renderer and the device behind their textures
        // still exist.
        movies.clear();
        GUI::InstallInterfaceImageRenderer(nullptr);
        frontEnd.Shutdown();
        Ydrin::RegisterAppServices(saved);
        // Fetched anew after the shutdown, so that the base class's TearDown works on the current
        // instance.
        manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }
    GUI::ScaleformMovie& Load(const char* file)
    {
        // LoadMovie and CreateInstance hand over a reference, which Adopt takes without adding
        // another. Both local pointers let go on return, so the movie has to keep the view alive
        // itself.
        KitPtr<GFxMovieDef> definition = KitPtr<GFxMovieDef>::Adopt(loader->LoadMovie(file));
        EXPECT_TRUE(definition);
        KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(definition->CreateInstance(true));
        // Held by pointer so that a reference returned earlier stays valid when the vector grows.
        movies.push_back(std::make_unique<GUI::ScaleformMovie>(YDString(u"Record"), view.Get(), -1,
                                                               definition->GetWidth(), definition->GetHeight(), 0));
        return *movies.back();
    }
    // Null when the movie's library exports nothing under that name. The cast relies on SetUp,
    // where the only thing exported as "paperdoll" is a bitmap.
    static KitImageInfo* ImageOf(GUI::ScaleformMovie& movie)
    {
        KitResource* resource = movie.View()->GetMovieDef()->GetResource("paperdoll");
        return resource ? static_cast<KitImageResource*>(resource)->GetImageInfo() : nullptr;
    }

    Ydrin::AppServices saved;
    // Must stay declared before frontEnd, which is constructed with its address and destroyed
    // before it.
    GraphicsStructures::SceneSetup scenes;
    Ydrin::GraphicsInternal frontEnd{&scenes};
    PaperdollImageTextures textures;
    KitPtr<FlashStandIn::MemoryFileOpener> opener =
        KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
    KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
    std::unique_ptr<GFxLoader> loader;
    std::vector<std::unique_ptr<GUI::ScaleformMovie>> movies;
};

TEST_F(PaperdollMovieImage, EachCallGivesTheImageANewZeroFilledTextureThatReplacesTheLast)
{
    GUI::ScaleformMovie& movie = Load("Record.gfx");
    ASSERT_NE(ImageOf(movie), nullptr);
    ASSERT_NE(ImageOf(movie)->GetImage(), nullptr) << "the bitmap starts with its own pixels";

    Renderer::InterfaceMovieRegistry::TexturePointer first, second;
    movie.CreateImageRenderTexture(first, YDString(u"paperdoll"), -1, -1);
    // This size differs from the bitmap's own 8 by 16, so the checks on the image below can tell
    // which of the two calls it reflects.
    movie.CreateImageRenderTexture(second, YDString(u"paperdoll"), 270, 459);
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    // The first texture is still held here, so different addresses really mean two textures and
    // not a reused one.
    EXPECT_NE(first.Get(), second.Get());
    ASSERT_EQ(textures.made.size(), 2u);
    // -1 is the bitmap's own size; the texture is that size on the device, with a target of its own.
    EXPECT_EQ(textures.made[0].engine, first.Get());
    EXPECT_EQ(textures.made[0].width, 8);
    EXPECT_EQ(textures.made[0].height, 16);
    ASSERT_NE(first->GetDeviceTexture(), nullptr);
    EXPECT_EQ(first->GetDeviceTexture()->GetWidth(), 8);
    EXPECT_EQ(first->GetDeviceTexture()->GetHeight(), 16);
    EXPECT_NE(first->GetDeviceTexture()->GetRenderTarget(), nullptr);
    int32_t lockedWidth = 0, lockedHeight = 0, pitch = 0;
    // Rows are found by the pitch, which may be larger than the 4 bytes per pixel times the width.
    // Only the pixel bytes are compared, and any padding after them is ignored.
    auto* bits = static_cast<const uint8_t*>(second->GetDeviceTexture()->LockLevelZero(lockedWidth, lockedHeight, pitch));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(lockedWidth, 270);
    bool zero = true;
    for (int32_t row = 0; row < lockedHeight; ++row)
        for (int32_t i = 0; i < lockedWidth * 4; ++i)
            zero = zero && bits[row * pitch + i] == 0;
    // Unlocked before the result is checked, so that the texture is not left locked whatever the
    // outcome.
    second->GetDeviceTexture()->UnlockLevelZero();
    EXPECT_TRUE(zero);
    // The second texture is the bitmap's now, at its size, and its pixels are gone.
    KitImageInfo* image = ImageOf(movie);
    EXPECT_EQ(image->GetTexture(nullptr), textures.made[1].kit);
    EXPECT_EQ(image->GetWidth(), 270u);
    EXPECT_EQ(image->GetHeight(), 459u);
    EXPECT_EQ(image->GetImage(), nullptr);
}

TEST_F(PaperdollMovieImage, NoTextureForANameThatIsNoImageOrASizeOutOfRange)
{
    QmTest::LogCapture log;
    GUI::ScaleformMovie& movie = Load("Record.gfx");
    struct Case
    {
        const char16_t* name;
        int32_t width;
        int32_t height;
    };
    // Each entry has one thing wrong. The first two have an acceptable size but no matching image;
    // the others name the image but give a zero, a negative other than -1, or 4097.
    const Case cases[] = {{u"portrait", -1, -1}, {u"", 10, 10},         {u"paperdoll", 0, 10},
                          {u"paperdoll", 10, -5}, {u"paperdoll", 4097, 10}};
    for (const Case& c : cases)
    {
        // A fresh pointer for each case, so a null afterwards shows that this call handed out
        // nothing.
        Renderer::InterfaceMovieRegistry::TexturePointer out;
        movie.CreateImageRenderTexture(out, YDString(c.name), c.width, c.height);
        EXPECT_EQ(out.Get(), nullptr) << c.width << " x " << c.height;
    }
    // The refusal comes before the interface renderer is asked for anything.
    EXPECT_TRUE(textures.made.empty());
    EXPECT_NE(ImageOf(movie)->GetImage(), nullptr) << "a refused call leaves the bitmap as it was";
    // Five calls are refused but only three warnings carry this text, as many as there are sizes
    // out of range.
    EXPECT_EQ(WarningsWith(log, "gets no render texture"), 3u);
}

TEST_F(PaperdollMovieImage, TheWorldDrawsItsOwnSceneIntoTheImageEveryFrameUntilReleased)
{
    QmTest::LogCapture log;
    GUI::GamePaperdollWorld world;
    // Start at -1 so that the 8 and 16 checked below can only have been filled in by the
    // successful bind.
    int32_t width = -1, height = -1;
    EXPECT_FALSE(world.BindMovieImage(Load("Plain.gfx"), width, height));
    EXPECT_EQ(WarningsWith(log, "has no \"paperdoll\" image"), 1u);
    // With no image bound there is nothing to draw into, so the scene is refused.
    EXPECT_FALSE(world.SetUpOwnScene());

    // The same world object binds after its failed attempt, so a movie without the image does not
    // spoil later ones.
    ASSERT_TRUE(world.BindMovieImage(Load("Record.gfx"), width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 16);
    ASSERT_TRUE(world.SetUpOwnScene());
    const std::vector<Graphics::ISceneInstance*>& extra = frontEnd.GetExtraScenes();
    ASSERT_EQ(extra.size(), 1u);
    // The front end lists scenes by their interface; the checked cast gives null if the entry is
    // another kind of scene.
    auto* scene = dynamic_cast<Graphics::SceneInstance*>(extra[0]);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsDrawPending());
    scene->ClearRedrawRequest();
    EXPECT_TRUE(scene->IsDrawPending()) << "drawn every frame, not only when asked";
    auto* renderer = static_cast<Renderer::Core::Renderer*>(scene->GetOwnRenderer());
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetRenderTarget(), nullptr);
    // The scene's own renderer draws at the size of the bitmap, not at the 1024 by 768 of the
    // window.
    EXPECT_EQ(renderer->GetRenderTarget()->GetWidth(), 8);
    EXPECT_EQ(renderer->GetRenderTarget()->GetHeight(), 16);
    // An opaque backdrop: the image stands in the movie's layout.
    EXPECT_EQ(renderer->GetClearColour()[3], 1.0f);

    // Releasing takes the scene off the front end's list and drops the bound image as well, so a
    // new BindMovieImage is needed before SetUpOwnScene can succeed again.
    world.ReleaseRenderTexture();
    EXPECT_TRUE(frontEnd.GetExtraScenes().empty());
    EXPECT_FALSE(world.SetUpOwnScene());
}
}
