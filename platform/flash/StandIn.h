#pragma once
// The test control of the headless interface kit (GFx.h): doubles for invoked paths, hit-test
// regions, display lists and scheduled actions; firing a movie's calls to the host; every log and
// record of a view; failures on request; an in-memory file opener. Tests steer and inspect the kit
// through it; engine code never uses it. The registries are process-wide and locked; what is per
// view is used on the view's thread.

#include "platform/flash/GFx.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct KitStoredValue;

namespace FlashStandIn
{
// A value with its own text, as the records keep it.
struct Value
{
    KitValueType type = KitValue_Undefined;
    bool boolean = false;
    double number = 0;
    std::string text;        // for KitValue_String (UTF-8)
    std::u16string wideText; // for KitValue_WideString

    static Value From(const KitValue& v);
    bool operator==(const Value& other) const;
};

// One invoke, as the view saw it.
struct InvokeRecord
{
    std::string path;
    std::vector<Value> args;
    bool answered = false;
};

struct AdvanceRecord
{
    float deltaSeconds = 0;
    uint32_t catchUp = 0;
};

// A movie's call to the host.
struct CallRecord
{
    bool external = false; // false: a text command
    std::string name;
    std::string argument;     // text commands
    std::vector<Value> args;  // external calls
    Value answer;             // external calls: what the host set during the call
    bool handled = false;     // a handler state was there
};

// What a double is called with. SetResult keeps the value in the view until the next invoke.
struct DoubleCall
{
    GFxMovieView& view;
    const char* path;
    const KitValue* args;
    uint32_t count;
    KitValue* result;
    KitStoredValue* resultStorage;
    void SetResult(const Value& value);
};

// Answers true when the double handled the call.
using Double = std::function<bool(DoubleCall&)>;

struct Region
{
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
};

// One step of a display list: one a test sets in place of the default one, or one of the steps a
// movie's behaviour script draws.
struct DisplayOp
{
    enum Kind
    {
        FillColour,      // colour
        FillBitmap,      // image (export name), rect (pixels the image is stretched over; empty: a texel a pixel)
        FillGouraud,     // value (the type), image (first texture, may be empty)
        FillOff,
        LineColour,      // colour
        LineOff,
        PushBlend,       // value
        PopBlend,
        BeginMask,       // value (mode)
        EndMask,
        DisableMask,
        Triangles,       // vertices (x, y pairs, or x, y, colour low, colour high for format 3), indices, value (format)
        LineStrip,       // vertices (x, y pairs)
        Bitmap,          // image, rect (pixels)
        Tint,            // colour: the colour transform's multipliers (0xFFFFFFFF: none) for what follows
    };
    Kind kind = FillOff;
    uint32_t colour = 0;
    int32_t value = 0;
    std::string image;
    std::vector<int16_t> vertices;
    std::vector<uint16_t> indices;
    KitRect rect;
};

// A floaty as the default "FloatyLayer.ProcessBatchUpdates" double keeps it.
struct Floaty
{
    int32_t symbol = 0;
    bool visible = false;
    float position[5] = {0, 0, 0, 0, 0}; // stage x, stage y, depth, scale, alpha
    int32_t offset = 0;
    std::u16string message;
    int32_t messageStyle = 0, messageColour = 0;
    float messageDuration = 0;
    int32_t statsFlags = 0, currentHealth = 0, totalHealth = 0, rank = 0;
    std::u16string statsName;
    std::u16string iconName;
    int32_t offscreenType = 0, offscreenX = 0, offscreenY = 0;
    uint32_t updates = 0;
};

// An image made by the default image creator path or loaded, as a display would show it.
struct ResourceInfo
{
    uint32_t id = 0;
    uint32_t type = 0;
    std::string exportName;
    uint32_t width = 0, height = 0;
    KitImageFormat format = KitImage_None;
};

// A container read without a loader (the fuzz target's way in): the facts, or the reason.
struct ContainerFacts
{
    uint32_t version = 0;
    KitRect frameRect;
    float frameRate = 0;
    uint32_t frameCount = 0;
    bool compressed = false;
    std::vector<ResourceInfo> resources;
    size_t scriptRules = 0;
};
bool ReadContainer(const uint8_t* bytes, size_t size, ContainerFacts& facts, std::string& error);

// An opener over files kept in memory by path (exact match).
class MemoryFileOpener : public KitFileOpener
{
public:
    void Add(const std::string& path, std::string bytes);
    GFile* OpenFile(const char* path) override;
    std::vector<std::string> opened;

private:
    std::map<std::string, std::string> files_;
};

// A file over bytes it copies.
GFile* CreateMemoryFile(const char* path, const uint8_t* bytes, size_t size);

namespace Control
{
// Forgets every process-wide double, failure and registry entry of tests (the default doubles
// stay).
void ResetAll();

// ---- Doubles: a view's come first, then its definition's, then the process-wide ones.
void SetViewDouble(GFxMovieView* view, const std::string& path, Double fn);
void SetDefinitionDouble(GFxMovieDef* definition, const std::string& path, Double fn);
void SetGlobalDouble(const std::string& path, Double fn);

// ---- Failures.
// Loads of a path whose last part equals `name` (or the whole path) fail.
void FailMovie(const std::string& name, bool fail = true);
// The next `count` CreateInstance calls answer null.
void FailCreateInstance(uint32_t count);

// ---- Regions, display, schedule.
void AddRegion(GFxMovieView* view, const Region& region);
void ClearRegions(GFxMovieView* view);
void SetDisplayList(GFxMovieView* view, std::vector<DisplayOp> ops);
// The images the default display list shows, by export name; without a call every image.
void SetImagesShown(GFxMovieView* view, std::vector<std::string> exportNames);
// Runs `action` during the advance that brings the view's advance count to `advance` (counted
// from the last restart), or at once in the next advance when that count has passed.
void ScheduleAtAdvance(GFxMovieView* view, uint32_t advance, std::function<void(GFxMovieView&)> action);
// Runs `action` in the first advance after which the view's time reaches `seconds`.
void ScheduleAtTime(GFxMovieView* view, double seconds, std::function<void(GFxMovieView&)> action);

// ---- Firing the movie's calls (as the movie would, from inside a kit call).
void FireCommand(GFxMovieView* view, const std::string& command, const std::string& argument);
Value FireExternalCall(GFxMovieView* view, const std::string& method, const std::vector<Value>& args);
// Asks the image-loader state of the view, as a movie loading an image address would.
KitImageInfo* LoadImage(GFxMovieView* view, const char* address);

// ---- Default-double settings of a view.
void SetOutro(GFxMovieView* view, uint32_t advances, const std::string& screenName);
void SetMovieOnStage(GFxMovieView* view, bool onStage);

// ---- Records of a view.
std::vector<InvokeRecord> Invokes(const GFxMovieView* view);
std::vector<InvokeRecord> Invokes(const GFxMovieView* view, const std::string& path);
std::vector<AdvanceRecord> Advances(const GFxMovieView* view);
std::vector<KitEvent> Events(const GFxMovieView* view);
std::vector<CallRecord> Calls(const GFxMovieView* view);
// Answers set with SetExternalInterfaceRetVal outside any call.
std::vector<Value> IgnoredReturnValues(const GFxMovieView* view);
// The set mode of the last set of the variable or array, or -1 when it is not set.
int32_t SetMode(const GFxMovieView* view, const std::string& path);
double Time(const GFxMovieView* view);
uint32_t AdvanceCount(const GFxMovieView* view);
uint32_t DisplayCount(const GFxMovieView* view);
std::map<int32_t, std::u16string> TokenTexts(const GFxMovieView* view);
std::map<int32_t, Floaty> Floaties(const GFxMovieView* view);
std::vector<ResourceInfo> Resources(const GFxMovieDef* definition);
void ClearRecords(GFxMovieView* view);

// Views alive in the process.
int32_t LiveViewCount();
int32_t LiveDefinitionCount();
}
}
