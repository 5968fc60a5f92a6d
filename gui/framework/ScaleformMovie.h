#pragma once
// GUI::ScaleformMovie: the engine's handle on one loaded interface movie, over the kit's movie
// view. Every call into a running movie goes through it: invokes and variables, mouse input as kit
// events, the frame's advance, the registration with the graphics front end for drawing, the scene
// protocol (start, finish, rewind, outro, the movie's own request to be stopped) and the movie's
// token observers with the batches that carry their texts.
//
// Token observers: each watches one token path and, whenever its text is produced, queues it under
// its callback id. Once a frame, after the posted messages were delivered, the queue goes to the
// movie in passes: one array of ids, one of texts, one call of the movie's batch function. Each id
// goes once per pass with its latest text, in the order ids were first queued. Observers that
// fire during the movie's call queue further entries for the next pass; a frame makes at most
// MaxFlushPasses passes, and what is still queued then waits for the next frame's flush.
//
// Ids that the movie gives (AddTokenObserverWithID) are taken as they are and may meet ids handed
// out here (counting down from 2147483646): the text of the id's observer is then replaced.
//
// The movie manager creates, orders and deletes movies; everything runs on the thread that
// updates the interface (the update thread, or the loading-screen task while it runs).

#include "base/text/YDString.h"
#include "graphics/renderer/InterfaceMovieRegistry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class GFxMovieView;
struct KitValue;

namespace Graphics
{
class Texture;
}

namespace GUI
{
// Given at load by the screen that shows the movie (0 for a movie played by name).
enum MovieFlags : uint32_t
{
    MovieRendersToTexture = 0x01,
    MovieWithoutCatchUp = 0x02,
    MovieAlwaysRestarts = 0x04,
    MovieOnWorldTime = 0x08,
    MovieRunsWhileLoading = 0x10,
    // Read by the movie manager: the movies below get no mouse moves.
    MovieHidesMouse = 0x20,
};

enum MoviePlayState : int32_t
{
    MovieStopped = 0,
    MovieFinished = 1,
    MoviePlaying = 2,
};

class ScaleformTokenObserver;

class ScaleformMovie final : public Renderer::IInterfaceMovie
{
public:
    static constexpr int32_t MaxFlushPasses = 11;
    static constexpr float MaxTimeScale = 5.0f;

    // Takes a reference on the view, makes the render texture for MovieRendersToTexture, stores
    // itself as the view's user data, restarts the view and sets "_root.Filename" and the
    // original stage size.
    ScaleformMovie(const YDBase::YDString& name, GFxMovieView* view, int32_t ownerScreenId, float stageWidth,
                   float stageHeight, uint32_t flags);
    // The manager unloads first; this gives back the texture and the view.
    ~ScaleformMovie() override;
    ScaleformMovie(const ScaleformMovie&) = delete;
    ScaleformMovie& operator=(const ScaleformMovie&) = delete;

    // The movie the kit stored in the view's user data, or null.
    static ScaleformMovie* FromView(GFxMovieView* view);

    // --- the front end's side (Renderer::IInterfaceMovie): references are the view's.
    void AddRef() override;
    void Release() override;
    bool IsVisible() override { return m_visible; }
    bool Advance(int32_t steps) override;
    void Display() override;

    const YDBase::YDString& GetName() const { return m_name; }
    // Unique in the process: a movie loaded again under its name is another movie, even where it
    // lands at the old one's address.
    uint64_t GetSerial() const { return m_serial; }
    int32_t GetOwnerScreenId() const { return m_ownerScreenId; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetLayer() const { return m_layer; }
    void SetLayer(int32_t layer) { m_layer = layer; }
    // With an added reference: the caller releases it.
    GFxMovieView* GetMovieView() const;
    // The view without a new reference, for the movie's own helpers and tests.
    GFxMovieView* View() const { return m_view; }

    bool Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count);
    // Sets "_root.fsc_retval" (sticky).
    void SetReturnValue(const KitValue& value);

    void AddToRenderer();
    void RemoveFromRenderer();
    bool IsSubmitted() const { return m_submitted; }
    void SetVisible(bool visible);
    bool IsPlaying() const { return m_playState == MoviePlaying; }
    MoviePlayState GetPlayState() const { return m_playState; }
    bool AnyButtonHeld() const { return m_buttonMask != 0; }
    uint32_t GetButtonMask() const { return m_buttonMask; }
    // Capped at MaxTimeScale; a negative scale is kept.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_timeScale; }
    const YDBase::YDString& GetCursorName() const { return m_cursorName; }
    void SetCursorName(const YDBase::YDString& name) { m_cursorName = name; }
    bool IsOutroPending() const { return m_outroPending; }
    void SetOutroPending(bool pending) { m_outroPending = pending; }
    int32_t GetForcedAdvances() const { return m_forcedAdvances; }
    void CountForcedAdvance() { ++m_forcedAdvances; }
    Graphics::Texture* GetRenderTexture() const;

