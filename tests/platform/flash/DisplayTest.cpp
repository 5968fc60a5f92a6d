// The interface kit's display and memory: a view drives a recording renderer through the default
// display list or one a test sets, textures are made once through the renderer, the resizer gives
// fixed bytes, texture change handlers hear of changes in order, every block goes back to the
// allocator that served it, and the trace follows movies, views and calls.

#include "tests/platform/flash/FlashTestSupport.h"
#include "platform/win32/Trace.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace FlashDisplayTestLocal
{
using namespace FlashTest;
using Fixtures::InterfaceMovie;
using Fixtures::InterfaceMovieImage;
namespace Control = FlashStandIn::Control;

class FlashDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        renderer = KitPtr<RecordingRenderer>::Adopt(new RecordingRenderer);
        KitPtr<KitRenderConfig> config = KitPtr<KitRenderConfig>::Adopt(new KitRenderConfig(renderer.Get(), KitRenderConfig::EdgeAA));
        memory.loader.SetState(KitState_RenderConfig, config.Get());
        InterfaceMovie movie;
        movie.width = 320;
        movie.height = 200;
        movie.images = {Image(1, "portrait", InterfaceMovieImage::LosslessAlpha, 6, 4),
                        Image(2, "icon", InterfaceMovieImage::Lossless, 3, 3)};
        def = memory.Load("Hud.gfx", movie);
        ASSERT_TRUE(def);
        view = KitPtr<GFxMovieView>::Adopt(def->CreateInstance());
    }

    MemoryLoader memory;
    KitPtr<RecordingRenderer> renderer;
    KitPtr<GFxMovieDef> def;
    KitPtr<GFxMovieView> view;
};

TEST_F(FlashDisplay, TheDefaultListFillsAnOpaqueStageAndDrawsEachImageOnce)
{
    KitViewport vp;
    vp.width = 640;
    vp.height = 400;
    view->SetViewport(vp);
    // A transparent stage has no fill.
    view->SetBackgroundAlpha(0.0f);
    view->Advance(0.1f);
    EXPECT_TRUE(view->AdvancedSinceDisplay());
    view->Display();
    EXPECT_FALSE(view->AdvancedSinceDisplay());
    const std::vector<std::string> expected = {
        "BeginDisplay 00000000 640x400 0 6400 0 4000",
        "SetMatrix 20 20",
        "SetCxform",
        "CreateTexture",
        "DrawBitmaps 1 0 1 120x80 texture 6x4",
        "CreateTexture",
        "DrawBitmaps 1 0 1 60x60 texture 3x3",
        "EndDisplay",
    };
    EXPECT_EQ(renderer->calls, expected);

    // Textures are made once; only the images asked for are shown.
    renderer->calls.clear();
    Control::SetImagesShown(view.Get(), {"icon"});
    view->SetBackgroundAlpha(1.0f);
    view->Display();
    EXPECT_EQ(renderer->texturesMade, 2);
    EXPECT_EQ(renderer->calls[0], "BeginDisplay ff000000 640x400 0 6400 0 4000");
    const std::vector<std::string> opaqueFill = {"FillStyleColor ff000000",
                                                 "SetVertexData 4 format 1: 0,0 320,0 0,200 320,200",
                                                 "SetIndexData 6: 0 1 2 2 1 3", "DrawIndexedTriList 0 0 4 0 2",
                                                 "FillStyleDisable"};
    ASSERT_GE(renderer->calls.size(), 3 + opaqueFill.size());
    EXPECT_EQ(std::vector<std::string>(renderer->calls.begin() + 3, renderer->calls.begin() + 3 + opaqueFill.size()), opaqueFill);
    EXPECT_EQ(renderer->calls[renderer->calls.size() - 2], "DrawBitmaps 1 0 1 60x60 texture 3x3");
    EXPECT_EQ(Control::DisplayCount(view.Get()), 2u);
}

