// The interface-movie registry: registration rules (null, twice, from another thread) with the
// references it holds, and which movies each frame draws into their textures and to the screen,
// a refreshed texture being redrawn once.

#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/renderer/InterfaceMovieRegistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace InterfaceMovieRegistryTestLocal
{
using Registry = Renderer::InterfaceMovieRegistry;

// Counts references without ever deleting itself, so a test can keep the movie on the stack and
// still read the count after the registry has let go.
class FakeMovie final : public Renderer::IInterfaceMovie
{
public:
    void AddRef() override { ++references; }
    void Release() override { --references; }
    bool IsVisible() override { return visible; }
    bool Advance(int32_t steps) override
    {
        // The registry is expected to advance a movie by one step per frame. The result says
        // whether there is new content to draw into its texture.
        EXPECT_EQ(steps, 1);
        ++advances;
        return newContent;
    }
    void Display() override {}

    int references = 0;
    int advances = 0;
    bool visible = true;
    bool newContent = false;
};

class InterfaceMovieRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        textureA.Reset();
        textureB.Reset();
        // Runs after the resets, so that releases queued by dropping the textures are carried out
        // within this test. Registries are locals of the test bodies and are gone by now.
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    }

    // The movies drawn into textures this frame, in order.
    std::vector<FakeMovie*> DrawIntoTextures(Registry& registry)
    {
        std::vector<FakeMovie*> drawn;
        registry.DrawIntoTextures([&](Renderer::IInterfaceMovie& movie, Graphics::Texture& texture) {
            // Looks the movie up while the registry is in the middle of drawing, to check that the
            // texture handed over is the one in its entry. A movie without an entry fails the
            // comparison, since the callback's texture is a reference.
            const Registry::Entry* entry = registry.Find(&movie);
            EXPECT_EQ(&texture, entry ? entry->texture.Get() : nullptr);
            drawn.push_back(static_cast<FakeMovie*>(&movie));
        });
        return drawn;
    }

    Registry::TexturePointer textureA{new Graphics::Texture()};
    Registry::TexturePointer textureB{new Graphics::Texture()};
};

TEST_F(InterfaceMovieRegistryTest, AMovieIsRegisteredOnceWithItsFirstEntryAndHeldWhileRegistered)
{
    // Declared outside the inner scope so that it outlives the registry and its count can be
    // checked after the registry's destruction.
    FakeMovie movie;
    {
        Registry registry;
        EXPECT_FALSE(registry.Register(nullptr, 1, textureA));
        EXPECT_TRUE(registry.Register(&movie, 3, textureA));
        // The second registration is refused and changes nothing: mode 3 and textureA remain, and
        // the count stays at 1.
        EXPECT_FALSE(registry.Register(&movie, 7, textureB));
        const Registry::Entry* entry = registry.Find(&movie);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mode, 3);
        EXPECT_EQ(entry->texture.Get(), textureA.Get());
        EXPECT_FALSE(entry->redraw);
        EXPECT_EQ(movie.references, 1);

        registry.Unregister(&movie);
        EXPECT_EQ(registry.Find(&movie), nullptr);
        EXPECT_EQ(movie.references, 0);
        // Removing a movie that is no longer registered, or null, does nothing; a second Release
        // would take the count to -1.
        registry.Unregister(&movie);
        registry.Unregister(nullptr);
        EXPECT_EQ(movie.references, 0);

        // Once removed, a movie can be registered again, and an empty texture pointer is accepted.
        EXPECT_TRUE(registry.Register(&movie, 4, Registry::TexturePointer()));
        EXPECT_EQ(movie.references, 1);
    }
    // The registry gives back what it still held.
    EXPECT_EQ(movie.references, 0);
}

