// The texture manager over the headless device and a resource folder: names and their shared
// entries, the extension order, the "default_missing" fallback and its end, undecodable data,
// created textures, the weak caches, the pool (reuse, lost textures, eviction, every destruction
// through the submission driver) and a reload on a texture-quality change.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureLoadQueue.h"
#include "graphics/driver/textures/TextureManager.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/ManualTaskQueue.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextureFileWriter.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/ScratchFolder.h"
#include "base/files/PathCategories.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/Resource.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/ResourceSource.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace TextureManagerTestLocal
{
using namespace TextureFileWriter;
using TexManager::TextureManager;
using TexManager::TexturePointer;

// The submission driver: keeps a journal of the textures destroyed through it, then destroys them
// on the device's driver as the render thread's replay would.
class JournalDriver final : public DriverTest::NullDriver
{
public:
    void DestroyTexture(Graphics::TextureInternal* texture) override
    {
        destroyed.push_back(texture);
        target->DestroyTexture(texture);
    }
    Graphics::GraphicsDriver* target = nullptr;
    std::vector<Graphics::TextureInternal*> destroyed;
};

class FrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return threadDriver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return submissionDriver; }
    bool IsLoadingScreenActive() const override { return loadingScreen; }
    Graphics::GraphicsDriver* threadDriver = nullptr;
    Graphics::GraphicsDriver* submissionDriver = nullptr;
    bool loadingScreen = false;
};

// Loads wait in the streaming queue until the test runs them; the calling thread is the update
// thread.
class ManualStreamingQueue : public DriverTest::ManualTaskQueue
{
public:
    ManualStreamingQueue() : ManualTaskQueue(Multithreading::TaskKindStreaming, false) {}
};

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes SolidDDS(uint32_t size, uint32_t levels, uint8_t value)
{
    DDSFile file;
    file.width = file.height = size;
    file.levels = levels;
    Bytes bytes = MakeDDS(file);
    std::fill(bytes.begin() + 128, bytes.end(), value);
    return bytes;
}

class TextureManagerTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        journal.target = driver.get();
        frontEnd.threadDriver = driver.get();
        frontEnd.submissionDriver = &journal;
        folder.emplace();
    }
    void TearDown() override
    {
        TextureManager::DestroyInstance();
        folder.reset();
        // Once the entries it converted are gone, as at the program's end.
        YD::PureResourceHelper::Register(u"dds", nullptr);
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        TextureManager::SetRenderingEnabled(false);
        D3DDriverFixture::TearDown();
    }

    void Add(const std::string& name, const Bytes& bytes) { folder->Add(name, AsText(bytes)); }
    TextureManager& Manager() { return *TextureManager::GetInstance(); }
    TexturePointer Get(const char16_t* name) { return Manager().GetTexture(name, 1, false); }
    static int32_t WidthOf(const TexturePointer& texture)
    {
        return texture.Get() && texture->GetDeviceTexture() ? texture->GetDeviceTexture()->GetWidth() : -1;
    }

    JournalDriver journal;
    FrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    std::optional<QmTest::ScriptFolder> folder;
};

TEST(TextureNamesTest, NormalisedKeysAndImageKinds)
{
    EXPECT_EQ(TexManager::NormaliseTextureName(u"Rock_01.DDS"), YDBase::YDString(u"rock_01"));
    EXPECT_EQ(TexManager::NormaliseTextureName(u"A.b.C"), YDBase::YDString(u"a"));
    EXPECT_EQ(TexManager::NormaliseTextureName(u""), YDBase::YDString(u""));
    const std::pair<const char16_t*, TexManager::ImageKind> kinds[] = {
        {u"x.DDS", TexManager::ImageKindDDS}, {u"x.tga", TexManager::ImageKindTGA},
        {u"x.Png", TexManager::ImageKindPNG}, {u"x.jpg", TexManager::ImageKindJPEG},
        {u".dds", TexManager::ImageKindOther}, {u"x.bmp", TexManager::ImageKindOther},
    };
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(TexManager::GetImageKind(name), kind) << YDBase::YDString(name).ToNarrow().c_str();
}

