#pragma once
// What the kit's files share of definitions and views: stored values, the container as read, the
// behaviour script, the view's store and records. Not for engine code.

#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A value that owns its text. The caches hold a conversion read out as another kind.
struct KitStoredValue
{
    KitValueType type = KitValue_Undefined;
    bool boolean = false;
    double number = 0;
    KitString text;
    KitWideString wide;
    mutable KitString textCache;
    mutable KitWideString wideCache;

    static KitStoredValue From(const KitValue& value);
    // The same value as From gives, written over this one: the texts keep their storage, so an
    // array rewritten every frame allocates nothing once its texts have grown.
    void Assign(const KitValue& value);
    static KitStoredValue FromStandIn(const FlashStandIn::Value& value);
    FlashStandIn::Value ToStandIn() const;
    // Points into this value.
    KitValue View() const;
    double AsNumber() const;
    const char* AsText() const;
    const char16_t* AsWide() const;
};

// Conversions between UTF-8 and UTF-16; malformed bytes become U+FFFD.
KitWideString KitWiden(std::string_view utf8);
KitString KitNarrow(std::u16string_view utf16);
// "_root.X" and "X" are one path.
std::string_view KitNormalPath(std::string_view path);
// A value as the trace and the records write it.
void KitAppendValueText(KitString& out, const KitStoredValue& value);

// Trace lines, composed only while the trace is on.
bool KitTraceOn();
void KitTrace(std::string_view event, std::string_view details);

struct KitScriptAction
{
    enum Kind
    {
        Command,
        Call,
        Set,
        Answer,
        Image,
    };
    Kind kind = Command;
    KitString name; // command, method, path or address
    KitString text; // command argument
    KitVector<KitStoredValue> values;
    // An answer taken from the variable `name` when the rule runs ("answer var <path>").
    bool fromVariable = false;
};

struct KitScriptRule
{
    bool onInvoke = false; // else: at an advance
    uint32_t frame = 0;
    KitString path;
    KitScriptAction action;
};

struct KitRegionData
{
    KitString name;
    float x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
};

// Parses a behaviour script; false with the reason (and line) in `error`.
// Its "draw" rules append their steps to `drawing`.
bool KitParseScript(std::string_view text, KitVector<KitScriptRule>& rules, KitVector<KitRegionData>& regions,
                    std::vector<FlashStandIn::DisplayOp>& drawing, KitString& error);

// An image of the container: decoded pixels, or an image file for the image creator.
struct KitContainerImage
{
    uint32_t id = 0;
    uint32_t type = KitResource_Image;
    KitImage* image = nullptr; // counted
    KitString fileName;
    uint16_t width = 0, height = 0;
};

struct KitContainer
{
    uint32_t version = 0;
    KitRect frameRect;
    float frameRate = 0;
    uint32_t frameCount = 0;
    bool compressed = false;
    KitVector<KitContainerImage> images;
    KitVector<std::pair<uint32_t, KitString>> exports;
    KitVector<KitScriptRule> rules;
    KitVector<KitRegionData> regions;
    std::vector<FlashStandIn::DisplayOp> drawing;

    KitContainer() = default;
    KitContainer(const KitContainer&) = delete;
    KitContainer& operator=(const KitContainer&) = delete;
    ~KitContainer();
};

// Reads a container; false with the reason in `error`. Without zlib support compressed bodies
// and lossless bitmaps are refused, without JPEG support JPEG bitmaps.
bool KitReadContainer(const uint8_t* bytes, size_t size, bool zlib, bool jpeg, KitContainer& out, KitString& error);

// Limits of what a container may declare.
inline constexpr uint32_t kKitMaxContainerBytes = 64u << 20;
inline constexpr uint32_t kKitMaxImageSide = 4096;
// Elements an array variable may hold; a set beyond it is refused.
inline constexpr int64_t kKitMaxArrayElements = 1 << 24;

struct KitResourceEntry
{
    uint32_t id = 0;
    KitString exportName;
    KitResource* resource = nullptr; // counted
};

struct KitMovieData
{
    KitString url;
    uint32_t version = 0;
    KitRect frameRect;
    float frameRate = 0;
    uint32_t frameCount = 0;
    KitVector<KitResourceEntry> resources; // by id
    KitVector<KitScriptRule> rules;
    KitVector<KitRegionData> regions;
    // What the behaviour script draws over the background; empty: the images at the stage's corner.
    std::vector<FlashStandIn::DisplayOp> drawing;
    KitStateBag* states = nullptr;
};

struct KitInvokeRec
{
    KitString path;
    KitVector<KitStoredValue> args;
    bool answered = false;
};

struct KitCallRec
{
    bool external = false;
    KitString name;
    KitString argument;
    KitVector<KitStoredValue> args;
    KitStoredValue answer;
    bool handled = false;
};

struct KitVariable
{
    bool isArray = false;
    KitStoredValue value;
    int32_t setMode = 0;

