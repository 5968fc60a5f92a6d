/*
 * Runs one interface movie over a kit view: its scene, pointer input, render textures and the
 * token texts it displays. Update advances the view, takes over the observer removals and
 * additions the movie's script left in its arrays, submits the movie to the renderer and acts on a
 * finished outro. Observers never write to the view themselves; they queue texts by id, and
 * FlushTokenValues hands the queue to the script in batches. The view is reference counted and
 * leads back to this object through its user data, while the observers belong to the movie and
 * refer to it.
 */
#include "gui/framework/ScaleformMovie.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/textures/TextureManager.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformTokenObserver.h"
#include "messages/core/Observer.h"
#include "platform/flash/GFx.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace GUI
{
namespace
{
// Where a pointer goes to leave every object of the movie.
constexpr float kOffStage = -999.0f;
// A frame longer than this advances without catching up on the frames it missed.
constexpr float kLongestCatchUpFrame = 1.0f;
// Render texture format A8R8G8B8.
constexpr uint32_t kRenderTextureFormat = 3;

// The script fills the first two arrays and this class empties them after reading. The next two go
// the other way as parallel arrays, where entry i of the ids belongs to entry i of the texts, and
// the last name is the function called once both are set.
const char* const kAddBatch = "TokenManager.AddTokenObserverBatchData";
const char* const kRemoveBatch = "TokenManager.RemoveTokenObserverBatchData";
const char* const kBatchIds = "TokenManager.BatchTokenReplacementCallbackIDs";
const char* const kBatchTexts = "TokenManager.BatchTokenReplacementValues";
const char* const kBatchCall = "TokenManager.PerformBatchTokenReplacements";

// Narrow and wide strings both become a YDString, and a value of another type gives an empty text.
// Callers that must tell an empty string from a non-string check the type themselves.
YDBase::YDString MovieText(const KitValue& value)
{
    YDBase::YDString text;
    if (value.type == KitValue_String)
        text.AssignNarrowBytes(value.string);
    else if (value.type == KitValue_WideString)
        text = value.wideString;
    return text;
}
}

// Keeps a plain reference to the movie, which is valid because the movie's id map owns the
// observer and is cleared no later than the movie's destructor.
ScaleformTokenObserver::ScaleformTokenObserver(ScaleformMovie& movie, const YDBase::YDString& name, int32_t id,
                                               const YDBase::YDString& tokenText, const YDBase::YDString& secondName,
                                               float interval)
    : TokenStringReplacer(tokenText, interval), m_movie(movie), m_name(name), m_secondName(secondName), m_id(id)
{
}

// Only queues the text. The script sees it at the next FlushTokenValues, and a further change
// before then replaces it.
void ScaleformTokenObserver::OnTextChanged(const YDBase::YDString& text)
{
    m_movie.QueueTokenValue(m_id, text);
}

// Takes its own reference on the view, so the caller keeps and releases its own. A null view is
// accepted: the object then exists without a scene, and the other methods test m_view before using
// it or are reached only after such a test.
ScaleformMovie::ScaleformMovie(const YDBase::YDString& name, GFxMovieView* view, int32_t ownerScreenId,
                               float stageWidth, float stageHeight, uint32_t flags)
    : m_name(name), m_view(view), m_ownerScreenId(ownerScreenId), m_flags(flags), m_cursorName(u"standard")
{
    // Shared by all movies, so each one gets a different serial, starting at 1.
    static std::atomic<uint64_t> lastSerial{0};
    m_serial = ++lastSerial;
    if (m_view)
        m_view->AddRef();
    if ((m_flags & MovieRendersToTexture) != 0)
    {
        if (TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance())
        {
            Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
            // The sizes are clamped at 0 before the cast, because a negative size would turn into
            // a huge unsigned one.
            m_renderTexture = textures->CreateRenderTexture(
                m_name, static_cast<uint32_t>(std::max(graphics.GetRenderWidth(), 0)),
                static_cast<uint32_t>(std::max(graphics.GetRenderHeight(), 0)), 1, kRenderTextureFormat, true, false,
                false);
        }
    }
    if (!m_view)
        return;
    // FromView depends on this pointer to get from a view the kit passes back to its movie.
    m_view->SetUserData(this);
    m_view->Restart();
    // Held in a local so that the bytes behind c_str() are still alive while SetVariable reads
    // them.
    const auto fileName = m_name.ToMultiByte();
    m_view->SetVariable("_root.Filename", KitValue::String(fileName.c_str()), KitSetVar_Sticky);
    m_view->SetVariable("_root.OriginalStageWidth", KitValue::Number(std::floor(stageWidth)), KitSetVar_Sticky);
    m_view->SetVariable("_root.OriginalStageHeight", KitValue::Number(std::floor(stageHeight)), KitSetVar_Sticky);
}

ScaleformMovie::~ScaleformMovie()
{
    m_renderTexture.Reset();
    // The name map holds bare pointers to observers owned by the id map, so it is emptied first
    // and never points at destroyed ones.
    m_observersByName.clear();
    m_observersById.clear();
    if (m_view)
    {
        // The user data is cleared only if it still names this movie. Another movie made over the
        // same view may have put itself there, and its link must survive.
        if (m_view->GetUserData() == this)
            m_view->SetUserData(nullptr);
        m_view->Release();
    }
}

ScaleformMovie* ScaleformMovie::FromView(GFxMovieView* view)
{
    return view ? static_cast<ScaleformMovie*>(view->GetUserData()) : nullptr;
}

// Counts references on the view, not on this object. Release can therefore let the view go but
// never deletes the movie, so a holder of such a reference does not keep the ScaleformMovie itself
// alive.
void ScaleformMovie::AddRef()
{
    if (m_view)
        m_view->AddRef();
}

void ScaleformMovie::Release()
{
    if (m_view)
        m_view->Release();
}

bool ScaleformMovie::Advance(int32_t /*steps*/)
{
    // The interface advances its movies itself, once a frame; the front end only asks whether
    // there is something new to draw into a texture.
    return m_view && m_view->AdvancedSinceDisplay();
}

void ScaleformMovie::Display()
{
    if (m_view)
        m_view->Display();
}

// Adds a reference for the caller, who must release it; the result is null for a movie without a
// view.
GFxMovieView* ScaleformMovie::GetMovieView() const
{
    if (m_view)
        m_view->AddRef();
    return m_view;
}

bool ScaleformMovie::Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count)
{
    return m_view && m_view->Invoke(path, result, args, count);
}

