#pragma once
// GUI::ScaleformManager: the engine's side of the interface kit. It owns the kit's loader with the
// engine's hooks (ScaleformHooks.h), the font map and the font library; loads movies by name with
// their definitions and views cached under the name as passed; keeps the loaded movies ordered by
// layer (equal layers in the order loaded, the later on top); advances them once a frame and
// removes the ones that finished; routes the mouse and the keyboard to them; tells the GUI system
// whether the interface has the mouse and which cursor the movie under it wants; and serves the
// movies' images from the texture atlases. It publishes the token root "Scaleform".
//
// A movie whose definition cannot be loaded is remembered as failed: later requests for the name
// do not try again until ReleaseMovie drops the definition.
//
// Everything runs on the thread that updates the interface (the update thread, or the
// loading-screen task while the loading screen is shown). The GUI system makes the manager in its
// Initialise and deletes it in its Shutdown; the hooks reach it through GetInstance.

#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "gui/framework/AtlasRegistry.h"
#include "gui/framework/GUIManager.h"
#include "gui/framework/MovieCommandTable.h"
#include "messages/core/MessageReceiver.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "platform/flash/GFx.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class GFxLoader;
class KitRenderConfig;
class GRenderer;

// The cursor messages the manager takes, with the button and press each stands for.
#define QM_SCALEFORM_CURSOR_MESSAGES(X)                                                                                \
    X(GUICursorLeftButtonDownMessage, MouseButtonDown(MouseLeft, false))                                              \
    X(GUICursorLeftButtonDblClickMessage, MouseButtonDown(MouseLeft, true))                                           \
    X(GUICursorLeftButtonUpMessage, MouseButtonUp(MouseLeft))                                                         \
    X(GUICursorRightButtonDownMessage, MouseButtonDown(MouseRight, false))                                            \
    X(GUICursorRightButtonDblClickMessage, MouseButtonDown(MouseRight, true))                                         \
    X(GUICursorRightButtonUpMessage, MouseButtonUp(MouseRight))                                                       \
    X(GUICursorMiddleButtonDownMessage, MouseButtonDown(MouseMiddle, false))                                          \
    X(GUICursorMiddleButtonDblClickMessage, MouseButtonDown(MouseMiddle, true))                                       \
    X(GUICursorMiddleButtonUpMessage, MouseButtonUp(MouseMiddle))

#define QM_SCALEFORM_DECLARE_MESSAGE(Name, action) class Name;
QM_SCALEFORM_CURSOR_MESSAGES(QM_SCALEFORM_DECLARE_MESSAGE)
#undef QM_SCALEFORM_DECLARE_MESSAGE
class GUICursorScrollUpMessage;
class GUICursorScrollDownMessage;
class GTexture;
class GFxMovieDef;
class GFxMovieView;

namespace Graphics
{
class Texture;
}