TEST_F(TextureManagerTest, NamesShareOneEntryAndFallBackInOrder)
{
    Add("rock_01.dds", SolidDDS(8, 1, 0x40));
    // Only a TGA: the name without extension finds it after ".dds" was tried.
    Add("moss.tga", MakeTGA(2, 2, 32, false, Bytes(16, 0x7F)));
    Add("default_missing.dds", SolidDDS(4, 1, 0xFF));

    const TexturePointer first = Get(u"Rock_01.DDS");
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(Get(u"rock_01").Get(), first.Get());
    EXPECT_EQ(WidthOf(first), 8);
    EXPECT_EQ(Manager().GetTextureName(first.Get()), YDBase::YDString(u"rock_01"));
    EXPECT_EQ(Manager().GetTextureWidthByName(u"rock_01"), 8);
    EXPECT_EQ(Manager().GetTextureHeightByName(u"nothing"), -1);

    const TexturePointer moss = Get(u"moss");
    EXPECT_EQ(WidthOf(moss), 2);

    const TexturePointer missing = Get(u"no_such_texture");
    ASSERT_NE(missing.Get(), nullptr);
    EXPECT_EQ(missing.Get(), Get(u"default_missing").Get());

    // The fallback is shared by every missing name and counted once.
    uint32_t objectBefore = 0, deviceBefore = 0, objectAfter = 0, deviceAfter = 0;
    Manager().GetMemoryFootprint(objectBefore, deviceBefore);
    const TexturePointer other = Get(u"another_missing");
    Manager().GetMemoryFootprint(objectAfter, deviceAfter);
    EXPECT_EQ(other.Get(), missing.Get());
    EXPECT_EQ(deviceAfter, deviceBefore);

    // Forgetting drops the names that only show the fallback.
    Manager().ForgetMissingTextures();
    EXPECT_EQ(Manager().FindTexture(u"no_such_texture").Get(), nullptr);
    EXPECT_EQ(Manager().FindTexture(u"default_missing").Get(), missing.Get());
}

TEST_F(TextureManagerTest, MissingFallbackAndUndecodableDataGiveNull)
{
    EXPECT_EQ(Get(u"no_such_texture").Get(), nullptr);
    EXPECT_EQ(Manager().FindTexture(u"no_such_texture").Get(), nullptr);

    Add("broken.dds", Bytes{'D', 'D', 'S', ' ', 1, 2, 3});
    Add("default_missing.dds", SolidDDS(4, 1, 0xFF));
    EXPECT_EQ(Get(u"broken").Get(), nullptr);
    EXPECT_EQ(Manager().FindTexture(u"broken").Get(), nullptr);

    // An empty name shows the placeholder texel without owning it.
    const TexturePointer empty = Get(u"");
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(empty->GetDeviceTexture(), Manager().GetDefaultDeviceTexture());
    EXPECT_FALSE(empty->OwnsDeviceTexture());
}

// A TGA whose image cannot be decoded gives no texture by name (nothing cached, as for any
// undecodable data) and the "default_missing" texture when read by path, never a texture whose
// level 0 was left unfilled.
TEST_F(TextureManagerTest, UndecodableTGAFilesShowNoUnfilledTexture)
{
    Add("default_missing.dds", SolidDDS(4, 1, 0xFF));
    const TexturePointer missing = Get(u"default_missing");
    ASSERT_NE(missing.Get(), nullptr);
    const Bytes whole = MakeTGA(2, 2, 32, false, Bytes(16, 0x7F));
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut.tga", Bytes(whole.begin(), whole.end() - 1)},
        {"empty.tga", Bytes{}},
        {"header_only.tga", Bytes(whole.begin(), whole.begin() + 18)},
    };
    QmTest::ScratchFolder files;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Add(c.name, c.bytes);
        const YDBase::YDString name = QmTest::ScriptFolder::Wide(c.name);
        EXPECT_EQ(Manager().GetTexture(name, 1, false).Get(), nullptr);
        EXPECT_EQ(Manager().FindTexture(TexManager::NormaliseTextureName(name)).Get(), nullptr);
        const TexturePointer byPath =
            Manager().LoadTextureFromFile(QmTest::ScriptFolder::Wide(files.Write(c.name, AsText(c.bytes))), 1);
        EXPECT_EQ(byPath.Get(), missing.Get());
    }
}

