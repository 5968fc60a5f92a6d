/*
 * Keeps the interface's Flash movies: it loads them through the kit's loader, updates them each
 * frame and passes them the mouse and keyboard. Definitions and views are kept by name, each map
 * holding its own reference, while the movie objects stand in one list sorted by layer, bottom
 * first. The hover, listener and pressed-movie pointers refer to objects of that list and must be
 * cleared before one is deleted. Initialise has to come before the first load, since a definition
 * keeps the loader states it was read with. A stopped movie stays listed until an Update outside
 * loading removes it.
 */
#include "gui/framework/ScaleformManager.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/textures/TextureManager.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformMovie.h"
#include "input/ActionMap.h"
#include "input/InputCode.h"
#include "input/InputContextManager.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/flash/GFx.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(ScaleformManager, Messages::MessageReceiver)

namespace
{
// Set by the constructor and cleared by the destructor if it still points to the same object; the
// kit's hooks find the manager through it.
ScaleformManager* g_scaleformManager = nullptr;
// Not owned here and possibly null, so each use below tests it first.
IInterfaceImageRenderer* g_imageRenderer = nullptr;

// Must be the hash of the very name given to RegisterRoot, because the destructor finds and
// removes the root by this id.
constexpr uint32_t kScaleformRootId = Crc32Wide(u"Scaleform");
constexpr int32_t kCursorPositionAction = 43;
constexpr int32_t kLeftCursorButtonAction = 54;
constexpr int32_t kMiddleCursorButtonAction = 55;
constexpr int32_t kRightCursorButtonAction = 56;
constexpr uint32_t kKeyDown = 0x20000;
// The movies' edge anti-aliasing.
constexpr uint32_t kRenderFlags = KitRenderConfig::EdgeAA;
// Bitmaps, gradient images and the images of nested movies.
constexpr uint32_t kImageVisitMask = KitVisit_Bitmaps | KitVisit_GradientImages | KitVisit_NestedMovies;

bool HasMovieExtension(const YDBase::YDString& name)
{
    const uint32_t n = name.Length();
    // A shorter name cannot hold an extension, and the pointer to its last four characters would
    // lie before the start of the text.
    if (n < 4)
        return false;
    const YDBase::YDString tail(name.c_str() + n - 4);
    return tail == u".swf" || tail == u".gfx";
}

// TrackCursor uses this to notice that a press has ended even if the release never reached
// MouseButtonUp.
bool GUICursorButtonHeld()
{
    YDInput::ActionMap& actions = YDInput::ActionMap::Get();
    return actions.IsActionActive(kLeftCursorButtonAction) || actions.IsActionActive(kMiddleCursorButtonAction) ||
           actions.IsActionActive(kRightCursorButtonAction);
}

const YDInput::RawInputWin32* KeyboardDevice()
{
    // Exists is asked first, so a missing registry gives null, and DeliverKeyboard then delivers
    // nothing.
    return YDInput::InputDeviceRegistry::Exists() ? YDInput::InputDeviceRegistry::Get().GetRawInputWin32() : nullptr;
}
}

void InstallInterfaceImageRenderer(IInterfaceImageRenderer* renderer)
{
    // The kit's render configuration is not touched here; the next UpdateRenderConfig, on a movie
    // load for instance, carries the change over.
    g_imageRenderer = renderer;
}

IInterfaceImageRenderer* GetInterfaceImageRenderer()
{
    return g_imageRenderer;
}

// Gives the cursor relative to the viewport, or (-1, -1) when it lies outside, which callers test
// for. With a viewport at 100, 50 of 800 x 600, the point 300, 200 becomes 200, 150, and 950, 200
// becomes (-1, -1). Without a renderer or viewport the raw point is returned.
std::pair<int32_t, int32_t> GetCursorPosition()
{
    const auto [x, y] = YDInput::ActionMap::Get().GetActionPoint(kCursorPositionAction);
    ScreenRect viewport;
    if (!g_imageRenderer || !g_imageRenderer->GetViewport(viewport))
        return {x, y};
    if (x < viewport.left || x > viewport.left + viewport.width || y < viewport.top ||
        y > viewport.top + viewport.height)
        return {-1, -1};
    return {x - viewport.left, y - viewport.top};
}