namespace GUI
{
class ScaleformMovie;

// What the movie manager needs of the interface renderer: the kit renderer that draws the movies,
// the viewport the interface is drawn in, and the interface textures of images. Its owner installs
// it; without one, movies are laid out over the screen rectangle and no image can be made.
class IInterfaceImageRenderer
{
public:
    virtual ~IInterfaceImageRenderer() = default;
    virtual GRenderer* GetKitRenderer() = 0;
    // The viewport set on the renderer; false when none is set.
    virtual bool GetViewport(ScreenRect& viewport) = 0;
    // The largest texture side the renderer takes.
    virtual uint32_t GetMaxTextureSize() { return 4096; }
    // A new texture (one reference for the caller) showing the atlas entry of the named atlas
    // texture at the size, or null.
    virtual GTexture* CreateAtlasTexture(const AtlasEntry& entry, int32_t width, int32_t height) = 0;
    // A new texture over the engine texture at the size, or null.
    virtual GTexture* CreateEngineTexture(Graphics::Texture* texture, int32_t width, int32_t height) = 0;
    // The engine's textures were reloaded: the interface's images take their new contents.
    virtual void RefreshImageTextures() {}
};
// Null uninstalls; the renderer outlives every movie manager that uses it.
void InstallInterfaceImageRenderer(IInterfaceImageRenderer* renderer);
IInterfaceImageRenderer* GetInterfaceImageRenderer();

// What an image address asks for ("img://" or "imgps://", then a name and an optional query).
struct ImageAddress
{
    YDBase::YDString name;
    int32_t width = 0;
    int32_t height = 0;
    bool async = false;
};
// Parses the address; sizes saturate at the int32 limits (the caller clamps them).
ImageAddress ParseImageAddress(const char* address);
// Movies, and the add-in content that brings movies, may show only files of the player's own
// screenshots and characters or of the program: whether the path, normalised as the file layer
// sees it, lies below one of those folders.
bool IsImageFileAllowed(const YDBase::YDString& path);

// The movie a screen or a message asks to load.
struct MovieLoadRequest
{
    int32_t screenId = -1;
    YDBase::YDString fileName;
    int32_t layer = 0;
    uint32_t options = 0;
};

// Where a movie's "SendMessage" or "PostMessage" text goes: the receiver its token path names and
// the message its class name and fields make. Both are null when either cannot be made.
struct MessageTarget
{
    SmartData::SmartObject* receiver = nullptr;
    std::unique_ptr<Messages::Message> message;
};
// The smart object that "<token path>.<class name>" sends to, and where the class name starts;
// null when there is no point or the path leads to no smart object.
SmartData::SmartObject* MessageReceiverOf(const YDBase::YDString& head, uint32_t& classStart);
// "<token path>.<class name> <fields...>": the last "." of the first word ends the path.
MessageTarget MessageTargetFromText(const YDBase::YDString& text);

// The cursor in interface coordinates: (-1, -1) outside the renderer's viewport.
std::pair<int32_t, int32_t> GetCursorPosition();
// The input layer's key (a Windows virtual key) as the kit numbers it. Movies expect Page Up and
// Page Down the other way round, so 33 and 34 are exchanged.
uint32_t KeyCodeToKit(uint32_t code);

class ScaleformManager final : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(ScaleformManager)

public:
    static constexpr int32_t MouseLeft = 0;
    static constexpr int32_t MouseRight = 1;
    static constexpr int32_t MouseMiddle = 2;

    ScaleformManager();
    // Unloads every movie, then gives back views, definitions, atlas textures and the loader.
    ~ScaleformManager() override;
    ScaleformManager(const ScaleformManager&) = delete;
    ScaleformManager& operator=(const ScaleformManager&) = delete;
    ScaleformManager* Clone() const override { return nullptr; }

    // The manager alive, or null.
    static ScaleformManager* GetInstance();

    // Installs the hooks, the font map and the font library "fonts_" + language + ".gfx" (the
    // "en-us" one when that is missing), then reads the atlases; once.
    bool Initialise(const YDBase::YDString& language);
    void Update(float realSeconds, float worldSeconds, bool loading);
    void FlushTokenValues(bool loading);
    void RefreshLayouts();
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    // Loads the movie if needed, shows and restarts it; null when it cannot be loaded.
    ScaleformMovie* LoadMovie(const MovieLoadRequest& request);
    void PreloadMovie(const YDBase::YDString& name);
    void ReleaseMovie(const YDBase::YDString& name, bool releaseDefinition);
    bool HasDefinition(const YDBase::YDString& name) const { return m_definitions.count(name) != 0; }
    bool HasView(const YDBase::YDString& name) const { return m_views.count(name) != 0; }
    ScaleformMovie* FindMovie(const YDBase::YDString& name) const;
    bool IsMovieLoaded(const YDBase::YDString& name) const { return FindMovie(name) != nullptr; }
    void StopMovie(const YDBase::YDString& name);
    void CloseMovie(const YDBase::YDString& name);
    void PlayMovieOutro(const YDBase::YDString& name);
    // Loaded movies, lowest layer first; among equal layers the one loaded first.
    const std::vector<ScaleformMovie*>& GetMovies() const { return m_movies; }
    const std::vector<ScaleformMovie*>& GetMoviesUnderCursor() const { return m_moviesUnderCursor; }