TEST_F(FlashDisplay, ATestsDisplayListIsPlayedInOrder)
{
    using Op = FlashStandIn::DisplayOp;
    std::vector<Op> ops(11);
    ops[0].kind = Op::PushBlend, ops[0].value = 3;
    ops[1].kind = Op::BeginMask, ops[1].value = KitMask_New;
    ops[2].kind = Op::FillColour, ops[2].colour = 0x80FF0000;
    ops[3].kind = Op::Triangles, ops[3].vertices = {0, 0, 10, 0, 0, 10}, ops[3].indices = {0, 1, 2};
    ops[4].kind = Op::EndMask;
    ops[5].kind = Op::LineColour, ops[5].colour = 0xFF00FF00;
    ops[6].kind = Op::LineStrip, ops[6].vertices = {0, 0, 5, 5, 9, 0};
    ops[7].kind = Op::FillGouraud, ops[7].value = KitGouraud_2TextureColour, ops[7].image = "portrait";
    ops[8].kind = Op::Triangles, ops[8].value = KitVertex_XY16iC32,
    ops[8].vertices = {0, 0, -1, -1, 4, 0, 0, 0, 0, 4, 255, 0}, ops[8].indices = {0, 1, 2};
    ops[9].kind = Op::DisableMask;
    ops[10].kind = Op::PopBlend;
    Control::SetDisplayList(view.Get(), ops);
    view->Display();
    const std::vector<std::string> expected = {
        "BeginDisplay ff000000 320x200 0 6400 0 4000",
        "SetMatrix 20 20",
        "SetCxform",
        "PushBlendMode 3",
        "BeginSubmitMask 0",
        "FillStyleColor 80ff0000",
        "SetVertexData 3 format 1: 0,0 10,0 0,10",
        "SetIndexData 3: 0 1 2",
        "DrawIndexedTriList 0 0 3 0 1",
        "SetVertexData none",
        "SetIndexData none",
        "EndSubmitMask",
        "LineStyleColor ff00ff00",
        "SetVertexData 3 format 1: 0,0 5,5 9,0",
        "DrawLineStrip 0 2",
        "SetVertexData none",
        "CreateTexture",
        "FillStyleGouraud 3 texture",
        "SetVertexData 3 format 3: 0,0 4,0 0,4",
        "SetIndexData 3: 0 1 2",
        "DrawIndexedTriList 0 0 3 0 1",
        "SetVertexData none",
        "SetIndexData none",
        "DisableMask",
        "PopBlendMode",
        "EndDisplay",
    };
    EXPECT_EQ(renderer->calls, expected);
}

// A movie's draw rules are its display over the background, in their order, in place of its
// images: a colour fill, an image stretched over its rectangle under a tint, and a bitmap quad.
TEST_F(FlashDisplay, AMoviesDrawRulesAreItsDisplay)
{
    InterfaceMovie movie;
    movie.width = 320;
    movie.height = 200;
    movie.images = {Image(1, "portrait", InterfaceMovieImage::LosslessAlpha, 6, 4)};
    movie.script = "draw rect 0x80FF0000 10 20 30 40\n"
                   "# the frame's face\n"
                   "draw tint 0xFFFF8000\n"
                   "draw fill portrait 12 8 24 16\n"
                   "draw tint 0xFFFFFFFF\n"
                   "draw bitmap portrait 100 50 12 8\n"
                   "draw bitmap missing 0 0 4 4\n";
    KitPtr<GFxMovieDef> drawn = memory.Load("Drawn.gfx", movie);
    ASSERT_TRUE(drawn);
    KitPtr<GFxMovieView> drawing = KitPtr<GFxMovieView>::Adopt(drawn->CreateInstance());
    drawing->SetBackgroundAlpha(0.0f);
    drawing->Display();
    const std::vector<std::string> expected = {
        "BeginDisplay 00000000 320x200 0 6400 0 4000",
        "SetMatrix 20 20",
        "SetCxform",
        "FillStyleColor 80ff0000",
        "SetVertexData 4 format 1: 10,20 40,20 10,60 40,60",
        "SetIndexData 6: 0 1 2 2 1 3",
        "DrawIndexedTriList 0 0 4 0 2",
        "SetVertexData none",
        "SetIndexData none",
        "FillStyleDisable",
        "SetCxform 1 0.502 0 1",
        "CreateTexture",
        // 6 x 4 texels over 24 x 16 pixels from (12, 8).
        "FillStyleBitmap texture 0.25 -3 0.25 -2",
        "SetVertexData 4 format 1: 12,8 36,8 12,24 36,24",
        "SetIndexData 6: 0 1 2 2 1 3",
        "DrawIndexedTriList 0 0 4 0 2",
        "SetVertexData none",
        "SetIndexData none",
        "FillStyleDisable",
        "SetCxform",
        "DrawBitmaps 1 0 1 240x160 texture 6x4",
        "EndDisplay",
    };
    EXPECT_EQ(renderer->calls, expected);
}