// Only a PNG or only a JPEG under a name: ".dds" and ".tga" are tried first and missed, and the
// texture holds the libraries' decode in A8R8G8B8 order; a PNG that does not decode is no entry.
TEST_F(TextureManagerTest, ANameFoundOnlyAsPngOrJpegHoldsTheDecodedTexels)
{
    const auto kept = [](const std::string& name) {
        std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/textures/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const Bytes png = kept("png_rgba_7x5_imagemagick.png");
    const Bytes jpeg = kept("jpeg_rgb_7x5_imagemagick.jpg");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    Add("lichen.png", png);
    Add("bark_detail.jpg", jpeg);
    Bytes broken = png;
    broken.resize(png.size() / 2);
    Add("torn.png", broken);

    png_image reference{};
    reference.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&reference, png.data(), png.size()));
    reference.format = PNG_FORMAT_BGRA;
    Bytes expected(PNG_IMAGE_SIZE(reference));
    ASSERT_TRUE(png_image_finish_read(&reference, nullptr, expected.data(), 0, nullptr));

    const TexturePointer lichen = Get(u"Lichen");
    ASSERT_NE(lichen.Get(), nullptr);
    ASSERT_NE(lichen->GetDeviceTexture(), nullptr);
    EXPECT_EQ(WidthOf(lichen), 7);
    auto* mixIn = dynamic_cast<D3DDriver::D3DTextureMixIn*>(lichen->GetDeviceTexture());
    ASSERT_NE(mixIn, nullptr);
    IDirect3DSurface9* surface = nullptr;
    static_cast<IDirect3DTexture9*>(mixIn->GetBaseTexture())->GetSurfaceLevel(0, &surface);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(D3D9StandIn::Control::SurfaceBytes(surface), expected);
    surface->Release();

    EXPECT_EQ(WidthOf(Get(u"bark_detail")), 7);
    EXPECT_EQ(Get(u"torn").Get(), nullptr);
    EXPECT_EQ(Manager().FindTexture(u"torn").Get(), nullptr);
}

TEST_F(TextureManagerTest, ALoadSizeShapesOnlyTheCallingThreadsNextPicture)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/textures/png_rgba_7x5_imagemagick.png", std::ios::binary);
    const Bytes png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(png.empty());
    for (const char* name : {"first.png", "second.png", "third.png", "fourth.png", "fifth.png"})
        Add(name, png);
    Add("plain.dds", SolidDDS(4, 1, 0x40));
    const auto size = [](const TexturePointer& texture) {
        Graphics::TextureInternal* device = texture.Get() ? texture->GetDeviceTexture() : nullptr;
        return device ? std::to_string(device->GetWidth()) + "x" + std::to_string(device->GetHeight()) : "none";
    };

    Manager().SetTextureLoadSize(20, 9);
    EXPECT_EQ(size(Get(u"first")), "20x9") << "exactly the size asked, no power of two";
    EXPECT_EQ(size(Get(u"second")), "7x5") << "once only";

    // A DDS is made from its own levels and leaves the size waiting; another thread's picture
    // never takes it.
    Manager().SetTextureLoadSize(3, 3);
    EXPECT_EQ(size(Get(u"plain")), "4x4");
    std::string other;
    std::thread([&] { other = size(Manager().GetTexture(u"third", 1, false)); }).join();
    EXPECT_EQ(other, "7x5");
    EXPECT_EQ(size(Get(u"fourth")), "3x3");

    Manager().SetTextureLoadSize(12, 12);
    Manager().SetTextureLoadSize(-1, -1);
    EXPECT_EQ(size(Get(u"fifth")), "7x5") << "a size set back to -1 keeps the file's";
}