void ScaleformMovie::SetReturnValue(const KitValue& value)
{
    if (m_view)
        m_view->SetVariable("_root.fsc_retval", value, KitSetVar_Sticky);
}

Graphics::Texture* ScaleformMovie::GetRenderTexture() const
{
    return m_renderTexture.Get();
}

// The flag keeps Update from submitting the movie again each frame. The layer is passed as it
// stands at this moment.
void ScaleformMovie::AddToRenderer()
{
    m_submitted = true;
    Ydrin::GetGraphics().AddGUIMovie(this, m_layer, m_renderTexture.Get());
}

void ScaleformMovie::RemoveFromRenderer()
{
    m_submitted = false;
    Ydrin::GetGraphics().RemoveGUIMovie(this);
}

// Hiding withdraws the movie at once. Showing only sets the flag, and the next Update that runs
// submits the movie again because m_submitted is false by then.
void ScaleformMovie::SetVisible(bool visible)
{
    m_visible = visible;
    if (!visible)
        RemoveFromRenderer();
}

// Limits the upper end only; smaller values are taken as given.
void ScaleformMovie::SetTimeScale(float scale)
{
    m_timeScale = std::min(scale, MaxTimeScale);
}

void ScaleformMovie::StartScene()
{
    if (m_view)
        m_view->Invoke("_root.StartSceneFromGame", nullptr, nullptr, 0);
}