    // The array's elements: the first `Size()` of the slots. Slots past the size are kept from a
    // longer array, so that an array the movie empties and the host fills again every frame
    // writes over their storage rather than allocating it.
    size_t Size() const { return length; }
    const KitStoredValue* Elements() const { return slots.data(); }
    KitStoredValue& operator[](size_t i) { return slots[i]; }
    // Elements added by growing are undefined.
    void Resize(size_t size)
    {
        if (size > slots.size())
            slots.resize(size);
        for (size_t i = length; i < size; ++i)
            slots[i].Assign(KitValue());
        length = size;
    }
    void ClearArray()
    {
        slots.clear();
        length = 0;
    }

private:
    KitVector<KitStoredValue> slots;
    size_t length = 0;
};

struct KitFloatyData
{
    int32_t symbol = 0;
    bool visible = false;
    float position[5] = {0, 0, 0, 0, 0};
    int32_t offset = 0;
    KitWideString message;
    int32_t messageStyle = 0, messageColour = 0;
    float messageDuration = 0;
    int32_t statsFlags = 0, currentHealth = 0, totalHealth = 0, rank = 0;
    KitWideString statsName;
    KitWideString iconName;
    int32_t offscreenType = 0, offscreenX = 0, offscreenY = 0;
    uint32_t updates = 0;
};

struct KitScheduled
{
    bool byTime = false;
    uint32_t advance = 0;
    double seconds = 0;
    std::function<void(GFxMovieView&)> action;
};

struct KitViewData
{
    GFxMovieDef* definition = nullptr; // counted
    KitStateBag* states = nullptr;
    KitMap<KitString, KitVariable> variables;
    void* userData = nullptr;
    KitViewport viewport;
    KitScaleMode scaleMode = KitScale_ShowAll;
    KitAlign align = KitAlign_Center;
    float backgroundAlpha = 1.0f;
    bool visible = true;
    bool advancedSinceDisplay = false;
    double time = 0;
    uint32_t advanceCount = 0;
    uint32_t displayCount = 0;
    KitVector<KitRegionData> regions;

    KitVector<KitInvokeRec> invokes;
    KitVector<FlashStandIn::AdvanceRecord> advances;
    KitVector<KitEvent> events;
    KitVector<KitCallRec> calls;
    // The first ignoredReturnCount are the answers; records let go keep their entries (and their
    // texts' storage) for the next answers, so that an answer set again and again allocates nothing.
    KitVector<KitStoredValue> ignoredReturns;
    size_t ignoredReturnCount = 0;
    // One slot per external call in progress (innermost last).
    KitVector<KitStoredValue> callAnswers;
    KitStoredValue invokeResult;
    // Sets of "_root.fsc_retval", so that a command's trace tells whether it was answered.
    uint32_t retvalSets = 0;
    // Rule answers of the invoke in progress.
    KitStoredValue* ruleAnswer = nullptr;

    // The token texts the batch call set, by id (the test control sorts them when asked).
    KitHashMap<int32_t, KitWideString> tokens;
    KitMap<int32_t, KitFloatyData> floaties;
    uint32_t outroAdvances = 1;
    bool outroNameSet = false;
    KitString outroName;
    int32_t outroCountdown = -1;
    bool onStage = true;

    // Test controls (filled only by tests).
    std::vector<KitScheduled> scheduled;
    std::map<std::string, FlashStandIn::Double, std::less<>> doubles;
    bool hasDisplayList = false;
    std::vector<FlashStandIn::DisplayOp> displayList;
    bool hasImagesShown = false;
    std::vector<std::string> imagesShown;
};

// A number as an int element reads it: NaN and infinities are 0, the rest clamped to the int range.
inline int32_t KitToInt(double n)
{
    if (!std::isfinite(n))
        return 0;
    if (n >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (n <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(n);
}

// The variable at a path ("_root.X" and "X" alike); null when the movie has none.
const KitVariable* KitFindVariable(const KitViewData& d, const char* path);

// The process-wide side of the test controls, for the kit's own files.
namespace KitRegistry
{
// The double for a path of a view: the view's, the definition's, the process-wide test one, then
// the default; empty when none.
FlashStandIn::Double FindDouble(const GFxMovieView& view, std::string_view path);
bool ShouldFailMovie(std::string_view path);
bool ShouldFailCreateInstance();
void ForgetDefinition(const GFxMovieDef* definition);
void CountView(int delta);
void CountDefinition(int delta);
}

// Writes "_root.WaitingToBeStopped" as a movie whose outro ended.
void KitFinishOutro(GFxMovieView& view);

// The default doubles' table lookup.
bool KitRunDefaultDouble(FlashStandIn::DoubleCall& call, std::string_view path, bool& found);

// The movie's calls to the host, from the kit's own files and the test controls.
void KitRunCommand(GFxMovieView& view, const char* command, const char* argument);
KitStoredValue KitRunExternalCall(GFxMovieView& view, const char* method, const KitValue* args, uint32_t count);
KitImageInfo* KitLoadImage(GFxMovieView& view, const char* address);
