// The test controls and the process-wide registries behind them.
#include "platform/flash/KitInternal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace
{
// Guards the four registries below and nothing else. The live counters are atomics, and per-view
// state is reached through StandInData without this lock. It is not recursive, so code holding it
// must not call a Control function that takes it again.
std::mutex g_standInLock;
// std::less<> lets the map be searched with a string_view directly, so a lookup builds no
// temporary std::string.
std::map<std::string, FlashStandIn::Double, std::less<>> g_globalDoubles;
// Keyed by the definition's address alone, so an entry has to go when its definition does; see
// ForgetDefinition.
std::map<const GFxMovieDef*, std::map<std::string, FlashStandIn::Double, std::less<>>> g_definitionDoubles;
// Names are kept exactly as given to FailMovie, either a full path or a bare file name.
std::set<std::string, std::less<>> g_failedMovies;
// How many more calls to ShouldFailCreateInstance will answer true.
uint32_t g_failCreateInstance = 0;
std::atomic<int32_t> g_liveViews{0};
std::atomic<int32_t> g_liveDefinitions{0};

// A file over a copy of bytes, read as the kit's files are.
class StandInMemoryFile final : public GFile
{
public:
    // Takes its own copy of the bytes, so the caller's buffer may be changed or freed afterwards.
    StandInMemoryFile(const char* path, const uint8_t* bytes, size_t size) : path_(path ? path : "")
    {
        // An empty file still asks for one byte, so that data_ is non-null and IsValid answers
        // true for it. A null data_ means the allocation failed or the file was closed.
        data_ = static_cast<uint8_t*>(KitMemory::AllocBlock(size ? size : 1));
        if (data_ && size)
            std::memcpy(data_, bytes, size);
        // Lengths and positions are int32_t in this interface, so the reported size is capped at
        // 2147483647 even when more bytes were copied.
        size_ = data_ ? int32_t(std::min<size_t>(size, 0x7FFFFFFF)) : 0;
    }
    ~StandInMemoryFile() override { KitMemory::FreeBlock(data_); }

    const char* GetFilePath() override { return path_.c_str(); }
    bool IsValid() override { return data_ != nullptr; }
    bool IsWritable() override { return false; }
    int32_t Tell() override { return pos_; }
    // size_ keeps its value after Close, so the length is taken from it only while data_ is held.
    int32_t GetLength() override { return data_ ? size_ : 0; }
    int32_t GetErrorCode() override { return data_ ? 0 : KitFileError_NotFound; }
    int32_t Write(const uint8_t*, int32_t) override { return 0; }
    // Reads what is left rather than failing. With size 10 and position 8, a request for 5 copies
    // 2 bytes, moves to 10 and returns 2; the next read returns 0.
    int32_t Read(uint8_t* buffer, int32_t count) override
    {
        // A negative count becomes 0. The clamp needs an upper bound of at least 0, which holds
        // because pos_ stays between 0 and GetLength().
        count = std::clamp(count, 0, BytesAvailable());
        // Skips memcpy when there is nothing to copy, which is also the case after Close, when
        // data_ is null.
        if (count > 0)
            std::memcpy(buffer, data_ + pos_, size_t(count));
        pos_ += count;
        return count;
    }
    int32_t SkipBytes(int32_t count) override
    {
        count = std::clamp(count, 0, BytesAvailable());
        pos_ += count;
        return count;
    }
    int32_t BytesAvailable() override { return data_ ? size_ - pos_ : 0; }
    bool Flush() override { return true; }
    // Origin 1 counts from the current position, 2 from the end, and other values from the start.
    // The result is the new position, not a success flag. With size 100 and position 40, Seek(-10,
    // 2) gives 90 and Seek(-50, 1) stops at 0.
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        // The sum is done in 64 bits so that a large offset cannot overflow before it is clamped.
        const int64_t base = origin == 1 ? pos_ : origin == 2 ? size_ : 0;
        pos_ = int32_t(std::clamp<int64_t>(base + offset, 0, GetLength()));
        return pos_;
    }
    bool ChangeSize(int32_t) override { return false; }
    int32_t CopyFromStream(GFile*, int32_t) override { return -1; }
    bool Close() override
    {
        // Clearing data_ after the free keeps the destructor from freeing the same block again,
        // and turns later reads and skips into zero-length ones.
        KitMemory::FreeBlock(data_);
        data_ = nullptr;
        pos_ = 0;
        return true;
    }

private:
    KitString path_;
    uint8_t* data_ = nullptr;
    int32_t size_ = 0;
    int32_t pos_ = 0;
};

