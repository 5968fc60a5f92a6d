#pragma once
// The interface kit, headless: what the interface framework calls of the kit that plays its
// movies. A loader with its states (the host's hooks), movie definitions read from the movie
// container, movie views with their variables and arrays, function invokes, the movie's calls to
// the host (text commands and external calls), advancing, input events and hit tests, the
// viewport, and display through the host's renderer (GRenderer.h).
//
// Left out: ActionScript (nothing of a movie's script is played), shapes (but the behaviour
// script's rectangles), morphs and their tessellation, text fields and text layout, fonts (the
// font map and font library states only keep what they are given), movie sound, and movies
// loaded by other movies. What a movie does is played by doubles instead: C++ functions that
// tests register for invoked paths (StandIn.h), a few defaults that keep the contracts the engine
// relies on (below), and a small behaviour script a movie may carry (below). Everything is
// deterministic; nothing touches a device.
//
// The container (little-endian):
//   char[3] signature: "FWS" or "GFX" (body stored), "CWS" or "CFX" (body zlib-compressed);
//   u8 version; u32 file length (the 8 header bytes and the body, uncompressed);
//   body: frame rectangle (5-bit field size n, then x min, x max, y min, y max as n-bit signed
//   twips, padded to a byte), u16 frame rate (8.8 fixed point), u16 frame count, then tags.
//   A tag: u16 (code << 6 | length), length 63 meaning a u32 length follows, then the data. Tags
//   read: 0 end; 56 export names (u16 count, then u16 character id and a zero-ended name each);
//   20 and 36 lossless bitmaps (u16 id, u8 format 3 palette / 4 15-bit (20 only) / 5 32-bit,
//   u16 width, u16 height, for format 3 a u8 palette size - 1, then zlib data; 36 carries alpha);
//   21 JPEG bitmap (u16 id, JPEG data); 35 JPEG bitmap with alpha (u16 id, u32 JPEG size, JPEG,
//   zlib alpha bytes, one per pixel). Two tags of our own: 1000 an image file (u16 id, u16
//   width, u16 height, zero-ended file name), handed to the image creator state; 1001 the
//   behaviour script (UTF-8 text). Other tags are skipped. A container whose sizes, offsets or
//   counts do not hold together, whose body does not inflate to its declared length, or whose
//   images do not decode, is refused whole: the load answers null and logs one line.
//
// The behaviour script: one rule a line; blank lines and lines starting with "#" are skipped.
//   frame <n> <action>     runs at the n-th advance after the view was created or restarted
//   on <path> <action>     runs each time the host invokes <path> (after the path's double)
//   region <name> <x> <y> <width> <height> [hidden]   a hit-test region in stage pixels
//   draw rect <colour> <x> <y> <width> <height>     a rectangle filled with the colour (0xAARRGGBB)
//   draw fill <export> <x> <y> <width> <height>     a rectangle filled with the image stretched over it
//   draw bitmap <export> <x> <y> <width> <height>   the image as a bitmap quad over the rectangle
//   draw tint <colour>                              the colour transform's multipliers for the
//                                                   draws that follow (0xFFFFFFFF: none)
// Rectangles are in whole stage pixels. A movie with draw rules displays them in order over its
// background in place of its images; a test's display list replaces both.
// Actions:
//   command <name> [<text>]       a text command to the command-handler state
//   call <method> [<value>...]    an external call to the external-interface state
//   set <path> <value>            sets a variable (sticky)
//   answer <value>                the result of the invoke that runs the rule
//   answer var <path>             the same with the variable's value as the rule runs (undefined
//                                 while it is not set)
//   image <address>               asks the image-loader state for an image
// Values: a number, true, false, null, undefined, or "text" (UTF-8; \" and \\ escape). A
// malformed line refuses the container.
//
// Default doubles (a view's or definition's own double of the same path comes first):
//   "TokenManager.PerformBatchTokenReplacements" applies "TokenManager.BatchTokenReplacementCallbackIDs"
//     and "...Values" to the view's token texts;
//   "FloatyLayer.ProcessBatchUpdates" applies the "FloatyLayer.Batch..." arrays to the view's
//     floaties and empties them;
//   "_root.PlayScene" with "Outro" writes "_root.WaitingToBeStopped" (the movie's "_root.Filename"
//     unless a test set another text) after the view's outro advances (1 unless set);
//   "MovieUtils.IsMovieOnStage" answers the view's on-stage flag (true unless set);
//   the scene, layout, popup, minimap, tooltip, drag and floaty functions answer true and only
//     record. Any other path answers false. Every invoke is recorded with copies of its values.
//
// Threads: a loader, definition or view is used by one thread at a time; reference counts are
// atomic; the process-wide doubles and test controls are locked.
//
// With QM_PLATFORM_TRACE set, one line per movie loaded ("movie loaded") or refused ("movie
// failed"), view created and released, text command ("movie command", with the answer it left in
// "_root.fsc_retval"), external call ("movie call", with the answer set during the call), invoke
// ("movie invoke") and image asked for ("movie image"). With QM_PLATFORM_FAIL naming "interface",
// every load fails.

