/*
 * Keeps one map entry per movie and pairs the AddRef made on entry with one Release on the way
 * out. Register, Unregister and RefreshTextures do nothing when MayChange refuses the calling
 * thread. RefreshTextures only sets marks; the next DrawIntoTextures acts on them, while
 * DrawToScreen ignores them. Both draw passes walk the live map, so their callbacks must not
 * register or unregister movies.
 */
#include "graphics/renderer/InterfaceMovieRegistry.h"

#include "graphics/driver/textures/EngineTexture.h"

#include <utility>

namespace Renderer
{
InterfaceMovieRegistry::InterfaceMovieRegistry(std::function<bool()> isUpdateThread)
    : m_isUpdateThread(std::move(isUpdateThread))
{
}

InterfaceMovieRegistry::~InterfaceMovieRegistry()
{
    for (auto& [movie, entry] : m_entries)
        movie->Release();
}

bool InterfaceMovieRegistry::Register(IInterfaceMovie* movie, int32_t mode, const TexturePointer& texture)
{
    if (!movie || !MayChange())
        return false;
    if (m_entries.count(movie) != 0)
        return false;
    Entry entry;
    entry.mode = mode;
    entry.texture = texture;
    movie->AddRef();
    m_entries.emplace(movie, std::move(entry));
    return true;
}

void InterfaceMovieRegistry::Unregister(IInterfaceMovie* movie)
{
    if (!MayChange())
        return;
    auto found = m_entries.find(movie);
    if (found == m_entries.end())
        return;
    // The entry goes before the reference does: Release may destroy the movie, and by then the map
    // must no longer hold its pointer.
    m_entries.erase(found);
    movie->Release();
}

void InterfaceMovieRegistry::Clear()
{
    while (!m_entries.empty())
    {
        // Starting again from the first entry each time keeps no iterator across Release, so the
        // loop holds even if a release changes the map.
        IInterfaceMovie* movie = m_entries.begin()->first;
        m_entries.erase(m_entries.begin());
        movie->Release();
    }
}

void InterfaceMovieRegistry::RefreshTextures()
{
    if (!MayChange())
        return;
    for (auto& [movie, entry] : m_entries)
    {
        if (entry.texture.Get())
            entry.redraw = true;
    }
}

void InterfaceMovieRegistry::DrawIntoTextures(const std::function<void(IInterfaceMovie&, Graphics::Texture&)>& draw)
{
    for (auto& [movie, entry] : m_entries)
    {
        // A hidden movie is neither advanced nor cleared of its mark, so a redraw asked for
        // meanwhile happens once it is visible again.
        Graphics::Texture* texture = entry.texture.Get();
        if (!texture || !movie->IsVisible())
            continue;
        // Advanced every frame, whether or not a redraw is due anyway.
        const bool changed = movie->Advance(1);
        if (!changed && !entry.redraw)
            continue;
        draw(*movie, *texture);
        // One redraw refills the texture; left set, the movie would be drawn every frame.
        entry.redraw = false;
    }
}

void InterfaceMovieRegistry::DrawToScreen(const std::function<void(IInterfaceMovie&, Graphics::Texture*)>& draw) const
{
    for (const auto& [movie, entry] : m_entries)
    {
        if (movie->IsVisible())
            draw(*movie, entry.texture.Get());
    }
}

const InterfaceMovieRegistry::Entry* InterfaceMovieRegistry::Find(IInterfaceMovie* movie) const
{
    auto found = m_entries.find(movie);
    return found == m_entries.end() ? nullptr : &found->second;
}
}