// Gives mutable state even from a const view, so the setters and the read-only queries below share
// it. The view must not be null.
KitViewData& StandInData(const GFxMovieView* view) { return view->Data(); }

FlashStandIn::InvokeRecord StandInInvoke(const KitInvokeRec& rec)
{
    FlashStandIn::InvokeRecord out;
    out.path = rec.path.c_str();
    for (const KitStoredValue& v : rec.args)
        out.args.push_back(v.ToStandIn());
    out.answered = rec.answered;
    return out;
}
}

namespace KitRegistry
{
// The narrowest scope wins: the view's own double, then its definition's, then the global one, and
// an empty Double if none matches. The path is compared as given, while the setters store keys
// passed through KitNormalPath. The result is a copy, so the caller runs it after the lock is
// released and the double may itself call Control functions.
FlashStandIn::Double FindDouble(const GFxMovieView& view, std::string_view path)
{
    const KitViewData& d = view.Data();
    if (auto it = d.doubles.find(path); it != d.doubles.end())
        return it->second;
    std::lock_guard<std::mutex> lock(g_standInLock);
    if (auto def = g_definitionDoubles.find(d.definition); def != g_definitionDoubles.end())
        if (auto it = def->second.find(path); it != def->second.end())
            return it->second;
    if (auto it = g_globalDoubles.find(path); it != g_globalDoubles.end())
        return it->second;
    return {};
}

// Matches the whole path or only its last component, split at either slash. If "hud.swf" was
// registered, "ui/menus/hud.swf" matches; if "menus/hud.swf" was registered, it does not, as
// partial paths are not tried.
bool ShouldFailMovie(std::string_view path)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    if (g_failedMovies.empty())
        return false;
    const size_t slash = path.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return g_failedMovies.count(path) > 0 || g_failedMovies.count(last) > 0;
}

// Each true answer uses up one planned failure, so ask once per creation attempt. After
// FailCreateInstance(2), two calls return true and the third returns false.
bool ShouldFailCreateInstance()
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    if (g_failCreateInstance == 0)
        return false;
    --g_failCreateInstance;
    return true;
}

// Without this, a later definition allocated at the same address would pick up the old one's
// doubles.
void ForgetDefinition(const GFxMovieDef* definition)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    g_definitionDoubles.erase(definition);
}

void CountView(int delta) { g_liveViews += delta; }
void CountDefinition(int delta) { g_liveDefinitions += delta; }
}

namespace FlashStandIn
{
// The storage is filled before the view is taken from it, because *result is built from
// resultStorage and not from the value argument.
void DoubleCall::SetResult(const Value& value)
{
    *resultStorage = KitStoredValue::FromStandIn(value);
    *result = resultStorage->View();
}

// On failure only error is written and facts stays as it was. On success the resources are
// appended to facts, while the other fields are overwritten.
bool ReadContainer(const uint8_t* bytes, size_t size, ContainerFacts& facts, std::string& error)
{
    KitContainer container;
    KitString why;
    if (!KitReadContainer(bytes, size, true, true, container, why))
    {
        error = why.c_str();
        return false;
    }
    facts.version = container.version;
    facts.frameRect = container.frameRect;
    facts.frameRate = container.frameRate;
    facts.frameCount = container.frameCount;
    facts.compressed = container.compressed;
    facts.scriptRules = container.rules.size();
    for (const KitContainerImage& image : container.images)
    {
        ResourceInfo info;
        info.id = image.id;
        info.type = image.type;
        // The decoded image's own size takes precedence; the size recorded in the container is
        // used only when there is no decoded image.
        info.width = image.image ? image.image->width : image.width;
        info.height = image.image ? image.image->height : image.height;
        info.format = image.image ? image.image->format : KitImage_None;
        // The first export with this id gives the name. An image without an export keeps the
        // default exportName.
        for (const auto& [id, name] : container.exports)
            if (id == image.id)
            {
                info.exportName = name.c_str();
                break;
            }
        facts.resources.push_back(std::move(info));
    }
    return true;
}

void MemoryFileOpener::Add(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }

GFile* MemoryFileOpener::OpenFile(const char* path)
{
    // Recorded before the lookup, so opened also lists paths that were not found. A null path is
    // recorded as an empty string.
    opened.emplace_back(path ? path : "");
    auto it = files_.find(path ? path : "");
    if (it == files_.end())
        return nullptr;
    // The file copies the bytes, so a later Add for the same path does not disturb one already
    // open.
    return CreateMemoryFile(path, reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
}

GFile* CreateMemoryFile(const char* path, const uint8_t* bytes, size_t size)
{
    return new StandInMemoryFile(path, bytes, size);
}

namespace Control
{
// Clears the process-wide settings only. Doubles and other state held in a view stay, and so do
// the live counts.
void ResetAll()
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    g_globalDoubles.clear();
    g_definitionDoubles.clear();
    g_failedMovies.clear();
    g_failCreateInstance = 0;
}

void SetViewDouble(GFxMovieView* view, const std::string& path, Double fn)
{
    StandInData(view).doubles[std::string(KitNormalPath(path))] = std::move(fn);
}

void SetDefinitionDouble(GFxMovieDef* definition, const std::string& path, Double fn)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    g_definitionDoubles[definition][std::string(KitNormalPath(path))] = std::move(fn);
}

void SetGlobalDouble(const std::string& path, Double fn)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    g_globalDoubles[std::string(KitNormalPath(path))] = std::move(fn);
}