TEST_F(FlashDisplay, AViewWithoutARendererDrawsNothing)
{
    KitPtr<KitRenderConfig> empty = KitPtr<KitRenderConfig>::Adopt(new KitRenderConfig);
    view->SetState(KitState_RenderConfig, empty.Get());
    view->Display();
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(Control::DisplayCount(view.Get()), 0u);
}

class Listener : public KitTextureChangeHandler
{
public:
    Listener(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void OnTextureChange(GTexture*, int32_t event) override { log_.push_back(name_ + " " + std::to_string(event)); }
    bool RecreateTexture(GTexture*, GRenderer*) override
    {
        log_.push_back(name_ + " recreate");
        return recreates;
    }
    bool recreates = false;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(FlashDisplay, TexturesTellTheirHandlersInOrderAndImagesTakeATexture)
{
    std::vector<std::string> log;
    Listener a(log, "A"), b(log, "B");
    KitPtr<RecordingTexture> texture = KitPtr<RecordingTexture>::Adopt(
        static_cast<RecordingTexture*>(renderer->CreateTexture()));
    texture->AddChangeHandler(&a);
    texture->AddChangeHandler(&b);
    KitPtr<KitImage> image = KitPtr<KitImage>::Adopt(KitImage::Create(KitImage_RGBA, 2, 2));
    texture->InitFromImage(image.Get(), 0, 0);
    b.recreates = true;
    EXPECT_TRUE(texture->RestoreData(renderer.Get()));
    texture->RemoveChangeHandler(&a);
    texture->NotifyChange(KitTexture_DataLost);
    EXPECT_EQ(log, (std::vector<std::string>{"A 0", "B 0", "A recreate", "B recreate", "B 1"}));
    texture->RemoveChangeHandler(&b);

    // An image resource given a texture drops its pixels and listens to the texture.
    auto* resource = static_cast<KitImageResource*>(def->GetResource("portrait"));
    KitImageInfo* info = resource->GetImageInfo();
    info->SetTexture(texture.Get(), 256, 128);
    EXPECT_EQ(info->GetImage(), nullptr);
    EXPECT_EQ(info->GetWidth(), 256u);
    EXPECT_EQ(info->GetTexture(renderer.Get()), texture.Get());
    EXPECT_EQ(texture->ChangeHandlerCount(), 1u);
    view->Display();
    EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "DrawBitmaps 1 0 1 5120x2560 texture 2x2"),
              renderer->calls.end());
}

TEST(FlashImages, TheResizerGivesFixedBytes)
{
    KitPtr<KitImage> source = KitPtr<KitImage>::Adopt(KitImage::Create(KitImage_A8, 2, 2));
    source->Row(0)[0] = 0, source->Row(0)[1] = 100, source->Row(1)[0] = 200, source->Row(1)[1] = 255;
    KitPtr<KitImage> target = KitPtr<KitImage>::Adopt(KitImage::Create(KitImage_A8, 4, 4));
    ASSERT_TRUE(KitResizeImage(*target, *source));
    std::vector<int> bytes;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            bytes.push_back(target->Row(y)[x]);
    EXPECT_EQ(bytes, (std::vector<int>{0, 25, 75, 100, 50, 72, 117, 139, 150, 167, 200, 216, 200, 214, 241, 255}));
    KitPtr<KitImage> rgb = KitPtr<KitImage>::Adopt(KitImage::Create(KitImage_RGB, 4, 4));
    EXPECT_FALSE(KitResizeImage(*rgb, *source));
    EXPECT_EQ(KitImage::Create(KitImage_RGBA, 0, 4), nullptr);
}

