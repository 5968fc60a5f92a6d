#include "gui/framework/GUIScene.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "gui/framework/GUIManager.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"

#include <algorithm>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIScene, SmartData::SmartObject)

void GUIScene::RegisterMessageHandlers() {}

GUIScene::GUIScene(const YDBase::YDString& movieName, const YDBase::YDString& fileName, int32_t layer,
                   uint32_t showFlags, uint32_t options)
    : m_movieName(movieName), m_fileName(fileName), m_layer(layer), m_showFlags(showFlags), m_options(options),
      m_cached(false)
{
    DeclareSceneAttributes();
}

GUIScene::GUIScene(const GUIScene& other)
    : SmartData::SmartObject(other), m_movieName(other.m_movieName), m_fileName(other.m_fileName),
      m_layer(other.m_layer), m_showFlags(other.m_showFlags), m_options(other.m_options), m_cached(other.m_cached),
      m_owner(other.m_owner), m_shown(other.m_shown), m_closed(other.m_closed)
{
    DeclareSceneAttributes();
}

void GUIScene::DeclareSceneAttributes()
{
    DeclareAttribute(u"Filename", m_fileName);
    DeclareAttribute(u"Cached", m_cached);
    Watch(m_cached.GetObservable());
}

GUISystem* GUIScene::Owner(const char16_t* operation)
{
    if (!m_owner && !m_ownerMissingLogged)
    {
        m_ownerMissingLogged = true;
        QM_LOG(Warning, u"GUI: screen \"%ls\" was never added to a GUI system; %ls does nothing", m_movieName.c_str(),
               operation);
    }
    return m_owner;
}

bool GUIScene::Show()
{
    if (m_movieName.IsEmpty())
        return false;
    GUISystem* owner = Owner(u"Show");
    if (!owner)
        return false;
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(false);
    owner->ShowScreenMovie(m_movieName);
    if ((m_showFlags & SceneClicks) != 0)
        GUIManager::GetInstance().PlaySound(ClickCategory, YDBase::YDString(u"Click"));
    m_shown = true;
    m_closed = false;
    if ((m_showFlags & SceneOnBookBack) != 0)
    {
        owner->SetBookBackShown(true);
        owner->ShowScreen(BookBackScreen);
    }
    return true;
}

void GUIScene::Hide()
{
    if (m_movieName.IsEmpty())
        return;
    GUISystem* owner = Owner(u"Hide");
    if (!owner)
        return;
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(true);
    if ((m_showFlags & SceneHidesWithOutro) != 0)
        owner->PlayScreenMovieOutro(m_movieName);
    else
        owner->HideScreenMovie(m_movieName);
    m_shown = false;
    m_closed = false;
    if ((m_showFlags & SceneOnBookBack) != 0)
        owner->SetBookBackShown(false);
}

void GUIScene::Close()
{
    if (m_movieName.IsEmpty())
        return;
    GUISystem* owner = Owner(u"Close");
    if (!owner)
        return;
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(true);
    owner->CloseScreenMovie(m_movieName);
    m_shown = false;
    m_closed = true;
}

void GUIScene::OnNotify(const Messages::Message& message)
{
    if (SmartData::AttributeChangedMessage::SourceOf(message) != &m_cached)
    {
        SmartData::SmartObject::OnNotify(message);
        return;
    }
    if (!m_owner)
        return;
    const int32_t id = m_owner->GetScreenId(m_movieName);
    if (m_cached.Value())
        m_owner->PreloadScreen(id);
    else
        m_owner->UnpreloadScreen(id);
}

ScaleformMovie* GUIScene::FindMovie() const
{
    MovieManager* movies = m_owner ? m_owner->GetMovieManager() : nullptr;
    return movies ? movies->FindMovie(GetFileName()) : nullptr;
}

// --- the movie manager ---

QM_DEFINE_RECEIVER_TYPE(MovieManager, Messages::MessageReceiver)

void MovieManager::RegisterMessageHandlers() {}

namespace
{
bool MovieHasExtension(const YDBase::YDString& name)
{
    const uint32_t n = name.Length();
    if (n < 4)
        return false;
    const YDBase::YDString tail = YDBase::YDString(name.c_str() + n - 4).ToLower();
    return tail == u".swf" || tail == u".gfx";
}
}

MovieManager::MovieManager(KitFileOpener* opener) : m_opener(opener)
{
    InitClass();
}

MovieManager::~MovieManager()
{
    for (auto& [name, loaded] : m_movies)
        loaded.movie->Unload();
    m_movies.clear();
    for (auto& [name, definition] : m_definitions)
        definition->Release();
    m_definitions.clear();
    delete m_loader;
}

bool MovieManager::Initialise(const YDBase::YDString& language)
{
    m_language = language;
    if (!m_loader)
    {
        KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
        KitPtr<KitJpegSupport> jpeg = KitPtr<KitJpegSupport>::Adopt(new KitJpegSupport);
        m_loader = new GFxLoader(m_opener, zlib.Get(), jpeg.Get());
    }
    return true;
}

GFxMovieDef* MovieManager::Definition(const YDBase::YDString& fileName, bool keep)
{
    const auto kept = m_definitions.find(fileName);
    if (kept != m_definitions.end())
    {
        kept->second->AddRef();
        return kept->second;
    }
    if (!m_loader)
        return nullptr;
    // A bare name is the ".swf" movie when there is one, else the ".gfx".
    YDBase::YDString path = fileName;
    if (!MovieHasExtension(fileName))
    {
        path = fileName + u".swf";
        GFile* probe = m_opener ? m_opener->OpenFile(path.ToMultiByte().c_str()) : nullptr;
        if (!probe || !probe->IsValid())
            path = fileName + u".gfx";
        if (probe)
            probe->Release();
    }
    GFxMovieDef* definition = m_loader->LoadMovie(path.ToMultiByte().c_str());
    if (!definition)
        return nullptr;
    if (keep)
    {
        definition->AddRef();
        m_definitions[fileName] = definition;
    }
    return definition;
}