TEST_F(TextureManagerTest, ACachedNameIsFoundWhateverTheCaseOfAToZAndItsExtension)
{
    Add("rock_01.dds", SolidDDS(8, 1, 0x40));
    Add("rock_02.dds", SolidDDS(4, 1, 0x40));
    Add("default_missing.dds", SolidDDS(2, 1, 0xFF));
    const TexturePointer first = Get(u"rock_01");
    ASSERT_NE(first.Get(), nullptr);
    for (const char16_t* name : {u"ROCK_01", u"Rock_01.DDS", u"rock_01.tga", u"rOcK_01."})
        EXPECT_EQ(Get(name).Get(), first.Get()) << YDBase::YDString(name).ToNarrow().c_str();
    const TexturePointer missing = Get(u"default_missing");
    EXPECT_EQ(Get(u"rock_01x").Get(), missing.Get()) << "a longer name is another name";
    EXPECT_EQ(Get(u"rock_0").Get(), missing.Get()) << "so is a shorter one";

    {
        const TexturePointer second = Get(u"ROCK_02.dds");
        EXPECT_EQ(WidthOf(second), 4);
    }
    // Dropping the unused entries leaves the others where a name finds them.
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    Manager().DropUnusedTextures();
    EXPECT_EQ(Get(u"Rock_01").Get(), first.Get());
    const TexturePointer again = Get(u"rock_02");
    EXPECT_EQ(WidthOf(again), 4);
    EXPECT_EQ(Get(u"ROCK_02").Get(), again.Get());
}

TEST_F(TextureManagerTest, CachesAreWeakAndCreatedNamesAreUnique)
{
    Add("rock.dds", SolidDDS(4, 1, 0x10));
    {
        const TexturePointer rock = Get(u"rock");
        ASSERT_NE(rock.Get(), nullptr);
        EXPECT_EQ(Manager().CreateNamedTexture(u"rock", 4, 4, 1, 0, 3).Get(), nullptr);
    }
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_EQ(Manager().FindTexture(u"rock").Get(), nullptr);

    const TexturePointer created = Manager().CreateNamedTexture(u"canvas", 16, 8, 1, 0, 3);
    ASSERT_NE(created.Get(), nullptr);
    EXPECT_EQ(Manager().FindTexture(u"canvas").Get(), created.Get());
    EXPECT_EQ(Manager().CreateNamedTexture(u"canvas", 16, 8, 1, 0, 3).Get(), nullptr);
    EXPECT_EQ(Manager().CreateRenderTexture(u"canvas", 16, 8, 1, 3, false, false, true).Get(), nullptr);

    const TexturePointer target = Manager().CreateRenderTexture(u"target", 16, 8, 1, 3, true, false, true);
    ASSERT_NE(target.Get(), nullptr);
    ASSERT_NE(target->GetDeviceTexture(), nullptr);
    EXPECT_NE(target->GetDeviceTexture()->GetRenderTarget(), nullptr);
}

