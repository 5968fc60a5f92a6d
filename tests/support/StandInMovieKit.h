#pragma once
// The interface kit stand-in with movie files kept in memory: the opener, its inflater and the
// loader over them, and views of a loaded movie as the GUI framework's movie objects. For tests and
// benchmarks that drive movies without the GUI system.

#include "base/text/YDString.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"

#include <memory>
#include <string>

struct StandInMovieKit
{
    KitPtr<FlashStandIn::MemoryFileOpener> opener =
        KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
    KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
    std::unique_ptr<GFxLoader> loader = std::make_unique<GFxLoader>(opener.Get(), zlib.Get(), nullptr);
    KitPtr<GFxMovieDef> definition;

    // Adds the file and loads it as the kit's definition; false when it does not load.
    bool Load(const char* file, const std::string& bytes)
    {
        opener->Add(file, bytes);
        definition = KitPtr<GFxMovieDef>::Adopt(loader->LoadMovie(file));
        return definition.Get() != nullptr;
    }
    // A new view of the definition as a movie object of that name.
    std::unique_ptr<GUI::ScaleformMovie> MakeMovie(const char16_t* name) const
    {
        KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(definition->CreateInstance(true));
        return std::make_unique<GUI::ScaleformMovie>(YDBase::YDString(name), view.Get(), -1, definition->GetWidth(),
                                                     definition->GetHeight(), 0);
    }
};
