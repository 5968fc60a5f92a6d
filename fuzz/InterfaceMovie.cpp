// Reads an interface movie container through the kit's loader and plays what it carries: a view
// made, its behaviour script run over a few advances, its images drawn through a renderer that
// makes no textures, and the default doubles invoked over whatever arrays the script left.
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    FlashStandIn::ContainerFacts facts;
    std::string error;
    FlashStandIn::ReadContainer(data, size, facts, error);

    KitPtr<FlashStandIn::MemoryFileOpener> opener = KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
    opener->Add("fuzz.gfx", std::string(reinterpret_cast<const char*>(data), size));
    KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
    KitPtr<KitJpegSupport> jpeg = KitPtr<KitJpegSupport>::Adopt(new KitJpegSupport);
    KitPtr<GRenderer> renderer = KitPtr<GRenderer>::Adopt(new GRenderer);
    KitPtr<KitRenderConfig> config = KitPtr<KitRenderConfig>::Adopt(new KitRenderConfig(renderer.Get()));
    GFxLoader loader(opener.Get(), zlib.Get(), jpeg.Get());
    loader.SetState(KitState_RenderConfig, config.Get());
    KitPtr<GFxMovieDef> def = KitPtr<GFxMovieDef>::Adopt(loader.LoadMovie("fuzz.gfx"));
    if (!def)
        return 0;
    KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(def->CreateInstance());
    for (int i = 0; i < 4; ++i)
        view->Advance(0.1f);
    view->HitTest(10, 10);
    view->Display();
    view->Invoke("TokenManager.PerformBatchTokenReplacements", nullptr, nullptr, 0);
    view->Invoke("FloatyLayer.ProcessBatchUpdates", nullptr, nullptr, 0);
    return 0;
}