TEST_F(TextureManagerTest, PoolReusesEvictsAndDestroysThroughTheSubmissionDriver)
{
    TexManager::TexturePool& pool = Manager().GetTexturePool();

    // Off until rendering is enabled: a release destroys in command order, not at once.
    Graphics::TextureInternal* loose = pool.Acquire(8, 8, 1, 3, 1);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->IsPooled());
    pool.Release(loose);
    EXPECT_EQ(journal.destroyed, std::vector<Graphics::TextureInternal*>{loose});

    TextureManager::SetRenderingEnabled(true);
    Graphics::TextureInternal* a = pool.Acquire(8, 8, 1, 3, 1);
    Graphics::TextureInternal* b = pool.Acquire(8, 8, 1, 3, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsPooled());
    pool.Release(a);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(pool.Acquire(8, 8, 1, 3, 1), a);
    EXPECT_EQ(pool.GetFreeCount(), 0);

    // A different key never takes a free texture of another.
    pool.Release(a);
    Graphics::TextureInternal* c = pool.Acquire(4, 4, 1, 3, 1);
    EXPECT_NE(c, a);
    pool.Release(b);
    pool.Release(c);
    EXPECT_EQ(pool.GetFreeCount(), 3);
    EXPECT_GT(pool.GetDeviceBytes(), 0);

    journal.destroyed.clear();
    pool.Evict(INT_MAX);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetTrackedCount(), 0u);
    EXPECT_EQ(journal.destroyed.size(), 3u);
    EXPECT_EQ(pool.GetDeviceBytes(), 0);
}

TEST_F(TextureManagerTest, PooledTextureThatLostItsDeviceObjectLeavesThePool)
{
    TextureManager::SetRenderingEnabled(true);
    TexManager::TexturePool& pool = Manager().GetTexturePool();
    // A default-pool texture loses its device object when the device is reset.
    Graphics::TextureInternal* texture = pool.Acquire(8, 8, 1, 3, Graphics::PoolDefault);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->HasDeviceTexture());
    driver->ReleaseResetables();
    ASSERT_FALSE(texture->HasDeviceTexture());
    pool.Release(texture);
    EXPECT_EQ(pool.GetTrackedCount(), 0u);
    EXPECT_EQ(journal.destroyed, std::vector<Graphics::TextureInternal*>{texture});
}

TEST_F(TextureManagerTest, TextureQualityChangeReloadsIntoTheSameObjects)
{
    Add("bark.dds", SolidDDS(8, 2, 0x22));
    const TexturePointer bark = Get(u"bark");
    ASSERT_EQ(WidthOf(bark), 8);

    Manager().SetTextureQuality(0);
    EXPECT_EQ(Manager().GetMipSkip(), 2);
    EXPECT_EQ(Get(u"bark").Get(), bark.Get());
    EXPECT_EQ(WidthOf(bark), 4);

    Manager().SetTextureQuality(2);
    EXPECT_EQ(WidthOf(bark), 8);
}

TEST_F(TextureManagerTest, DeviceLossReloadRefillsTheSameObjects)
{
    frontEnd.SetUseDefaultPool(true);
    TextureManager::SetRenderingEnabled(true);
    Add("bark.dds", SolidDDS(8, 1, 0x22));
    Add("leaf.dds", SolidDDS(4, 1, 0x11));
    const TexturePointer bark = Manager().GetTexture(u"bark", 0, false);
    const TexturePointer leaf = Manager().GetTexture(u"leaf", 0, false);
    ASSERT_NE(bark.Get(), nullptr);
    ASSERT_NE(leaf.Get(), nullptr);
    Graphics::TextureInternal* lostDevice = bark->GetDeviceTexture();
    ASSERT_EQ(lostDevice->GetPool(), Graphics::PoolDefault);

    driver->ReleaseResetables();
    ASSERT_FALSE(lostDevice->HasDeviceTexture());
    journal.destroyed.clear();
    Manager().ReloadTextures(true);

    for (const TexturePointer* texture : {&bark, &leaf})
    {
        ASSERT_NE((*texture)->GetDeviceTexture(), nullptr);
        EXPECT_TRUE((*texture)->GetDeviceTexture()->HasDeviceTexture());
    }
    EXPECT_EQ(Manager().FindTexture(u"bark").Get(), bark.Get());
    EXPECT_EQ(WidthOf(bark), 8);
    // The lost device texture went through the submission driver.
    EXPECT_NE(std::find(journal.destroyed.begin(), journal.destroyed.end(), lostDevice), journal.destroyed.end());
}