#include "platform/flash/GRenderer.h"
#include "platform/flash/KitMemory.h"

#include <cstdint>

class GFxMovieView;
class GFxMovieDef;
class KitImageInfo;
struct KitMovieData;
struct KitViewData;
class KitStateBag;

// ---- Values.
enum KitValueType : uint8_t
{
    KitValue_Undefined = 0,
    KitValue_Null = 1,
    KitValue_Boolean = 2,
    KitValue_Number = 3,
    KitValue_String = 4,     // UTF-8
    KitValue_WideString = 5, // UTF-16
};

// The kit's value record. Strings are pointers: a value the kit hands out points into the view
// and stays valid until that variable, array or call result changes.
struct KitValue
{
    KitValueType type = KitValue_Undefined;
    union
    {
        bool boolean;
        double number;
        const char* string;
        const char16_t* wideString;
    };
    KitValue() : number(0) {}
    static KitValue Null()
    {
        KitValue v;
        v.type = KitValue_Null;
        return v;
    }
    static KitValue Bool(bool b)
    {
        KitValue v;
        v.type = KitValue_Boolean;
        v.boolean = b;
        return v;
    }
    static KitValue Number(double n)
    {
        KitValue v;
        v.type = KitValue_Number;
        v.number = n;
        return v;
    }
    static KitValue String(const char* s)
    {
        KitValue v;
        v.type = KitValue_String;
        v.string = s ? s : "";
        return v;
    }
    static KitValue Wide(const char16_t* s)
    {
        KitValue v;
        v.type = KitValue_WideString;
        v.wideString = s ? s : u"";
        return v;
    }
};

// How a variable is set: normal, sticky (kept for a clip that does not exist yet), permanent.
enum KitSetVarMode : int32_t
{
    KitSetVar_Normal = 0,
    KitSetVar_Sticky = 1,
    KitSetVar_Permanent = 2,
};

// Element kinds of the array calls.
enum KitArrayType : int32_t
{
    KitArray_Int = 0,        // int32_t
    KitArray_Double = 1,     // double
    KitArray_Float = 2,      // float
    KitArray_String = 3,     // const char* (UTF-8)
    KitArray_WideString = 4, // const char16_t*
    KitArray_Value = 5,      // KitValue
};

// ---- States.
enum KitStateKind : int32_t
{
    KitState_RenderConfig = 1,
    KitState_RenderStats = 2,
    KitState_Log = 4,
    KitState_ImageLoader = 5,
    KitState_UserEventHandler = 7,
    KitState_FSCommandHandler = 8,
    KitState_ExternalInterface = 9,
    KitState_FileOpener = 10,
    KitState_ImageCreator = 12,
    KitState_FontLib = 18,
    KitState_FontMap = 20,
    KitState_JpegSupport = 28,
    KitState_ZlibSupport = 29,
    KitState_Count = 32,
};

class KitState : public KitRefCountBase
{
public:
    explicit KitState(KitStateKind kind) : kind_(kind) {}
    KitStateKind GetStateKind() const { return kind_; }

private:
    KitStateKind kind_;
};

enum KitLogKind : int32_t
{
    KitLog_Message = 0,
    KitLog_Warning = 1,
    KitLog_Error = 2,
};