ScaleformMovie* MovieManager::LoadMovie(const MovieLoadRequest& request)
{
    ScaleformMovie* movie = FindMovie(request.fileName);
    if (!movie)
    {
        GFxMovieDef* definition = Definition(request.fileName, false);
        GFxMovieView* view = definition ? definition->CreateInstance(true) : nullptr;
        if (!view)
        {
            if (definition)
                definition->Release();
            if (m_failedLogged.insert(request.fileName).second)
                QM_LOG(Warning, u"GUI: the movie \"%ls\" could not be loaded", request.fileName.c_str());
            return nullptr;
        }
        m_failedLogged.erase(request.fileName);
        const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
        view->SetViewport(KitViewport{graphics.GetRenderWidth(), graphics.GetRenderHeight(), 0, 0,
                                      graphics.GetRenderWidth(), graphics.GetRenderHeight()});
        Loaded& loaded = m_movies[request.fileName];
        loaded.movie = std::make_unique<ScaleformMovie>(request.fileName, view, request.screenId,
                                                        definition->GetWidth(), definition->GetHeight(),
                                                        request.options);
        loaded.movie->SetLayer(request.layer);
        loaded.order = ++m_loadCount;
        view->Release();
        definition->Release();
        movie = loaded.movie.get();
    }
    movie->SetVisible(true);
    movie->Rewind();
    return movie;
}

void MovieManager::StopMovie(const YDBase::YDString& fileName)
{
    if (ScaleformMovie* movie = FindMovie(fileName))
        movie->FinishScene();
}

void MovieManager::ReleaseMovie(const YDBase::YDString& fileName, bool releaseDefinition)
{
    // A loaded movie's view holds its definition itself: only the kept reference goes.
    if (!releaseDefinition)
        return;
    const auto kept = m_definitions.find(fileName);
    if (kept == m_definitions.end())
        return;
    kept->second->Release();
    m_definitions.erase(kept);
}

void MovieManager::CloseMovie(const YDBase::YDString& fileName)
{
    if (ScaleformMovie* movie = FindMovie(fileName))
        movie->SetVisible(false);
}

void MovieManager::PlayMovieOutro(const YDBase::YDString& fileName)
{
    ScaleformMovie* movie = FindMovie(fileName);
    if (!movie)
        return;
    KitValue outro = KitValue::Wide(u"Outro");
    movie->Invoke("_root.PlayScene", nullptr, &outro, 1);
    movie->SetOutroPending(true);
}

bool MovieManager::PreloadMovie(const YDBase::YDString& fileName)
{
    GFxMovieDef* definition = Definition(fileName, true);
    if (!definition)
        return false;
    definition->Release();
    return true;
}

bool MovieManager::HasDefinition(const YDBase::YDString& fileName) const
{
    return m_definitions.count(fileName) != 0;
}

ScaleformMovie* MovieManager::FindMovie(const YDBase::YDString& fileName) const
{
    const auto it = m_movies.find(fileName);
    return it == m_movies.end() ? nullptr : it->second.movie.get();
}

std::vector<ScaleformMovie*> MovieManager::GetMovies() const
{
    std::vector<const Loaded*> order;
    for (const auto& [name, loaded] : m_movies)
        order.push_back(&loaded);
    std::sort(order.begin(), order.end(), [](const Loaded* a, const Loaded* b) {
        if (a->movie->GetLayer() != b->movie->GetLayer())
            return a->movie->GetLayer() < b->movie->GetLayer();
        return a->order < b->order;
    });
    std::vector<ScaleformMovie*> movies;
    for (const Loaded* loaded : order)
        movies.push_back(loaded->movie.get());
    return movies;
}

void MovieManager::Purge(const YDBase::YDString& fileName)
{
    const auto it = m_movies.find(fileName);
    if (it == m_movies.end())
        return;
    it->second.movie->Update(0.0f, 0.0f, false);
    it->second.movie->Unload();
    m_movies.erase(it);
}

void MovieManager::Update(float realSeconds, float worldSeconds, bool loading)
{
    for (ScaleformMovie* movie : GetMovies())
        if (movie->IsPlaying())
            movie->Update(realSeconds, worldSeconds, loading);
    if (loading)
        return;
    std::vector<YDBase::YDString> stopped;
    for (const auto& [name, loaded] : m_movies)
        if (!loaded.movie->IsPlaying())
            stopped.push_back(name);
    for (const YDBase::YDString& name : stopped)
        Purge(name);
}

void MovieManager::FlushTokenValues(bool loading)
{
    for (ScaleformMovie* movie : GetMovies())
        movie->FlushTokenValues(loading);
}

void MovieManager::RefreshLayouts()
{
    const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    const int32_t width = graphics.GetRenderWidth();
    const int32_t height = graphics.GetRenderHeight();
    for (ScaleformMovie* movie : GetMovies())
    {
        if (GFxMovieView* view = movie->View())
            view->SetViewport(KitViewport{width, height, 0, 0, width, height});
        movie->Invoke("MovieUtils.UpdateAllLayouts", nullptr, nullptr, 0);
    }
}

void MovieManager::SetEnabled(bool enabled)
{
    for (ScaleformMovie* movie : GetMovies())
        if (GFxMovieView* view = movie->View())
            view->SetVisible(enabled);
}

bool MovieManager::HasMouse() const
{
    for (const auto& [name, loaded] : m_movies)
        if (loaded.movie->AnyButtonHeld())
            return true;
    return false;
}
}