TEST_F(InterfaceMovieRegistryTest, OnlyTheUpdateThreadChangesTheRegistry)
{
    const std::thread::id update = std::this_thread::get_id();
    FakeMovie kept;
    FakeMovie other;
    // The predicate tells the registry whether the calling thread may change it. Here it compares
    // against the id of the thread that runs the test.
    Registry registry([update] { return std::this_thread::get_id() == update; });
    ASSERT_TRUE(registry.Register(&kept, 0, textureA));
    std::thread worker([&] {
        EXPECT_FALSE(registry.Register(&other, 0, textureB));
        registry.Unregister(&kept);
        registry.RefreshTextures();
    });
    // Joining first means the checks below read the registry with no other thread using it.
    worker.join();
    EXPECT_EQ(registry.Size(), 1u);
    ASSERT_NE(registry.Find(&kept), nullptr);
    // This movie has a texture, so a refresh that took effect would have marked it.
    EXPECT_FALSE(registry.Find(&kept)->redraw);
    EXPECT_EQ(kept.references, 1);
    EXPECT_EQ(other.references, 0);
}

TEST_F(InterfaceMovieRegistryTest, MoviesAreDrawnIntoTexturesOnNewContentAndOnceAfterARefresh)
{
    // An array gives the movies rising addresses, which fixes the key order the later expectations
    // rely on.
    FakeMovie movies[4];
    FakeMovie& changing = movies[0];
    FakeMovie& still = movies[1];
    FakeMovie& hidden = movies[2];
    FakeMovie& onScreen = movies[3];
    Registry registry;
    registry.Register(&changing, 0, textureA);
    registry.Register(&still, 0, textureB);
    registry.Register(&hidden, 0, textureA);
    registry.Register(&onScreen, 0, Registry::TexturePointer());
    changing.newContent = true;
    hidden.newContent = true;
    hidden.visible = false;

    // One movie is drawn: the still one is advanced but reports nothing new, while the hidden one
    // and the one without a texture are not even advanced.
    EXPECT_EQ(DrawIntoTextures(registry), std::vector<FakeMovie*>{&changing});
    EXPECT_EQ(still.advances, 1);
    EXPECT_EQ(hidden.advances, 0);
    EXPECT_EQ(onScreen.advances, 0);

    // A refresh marks only the movies with a texture; each is drawn in the next frame, in key
    // order, and not in the one after.
    registry.RefreshTextures();
    EXPECT_TRUE(registry.Find(&still)->redraw);
    EXPECT_FALSE(registry.Find(&onScreen)->redraw);
    // With no new content left, the draws that follow can come from the refresh mark alone.
    changing.newContent = false;
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(DrawIntoTextures(registry), (std::vector<FakeMovie*>{&changing, &still}));
    EXPECT_FALSE(registry.Find(&still)->redraw);
    EXPECT_TRUE(DrawIntoTextures(registry).empty());
    // A hidden movie keeps its mark until it is drawn.
    EXPECT_TRUE(registry.Find(&hidden)->redraw);
    hidden.visible = true;
    hidden.newContent = false;
    EXPECT_EQ(DrawIntoTextures(registry), std::vector<FakeMovie*>{&hidden});
    EXPECT_TRUE(DrawIntoTextures(registry).empty());
}

TEST_F(InterfaceMovieRegistryTest, VisibleMoviesAreDrawnToTheScreenInKeyOrderWithTheirTextures)
{
    FakeMovie movies[3];
    Registry registry;
    // Registered in the order 2, 0, 1, so a registry that kept insertion order would fail the
    // check at the end.
    registry.Register(&movies[2], 0, Registry::TexturePointer());
    registry.Register(&movies[0], 0, textureA);
    registry.Register(&movies[1], 0, textureB);
    movies[1].visible = false;

    std::vector<std::pair<FakeMovie*, Graphics::Texture*>> drawn;
    // The texture comes as a pointer here because a movie without one is drawn too, with null.
    // Having a texture does not keep a movie off the screen, as movies[0] shows.
    registry.DrawToScreen([&](Renderer::IInterfaceMovie& movie, Graphics::Texture* texture) {
        drawn.emplace_back(static_cast<FakeMovie*>(&movie), texture);
    });
    const std::vector<std::pair<FakeMovie*, Graphics::Texture*>> expected{{&movies[0], textureA.Get()},
                                                                          {&movies[2], nullptr}};
    EXPECT_EQ(drawn, expected);
}
}