SmartData::SmartObject* MessageReceiverOf(const YDBase::YDString& head, uint32_t& classStart)
{
    // The last point parts the receiver's path from the message class: in "A.B.Class" it is at 3,
    // so "A.B" is resolved and the class starts at 4. A text without a point, or with one at the
    // very start, names no receiver.
    const int32_t point = head.ReverseFind(u'.');
    if (point <= 0)
        return nullptr;
    SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
    SmartData::IAttribute* attribute = tokens ? tokens->Resolve(head.Left(uint32_t(point))) : nullptr;
    classStart = uint32_t(point) + 1;
    SmartData::SmartObject* object = attribute ? attribute->AsSmartObject() : nullptr;
    // A root asked for before it was registered holds the manager's placeholder, which receives
    // nothing.
    return object == &tokens->GetPlaceholder() ? nullptr : object;
}

MessageTarget MessageTargetFromText(const YDBase::YDString& text)
{
    MessageTarget target;
    const int32_t blank = text.Find(u' ');
    // The split must see just the part before the first blank, since arguments may hold points of
    // their own. In "Root.Class intro.swf" a search through the whole text would find the point of
    // ".swf".
    const YDBase::YDString head = blank < 0 ? text : text.Left(uint32_t(blank));
    uint32_t classStart = 0;
    SmartData::SmartObject* receiver = MessageReceiverOf(head, classStart);
    if (!receiver)
        return target;
    // The class name and its arguments go to the catalogue together: for "Root.Class intro.swf"
    // the start is 5 and the text is "Class intro.swf".
    std::unique_ptr<Messages::Message> message(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(text.Mid(classStart)));
    if (!message)
        return target;
    // Receiver and message are filled in together, so a target has either both or neither.
    target.receiver = receiver;
    target.message = std::move(message);
    return target;
}

// Letters, the number pad's digits and F1 to F15 keep their Windows key codes. A code found
// nowhere in the table is returned unchanged too, so 0 stays 0 and DeliverKeyboard can skip it.
uint32_t KeyCodeToKit(uint32_t code)
{
    if ((code >= 65 && code <= 90) || (code >= 96 && code <= 105) || (code >= 112 && code <= 126))
        return code;
    static constexpr uint32_t pairs[][2] = {{13, 13}, {27, 27}, {37, 37}, {38, 38}, {39, 39}, {40, 40}, {9, 9},
                                            {8, 8},   {34, 33}, {33, 34}, {35, 35}, {36, 36}, {45, 45}, {46, 46}};
    for (const auto& pair : pairs)
        if (pair[0] == code)
            return pair[1];
    return code;
}

void ScaleformManager::RegisterMessageHandlers()
{
    using Self = ScaleformManager;
    Messages::RegisterMemberHandler<Self, PlayMovieMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, StopMovieMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GUICursorScrollUpMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GUICursorScrollDownMessage>(&Self::HandleMessage);
#define QM_SCALEFORM_REGISTER_HANDLER(Name, action) Messages::RegisterMemberHandler<Self, ::Name>(&Self::HandleMessage);
    // The same list of messages is expanded again below to define the handlers, so an entry added
    // to it gets both its registration and its body.
    QM_SCALEFORM_CURSOR_MESSAGES(QM_SCALEFORM_REGISTER_HANDLER)
#undef QM_SCALEFORM_REGISTER_HANDLER
}

bool ScaleformManager::HandleMessage(const PlayMovieMessage& message)
{
    // The result of the load is not looked at: the message counts as handled even when the movie
    // could not be loaded.
    LoadMovie(MovieLoadRequest{-1, message.movieName, -1, 0});
    return true;
}

bool ScaleformManager::HandleMessage(const StopMovieMessage& message)
{
    StopMovie(message.movieName);
    return true;
}

bool ScaleformManager::HandleMessage(const GUICursorScrollUpMessage&)
{
    // The answer is MouseWheel's own: false when the manager is disabled or no movie lies under
    // the cursor.
    return MouseWheel(3.0f);
}

bool ScaleformManager::HandleMessage(const GUICursorScrollDownMessage&)
{
    return MouseWheel(-3.0f);
}

#define QM_SCALEFORM_DEFINE_HANDLER(Name, action)                                                                      \
    bool ScaleformManager::HandleMessage(const ::Name&)                                                                \
    {                                                                                                                  \
        action;                                                                                                        \
        return true;                                                                                                   \
    }
// Each entry's action is pasted in as the body of its handler, so it must be a statement that is
// valid inside a member function.
QM_SCALEFORM_CURSOR_MESSAGES(QM_SCALEFORM_DEFINE_HANDLER)
#undef QM_SCALEFORM_DEFINE_HANDLER