class KitLog : public KitState
{
public:
    KitLog() : KitState(KitState_Log) {}
    // The default writes nothing.
    virtual void LogMessage(KitLogKind kind, const char* text);
};

// A file the kit reads. Origins of Seek: 0 start, 1 current, 2 end.
class GFile : public KitRefCountBase
{
public:
    virtual const char* GetFilePath() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsWritable() = 0;
    virtual int32_t Tell() = 0;
    virtual int64_t LTell() { return Tell(); }
    virtual int32_t GetLength() = 0;
    virtual int64_t LGetLength() { return GetLength(); }
    virtual int32_t GetErrorCode() = 0;
    virtual int32_t Write(const uint8_t* buffer, int32_t count) = 0;
    virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
    virtual int32_t SkipBytes(int32_t count) = 0;
    virtual int32_t BytesAvailable() = 0;
    virtual bool Flush() = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int64_t LSeek(int64_t offset, int32_t origin) { return Seek(int32_t(offset), origin); }
    virtual bool ChangeSize(int32_t size) = 0;
    virtual int32_t CopyFromStream(GFile* source, int32_t count) = 0;
    virtual bool Close() = 0;
};

// The kit's file-not-found error code.
inline constexpr int32_t KitFileError_NotFound = 4097;

class KitFileOpener : public KitState
{
public:
    KitFileOpener() : KitState(KitState_FileOpener) {}
    // A new file (one reference for the kit), or null. The default opens nothing.
    virtual GFile* OpenFile(const char* path);
};

class KitFSCommandHandler : public KitState
{
public:
    KitFSCommandHandler() : KitState(KitState_FSCommandHandler) {}
    virtual void Callback(GFxMovieView* view, const char* command, const char* argument) = 0;
};

class KitExternalInterface : public KitState
{
public:
    KitExternalInterface() : KitState(KitState_ExternalInterface) {}
    // The answer is what the host sets with SetExternalInterfaceRetVal during the call.
    virtual void Callback(GFxMovieView* view, const char* method, const KitValue* args, uint32_t count) = 0;
};

struct KitEvent;

class KitUserEventHandler : public KitState
{
public:
    KitUserEventHandler() : KitState(KitState_UserEventHandler) {}
    virtual void HandleEvent(GFxMovieView* view, int32_t userEvent) = 0;
};

class KitImageLoader : public KitState
{
public:
    KitImageLoader() : KitState(KitState_ImageLoader) {}
    // New image information (one reference for the kit), or null.
    virtual KitImageInfo* LoadImage(const char* address) = 0;
};

// What the image creator is asked to make.
enum KitImageInput : int32_t
{
    KitImageInput_None = 0,
    KitImageInput_Image = 1, // pixels decoded from the container
    KitImageInput_File = 2,  // an image file the container names
};

struct KitImageCreateInfo
{
    KitImageInput input = KitImageInput_None;
    KitImage* image = nullptr;  // for KitImageInput_Image
    const char* fileName = "";  // for KitImageInput_File
    uint16_t targetWidth = 0;
    uint16_t targetHeight = 0;
};

class KitImageCreator : public KitState
{
public:
    explicit KitImageCreator(bool keepImageData = false)
        : KitState(KitState_ImageCreator), keepImageData_(keepImageData)
    {
    }
    // The kit's own creation: image information holding the pixels for KitImageInput_Image, null
    // for anything else (the kit reads no image files of its own).
    virtual KitImageInfo* CreateImage(const KitImageCreateInfo& info);
    bool KeepsImageData() const { return keepImageData_; }

private:
    bool keepImageData_;
};

class KitRenderConfig : public KitState
{
public:
    // Render flags.
    static constexpr uint32_t EdgeAA = 1;
    explicit KitRenderConfig(GRenderer* renderer = nullptr, uint32_t flags = 0);
    ~KitRenderConfig() override;
    GRenderer* GetRenderer() const { return renderer_; }
    void SetRenderer(GRenderer* renderer);
    uint32_t GetRenderFlags() const { return flags_; }
    void SetRenderFlags(uint32_t flags) { flags_ = flags; }

private:
    GRenderer* renderer_ = nullptr;
    uint32_t flags_ = 0;
};