class TextureBackgroundLoadTest : public TextureManagerTest
{
protected:
    void SetUp() override
    {
        TextureManagerTest::SetUp();
        TextureManager::SetRenderingEnabled(true);
        frontEnd.loadingScreen = true;
        Add("wall.dds", SolidDDS(8, 1, 0x33));
    }
    void TearDown() override
    {
        TextureManager::DestroyInstance();
        threads.reset();
        TextureManagerTest::TearDown();
    }

    std::optional<ManualStreamingQueue> threads{std::in_place};
};

TEST_F(TextureBackgroundLoadTest, PlaceholderShowsTheTransparentTexelUntilItsTaskRan)
{
    const TexturePointer wall = Manager().GetTexture(u"wall", 1, true);
    ASSERT_NE(wall.Get(), nullptr);
    EXPECT_EQ(wall->GetDeviceTexture(), Manager().GetDefaultDeviceTexture());
    EXPECT_EQ(threads->QueuedCount(), 1u);
    // The same name asked again shares the placeholder instead of queueing a second load.
    EXPECT_EQ(Manager().GetTexture(u"wall", 1, true).Get(), wall.Get());

    ASSERT_TRUE(threads->RunNext());
    EXPECT_EQ(WidthOf(wall), 8);
    EXPECT_TRUE(wall->OwnsDeviceTexture());
    Manager().FlushPendingLoads();
    EXPECT_EQ(Manager().GetLoadQueue().GetQueuedCount(), 0u);

    // Without the caller's permission the load happens at once.
    Add("floor.dds", SolidDDS(4, 1, 0x44));
    EXPECT_EQ(WidthOf(Manager().GetTexture(u"floor", 1, false)), 4);
}

TEST_F(TextureBackgroundLoadTest, DestroyAndFlushReturnWithLoadsStillQueued)
{
    const TexturePointer wall = Manager().GetTexture(u"wall", 1, true);
    ASSERT_EQ(threads->QueuedCount(), 1u);
    // Nobody will run the task once the threads stop: the flush gives up instead of waiting.
    threads->StopAll();
    Manager().FlushPendingLoads();
    EXPECT_EQ(Manager().GetLoadQueue().GetQueuedCount(), 0u);
    EXPECT_EQ(wall->GetDeviceTexture(), Manager().GetDefaultDeviceTexture());
    bool logged = false;
    for (const std::string& line : log.GraphicsLines())
        logged = logged || line.find("FlushAll: the threads are stopping") != std::string::npos;
    EXPECT_TRUE(logged);
    threads->ResetStop();

    // A queued load is withdrawn when the manager goes, so no task is left to run on freed memory.
    Add("door.dds", SolidDDS(4, 1, 0x55));
    const TexturePointer door = Manager().GetTexture(u"door", 1, true);
    ASSERT_EQ(threads->QueuedCount(), 1u);
    TextureManager::DestroyInstance();
    EXPECT_EQ(threads->QueuedCount(), 0u);
}

TEST_F(TextureBackgroundLoadTest, LoadBeyondTheFirstBlockFlushesTheQueuedOnesFirst)
{
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(u"wall.dds", 2);
    ASSERT_FALSE(resource.IsEmpty());
    TexManager::TextureLoadQueue& queue = Manager().GetLoadQueue();
    std::vector<TexturePointer> placeholders;
    for (size_t i = 0; i < TexManager::TextureLoadQueue::kFirstBlock; ++i)
        placeholders.push_back(queue.QueueLoad(u"wall.dds", 1, resource));
    ASSERT_EQ(threads->QueuedCount(), TexManager::TextureLoadQueue::kFirstBlock);

    // The streaming thread runs the queue while the next load waits for all of it.
    std::atomic<bool> stop{false};
    std::thread streaming(
        [&]
        {
            while (!stop.load())
                if (!threads->RunNext())
                    Multithreading::Yield();
        });
    placeholders.push_back(queue.QueueLoad(u"wall.dds", 1, resource));
    EXPECT_LE(queue.GetQueuedCount(), 1u);
    EXPECT_EQ(queue.GetAllocatedCount(), TexManager::TextureLoadQueue::kFirstBlock);
    EXPECT_EQ(WidthOf(placeholders.front()), 8);
    Manager().FlushPendingLoads();
    stop.store(true);
    streaming.join();
}