ScaleformManager::ScaleformManager() : m_enableDebugMovie(true)
{
    // Adopt takes over the reference from `new`, so the local pointers give it back at the end of
    // the constructor and the loader has to hold what it needs.
    KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
    KitPtr<KitJpegSupport> jpeg = KitPtr<KitJpegSupport>::Adopt(new KitJpegSupport);
    KitPtr<YdrinGFxFileOpener> opener = KitPtr<YdrinGFxFileOpener>::Adopt(new YdrinGFxFileOpener);
    m_loader = std::make_unique<GFxLoader>(opener.Get(), zlib.Get(), jpeg.Get());
    m_scaleformObject.DeclareAttribute(u"EnableDebugMovie", m_enableDebugMovie);
    m_scaleformObject.DeclareAttribute(u"Platform", m_platform);
    m_platform.SetValue(YDBase::YDString(u"PC"));
    g_scaleformManager = this;
    // The token manager gets the address of a member, so the destructor must take the root out
    // again before the object goes.
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Scaleform", &m_scaleformObject);
}

ScaleformManager::~ScaleformManager()
{
    // Two passes: each movie is finished and unloaded while the other objects still exist, and the
    // deleting starts after that.
    for (ScaleformMovie* movie : m_movies)
    {
        movie->FinishScene();
        movie->Unload();
    }
    for (ScaleformMovie* movie : m_movies)
        delete movie;
    m_movies.clear();
    m_moviesUnderCursor.clear();
    m_mouseListeners.clear();
    m_pressedMovie = nullptr;
    // Gives back the references the maps hold, views before the definitions they were made from. A
    // definition entry can be null, because failed loads are kept as well.
    for (auto& [name, view] : m_views)
        view->Release();
    m_views.clear();
    for (auto& [name, definition] : m_definitions)
        if (definition)
            definition->Release();
    m_definitions.clear();
    m_iconAtlasTextures.clear();
    m_sharedAtlasTextures.clear();
    // GetExisting rather than GetInstance, which the constructor uses. The root is removed only if
    // it is still this object, so one registered later under the same name stays.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        if (tokens->GetRootObject(kScaleformRootId) == &m_scaleformObject)
            tokens->RemoveRoot(kScaleformRootId);
    // The loader goes after the views and definitions made through it, and the global pointer
    // after the loader, so a hook called during this teardown still finds the manager.
    m_loader.reset();
    if (g_scaleformManager == this)
        g_scaleformManager = nullptr;
}

ScaleformManager* ScaleformManager::GetInstance()
{
    return g_scaleformManager;
}

// Brings the shared render configuration in line with the installed renderer. Before Initialise
// there is no configuration and nothing happens; an unchanged renderer is not set again.
void ScaleformManager::UpdateRenderConfig()
{
    GRenderer* renderer = g_imageRenderer ? g_imageRenderer->GetKitRenderer() : nullptr;
    if (m_renderConfig && m_renderConfig->GetRenderer() != renderer)
        m_renderConfig->SetRenderer(renderer);
}

bool ScaleformManager::Initialise(const YDBase::YDString& language)
{
    // Stands before the guard, so it runs on each call, while everything after the guard runs
    // once.
    InitClass();
    // The hooks and fonts are installed once; a second call would add the font library again.
    if (m_initialised)
        return true;
    // Set before the work is done, so a font movie or atlas that fails is logged and not tried
    // again by a second call.
    m_initialised = true;
    // The state arrives with the reference from `new`; it is released once the loader has it,
    // which leaves the loader as the holder.
    const auto install = [this](KitState* state) {
        m_loader->SetState(state->GetStateKind(), state);
        state->Release();
    };
    install(new YdrinGFxLog);
    install(new YdrinGFxFileOpener);
    install(new YdrinGFxFSCommandHandler);
    install(new YdrinGFxExternalInterface);
    install(new YdrinGFxUserEventHandler);
    // Kept by the loader; the views share it, so a renderer set later reaches them too.
    m_renderConfig = new KitRenderConfig(nullptr, kRenderFlags);
    install(m_renderConfig);
    UpdateRenderConfig();
    install(new KitRenderStats);
    install(new YdrinGFxImageCreator);
    install(new YdrinGFxImageLoader);
    KitFontMap* fontMap = new KitFontMap;
    fontMap->MapFont(u"$TitleFont", u"Lertso");
    fontMap->MapFont(u"$BodyFont", u"Ostrel Text");
    install(fontMap);
    // Fonts are read after the states are in place, because the font movie itself is loaded
    // through the loader and its file opener.
    LoadFonts(language);
    LoadAtlases();
    return true;
}