void ScaleformMovie::FinishScene()
{
    // The pointer leaves the stage before the script ends the scene, so no object is left under
    // it. Once the state is MovieFinished, MouseMove sends every later position off stage as well.
    MouseMove(-1, -1, false);
    if (m_view)
        m_view->Invoke("_root.FinishSceneFromGame", nullptr, nullptr, 0);
    m_outroPending = false;
    m_playState = MovieFinished;
}

// Brings the movie back to playing from any state. A movie that is not playing, or that has
// MovieAlwaysRestarts, starts its scene again; a pending outro is called off through the script's
// own Rewind. A playing movie with a pending outro and without the flag thus gets only the Rewind
// call, and one without a pending outro gets no call at all.
void ScaleformMovie::Rewind()
{
    if (m_playState != MoviePlaying || (m_flags & MovieAlwaysRestarts) != 0)
        StartScene();
    if (m_outroPending && m_view)
        m_view->Invoke("_root.Rewind", nullptr, nullptr, 0);
    m_outroPending = false;
    m_playState = MoviePlaying;
}

// Stops the movie but keeps the view and the render texture, which only the destructor gives up.
void ScaleformMovie::Unload()
{
    RemoveFromRenderer();
    // While the loading-screen task runs the interface, observers may be refreshed from it.
    Multithreading::ScopedLock guard(Messages::GetObserverLock(), false);
    // The guard is made unlocked and takes the lock only while the loading screen is active. It
    // holds it until the end of the function, so both maps and the state change under it.
    if (Ydrin::GetGraphics().IsLoadingScreenActive())
        guard.Lock(-1);
    m_observersByName.clear();
    m_observersById.clear();
    m_playState = MovieStopped;
}

// A hidden movie, or one that RunsNow rules out, neither advances nor has its arrays read, so the
// script's requests wait there until it runs again.
void ScaleformMovie::Update(float realSeconds, float worldSeconds, bool loading)
{
    if (!m_visible || !RunsNow(loading))
        return;
    if (m_view)
    {
        const float dt = (m_flags & MovieOnWorldTime) != 0 ? worldSeconds : realSeconds;
        // The limit is tested on the frame time before scaling. With a time scale of 2, a frame of
        // 0.6 s advances the movie by 1.2 s and still catches up, while a frame of 1.5 s does not.
        const bool catchUp = (m_flags & MovieWithoutCatchUp) == 0 && dt <= kLongestCatchUpFrame;
        m_view->Advance(m_timeScale * dt, catchUp ? 1 : 0);
        m_forcedAdvances = 0;
        // Removals go before additions, so an id that the script removed and added again in one
        // frame ends with its new observer. The other order would delete that observer at once.
        ReadRemoveTokenObserverBatch();
        ReadAddTokenObserverBatch();
    }
    // Comes after the advance, so a movie is not handed to the renderer before its first step, and
    // before the return below, so it is also submitted while loading.
    if (!m_submitted)
        AddToRenderer();
    if (loading || !m_outroPending || !m_view)
        return;
    // The movie ends its outro by naming the screen to close; anything but a text is not that.
    KitValue waiting;
    if (!m_view->GetVariable(&waiting, "_root.WaitingToBeStopped"))
        return;
    if (waiting.type != KitValue_String && waiting.type != KitValue_WideString)
        return;
    const YDBase::YDString screen = MovieText(waiting);
    if (screen.IsEmpty())
        return;
    if (IGUISystem* gui = GUISystem::GetInstance())
        gui->HideScreenMovie(screen);
    // Cleared so that one request closes the screen once and not again on the next frame. The view
    // is used here after HideScreenMovie, so that call must not destroy this movie.
    m_view->SetVariable("_root.WaitingToBeStopped", KitValue(), KitSetVar_Sticky);
}

void ScaleformMovie::SendMouse(int32_t type, float x, float y, uint32_t button)
{
    if (m_view)
        m_view->HandleEvent(KitEvent::Mouse(static_cast<KitEventType>(type), x, y, button));
}