TEST_F(TextureBackgroundLoadTest, ModuleArchiveTexturesLoadAtOnceAndThoseReadBeforeTheManagerDecode)
{
    // A texture served from a module archive is refilled from the archive's block when the device
    // is lost, which a placeholder waiting in the streaming queue would miss.
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterArchiveSourceFactories(resources);
    QmTest::ScratchFolder scratch;
    // Each module's textures lie in its ".gpu.rim" companion, read with it.
    scratch.Write("mods/early.rim", AsText(QmTest::WriteErf({{"early.gda", "rows"}})));
    scratch.Write("mods/early.gpu.rim", AsText(QmTest::WriteErf({{"early.dds", AsText(SolidDDS(4, 1, 0x77))}})));
    scratch.Write("mods/cliffs.rim", AsText(QmTest::WriteErf({{"cliffs.gda", "rows"}})));
    scratch.Write("mods/cliffs.gpu.rim", AsText(QmTest::WriteErf({{"cliff.dds", AsText(SolidDDS(16, 1, 0x66))}})));
    scratch.Write("mods/listed.txt", "x");
    // A category of each run's own: the scratch folder is new every time.
    static int runs = 0;
    const std::string category = "TEXTURERIMTEST" + std::to_string(++runs);
    YDBase::GetPathCategories()->Add(QmTest::ScriptFolder::Wide(category),
                                     QmTest::ScriptFolder::Wide(scratch.Path() + "/mods/"));
    const YDBase::YDString sourceName = QmTest::ScriptFolder::Wide(category + ":");
    ASSERT_TRUE(resources.AddSource(sourceName, YDResMan::SourceKindFolderTree, 100007));
    // An archive read before any manager registered its "dds" helper (as at start-up) keeps the
    // file's bytes.
    TextureManager::DestroyInstance();
    YD::PureResourceHelper::Register(u"dds", nullptr);
    ASSERT_TRUE(resources.LoadRIM(u"early.rim", false, nullptr, nullptr, -1, -1, -1));
    Manager();
    ASSERT_TRUE(resources.LoadRIM(u"cliffs.rim", false, nullptr, nullptr, -1, -1, -1));

    {
        const TexturePointer cliff = Manager().GetTexture(u"cliff", 1, true);
        const TexturePointer early = Manager().GetTexture(u"early", 1, true);
        EXPECT_EQ(threads->QueuedCount(), 0u);
        EXPECT_EQ(WidthOf(cliff), 16);
        EXPECT_EQ(WidthOf(early), 4);
        // The same manager still queues a loose file's load.
        EXPECT_EQ(Manager().GetTexture(u"wall", 1, true)->GetDeviceTexture(), Manager().GetDefaultDeviceTexture());
        EXPECT_EQ(threads->QueuedCount(), 1u);
        EXPECT_TRUE(threads->RunNext());
        // Refilling from the archives after a device loss skips the entry that holds bytes.
        resources.ReloadGpuTextures();
    }
    TextureManager::DestroyInstance();
    EXPECT_TRUE(resources.UnloadRIM(u"early.rim"));
    EXPECT_TRUE(resources.UnloadRIM(u"cliffs.rim"));
    for (YDResMan::ResourceSource* source : resources.GetSources())
    {
        if (source->GetName() != sourceName || source->IsDisabled())
            continue;
        while (source->GetRefCount() > 1)
            source->Release();
        resources.DeleteSource(source);
        break;
    }
    resources.Update(0);
}
}