void ScaleformManager::LoadFonts(const YDBase::YDString& language)
{
    // The language "de-de" reads "fonts_de-de.gfx". For "en-us" this name is the fallback already,
    // so a failure is not followed by a second try of the same file.
    const YDBase::YDString own = u"fonts_" + language + u".gfx";
    GFxMovieDef* fonts = m_loader->LoadMovie(EngineTextToKit(own).c_str());
    if (!fonts && own != u"fonts_en-us.gfx")
    {
        QM_LOG(Warning, u"GUI: the font movie \"%ls\" could not be loaded; \"fonts_en-us.gfx\" is read instead",
               own.c_str());
        fonts = m_loader->LoadMovie("fonts_en-us.gfx");
    }
    // Without its fonts the interface draws no text: a player who ships a damaged font movie
    // reads its name here.
    if (!fonts)
        QM_LOG(Error, u"GUI: the font movie \"fonts_en-us.gfx\" could not be loaded; the interface has no fonts");
    // The library joins the loader after its fonts are read: a definition keeps the loader's states
    // it was read with, and a library among them would hold the definition that holds it.
    KitFontLib* library = new KitFontLib;
    if (fonts)
    {
        library->AddFontsFrom(fonts, true);
        fonts->Release();
    }
    // The library is installed even when no font movie could be read; it is then empty.
    m_loader->SetState(KitState_FontLib, library);
    library->Release();
}

// --- loading ---

GFxMovieDef* ScaleformManager::GetMovieDefinition(const YDBase::YDString& name)
{
    // The map holds one reference and the caller gets another, which it must release. Null means
    // the load failed, now or on an earlier request.
    const auto kept = m_definitions.find(name);
    if (kept != m_definitions.end())
    {
        if (kept->second)
            kept->second->AddRef();
        return kept->second;
    }
    // Only the path gets the extension; the map's key stays the name as given. "menu" and
    // "menu.swf" therefore read the same path but are kept as two entries.
    const YDBase::YDString path = HasMovieExtension(name) ? name : name + u".swf";
    GFxMovieDef* definition = m_loader->LoadMovie(EngineTextToKit(path).c_str(), 0);
    // A failure is kept too: the name is not asked for again until it is released.
    m_definitions[name] = definition;
    if (!definition)
        QM_LOG(Warning, u"GUI: the movie \"%ls\" could not be loaded", path.c_str());
    // The reference from loading now belongs to the map, so the caller's has to be added.
    if (definition)
        definition->AddRef();
    return definition;
}

GFxMovieView* ScaleformManager::CreateMovieView(const YDBase::YDString& name)
{
    // Comes first, so while the manager is disabled even a view that is already kept is not handed
    // out.
    if (!m_enabled)
        return nullptr;
    // Runs before the kept views are searched, so a repeated request for the same view evicts as
    // well.
    if (TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance())
        textures->GetTexturePool().Evict(std::numeric_limits<int32_t>::max());
    const auto kept = m_views.find(name);
    // One view is kept for each name. A second request shares it, state included, until
    // ReleaseMovie takes it out of the map.
    if (kept != m_views.end())
    {
        kept->second->AddRef();
        return kept->second;
    }
    GFxMovieDef* definition = GetMovieDefinition(name);
    if (!definition)
        return nullptr;
    // The renderer has to be current before the images are visited, since the visitor makes their
    // textures on it ahead of the first frame.
    UpdateRenderConfig();
    YdrinGFxImageInitializationVisitor visitor(g_imageRenderer ? g_imageRenderer->GetKitRenderer() : nullptr);
    definition->VisitResources(&visitor, kImageVisitMask);
    GFxMovieView* view = definition->CreateInstance(false);
    // The map still holds the definition, so the reference from GetMovieDefinition can go here,
    // before the test of the view, and no path leaks it.
    definition->Release();
    if (!view)
        return nullptr;
    // With a transparent background the movie lets through whatever was drawn beneath it.
    view->SetBackgroundAlpha(0.0f);
    view->SetViewAlignment(KitAlign_Center);
    ApplyViewport(view);
    // The view comes with one reference, which the map keeps; this second one is for the caller.
    view->AddRef();
    m_views[name] = view;
    return view;
}

void ScaleformManager::InsertMovie(ScaleformMovie* movie)
{
    // After every movie of the same layer: the later one lies on top.
    const auto at = std::upper_bound(m_movies.begin(), m_movies.end(), movie->GetLayer(),
                                     [](int32_t layer, const ScaleformMovie* other) { return layer < other->GetLayer(); });
    // With layers 0, 5, 5 and 10 a new movie of layer 5 goes in at index 3. TrackCursor relies on
    // this order to find the movie on top.
    m_movies.insert(at, movie);
}