class KitRenderStats : public KitState
{
public:
    KitRenderStats() : KitState(KitState_RenderStats) {}
    // Displays made by views that use this state.
    uint32_t displays = 0;
};

class KitFontMap : public KitState
{
public:
    static constexpr uint32_t DefaultFlags = 0;
    KitFontMap() : KitState(KitState_FontMap) {}
    void MapFont(const char16_t* name, const char16_t* target, uint32_t flags = DefaultFlags, float scale = 1.0f);
    // The target of a name, or null.
    const char16_t* GetFontMapping(const char16_t* name) const;

private:
    struct Entry
    {
        KitWideString target;
        uint32_t flags;
        float scale;
    };
    KitMap<KitWideString, Entry> entries_;
};

class KitFontLib : public KitState
{
public:
    KitFontLib() : KitState(KitState_FontLib) {}
    ~KitFontLib() override;
    // Keeps a reference on the definition; `pin` is kept and changes nothing here.
    void AddFontsFrom(GFxMovieDef* definition, bool pin);
    size_t SourceCount() const { return sources_.size(); }
    GFxMovieDef* Source(size_t i) const { return sources_[i]; }

private:
    KitVector<GFxMovieDef*> sources_;
};

// Without it a JPEG bitmap is refused.
class KitJpegSupport : public KitState
{
public:
    KitJpegSupport() : KitState(KitState_JpegSupport) {}
};

// Without it a compressed container and the lossless bitmaps are refused.
class KitZlibSupport : public KitState
{
public:
    KitZlibSupport() : KitState(KitState_ZlibSupport) {}
};