// An invalid position, a coordinate of -1 or a finished movie sends the pointer off stage instead
// of dropping the event. Without that, the object last under the pointer would stay highlighted.
void ScaleformMovie::MouseMove(int32_t x, int32_t y, bool valid)
{
    if (valid && m_playState != MovieFinished && x != -1 && y != -1)
        SendMouse(KitEvent_MouseMove, static_cast<float>(x), static_cast<float>(y), 0);
    else
        SendMouse(KitEvent_MouseMove, kOffStage, kOffStage, 0);
}

// A double click is sent as a button of its own, four above the plain one: a double click of
// button 1 goes out as button 5 and sets bit 5 (0x20) of the mask. MouseButtonUp needs that bit to
// know which releases to send.
void ScaleformMovie::MouseButtonDown(uint32_t button, int32_t x, int32_t y, bool doubleClick)
{
    const uint32_t sent = doubleClick ? button + 4 : button;
    SendMouse(KitEvent_MouseDown, static_cast<float>(x), static_cast<float>(y), sent);
    m_buttonMask |= 1u << sent;
}

// Releases the double-click button first if it was pressed, then the plain one in any case. After
// a double click of button 0 the script gets releases of 4 and 0, and bits 0x11 of the mask end
// clear.
void ScaleformMovie::MouseButtonUp(uint32_t button, int32_t x, int32_t y)
{
    const uint32_t doubled = 1u << (button + 4);
    if ((m_buttonMask & doubled) != 0)
    {
        SendMouse(KitEvent_MouseUp, static_cast<float>(x), static_cast<float>(y), button + 4);
        m_buttonMask &= ~doubled;
    }
    SendMouse(KitEvent_MouseUp, static_cast<float>(x), static_cast<float>(y), button);
    m_buttonMask &= ~(1u << button);
}

// Brings the movie to the given button state by sending only the differences. The parameters come
// in the order 0, 2, 1, which is easy to swap by mistake at a call.
void ScaleformMovie::SetMouseButtons(bool button0, bool button2, bool button1, int32_t x, int32_t y)
{
    const struct
    {
        uint32_t button;
        bool down;
    } wanted[] = {{0, button0}, {2, button2}, {1, button1}};
    for (const auto& entry : wanted)
    {
        // Either bit counts as held, so a button pressed by a double click is not pressed a second
        // time and is released when it is no longer down.
        const uint32_t bits = (1u << entry.button) | (1u << (entry.button + 4));
        const bool held = (m_buttonMask & bits) != 0;
        if (entry.down && !held)
            MouseButtonDown(entry.button, x, y, false);
        else if (!entry.down && held)
            MouseButtonUp(entry.button, x, y);
    }
}

// False means that no image of that name exists. An image that has no information yet gives true
// with a size of 0 by 0.
bool ScaleformMovie::GetLibraryImageSize(const YDBase::YDString& imageName, uint32_t& width, uint32_t& height) const
{
    width = height = 0;
    GFxMovieDef* definition = m_view ? m_view->GetMovieDef() : nullptr;
    KitResource* resource = definition ? definition->GetResource(imageName.ToMultiByte().c_str()) : nullptr;
    // The kind of resource sits in the high byte of the type, so the low byte is masked off before
    // comparing.
    if (!resource || (resource->GetResourceType() & 0xFF00u) != KitResource_Image)
        return false;
    if (KitImageInfo* info = static_cast<KitImageResource*>(resource)->GetImageInfo())
    {
        width = info->GetWidth();
        height = info->GetHeight();
    }
    return true;
}