ScaleformMovie* ScaleformManager::LoadMovie(const MovieLoadRequest& request)
{
    UpdateRenderConfig();
    // A movie already in the list is shown and rewound again; the layer, screen and options of the
    // new request are then ignored. This keeps movies loaded here to one per name.
    ScaleformMovie* movie = FindMovie(request.fileName);
    if (!movie)
    {
        GFxMovieView* view = CreateMovieView(request.fileName);
        if (!view)
            return nullptr;
        GFxMovieDef* definition = view->GetMovieDef();
        movie = new ScaleformMovie(request.fileName, view, request.screenId, definition ? definition->GetWidth() : 0.0f,
                                   definition ? definition->GetHeight() : 0.0f, request.options);
        // The layer must be set before the insertion, which sorts by it; changing it later would
        // not move the movie.
        movie->SetLayer(request.layer);
        InsertMovie(movie);
        // Returns the reference from CreateMovieView; the map still has its own for the next
        // request.
        view->Release();
    }
    movie->SetVisible(true);
    movie->Rewind();
    const auto [x, y] = GetCursorPosition();
    // Tells the movie where the cursor is at once, instead of waiting for the next TrackCursor.
    movie->MouseMove(x, y, true);
    return movie;
}

void ScaleformManager::PreloadMovie(const YDBase::YDString& name)
{
    // The caller's reference is given back, but the map's stays, so a later load finds the
    // definition ready.
    if (GFxMovieDef* definition = GetMovieDefinition(name))
        definition->Release();
}

// Gives up the references the maps hold, not the movie objects in the list. Taking out the
// definition also forgets a failed load, so the name can be tried again.
void ScaleformManager::ReleaseMovie(const YDBase::YDString& name, bool releaseDefinition)
{
    if (const auto view = m_views.find(name); view != m_views.end())
    {
        view->second->Release();
        m_views.erase(view);
    }
    if (!releaseDefinition)
        return;
    if (const auto definition = m_definitions.find(name); definition != m_definitions.end())
    {
        if (definition->second)
            definition->second->Release();
        m_definitions.erase(definition);
    }
}

// Searches from the bottom layer up and returns the first match, or null; the pointer remains the
// manager's.
ScaleformMovie* ScaleformManager::FindMovie(const YDBase::YDString& name) const
{
    for (ScaleformMovie* movie : m_movies)
        if (movie->GetName() == name)
            return movie;
    return nullptr;
}

void ScaleformManager::StopMovie(const YDBase::YDString& name)
{
    ScaleformMovie* movie = FindMovie(name);
    if (!movie)
        return;
    const auto [x, y] = GetCursorPosition();
    // The buttons are let go before the scene ends, so the movie does not finish with one still
    // pressed. The object itself stays in the list until RemoveStoppedMovies takes it.
    movie->SetMouseButtons(false, false, false, x, y);
    movie->FinishScene();
}

void ScaleformManager::CloseMovie(const YDBase::YDString& name)
{
    ScaleformMovie* movie = FindMovie(name);
    if (!movie)
        return;
    // The movie is told that the cursor has left and gets one update of zero length to react,
    // before it is hidden. It is neither stopped nor removed, so LoadMovie can show it again.
    movie->MouseMove(0, 0, false);
    movie->Update(0.0f, 0.0f, false);
    movie->SetVisible(false);
}

void ScaleformManager::PlayMovieOutro(const YDBase::YDString& name)
{
    ScaleformMovie* movie = FindMovie(name);
    if (!movie)
        return;
    const KitValue outro = KitValue::Wide(u"Outro");
    movie->Invoke("_root.PlayScene", nullptr, &outro, 1);
    // Marked after the call, so the flag is set once the movie has been asked for its outro scene.
    movie->SetOutroPending(true);
}

// --- the frame ---

void ScaleformManager::Update(float realSeconds, float worldSeconds, bool loading)
{
    // Comes before TrackCursor and before the enabled test, so keys go to the movie that was on
    // top when the cursor was last tracked.
    DeliverKeyboard();
    if (!m_enabled)
        return;
    TrackCursor();
    // A movie's update may load or stop others: walk a copy.
    const std::vector<ScaleformMovie*> movies = m_movies;
    // The copy holds plain pointers, which stay good because this function deletes movies only at
    // its end. A movie loaded during the walk gets its first update in the next frame.
    for (ScaleformMovie* movie : movies)
        if (movie->IsPlaying())
            movie->Update(realSeconds, worldSeconds, loading);
    if (GUISystem* gui = GUISystem::GetInstance())
    {
        if (HasMouse())
        {
            // HasMouse has just shown that there is a pressed movie or at least one under the
            // cursor, so back() is not called on an empty list. The pressed movie goes first and
            // keeps its cursor shape while a drag leaves it.
            const ScaleformMovie* shown = m_pressedMovie ? m_pressedMovie : m_moviesUnderCursor.back();
            gui->SetInterfaceCursor(shown->GetCursorName());
        }
        else
            gui->SetInterfaceCursor(YDBase::YDString(u"standard"));
    }
    // While loading, stopped movies stay in the list and are removed by the first update after it.
    if (!loading)
        RemoveStoppedMovies();
}

