#pragma once
// GUI::GUIScene: the base of every screen. A screen pairs one interface movie with the engine-side
// object that publishes its values to that movie: its movie name (its name towards the GUI
// system), the "Filename" attribute (the movie the movie manager loads and keeps it under), the
// layer, the show flags, the options handed to the movie, and the "Cached" attribute that keeps
// the movie's definition loaded while true. Show, Hide and Close ask the owning GUI system for the
// movie; the owner is set when the GUI system adds the screen, and a screen no system added shows
// nothing (Show answers false, Hide and Close do nothing; the first such call is logged).

#include "base/text/YDString.h"
#include "messages/core/MessageReceiver.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace GUI
{
class GUISystem;
class ScaleformMovie;

// What Show, Hide and Close do besides showing the movie.
enum SceneShowFlags : uint32_t
{
    // The 3-D world is not rendered while the screen is shown.
    SceneHidesWorld = 0x1,
    // Show plays the interface sound "Click" of category 2.
    SceneClicks = 0x2,
    // Hide lets the movie play its outro; the movie asks for its own hiding when done.
    SceneHidesWithOutro = 0x4,
    // A book-style panel: Show also shows the book back, screen 59.
    SceneOnBookBack = 0x8,
};

class GUIScene : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GUIScene)

public:
    static constexpr int32_t BookBackScreen = 59;
    static constexpr int32_t ClickCategory = 2;

    GUIScene(const YDBase::YDString& movieName, const YDBase::YDString& fileName, int32_t layer, uint32_t showFlags,
             uint32_t options);
    // Copies the values, the owner and the shown and closed marks; the copy watches its own
    // "Cached".
    GUIScene(const GUIScene& other);
    GUIScene* Clone() const override { return new GUIScene(*this); }

    virtual bool Show();
    virtual void Hide();
    virtual void Close();

    // Only the screen's own "Cached" preloads or unpreloads; every other notification goes to the
    // screen's handlers.
    void OnNotify(const Messages::Message& message) override;

    bool IsShown() const { return m_shown; }
    bool IsClosed() const { return m_closed; }
    const YDBase::YDString& GetMovieName() const { return m_movieName; }
    const YDBase::YDString& GetFileName() const { return m_fileName.Value(); }
    int32_t GetLayer() const { return m_layer; }
    uint32_t GetShowFlags() const { return m_showFlags; }
    uint32_t GetOptions() const { return m_options; }
    bool IsCached() const { return m_cached.Value(); }
    void SetCached(bool cached) { m_cached.SetValue(cached); }
    GUISystem* GetOwner() const { return m_owner; }
    void SetOwner(GUISystem* owner) { m_owner = owner; }
    // The loaded movie of the screen's "Filename", or null.
    ScaleformMovie* FindMovie() const;
    // A flag of the screen by name, for callers that know the screen by number only: a published
    // bool attribute, or one a screen keeps to itself and answers for here. False when the screen
    // has no such flag (the value is left as it was).
    virtual bool GetFlag(const YDBase::YDString& name, bool& value);
    virtual bool SetFlag(const YDBase::YDString& name, bool value);
    // A published text (plain or a player's text) by name; false when there is none.
    bool SetText(const YDBase::YDString& name, const YDBase::YDString& text);

private:
    void DeclareSceneAttributes();
    // The owner, or null with one log line for the first call without one.
    GUISystem* Owner(const char16_t* operation);

    YDBase::YDString m_movieName;
    SmartData::StringAttribute m_fileName;
    int32_t m_layer;
    uint32_t m_showFlags;
    uint32_t m_options;
    SmartData::BoolAttribute m_cached;
    GUISystem* m_owner = nullptr;
    bool m_shown = false;
    bool m_closed = false;
    bool m_ownerMissingLogged = false;
};

}