void FailMovie(const std::string& name, bool fail)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    if (fail)
        g_failedMovies.insert(name);
    else
        g_failedMovies.erase(name);
}

void FailCreateInstance(uint32_t count)
{
    std::lock_guard<std::mutex> lock(g_standInLock);
    g_failCreateInstance = count;
}

void AddRegion(GFxMovieView* view, const Region& region)
{
    KitRegionData r;
    r.name = region.name.c_str();
    r.x = region.x;
    r.y = region.y;
    r.width = region.width;
    r.height = region.height;
    r.visible = region.visible;
    StandInData(view).regions.push_back(std::move(r));
}

void ClearRegions(GFxMovieView* view) { StandInData(view).regions.clear(); }

void SetDisplayList(GFxMovieView* view, std::vector<DisplayOp> ops)
{
    // The flag tells a list set to empty apart from one that was never set.
    StandInData(view).hasDisplayList = true;
    StandInData(view).displayList = std::move(ops);
}

void SetImagesShown(GFxMovieView* view, std::vector<std::string> exportNames)
{
    StandInData(view).hasImagesShown = true;
    StandInData(view).imagesShown = std::move(exportNames);
}

void ScheduleAtAdvance(GFxMovieView* view, uint32_t advance, std::function<void(GFxMovieView&)> action)
{
    KitScheduled s;
    s.advance = advance;
    s.action = std::move(action);
    StandInData(view).scheduled.push_back(std::move(s));
}

void ScheduleAtTime(GFxMovieView* view, double seconds, std::function<void(GFxMovieView&)> action)
{
    KitScheduled s;
    s.byTime = true;
    s.seconds = seconds;
    s.action = std::move(action);
    StandInData(view).scheduled.push_back(std::move(s));
}

void FireCommand(GFxMovieView* view, const std::string& command, const std::string& argument)
{
    KitRunCommand(*view, command.c_str(), argument.c_str());
}

Value FireExternalCall(GFxMovieView* view, const std::string& method, const std::vector<Value>& args)
{
    KitVector<KitStoredValue> stored;
    for (const Value& v : args)
        stored.push_back(KitStoredValue::FromStandIn(v));
    // Views are taken in a second pass, once stored has stopped growing, since growth can move its
    // elements.
    KitVector<KitValue> values;
    for (const KitStoredValue& v : stored)
        values.push_back(v.View());
    return KitRunExternalCall(*view, method.c_str(), values.data(), uint32_t(values.size())).ToStandIn();
}

KitImageInfo* LoadImage(GFxMovieView* view, const char* address) { return KitLoadImage(*view, address); }

void SetOutro(GFxMovieView* view, uint32_t advances, const std::string& screenName)
{
    KitViewData& d = StandInData(view);
    d.outroAdvances = advances;
    d.outroNameSet = true;
    d.outroName = screenName.c_str();
}

void SetMovieOnStage(GFxMovieView* view, bool onStage) { StandInData(view).onStage = onStage; }

std::vector<InvokeRecord> Invokes(const GFxMovieView* view)
{
    std::vector<InvokeRecord> out;
    for (const KitInvokeRec& rec : StandInData(view).invokes)
        out.push_back(StandInInvoke(rec));
    return out;
}

// The argument is normalised before the comparison, and the match is exact. Records come back in
// the order they are held.
std::vector<InvokeRecord> Invokes(const GFxMovieView* view, const std::string& path)
{
    const std::string_view key = KitNormalPath(path);
    std::vector<InvokeRecord> out;
    for (const KitInvokeRec& rec : StandInData(view).invokes)
        if (rec.path == key)
            out.push_back(StandInInvoke(rec));
    return out;
}