void ScaleformManager::TrackCursor()
{
    const auto [x, y] = GetCursorPosition();
    // Outside the viewport each movie that was under the cursor is told once that it left, as the
    // list is then empty. The pressed movie is kept, so a drag can come back into the window.
    if (x == -1 && y == -1)
    {
        for (ScaleformMovie* movie : m_moviesUnderCursor)
            movie->MouseMove(x, y, false);
        m_moviesUnderCursor.clear();
        return;
    }
    std::vector<ScaleformMovie*> hits;
    // Walking m_movies in its own order puts the topmost hit last, which TopMovieUnderCursor
    // depends on.
    for (ScaleformMovie* movie : m_movies)
        if (movie->IsVisible() && movie->View() &&
            movie->View()->HitTest(float(x), float(y), KitHitTest_ShapesNoInvisible))
            hits.push_back(movie);
    // Compares the old list with the new hits, so it must run before the old list is replaced;
    // otherwise a movie the cursor has left would not hear of it.
    for (ScaleformMovie* movie : m_moviesUnderCursor)
        if (std::find(hits.begin(), hits.end(), movie) == hits.end())
            movie->MouseMove(x, y, false);
    m_moviesUnderCursor = std::move(hits);
    bool covered = false;
    // Goes from the top down. With A at the bottom, B in the middle carrying MovieHidesMouse and C
    // on top, C and B get true and A gets false: the flag shuts out what lies below, not the movie
    // that has it.
    for (auto it = m_moviesUnderCursor.rbegin(); it != m_moviesUnderCursor.rend(); ++it)
    {
        (*it)->MouseMove(x, y, !covered);
        if (((*it)->GetFlags() & MovieHidesMouse) != 0)
            covered = true;
    }
    // Catches a release that MouseButtonUp did not see, for instance one outside the viewport.
    if (m_pressedMovie && m_pressedMovie->IsPlaying() && !GUICursorButtonHeld())
        m_pressedMovie = nullptr;
}

void ScaleformManager::DeliverKeyboard()
{
    // Keyboard input goes to the topmost movie under the cursor alone; with none there, this
    // frame's input is not passed on.
    ScaleformMovie* target = TopMovieUnderCursor();
    const YDInput::RawInputWin32* device = KeyboardDevice();
    GFxMovieView* view = target ? target->View() : nullptr;
    if (!view || !device)
        return;
    for (const char16_t character : device->GetTypedCharacters())
    {
        if (character == 0)
            continue;
        // The filter lists characters to hold back: with "0123" a typed 2 is dropped and a 7 gets
        // through. Key events further down are not filtered.
        if (!m_keyboardFilter.IsEmpty() && m_keyboardFilter.Find(character) >= 0)
            continue;
        view->HandleEvent(KitEvent::Char(character));
    }
    for (const YDInput::WindowKeyEvent& key : device->GetWindowKeyEvents())
    {
        const uint32_t kitKey = KeyCodeToKit(key.virtualKey);
        if (kitKey == 0)
            continue;
        // The input layer's modifier bits are turned into the kit's own one by one, as the two
        // sets are separate constants.
        uint8_t modifiers = 0;
        if ((key.modifiers & YDInput::InputCode::kShift) != 0)
            modifiers |= KitKey_Shift;
        if ((key.modifiers & YDInput::InputCode::kControl) != 0)
            modifiers |= KitKey_Control;
        if ((key.modifiers & YDInput::InputCode::kAlt) != 0)
            modifiers |= KitKey_Alt;
        // The flags are compared as a whole, so a value other than exactly kKeyDown is sent as a
        // key release.
        view->HandleEvent(KitEvent::Key(key.flags == kKeyDown ? KitEvent_KeyDown : KitEvent_KeyUp, kitKey, modifiers));
    }
}

void ScaleformManager::RemoveStoppedMovies()
{
    // Collected into a list of their own, because DropMovie erases from m_movies and would upset a
    // walk over it.
    std::vector<ScaleformMovie*> stopped;
    for (ScaleformMovie* movie : m_movies)
        if (!movie->IsPlaying())
            stopped.push_back(movie);
    // Each stopped movie gets a last update of zero length while all of them still exist; the
    // deleting follows in a second loop.
    for (ScaleformMovie* movie : stopped)
        movie->Update(0.0f, 0.0f, false);
    for (ScaleformMovie* movie : stopped)
        DropMovie(movie);
}