    void StartScene();
    void FinishScene();
    void Rewind();
    // Off the renderer, every token observer deleted, play state stopped.
    void Unload();
    // The frame: advance (scaled, with catch-up unless the flags or a long frame say not), the
    // observer batches the movie left, the registration, and an ended outro's stop request.
    void Update(float realSeconds, float worldSeconds, bool loading);

    // Mouse input in buffer pixels; an invalid position takes the pointer off the movie.
    void MouseMove(int32_t x, int32_t y, bool valid);
    void MouseButtonDown(uint32_t button, int32_t x, int32_t y, bool doubleClick);
    void MouseButtonUp(uint32_t button, int32_t x, int32_t y);
    // The wanted states of kit buttons 0, 2 and 1: a press or release only where it differs.
    void SetMouseButtons(bool button0, bool button2, bool button1, int32_t x, int32_t y);

    // The size of an image of the movie's own library (an exported bitmap); false for a name no
    // resource has or a resource that is not an image.
    bool GetLibraryImageSize(const YDBase::YDString& imageName, uint32_t& width, uint32_t& height) const;
    // Gives an image of the movie's own library a new engine render texture "<image><n>" (n
    // counting up in the process), so what the engine draws into it shows wherever the movie
    // uses the image; the image's own pixels are dropped and a second call replaces the first
    // texture. A size of -1 is the image's own. `out` is empty for a name no resource has, a
    // resource that is not an image, a size outside 1..4096 or a texture the engine cannot make.
    void CreateImageRenderTexture(Renderer::InterfaceMovieRegistry::TexturePointer& out,
                                  const YDBase::YDString& imageName, int32_t width, int32_t height);

    // --- token observers and batches
    int32_t AddTokenObserver(const YDBase::YDString& name, const YDBase::YDString& tokenText,
                             const YDBase::YDString& secondName);
    int32_t AddTokenObserverWithID(int32_t id, const YDBase::YDString& tokenText, float interval);
    void RemoveTokenObserver(const YDBase::YDString& name);
    void RemoveTokenObserverByID(int32_t id);
    void QueueTokenValue(int32_t id, const YDBase::YDString& text);
    void FlushTokenValues(bool loading);
    void ReadRemoveTokenObserverBatch();
    void ReadAddTokenObserverBatch();
    int32_t GetTokenObserverCount() const { return static_cast<int32_t>(m_observersById.size()); }
    // The observer under the id, or null.
    ScaleformTokenObserver* FindTokenObserver(int32_t id) const;
    const std::vector<int32_t>& GetPendingTokenIds() const { return m_pendingIds; }

private:
    void SendMouse(int32_t type, float x, float y, uint32_t button);
    ScaleformTokenObserver* FindTokenObserver(const YDBase::YDString& name) const;
    void EraseObserver(ScaleformTokenObserver* observer);
    // The unsent entries begin at `sent`: the index, if any, starts again from them.
    void ResetPendingIndex(size_t sent);
    bool RunsNow(bool loading) const { return !loading || (m_flags & MovieRunsWhileLoading) != 0; }

    YDBase::YDString m_name;
    uint64_t m_serial = 0;
    GFxMovieView* m_view;
    int32_t m_ownerScreenId;
    uint32_t m_flags;
    bool m_visible = true;
    bool m_submitted = false;
    int32_t m_layer = -1;
    float m_timeScale = 1.0f;
    uint32_t m_buttonMask = 0;
    MoviePlayState m_playState = MovieStopped;
    struct NameHash
    {
        size_t operator()(const YDBase::YDString& name) const noexcept { return name.GetHash(); }
    };
    std::unordered_map<YDBase::YDString, ScaleformTokenObserver*, NameHash> m_observersByName;
    std::map<int32_t, std::unique_ptr<ScaleformTokenObserver>> m_observersById;
    int32_t m_nextTokenId = 2147483647;
    Renderer::InterfaceMovieRegistry::TexturePointer m_renderTexture;
    std::vector<int32_t> m_pendingIds;
    // One text per pending id; the slots past the ids' count are kept from earlier frames so that
    // their storage is written over rather than allocated again.
    std::vector<YDBase::YDString> m_pendingTexts;
    // Where the unsent entries begin: a flush pass sends from here, and a text queued for an id
    // sent earlier in the same flush goes in a new entry rather than over the sent one.
    size_t m_pendingSent = 0;
    // Position of each unsent id, kept once the unsent entries are too many to search: an
    // open-addressed table, emptied and refilled every flush without allocating once grown.
    struct PendingSlot
    {
        int32_t id = 0;
        uint32_t at = UINT32_MAX; // UINT32_MAX: unused
    };
    std::vector<PendingSlot> m_pendingIndex;
    size_t m_pendingIndexCount = 0;
    void IndexPending(int32_t id, size_t at);
    size_t FindIndexedPending(int32_t id) const;
    bool m_pendingIndexed = false;
    std::vector<const char16_t*> m_textScratch;
    std::vector<int32_t> m_intScratch;
    std::vector<KitValue> m_valueScratch;
    YDBase::YDString m_cursorName;
    bool m_outroPending = false;
    int32_t m_forcedAdvances = 0;
};
}