std::vector<AdvanceRecord> Advances(const GFxMovieView* view)
{
    const auto& a = StandInData(view).advances;
    return std::vector<AdvanceRecord>(a.begin(), a.end());
}

std::vector<KitEvent> Events(const GFxMovieView* view)
{
    const auto& e = StandInData(view).events;
    return std::vector<KitEvent>(e.begin(), e.end());
}

std::vector<CallRecord> Calls(const GFxMovieView* view)
{
    std::vector<CallRecord> out;
    for (const KitCallRec& rec : StandInData(view).calls)
    {
        CallRecord c;
        c.external = rec.external;
        c.name = rec.name.c_str();
        c.argument = rec.argument.c_str();
        for (const KitStoredValue& v : rec.args)
            c.args.push_back(v.ToStandIn());
        c.answer = rec.answer.ToStandIn();
        c.handled = rec.handled;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Value> IgnoredReturnValues(const GFxMovieView* view)
{
    std::vector<Value> out;
    const KitViewData& d = StandInData(view);
    for (size_t i = 0; i < d.ignoredReturnCount; ++i)
        out.push_back(d.ignoredReturns[i].ToStandIn());
    return out;
}

// Returns -1 when the view holds no variable under the normalised path.
int32_t SetMode(const GFxMovieView* view, const std::string& path)
{
    const KitViewData& d = StandInData(view);
    auto it = d.variables.find(KitNormalPath(path));
    return it == d.variables.end() ? -1 : it->second.setMode;
}

double Time(const GFxMovieView* view) { return StandInData(view).time; }
uint32_t AdvanceCount(const GFxMovieView* view) { return StandInData(view).advanceCount; }
uint32_t DisplayCount(const GFxMovieView* view) { return StandInData(view).displayCount; }

std::map<int32_t, std::u16string> TokenTexts(const GFxMovieView* view)
{
    std::map<int32_t, std::u16string> out;
    for (const auto& [id, text] : StandInData(view).tokens)
        out[id] = std::u16string(text.begin(), text.end());
    return out;
}

std::map<int32_t, Floaty> Floaties(const GFxMovieView* view)
{
    std::map<int32_t, Floaty> out;
    for (const auto& [id, f] : StandInData(view).floaties)
    {
        Floaty o;
        o.symbol = f.symbol;
        o.visible = f.visible;
        std::copy(std::begin(f.position), std::end(f.position), o.position);
        o.offset = f.offset;
        o.message.assign(f.message.begin(), f.message.end());
        o.messageStyle = f.messageStyle;
        o.messageColour = f.messageColour;
        o.messageDuration = f.messageDuration;
        o.statsFlags = f.statsFlags;
        o.currentHealth = f.currentHealth;
        o.totalHealth = f.totalHealth;
        o.rank = f.rank;
        o.statsName.assign(f.statsName.begin(), f.statsName.end());
        o.iconName.assign(f.iconName.begin(), f.iconName.end());
        o.offscreenType = f.offscreenType;
        o.offscreenX = f.offscreenX;
        o.offscreenY = f.offscreenY;
        o.updates = f.updates;
        out[id] = std::move(o);
    }
    return out;
}

std::vector<ResourceInfo> Resources(const GFxMovieDef* definition)
{
    std::vector<ResourceInfo> out;
    for (const KitResourceEntry& entry : definition->Data().resources)
    {
        ResourceInfo info;
        info.id = entry.id;
        info.type = entry.resource->GetResourceType();
        info.exportName = entry.exportName.c_str();
        // Without image info, the size and format keep ResourceInfo's defaults.
        if (KitImageInfo* image = static_cast<KitImageResource*>(entry.resource)->GetImageInfo())
        {
            info.width = image->GetWidth();
            info.height = image->GetHeight();
            info.format = image->GetImage() ? image->GetImage()->format : KitImage_None;
        }
        out.push_back(std::move(info));
    }
    return out;
}

// Empties the recorded history only. Doubles, variables, time and the advance and display counts
// are kept.
void ClearRecords(GFxMovieView* view)
{
    KitViewData& d = StandInData(view);
    d.invokes.clear();
    d.advances.clear();
    d.events.clear();
    d.calls.clear();
    // Resetting the count is enough, because IgnoredReturnValues reads only the slots below it.
    d.ignoredReturnCount = 0;
}

// The running sum of the deltas given to CountView. ResetAll does not zero it, so views still
// alive from earlier remain counted.
int32_t LiveViewCount() { return g_liveViews.load(); }
int32_t LiveDefinitionCount() { return g_liveDefinitions.load(); }
}
}