void ScaleformManager::DropMovie(ScaleformMovie* movie)
{
    // Unloading comes first, while the movie is still listed. After that the pointer is taken out
    // of all the places that hold it, since the next cursor update or button event would otherwise
    // use a deleted object.
    movie->Unload();
    m_movies.erase(std::remove(m_movies.begin(), m_movies.end(), movie), m_movies.end());
    m_moviesUnderCursor.erase(std::remove(m_moviesUnderCursor.begin(), m_moviesUnderCursor.end(), movie),
                              m_moviesUnderCursor.end());
    RemoveMouseListener(movie);
    if (m_pressedMovie == movie)
        m_pressedMovie = nullptr;
    delete movie;
}

void ScaleformManager::FlushTokenValues(bool loading)
{
    // Walks a copy, as Update does, so a change to the list during a flush cannot break the loop.
    const std::vector<ScaleformMovie*> movies = m_movies;
    for (ScaleformMovie* movie : movies)
        movie->FlushTokenValues(loading);
}

void ScaleformManager::RefreshLayouts()
{
    for (ScaleformMovie* movie : m_movies)
    {
        // The viewport is set before the layout call, so that the movie's script arranges itself
        // for the new size.
        ApplyViewport(movie->View());
        movie->Invoke("MovieUtils.UpdateAllLayouts", nullptr, nullptr, 0);
    }
}

void ScaleformManager::SetEnabled(bool enabled)
{
    // While this is false, CreateMovieView returns null, Update stops after the keyboard, and
    // buttons and wheel are not passed on. The movies stay in the list.
    m_enabled = enabled;
    for (ScaleformMovie* movie : m_movies)
        movie->SetVisible(enabled);
}

// Fits a view to the renderer's viewport, or to the screen rectangle when there is none. A null
// view is ignored, so callers can pass a movie's view untested.
void ScaleformManager::ApplyViewport(GFxMovieView* view) const
{
    if (!view)
        return;
    ScreenRect rect;
    if (!g_imageRenderer || !g_imageRenderer->GetViewport(rect))
        rect = GUIManager::GetInstance().GetScreenRect();
    // A minimised window is 0 x 0: the scale must stay finite.
    const int32_t width = std::max(rect.width, 1);
    const int32_t height = std::max(rect.height, 1);
    float scale = 1.0f;
    if (width < 1024 || height < 768)
    {
        // Below 1024 x 768 the scale comes from one side: the height for shapes wider than 4:3,
        // otherwise the width. A 1280 x 600 window gives 768 / 600 = 1.28, and 600 x 800 gives
        // 1024 / 600, about 1.71.
        const float wide = float(width) / float(height);
        scale = wide > 4.0f / 3.0f ? 768.0f / float(height) : 1024.0f / float(width);
    }
    // Stays 1 without an application, while a movie is being captured, or when the thread has no
    // graphics driver.
    float aspect = 1.0f;
    YDWinApp* app = YDWinApp::Get();
    if (app && !app->IsCaptureMovie())
        if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread())
            aspect = driver->GetPixelAspectRatio();
    view->SetViewScaleMode(KitScale_NoScale);
    KitViewport viewport;
    viewport.bufferWidth = width;
    viewport.bufferHeight = height;
    viewport.left = rect.left;
    viewport.top = rect.top;
    viewport.width = width;
    viewport.height = height;
    viewport.scale = scale;
    viewport.aspectRatio = aspect;
    viewport.flags = 0;
    view->SetViewport(viewport);
}

// --- mouse and keyboard ---

ScaleformMovie* ScaleformManager::TopMovieUnderCursor() const
{
    return m_moviesUnderCursor.empty() ? nullptr : m_moviesUnderCursor.back();
}

bool ScaleformManager::HasMouse() const
{
    // A pressed movie still counts when the cursor has moved off it, so a drag keeps the mouse
    // with the interface.
    return m_enabled && (!m_moviesUnderCursor.empty() || m_pressedMovie != nullptr);
}

void ScaleformManager::AddMouseListener(ScaleformMovie* movie)
{
    if (!movie)
        return;
    const auto [x, y] = GetCursorPosition();
    YDInput::ActionMap& actions = YDInput::ActionMap::Get();
    const bool left = actions.IsActionActive(kLeftCursorButtonAction);
    const bool middle = actions.IsActionActive(kMiddleCursorButtonAction);
    const bool right = actions.IsActionActive(kRightCursorButtonAction);
    if (m_pressedMovie)
        m_pressedMovie->SetMouseButtons(left, middle, right, x, y);
    // Added once at most: a second entry would hand the same movie each button event twice.
    if (std::find(m_mouseListeners.begin(), m_mouseListeners.end(), movie) == m_mouseListeners.end())
        m_mouseListeners.push_back(movie);
}

