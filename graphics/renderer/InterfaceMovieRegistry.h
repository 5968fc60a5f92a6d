#pragma once
// The interface movies that the front end draws each frame: movies that render into a texture
// (drawn into it when they have new content or were marked for a redraw) and movies drawn
// straight to the screen, both in the order of their keys. The registry holds a reference on each
// registered movie. It changes only on the update thread: a change asked for on any other thread
// is ignored, and the loading-screen task reads it on the render thread while the update thread
// does not draw.

#include "base/threads/SynchSafePointer.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Graphics
{
class Texture;
}

namespace Renderer
{
// An interface movie as the front end draws it; the interface kit's movie views implement it.
// Counted: AddRef and Release take and give back a reference.
class IInterfaceMovie
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual bool IsVisible() = 0;
    // Advances the movie; true when it has new content to show.
    virtual bool Advance(int32_t steps) = 0;
    // Draws the movie into whatever is bound.
    virtual void Display() = 0;

protected:
    virtual ~IInterfaceMovie() = default;
};

class InterfaceMovieRegistry
{
public:
    using TexturePointer = Multithreading::TypedSynchSafePointer<Graphics::Texture>;

    struct Entry
    {
        int32_t mode = 0;
        // Empty for a movie drawn to the screen.
        TexturePointer texture;
        bool redraw = false;
    };

    // isUpdateThread: whether the calling thread may change the registry; every thread when empty.
    explicit InterfaceMovieRegistry(std::function<bool()> isUpdateThread = {});
    // Gives back every reference.
    ~InterfaceMovieRegistry();

    InterfaceMovieRegistry(const InterfaceMovieRegistry&) = delete;
    InterfaceMovieRegistry& operator=(const InterfaceMovieRegistry&) = delete;

    // A movie already registered keeps its first entry; null movies are ignored. True when added.
    bool Register(IInterfaceMovie* movie, int32_t mode, const TexturePointer& texture);
    void Unregister(IInterfaceMovie* movie);
    // Marks every movie with a texture for a redraw (after the textures' contents were lost).
    void RefreshTextures();

    // For each visible movie with a texture that has new content or a redraw mark, in key order:
    // draw(movie, texture). The mark is cleared once the movie has been drawn.
    void DrawIntoTextures(const std::function<void(IInterfaceMovie&, Graphics::Texture&)>& draw);
    // For each visible movie in key order: draw(movie, its texture or null).
    void DrawToScreen(const std::function<void(IInterfaceMovie&, Graphics::Texture*)>& draw) const;

    // Null when the movie is not registered.
    const Entry* Find(IInterfaceMovie* movie) const;
    size_t Size() const { return m_entries.size(); }
    // Unregisters every movie.
    void Clear();

private:
    bool MayChange() const { return !m_isUpdateThread || m_isUpdateThread(); }

    std::function<bool()> m_isUpdateThread;
    std::map<IInterfaceMovie*, Entry> m_entries;
};
}