    // --- mouse and keyboard
    bool HasMouse() const;
    void AddMouseListener(ScaleformMovie* movie);
    void RemoveMouseListener(ScaleformMovie* movie);
    ScaleformMovie* GetPressedMovie() const { return m_pressedMovie; }
    // Characters in the text are not passed on; a filter activates the input context
    // "GUITextInput", an empty one deactivates it.
    void SetKeyboardFilter(const YDBase::YDString& text);
    void MouseButtonDown(int32_t button, bool doubleClick);
    void MouseButtonUp(int32_t button);
    // False (not handled) when no movie is under the cursor, so the wheel may serve elsewhere.
    bool MouseWheel(float delta);

    // --- images and atlases
    void LoadAtlases();
    void PreloadSharedAtlasTextures();
    void LoadIconAtlasTextures();
    void ReleaseIconAtlasTextures();
    const AtlasRegistry& GetAtlasRegistry() const { return m_atlases; }
    size_t GetSharedAtlasTextureCount() const { return m_sharedAtlasTextures.size(); }
    size_t GetIconAtlasTextureCount() const { return m_iconAtlasTextures.size(); }
    // New image information (one reference for the kit), or null.
    KitImageInfo* LoadImage(const char* address);
    KitImageInfo* CreateAtlasImage(const KitImageCreateInfo& info);

    // Lays the view out over the renderer's viewport (or the screen rectangle).
    void ApplyViewport(GFxMovieView* view) const;

    // A movie's text command and external call, run by the command table with the movie of the
    // view (null for a view that is not one of ours).
    void OnFSCommand(GFxMovieView* view, const char* command, const char* argument);
    void OnExternalInterfaceCall(GFxMovieView* view, const char* method, const KitValue* values, uint32_t count);

    GFxLoader* GetLoader() const { return m_loader.get(); }
    MovieCommandTable& GetCommandTable() { return m_commands; }

    bool HandleMessage(const PlayMovieMessage& message);
    bool HandleMessage(const StopMovieMessage& message);
    bool HandleMessage(const GUICursorScrollUpMessage& message);
    bool HandleMessage(const GUICursorScrollDownMessage& message);
#define QM_SCALEFORM_DECLARE_HANDLER(Name, action) bool HandleMessage(const ::Name& message);
    QM_SCALEFORM_CURSOR_MESSAGES(QM_SCALEFORM_DECLARE_HANDLER)
#undef QM_SCALEFORM_DECLARE_HANDLER

private:
    // With a reference for the caller, or null (a failed load stays cached as null).
    GFxMovieDef* GetMovieDefinition(const YDBase::YDString& name);
    GFxMovieView* CreateMovieView(const YDBase::YDString& name);
    void InsertMovie(ScaleformMovie* movie);
    void TrackCursor();
    void DeliverKeyboard();
    void RemoveStoppedMovies();
    void DropMovie(ScaleformMovie* movie);
    ScaleformMovie* TopMovieUnderCursor() const;
    // The top movie and the cursor for a button event; false when the event goes nowhere.
    bool ButtonTarget(ScaleformMovie*& top, int32_t& x, int32_t& y) const;
    void LoadFonts(const YDBase::YDString& language);
    // The loader's render configuration follows the installed renderer: the interface starts
    // before the graphics, so the renderer is only there for the movies loaded later.
    void UpdateRenderConfig();

    std::unique_ptr<GFxLoader> m_loader;
    // Borrowed from the loader, which holds it for the manager's life.
    KitRenderConfig* m_renderConfig = nullptr;
    bool m_initialised = false;
    bool m_enabled = true;
    std::map<YDBase::YDString, GFxMovieDef*> m_definitions;
    std::map<YDBase::YDString, GFxMovieView*> m_views;
    std::vector<ScaleformMovie*> m_movies;
    std::vector<ScaleformMovie*> m_moviesUnderCursor;
    std::vector<ScaleformMovie*> m_mouseListeners;
    ScaleformMovie* m_pressedMovie = nullptr;
    AtlasRegistry m_atlases;
    MovieCommandTable m_commands;
    SmartData::SmartObject m_scaleformObject;
    SmartData::BoolAttribute m_enableDebugMovie;
    SmartData::StringAttribute m_platform;
    YDBase::YDString m_keyboardFilter;
    std::vector<Multithreading::TypedSynchSafePointer<Graphics::Texture>> m_sharedAtlasTextures;
    std::vector<Multithreading::TypedSynchSafePointer<Graphics::Texture>> m_iconAtlasTextures;
};
}