void ScaleformManager::RemoveMouseListener(ScaleformMovie* movie)
{
    if (movie)
        m_mouseListeners.erase(std::remove(m_mouseListeners.begin(), m_mouseListeners.end(), movie),
                               m_mouseListeners.end());
}

// The text does two jobs: being non-empty switches the text input context on, and its characters
// are the ones DeliverKeyboard holds back. An empty text ends both.
void ScaleformManager::SetKeyboardFilter(const YDBase::YDString& text)
{
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    if (!text.IsEmpty())
        contexts.ActivateContext(YDBase::YDString(u"GUITextInput"));
    else
        contexts.DeactivateContext(YDBase::YDString(u"GUITextInput"));
    m_keyboardFilter = text;
}

// Decides whether a button event has a receiver and a valid position. True does not promise a top
// movie: with just a listener or a pressed movie, `top` is null and the callers must test it.
bool ScaleformManager::ButtonTarget(ScaleformMovie*& top, int32_t& x, int32_t& y) const
{
    if (!m_enabled)
        return false;
    top = TopMovieUnderCursor();
    if (!top && m_mouseListeners.empty() && !m_pressedMovie)
        return false;
    std::tie(x, y) = GetCursorPosition();
    return x != -1 || y != -1;
}

void ScaleformManager::MouseButtonDown(int32_t button, bool doubleClick)
{
    ScaleformMovie* top = nullptr;
    int32_t x = 0, y = 0;
    if (!ButtonTarget(top, x, y))
        return;
    const uint32_t kitButton = uint32_t(button);
    if (top)
        top->MouseButtonDown(kitButton, x, y, doubleClick);
    // The top movie has had the event already, so it is passed over here and again for the pressed
    // movie.
    for (ScaleformMovie* listener : m_mouseListeners)
        if (listener != top)
            listener->MouseButtonDown(kitButton, x, y, doubleClick);
    if (m_pressedMovie && m_pressedMovie != top)
        m_pressedMovie->MouseButtonDown(kitButton, x, y, doubleClick);
    // Changed last, so the movie pressed before still receives this press. A press on empty space
    // leaves it as it was.
    if (top)
        m_pressedMovie = top;
}

void ScaleformManager::MouseButtonUp(int32_t button)
{
    ScaleformMovie* top = nullptr;
    int32_t x = 0, y = 0;
    if (!ButtonTarget(top, x, y))
        return;
    const uint32_t kitButton = uint32_t(button);
    if (top)
        top->MouseButtonUp(kitButton, x, y);
    for (ScaleformMovie* listener : m_mouseListeners)
        if (listener != top)
            listener->MouseButtonUp(kitButton, x, y);
    if (m_pressedMovie)
    {
        // The movie that took the press hears of the release even when the cursor has left it. It
        // is let go once none of its buttons is held: with left and right down, releasing the left
        // one keeps it.
        if (m_pressedMovie != top)
            m_pressedMovie->MouseButtonUp(kitButton, x, y);
        if (!m_pressedMovie->AnyButtonHeld())
            m_pressedMovie = nullptr;
    }
}

bool ScaleformManager::MouseWheel(float delta)
{
    if (!m_enabled || m_moviesUnderCursor.empty())
        return false;
    const auto [x, y] = GetCursorPosition();
    // The hover list can be older than the cursor position. The wheel then counts as used, but no
    // movie gets it.
    if (x == -1 && y == -1)
        return true;
    // Unlike button events, the wheel goes to the top movie alone, not to listeners or the pressed
    // movie.
    if (GFxMovieView* view = TopMovieUnderCursor()->View())
        view->HandleEvent(KitEvent::Mouse(KitEvent_MouseWheel, float(x), float(y), 0, delta));
    return true;
}

// --- movie calls ---

void ScaleformManager::OnFSCommand(GFxMovieView* view, const char* command, const char* argument)
{
    // The kit knows only its view, so FromView finds the movie for it before the command runs.
    // External calls below take the same way, with typed values in place of one text argument.
    m_commands.RunTextCommand(ScaleformMovie::FromView(view), command, argument);
}

void ScaleformManager::OnExternalInterfaceCall(GFxMovieView* view, const char* method, const KitValue* values,
                                               uint32_t count)
{
    m_commands.RunCallCommand(ScaleformMovie::FromView(view), method, values, count);
}
}