// Counts the blocks of one role and checks that each goes back where it came from.
class CountingAllocator : public KitAllocator
{
public:
    void* Alloc(size_t size) override { return Note(std::malloc(size)); }
    void Free(void* block) override { Forget(block), std::free(block); }
    void* Realloc(void* block, size_t size) override
    {
        Forget(block);
        return Note(std::realloc(block, size));
    }
    void* AllocAligned(size_t size, size_t alignment, size_t extra) override
    {
        void* p = nullptr;
        return posix_memalign(&p, alignment, size + extra) == 0 ? Note(p) : nullptr;
    }
    void FreeAligned(void* block) override { Forget(block), std::free(block); }

    void* Note(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++allocations;
        live[p] = true;
        return p;
    }
    void Forget(void* p)
    {
        if (!p)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ++frees;
        EXPECT_EQ(live.erase(p), 1u);
    }
    std::mutex mutex;
    std::map<void*, bool> live;
    uint64_t allocations = 0, frees = 0;
};

class CountingDebugAllocator : public KitDebugAllocator
{
public:
    void Free(void* block, const KitDebugInfo&) override { heap.Free(block); }
    void* Alloc(size_t size, const KitDebugInfo& info) override
    {
        kinds.insert(int(info.kind));
        return heap.Alloc(size);
    }
    void* Realloc(void* block, size_t size, const KitDebugInfo&) override { return heap.Realloc(block, size); }
    void FreeAligned(void* block, const KitDebugInfo&) override { heap.FreeAligned(block); }
    void* AllocAligned(size_t size, size_t alignment, const KitDebugInfo&) override
    {
        return heap.AllocAligned(size, alignment, 0);
    }
    CountingAllocator heap;
    std::set<int> kinds;
};

TEST(FlashMemory, EveryBlockGoesBackOnceEveryObjectIsReleased)
{
    Control::ResetAll();
    CountingAllocator global, block;
    CountingDebugAllocator debug;
    KitMemory::SetGlobalAllocator(&global);
    KitMemory::SetBlockAllocator(&block);
    KitMemory::SetDebugAllocator(&debug);
    {
        InterfaceMovie movie;
        movie.signature = "CFX";
        movie.images = {Image(1, "a", InterfaceMovieImage::LosslessAlpha, 8, 8), Image(2, "b", InterfaceMovieImage::JpegAlpha, 8, 8)};
        movie.script = "frame 1 call Ping 1 \"two\"\non Ask answer \"three\"\nregion r 0 0 10 10\n";
        MemoryLoader memory;
        KitPtr<RecordingRenderer> renderer = KitPtr<RecordingRenderer>::Adopt(new RecordingRenderer);
        KitPtr<KitRenderConfig> config = KitPtr<KitRenderConfig>::Adopt(new KitRenderConfig(renderer.Get()));
        memory.loader.SetState(KitState_RenderConfig, config.Get());
        KitPtr<KitFontMap> fonts = KitPtr<KitFontMap>::Adopt(new KitFontMap);
        fonts->MapFont(u"$TitleFont", u"Lertso");
        memory.loader.SetState(KitState_FontMap, fonts.Get());
        KitPtr<GFxMovieDef> def = memory.Load("Counted.gfx", movie);
        ASSERT_TRUE(def);
        KitPtr<KitFontLib> library = KitPtr<KitFontLib>::Adopt(new KitFontLib);
        library->AddFontsFrom(def.Get(), true);
        KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(def->CreateInstance());
        const char16_t* texts[2] = {u"x", u"y"};
        view->SetVariableArray(KitArray_WideString, "A", 0, texts, 2);
        view->SetVariable("B", KitValue::String("text"));
        view->Advance(0.1f);
        KitValue answer;
        view->Invoke("Ask", &answer, nullptr, 0);
        view->Invoke("TokenManager.PerformBatchTokenReplacements", nullptr, nullptr, 0);
        view->HandleEvent(KitEvent::Mouse(KitEvent_MouseMove, 1, 1));
        view->Display();
    }
    KitMemory::SetGlobalAllocator(nullptr);
    KitMemory::SetBlockAllocator(nullptr);
    KitMemory::SetDebugAllocator(nullptr);
    EXPECT_GT(global.allocations, 0u);
    EXPECT_GT(block.allocations, 0u);
    EXPECT_GT(debug.heap.allocations, 0u);
    EXPECT_EQ(global.frees, global.allocations);
    EXPECT_EQ(block.frees, block.allocations);
    EXPECT_EQ(debug.heap.frees, debug.heap.allocations);
    EXPECT_TRUE(debug.kinds.count(int(KitBlockKind::Movie)) && debug.kinds.count(int(KitBlockKind::View)));
}