// Makes a texture the engine can draw into and puts it in place of a library image of the movie.
// Whatever out held is let go first, so a return before the texture is made leaves it null. If the
// interface renderer is absent or makes no texture, out keeps the engine texture but the movie's
// image is unchanged.
void ScaleformMovie::CreateImageRenderTexture(Renderer::InterfaceMovieRegistry::TexturePointer& out,
                                              const YDBase::YDString& imageName, int32_t width, int32_t height)
{
    // The names of images made this way, across every movie: a texture of a movie gone may still
    // be held by the interface renderer while the next one is made.
    static std::atomic<uint32_t> imageTextureCounter{0};
    constexpr int32_t kLargestImageTexture = 4096;
    out.Reset();
    GFxMovieDef* definition = m_view ? m_view->GetMovieDef() : nullptr;
    KitResource* resource = definition ? definition->GetResource(imageName.ToMultiByte().c_str()) : nullptr;
    if (!resource || (resource->GetResourceType() & 0xFF00u) != KitResource_Image)
        return;
    auto* image = static_cast<KitImageResource*>(resource);
    KitImageInfo* info = image->GetImageInfo();
    // A size of -1 means the image's own. An image without information then gives 0, which the
    // range test below turns away with a warning.
    if (width == -1)
        width = info ? static_cast<int32_t>(info->GetWidth()) : 0;
    if (height == -1)
        height = info ? static_cast<int32_t>(info->GetHeight()) : 0;
    if (width < 1 || height < 1 || width > kLargestImageTexture || height > kLargestImageTexture)
    {
        QM_LOG(Warning, u"GUI: the image \"%ls\" of the movie \"%ls\" gets no render texture of %d by %d",
               imageName.c_str(), m_name.c_str(), width, height);
        return;
    }
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!textures)
        return;
    const YDBase::YDString textureName =
        imageName + YDBase::YDString(std::to_string(imageTextureCounter.fetch_add(1)).c_str());
    // Zero-filled, so the image shows nothing until the engine has drawn into it.
    out = textures->CreateRenderTexture(textureName, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                        kRenderTextureFormat, true, false, true);
    if (!out.Get())
        return;
    IInterfaceImageRenderer* renderer = GetInterfaceImageRenderer();
    GTexture* texture = renderer ? renderer->CreateEngineTexture(out.Get(), width, height) : nullptr;
    if (!texture)
        return;
    // Existing information is changed in place, so whoever already holds it shows the new texture;
    // otherwise new information is attached and the local reference on it is given back.
    if (info)
    {
        info->SetTexture(texture, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    else
    {
        auto* made = new KitImageInfo(texture, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        image->SetImageInfo(made);
        made->Release();
    }
    // Gives back the reference that CreateEngineTexture made for the caller.
    texture->Release();
}

// --- token observers and batches ---

ScaleformTokenObserver* ScaleformMovie::FindTokenObserver(int32_t id) const
{
    const auto it = m_observersById.find(id);
    return it == m_observersById.end() ? nullptr : it->second.get();
}

ScaleformTokenObserver* ScaleformMovie::FindTokenObserver(const YDBase::YDString& name) const
{
    const auto it = m_observersByName.find(name);
    return it == m_observersByName.end() ? nullptr : it->second;
}

// For a name already known, only the second name is replaced and the binding renewed; the token
// text passed in is ignored and the old id returned. A new name gets the next lower number as its
// id.
int32_t ScaleformMovie::AddTokenObserver(const YDBase::YDString& name, const YDBase::YDString& tokenText,
                                         const YDBase::YDString& secondName)
{
    if (ScaleformTokenObserver* existing = FindTokenObserver(name))
    {
        existing->Rebind();
        existing->SetSecondName(secondName);
        return existing->GetId();
    }
    const int32_t id = --m_nextTokenId;
    // A movie's own id may already stand for this one: its observer gives way.
    RemoveTokenObserverByID(id);
    auto observer = std::make_unique<ScaleformTokenObserver>(*this, name, id, tokenText, secondName, 0.0f);
    ScaleformTokenObserver* added = observer.get();
    // Registered under both keys before Rebind, so that anything the binding sets off already
    // finds the observer. The id map is the owner, and the bare pointer stays valid when the
    // unique_ptr moves into it.
    m_observersByName[name] = added;
    m_observersById[id] = std::move(observer);
    added->Rebind();
    return id;
}

// For an id already known the observer takes the new token text but keeps its name and its old
// interval, unlike AddTokenObserver, which keeps the text.
int32_t ScaleformMovie::AddTokenObserverWithID(int32_t id, const YDBase::YDString& tokenText, float interval)
{
    if (ScaleformTokenObserver* existing = FindTokenObserver(id))
    {
        existing->SetPath(tokenText);
        existing->Rebind();
        return id;
    }
    // Id 7 becomes "_cb7". The id is printed as unsigned, so -1 becomes "_cb4294967295" and not a
    // name with a minus sign.
    YDBase::YDString name(static_cast<unsigned>(id), u"_cb%u");
    // The generated name of an id can only belong to that id's observer, which is not there.
    if (ScaleformTokenObserver* sameName = FindTokenObserver(name))
        EraseObserver(sameName);
    auto observer = std::make_unique<ScaleformTokenObserver>(*this, name, id, tokenText, name, interval);
    ScaleformTokenObserver* added = observer.get();
    m_observersByName[name] = added;
    m_observersById[id] = std::move(observer);
    added->Rebind();
    return id;
}

// The name entry goes first, and only if it points to this very observer, because the second erase
// destroys the observer and its name with it. The caller's pointer is dangling afterwards. Texts
// the observer already queued stay in the queue and are still sent.
void ScaleformMovie::EraseObserver(ScaleformTokenObserver* observer)
{
    const auto byName = m_observersByName.find(observer->GetName());
    if (byName != m_observersByName.end() && byName->second == observer)
        m_observersByName.erase(byName);
    m_observersById.erase(observer->GetId());
}

void ScaleformMovie::RemoveTokenObserver(const YDBase::YDString& name)
{
    if (ScaleformTokenObserver* observer = FindTokenObserver(name))
        EraseObserver(observer);
}

void ScaleformMovie::RemoveTokenObserverByID(int32_t id)
{
    if (ScaleformTokenObserver* observer = FindTokenObserver(id))
        EraseObserver(observer);
}

namespace
{
// Below this many unsent entries a search is cheaper than keeping an index.
constexpr size_t kPendingSearchLimit = 64;
}

namespace
{
// The mask must be a power of two less one. The product spreads neighbouring ids, and its lowest
// bits are shifted out because they depend only on the lowest bits of the id. In a table of 256,
// ids 1 and 2 start at slots 243 and 230.
size_t PendingSlotOf(int32_t id, size_t mask)
{
    return (static_cast<uint32_t>(id) * 0x9E3779B1u >> 7) & mask;
}
}

// Open addressing with linear probing: an id goes into its own slot or the next unused one,
// wrapping at the end. The value stored is the position in m_pendingIds, and UINT32_MAX marks an
// unused slot.
void ScaleformMovie::IndexPending(int32_t id, size_t at)
{
    // At most half full, so that a search ends soon at an unused slot.
    if ((m_pendingIndexCount + 1) * 2 > m_pendingIndex.size())
    {
        std::vector<PendingSlot> old;
        old.swap(m_pendingIndex);
        // The size starts at 256 and doubles, which keeps it a power of two as the mask requires.
        // The 129th id makes 256 grow to 512; the old entries are then inserted anew, since their
        // slots depend on the mask, and the doubled table has room for them without growing again.
        m_pendingIndex.assign(std::max<size_t>(256, old.size() * 2), PendingSlot{});
        m_pendingIndexCount = 0;
        for (const PendingSlot& slot : old)
            if (slot.at != UINT32_MAX)
                IndexPending(slot.id, slot.at);
    }
    const size_t mask = m_pendingIndex.size() - 1;
    for (size_t i = PendingSlotOf(id, mask);; i = (i + 1) & mask)
    {
        PendingSlot& slot = m_pendingIndex[i];
        if (slot.at == UINT32_MAX)
        {
            slot = PendingSlot{id, static_cast<uint32_t>(at)};
            ++m_pendingIndexCount;
            return;
        }
        // The first entry of an id stays its entry.
        if (slot.id == id)
            return;
    }
}

// Gives the position in m_pendingIds, or SIZE_MAX when the id has no unsent entry. The loop ends
// because IndexPending leaves at least half of the slots unused.
size_t ScaleformMovie::FindIndexedPending(int32_t id) const
{
    if (m_pendingIndex.empty())
        return SIZE_MAX;
    const size_t mask = m_pendingIndex.size() - 1;
    for (size_t i = PendingSlotOf(id, mask);; i = (i + 1) & mask)
    {
        const PendingSlot& slot = m_pendingIndex[i];
        if (slot.at == UINT32_MAX)
            return SIZE_MAX;
        if (slot.id == id)
            return slot.at;
    }
}

// Declares the entries before sent as sent and rebuilds the index from the rest, so sent must not
// exceed the queue's length. With 64 unsent entries the queue is searched directly; with 65 the
// index is used. The table keeps its size for later frames.
void ScaleformMovie::ResetPendingIndex(size_t sent)
{
    m_pendingSent = sent;
    if (m_pendingIndexCount > 0)
        std::fill(m_pendingIndex.begin(), m_pendingIndex.end(), PendingSlot{});
    m_pendingIndexCount = 0;
    m_pendingIndexed = m_pendingIds.size() - sent > kPendingSearchLimit;
    if (m_pendingIndexed)
        for (size_t i = sent; i < m_pendingIds.size(); ++i)
            IndexPending(m_pendingIds[i], i);
}

// Keeps one unsent entry per id: if id 5 gets "a" and then "b" before a flush, only "b" is sent,
// at the place "a" had. m_pendingTexts may be longer than m_pendingIds but never shorter, and
// entry i of both belongs together.
void ScaleformMovie::QueueTokenValue(int32_t id, const YDBase::YDString& text)
{
    // Only entries not yet sent may take the new text: one sent earlier in this flush would
    // otherwise swallow it.
    size_t at = m_pendingIds.size();
    if (m_pendingIndexed)
    {
        const size_t found = FindIndexedPending(id);
        if (found != SIZE_MAX)
            at = found;
    }
    else
    {
        const auto unsent = m_pendingIds.begin() + static_cast<std::ptrdiff_t>(m_pendingSent);
        at = static_cast<size_t>(std::find(unsent, m_pendingIds.end(), id) - m_pendingIds.begin());
    }
    if (at < m_pendingIds.size())
    {
        m_pendingTexts[at] = text;
        return;
    }
    m_pendingIds.push_back(id);
    // A slot left over from an earlier frame is reused, so its string can keep its storage; the
    // vector grows only when no such slot is left.
    if (at < m_pendingTexts.size())
        m_pendingTexts[at] = text;
    else
        m_pendingTexts.push_back(text);
    if (m_pendingIndexed)
        IndexPending(id, at);
    else if (m_pendingIds.size() - m_pendingSent > kPendingSearchLimit)
        ResetPendingIndex(m_pendingSent);
}

// Sends in passes, because the script's call may change tokens and so queue more. If 3 entries are
// queued and the call adds 2, the first pass sends entries 0 to 2 and the second 3 and 4.
// MaxFlushPasses ends a chain that keeps feeding itself. A movie that RunsNow rules out keeps its
// queue; a hidden one is still flushed.
void ScaleformMovie::FlushTokenValues(bool loading)
{
    if (!RunsNow(loading) || !m_view)
        return;
    size_t start = 0;
    size_t end = m_pendingIds.size();
    int32_t passes = 0;
    while (end > start && passes < MaxFlushPasses)
    {
        const int32_t count = static_cast<int32_t>(end - start);
        m_textScratch.clear();
        // The scratch array points into the strings of m_pendingTexts, so it must be handed over
        // before the call below, which may queue texts and move them.
        for (size_t i = start; i < end; ++i)
            m_textScratch.push_back(m_pendingTexts[i].c_str());
        m_view->SetVariableArray(KitArray_Int, kBatchIds, 0, m_pendingIds.data() + start, count, KitSetVar_Sticky);
        m_view->SetVariableArray(KitArray_WideString, kBatchTexts, 0, m_textScratch.data(), count, KitSetVar_Sticky);
        // Has to come before the call, which can lead back into QueueTokenValue and needs the new
        // boundary there.
        ResetPendingIndex(end);
        m_view->Invoke(kBatchCall, nullptr, nullptr, 0);
        ++passes;
        start = end;
        end = m_pendingIds.size();
    }
    // What the last pass's call queued waits for the next frame, in its order.
    // With everything sent the texts stay as the next frame's slots.
    const bool left = start < m_pendingIds.size();
    // Here start is the number of entries sent. If some remain, both vectors lose the same number
    // from the front so that ids and texts stay paired, and the boundary returns to 0 because the
    // positions have shifted.
    m_pendingIds.erase(m_pendingIds.begin(), m_pendingIds.begin() + static_cast<std::ptrdiff_t>(start));
    if (left)
        m_pendingTexts.erase(m_pendingTexts.begin(), m_pendingTexts.begin() + static_cast<std::ptrdiff_t>(start));
    ResetPendingIndex(0);
}

void ScaleformMovie::ReadRemoveTokenObserverBatch()
{
    const int32_t n = m_view->GetVariableArraySize(kRemoveBatch);
    if (n <= 0)
        return;
    m_intScratch.assign(static_cast<size_t>(n), 0);
    m_view->GetVariableArray(KitArray_Int, kRemoveBatch, 0, m_intScratch.data(), n);
    for (const int32_t id : m_intScratch)
        RemoveTokenObserverByID(id);
    // Emptied so that the same ids are not removed again next frame, when they may stand for new
    // observers.
    m_view->SetVariableArraySize(kRemoveBatch, 0, KitSetVar_Sticky);
}

void ScaleformMovie::ReadAddTokenObserverBatch()
{
    const int32_t n = m_view->GetVariableArraySize(kAddBatch);
    // The array is a flat run of id, text and interval. Of 7 values two triples are read, and the
    // seventh is dropped when the array is emptied.
    const int32_t triples = n / 3;
    if (triples <= 0)
        return;
    m_valueScratch.assign(static_cast<size_t>(triples) * 3, KitValue());
    m_view->GetVariableArray(KitArray_Value, kAddBatch, 0, m_valueScratch.data(), triples * 3);
    // Texts are copied before any observer is added: an add may change the movie's arrays.
    struct Triple
    {
        int32_t id;
        YDBase::YDString text;
        float interval;
    };
    std::vector<Triple> adds;
    adds.reserve(static_cast<size_t>(triples));
    for (int32_t k = 0; k < triples; ++k)
    {
        const KitValue& id = m_valueScratch[static_cast<size_t>(k) * 3];
        const KitValue& text = m_valueScratch[static_cast<size_t>(k) * 3 + 1];
        const KitValue& interval = m_valueScratch[static_cast<size_t>(k) * 3 + 2];
        // A triple out of step (an id or interval that is no number) would bind a wrong id.
        if (id.type != KitValue_Number || interval.type != KitValue_Number)
            continue;
        if (text.type != KitValue_String && text.type != KitValue_WideString)
            continue;
        // Accepts exactly the numbers whose whole part fits an int32: -2147483648.5 passes and
        // becomes -2147483648, while 2147483648 is refused. Converting a number outside that
        // range, or one that is not finite, would be undefined behaviour.
        if (!std::isfinite(id.number) || id.number <= -2147483649.0 || id.number >= 2147483648.0)
            continue;
        adds.push_back(Triple{static_cast<int32_t>(std::trunc(id.number)), MovieText(text),
                              static_cast<float>(interval.number)});
    }
    // Emptied before the adds, so that requests the script appends while they run are kept for the
    // next frame instead of being wiped.
    m_view->SetVariableArraySize(kAddBatch, 0, KitSetVar_Sticky);
    for (const Triple& add : adds)
        AddTokenObserverWithID(add.id, add.text, add.interval);
}
}