// ---- Images and resources.
// An image's information: its size and where its pixels are (the image, or a texture).
class KitImageInfo : public KitRefCountBase, public KitTextureChangeHandler
{
public:
    // Holds a reference on the image; a target size of 0 is the image's own.
    explicit KitImageInfo(KitImage* image, uint32_t targetWidth = 0, uint32_t targetHeight = 0);
    // Holds a reference on the texture, shown at the size given.
    KitImageInfo(GTexture* texture, uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    KitImage* GetImage() const { return image_; }
    // The texture for a renderer, made from the image when there is none for it yet (null when
    // neither a texture nor pixels are there).
    GTexture* GetTexture(GRenderer* renderer);
    // Makes a texture the image's: the pixels are dropped and the information listens to it.
    void SetTexture(GTexture* texture, uint32_t width, uint32_t height);

    void OnTextureChange(GTexture* texture, int32_t event) override;
    bool RecreateTexture(GTexture* texture, GRenderer* renderer) override;

protected:
    ~KitImageInfo() override;

private:
    void DropTexture();
    KitImage* image_ = nullptr;
    GTexture* texture_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

// Resource type codes: the high byte of the code tells the family.
enum KitResourceType : uint32_t
{
    KitResource_Image = 0x100,
    KitResource_ImageFile = 0x101,
};

class KitResource : public KitRefCountBase
{
public:
    virtual uint32_t GetResourceType() const = 0;
};

class KitImageResource : public KitResource
{
public:
    KitImageResource(uint32_t type, KitImageInfo* info);
    uint32_t GetResourceType() const override { return type_; }
    // The image information, or null (an image file nobody made).
    KitImageInfo* GetImageInfo() const { return info_; }
    void SetImageInfo(KitImageInfo* info);

protected:
    ~KitImageResource() override;

private:
    uint32_t type_;
    KitImageInfo* info_ = nullptr;
};

// Visit masks.
inline constexpr uint32_t KitVisit_Fonts = 0x0001;
inline constexpr uint32_t KitVisit_Bitmaps = 0x0002;
inline constexpr uint32_t KitVisit_GradientImages = 0x0004;
inline constexpr uint32_t KitVisit_NestedMovies = 0x8000;

class KitResourceVisitor
{
public:
    virtual ~KitResourceVisitor() = default;
    virtual void Visit(GFxMovieDef* definition, KitResource* resource, uint32_t id, const char* exportName) = 0;
};

// ---- Events.
enum KitEventType : int32_t
{
    KitEvent_None = 0,
    KitEvent_MouseMove = 1,
    KitEvent_MouseDown = 2,
    KitEvent_MouseUp = 3,
    KitEvent_MouseWheel = 4,
    KitEvent_KeyDown = 5,
    KitEvent_KeyUp = 6,
    KitEvent_Char = 13,
};

// Modifier bits of key events.
inline constexpr uint8_t KitKey_Shift = 1;
inline constexpr uint8_t KitKey_Control = 2;
inline constexpr uint8_t KitKey_Alt = 4;
inline constexpr uint8_t KitKey_CapsLock = 8;
inline constexpr uint8_t KitKey_NumLock = 16;
inline constexpr uint8_t KitKey_ScrollLock = 32;

// Key numbers.
namespace KitKeys
{
inline constexpr uint32_t Backspace = 8, Tab = 9, Return = 13, Escape = 27, PageUp = 33, PageDown = 34, End = 35,
                          Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, A = 65,
                          Z = 90, KeyPad0 = 96, KeyPad9 = 105, F1 = 112, F15 = 126;
}

struct KitEvent
{
    KitEventType type = KitEvent_None;
    // Mouse: position in buffer pixels, wheel delta, button (0 left, 1 right, 2 middle; + 4
    // after a double-click), mouse index.
    float x = 0, y = 0;
    float scrollDelta = 0;
    uint32_t button = 0;
    uint32_t mouseIndex = 0;
    // Keys and characters.
    uint32_t keyCode = 0;
    uint8_t modifiers = 0;
    uint32_t wideChar = 0;

    static KitEvent Mouse(KitEventType type, float x, float y, uint32_t button = 0, float delta = 0)
    {
        KitEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.button = button;
        e.scrollDelta = delta;
        return e;
    }
    static KitEvent Key(KitEventType type, uint32_t code, uint8_t modifiers = 0)
    {
        KitEvent e;
        e.type = type;
        e.keyCode = code;
        e.modifiers = modifiers;
        return e;
    }
    static KitEvent Char(uint32_t c)
    {
        KitEvent e;
        e.type = KitEvent_Char;
        e.wideChar = c;
        return e;
    }
};

// Answers of HandleEvent.
enum KitEventResult : int32_t
{
    KitEvent_NotHandled = 0,
    KitEvent_Handled = 1,
};

// Hit-test kinds.
enum KitHitTest : int32_t
{
    KitHitTest_Bounds = 0,
    KitHitTest_Shapes = 1,
    KitHitTest_ButtonEvents = 2,
    KitHitTest_ShapesNoInvisible = 3,
};

enum KitScaleMode : int32_t
{
    KitScale_NoScale = 0,
    KitScale_ShowAll = 1,
    KitScale_ExactFit = 2,
    KitScale_NoBorder = 3,
};

enum KitAlign : int32_t
{
    KitAlign_Center = 0,
    KitAlign_TopCenter = 1,
    KitAlign_BottomCenter = 2,
    KitAlign_CenterLeft = 3,
    KitAlign_CenterRight = 4,
    KitAlign_TopLeft = 5,
    KitAlign_TopRight = 6,
    KitAlign_BottomLeft = 7,
    KitAlign_BottomRight = 8,
};

// ---- States held together: a definition keeps those of its loader at load, a view those it
// was given and, for the rest, its definition's.
class KitStateBag : public KitRefCountBase
{
public:
    explicit KitStateBag(KitStateBag* parent = nullptr);
    // Holds a reference; null removes.
    void SetState(KitStateKind kind, KitState* state);
    // Borrowed (no added reference), from this bag or its parent; null when neither holds one.
    KitState* GetState(KitStateKind kind) const;
    KitStateBag* Snapshot() const;

protected:
    ~KitStateBag() override;

private:
    KitState* states_[KitState_Count] = {};
    KitStateBag* parent_ = nullptr;
};

// ---- Loader.
class GFxLoader : public KitNewOverride
{
public:
    // Holds the three states given (any may be null).
    GFxLoader(KitFileOpener* opener = nullptr, KitZlibSupport* zlib = nullptr, KitJpegSupport* jpeg = nullptr);
    ~GFxLoader();
    GFxLoader(const GFxLoader&) = delete;
    GFxLoader& operator=(const GFxLoader&) = delete;

    void SetState(KitStateKind kind, KitState* state);
    // Borrowed: valid while the loader holds it.
    KitState* GetState(KitStateKind kind) const;

    // Reads the movie at `path` through the file-opener state: a new definition (one reference
    // for the caller), or null with one line to the log state.
    GFxMovieDef* LoadMovie(const char* path, uint32_t loadFlags = 0);

private:
    KitStateBag* states_;
};

// ---- Movie definition.
class GFxMovieDef : public KitRefCountBase
{
public:
    uint32_t GetVersion() const;
    // The frame rectangle in twips, and the stage in pixels.
    KitRect GetFrameRect() const;
    float GetWidth() const;
    float GetHeight() const;
    float GetFrameRate() const;
    uint32_t GetFrameCount() const;
    const char* GetFileURL() const;

    // A new view (one reference for the caller); null when the test controls refuse it. The flag
    // is taken and changes nothing: the first frame's rules run at the first advance.
    GFxMovieView* CreateInstance(bool initFirstFrame = false);
    // Visits every resource of the families in the mask, by character id.
    void VisitResources(KitResourceVisitor* visitor, uint32_t visitMask);
    // The resource exported under the name (borrowed), or null.
    KitResource* GetResource(const char* exportName) const;

    KitMovieData& Data() const { return *data_; }

protected:
    ~GFxMovieDef() override;

private:
    friend class GFxLoader;
    explicit GFxMovieDef(KitMovieData* data);
    KitMovieData* data_;
};

// ---- Movie view.
class GFxMovieView : public KitRefCountBase
{
public:
    GFxMovieDef* GetMovieDef() const;

    void SetState(KitStateKind kind, KitState* state);
    KitState* GetState(KitStateKind kind) const;

    // Variables, by path from the root ("_root.X" and "X" are one variable).
    bool SetVariable(const char* path, const KitValue& value, KitSetVarMode mode = KitSetVar_Sticky);
    // False (and undefined) when the variable is not set or holds an array.
    bool GetVariable(KitValue* value, const char* path) const;
    // Negative indices and counts act as 0; an array may hold up to 2^24 elements (a set beyond
    // that is refused).
    bool SetVariableArray(KitArrayType type, const char* path, int32_t index, const void* data, int32_t count,
                          KitSetVarMode mode = KitSetVar_Sticky);
    bool SetVariableArraySize(const char* path, int32_t count, KitSetVarMode mode = KitSetVar_Sticky);
    // 0 for a path that holds no array.
    int32_t GetVariableArraySize(const char* path) const;
    // Elements past the end read as undefined (0, an empty text or an undefined value).
    bool GetVariableArray(KitArrayType type, const char* path, int32_t index, void* data, int32_t count) const;

    // Runs the function at the path (its double); false for a path nothing answers.
    bool Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count);
    // The answer of the external call in progress; outside a call it is recorded and ignored.
    void SetExternalInterfaceRetVal(const KitValue& value);

    // Moves the movie on; a negative time counts as 0. Answers the time to the next frame.
    float Advance(float deltaSeconds, uint32_t frameCatchUpCount = 2);
    // Empties the variables and rewinds time; user data, viewport, regions and doubles stay.
    void Restart();
    KitEventResult HandleEvent(const KitEvent& event);
    // Whether the point (buffer pixels) hits a region through the viewport.
    bool HitTest(float x, float y, KitHitTest kind = KitHitTest_Shapes) const;

    void SetViewport(const KitViewport& viewport);
    KitViewport GetViewport() const;
    void SetViewScaleMode(KitScaleMode mode);
    KitScaleMode GetViewScaleMode() const;
    void SetViewAlignment(KitAlign align);
    KitAlign GetViewAlignment() const;
    void SetBackgroundAlpha(float alpha);
    float GetBackgroundAlpha() const;
    void SetVisible(bool visible);
    bool GetVisible() const;
    // True when the view advanced since it was last displayed.
    bool AdvancedSinceDisplay() const;

    void SetUserData(void* data);
    void* GetUserData() const;

    // Draws the view through the renderer of its render-configuration state.
    void Display();

    KitViewData& Data() const { return *data_; }

protected:
    ~GFxMovieView() override;

private:
    friend class GFxMovieDef;
    GFxMovieView(GFxMovieDef* definition);
    KitViewData* data_;
};