TEST(FlashTrace, MoviesViewsAndCallsAreTraced)
{
    Control::ResetAll();
    const QmTest::ScratchFolder folder;
    const std::string trace = folder.Path() + "/trace.txt";
    ::setenv("QM_PLATFORM_TRACE", trace.c_str(), 1);
    Win32::ResetTrace();
    {
        struct Answer : KitExternalInterface
        {
            void Callback(GFxMovieView* view, const char*, const KitValue*, uint32_t) override
            {
                view->SetExternalInterfaceRetVal(KitValue::Number(7));
            }
        };
        struct Command : KitFSCommandHandler
        {
            void Callback(GFxMovieView* view, const char*, const char*) override
            {
                view->SetVariable("_root.fsc_retval", KitValue::Wide(u"1024 768"));
            }
        };
        MemoryLoader memory;
        KitPtr<Answer> answer = KitPtr<Answer>::Adopt(new Answer);
        KitPtr<Command> command = KitPtr<Command>::Adopt(new Command);
        memory.loader.SetState(KitState_ExternalInterface, answer.Get());
        memory.loader.SetState(KitState_FSCommandHandler, command.Get());
        InterfaceMovie movie;
        // What goes to or comes from a password member is never written out.
        movie.script = "frame 1 command GetValue GUI.ScreenRect\nframe 1 call GetLevel 3\n"
                       "frame 1 command SetValue Login.Password s3cret word\nframe 1 call GetValue \"Login.Password2\" 1\n";
        KitPtr<GFxMovieDef> def = memory.Load("data/MainInterface.gfx", movie);
        EXPECT_FALSE(memory.Load("Broken.gfx", std::string("GFX")));
        KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(def->CreateInstance());
        view->Advance(0.1f);
        const KitValue arg = KitValue::Wide(u"Outro");
        view->Invoke("_root.PlayScene", nullptr, &arg, 1);
    }
    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "movie loaded: data/MainInterface.gfx (1024x768, 1 frames at 30)\n"
                          "movie failed: Broken.gfx: shorter than its header\n"
                          "view created: data/MainInterface.gfx\n"
                          "movie command: MainInterface.gfx: GetValue GUI.ScreenRect -> 1024 768\n"
                          "movie call: MainInterface.gfx: GetLevel(3) -> 7\n"
                          "movie command: MainInterface.gfx: SetValue Login.Password (hidden) -> (hidden)\n"
                          "movie call: MainInterface.gfx: GetValue(\"Login.Password2\", (hidden)) -> (hidden)\n"
                          "movie invoke: MainInterface.gfx: PlayScene(\"Outro\")\n"
                          "view released: data/MainInterface.gfx\n");
}
}
