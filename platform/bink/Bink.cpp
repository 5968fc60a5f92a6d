/*
 * Implements the movie calls over a simple tagged file format: the file's structure is checked in
 * full, but the pictures are computed from the frame number and not read from it. Opening goes
 * through ReadMovie and then MakeMovie; playback then runs through registering buffers, waiting,
 * decoding and stepping to the next frame. Timing follows a manual clock that moves only when told
 * to. That clock, the call logs and the skip requests are shared by the whole process behind one
 * lock, while the position and buffers belong to each movie.
 */
#include "platform/bink/Bink.h"

#include "platform/bink/StandIn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

// The decoder's state of one open movie.
struct BinkMovieData
{
    // The movie's trackIds points into this record's vector, so the vector must not be changed
    // while the movie is open.
    BinkStandIn::MovieInfo info;
    // Frame 1 and the listed key frames, increasing.
    std::vector<uint32_t> keys;
    // The caller's description from the last registration, and the slot decodes go into.
    BinkFrameBuffers* registered = nullptr;
    uint32_t fillSlot = 0;
    // The clock reading at which `clockFrame` was due.
    double clockStart = 0.0;
    // Frames are numbered from 1.
    uint32_t clockFrame = 1;
    uint32_t framesDecoded = 0;
    uint32_t framesSkipped = 0;
};

namespace
{
// Files above this are refused before they are read: no movie of ours comes near it.
constexpr uint64_t kMaxMovieFileBytes = 256ull << 20;
constexpr char kMagic[4] = {'Y', 'M', 'O', 'V'};
constexpr uint32_t kVersion = 1;
// Bits of the flags word that are understood; bit 0 says the movie has an alpha plane.
constexpr uint32_t kKnownFlags = 1;

// The mutex is not recursive: code holding it must not call RestartClock, MakeMovie or anything
// else here that locks it.
struct Process
{
    std::mutex lock;
    // Off until a test resets the control, so that a long-running program keeps no logs.
    bool recording = false;
    // While this is off, BinkWait reports frames as due at once.
    bool clockEnabled = false;
    double clock = 0.0;
    uint32_t skipRequests = 0;
    int32_t openMovies = 0;
    std::vector<BinkStandIn::GotoCall> gotos;
    std::vector<BinkStandIn::VolumeCall> volumes;
    std::vector<BinkStandIn::SoundSystemCall> soundSystem;
    std::vector<std::string> paths;
};

Process& State()
{
    // Made on first use and never deleted, so a movie closed during program exit still finds it.
    static Process* process = new Process;
    return *process;
}

// Reads forward through bytes it does not own. m_at never passes m_size, so m_size - m_at cannot
// wrap; a read that does not fit returns false and moves nothing.
class Cursor
{
public:
    Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool U32(uint32_t& value)
    {
        if (m_size - m_at < 4)
            return false;
        // Assembled byte by byte, which gives little-endian order on any machine and needs no
        // alignment: 01 02 00 00 reads as 513.
        value = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 | uint32_t(m_bytes[m_at + 2]) << 16 |
                uint32_t(m_bytes[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    bool Skip(uint64_t count)
    {
        // Comparing with what is left, and not adding to m_at first, keeps a huge count from
        // overflowing.
        if (count > m_size - m_at)
            return false;
        m_at += static_cast<size_t>(count);
        return true;
    }
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
};

uint32_t ChromaSide(uint32_t side)
{
    // Half the side, rounded up so an odd last column or row is still covered: 5 gives 3, 4 gives
    // 2.
    return (side + 1) / 2;
}

// Makes the current frame due now and counts later frames from it. It takes the process lock
// itself, so the caller must not hold it.
void RestartClock(BinkMovie& movie)
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    movie.data->clockStart = state.clock;
    movie.data->clockFrame = movie.frameNum;
}

uint32_t ClampFrame(const BinkMovie& movie, uint32_t frame)
{
    // Needs frames to be at least 1, which ReadMovie ensures; std::clamp is undefined when the
    // upper bound is below the lower.
    return std::clamp<uint32_t>(frame, 1, movie.frames);
}

BinkMovie* MakeMovie(BinkStandIn::MovieInfo&& info, uint32_t flags)
{
    auto* movie = new (std::nothrow) BinkMovie;
    auto* data = new (std::nothrow) BinkMovieData;
    // Either allocation may have failed alone; deleting the null one does nothing.
    if (!movie || !data)
    {
        delete movie;
        delete data;
        return nullptr;
    }
    data->info = std::move(info);
    // Frame 1 always counts as a key frame and is entered once: listed keys {10, 20} and {1, 10,
    // 20} both give {1, 10, 20}. The order that ReadMovie enforced is kept, and the searches in
    // BinkGetKeyFrame depend on it.
    data->keys.push_back(1);
    for (uint32_t key : data->info.keyFrames)
        if (key != 1)
            data->keys.push_back(key);
    movie->width = data->info.width;
    movie->height = data->info.height;
    movie->frames = data->info.frames;
    movie->frameRate = data->info.frameRate;
    movie->frameRateDiv = data->info.frameRateDiv;
    movie->openFlags = flags;
    movie->numTracks = static_cast<uint32_t>(data->info.trackIds.size());
    // Taken after info has moved into data, so the pointer refers to the lasting vector; it is
    // valid until BinkClose.
    movie->trackIds = data->info.trackIds.data();
    movie->data = data;
    {
        Process& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.openMovies;
        data->clockStart = state.clock;
    }
    return movie;
}

// Writes one plane of the frame at the buffer's pitch; false when the pitch cannot hold a row.
bool WritePlane(const BinkPlaneBuffer& plane, uint32_t width, uint32_t height, uint8_t value)
{
    // A plane without memory is left out and does not count as a failure.
    if (!plane.buffer)
        return true;
    if (plane.bufferPitch < width)
        return false;
    auto* row = static_cast<uint8_t*>(plane.buffer);
    for (uint32_t y = 0; y < height; ++y, row += plane.bufferPitch)
        std::memset(row, value, width);
    return true;
}
}

namespace BinkStandIn
{
// The layout is the tag, eight 32-bit words (version, width, height, frames, rate, rate divisor,
// flags, key count), the key frames, a track count, the track ids, then for each frame a byte
// count and that many bytes. On failure error says why and info may be partly filled; on success
// error is left as it was.
bool ReadMovie(const uint8_t* bytes, size_t size, MovieInfo& info, std::string& error)
{
    info = MovieInfo{};
    if (!bytes || size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
    {
        error = "not a movie file (no YMOV tag)";
        return false;
    }
    Cursor in(bytes + sizeof kMagic, size - sizeof kMagic);
    uint32_t version = 0, flags = 0, keyCount = 0, trackCount = 0;
    if (!in.U32(version) || !in.U32(info.width) || !in.U32(info.height) || !in.U32(info.frames) ||
        !in.U32(info.frameRate) || !in.U32(info.frameRateDiv) || !in.U32(flags) || !in.U32(keyCount))
    {
        error = "the header is cut short";
        return false;
    }
    if (version != kVersion)
    {
        error = "version " + std::to_string(version) + " is not 1";
        return false;
    }
    if (info.width == 0 || info.height == 0 || info.width > kMaxMovieSide || info.height > kMaxMovieSide)
    {
        error = "a size of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                " is outside 1.." + std::to_string(kMaxMovieSide);
        return false;
    }
    if (info.frames == 0 || info.frames > kMaxMovieFrames)
    {
        error = "a frame count of " + std::to_string(info.frames) + " is outside 1.." + std::to_string(kMaxMovieFrames);
        return false;
    }
    if ((flags & ~kKnownFlags) != 0)
    {
        error = "unknown flags";
        return false;
    }
    info.alpha = (flags & 1u) != 0;
    // The count is checked before the resize, so a damaged file cannot ask for a huge allocation.
    // The product is 64-bit because 2^30 keys times 4 would wrap to 0 in 32 bits.
    if (keyCount > info.frames || uint64_t(keyCount) * 4 > in.Left())
    {
        error = "the key-frame count runs past the frames or the file";
        return false;
    }
    info.keyFrames.resize(keyCount);
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        // The result needs no check, as the room for all keys was tested above.
        in.U32(info.keyFrames[i]);
        const uint32_t key = info.keyFrames[i];
        // Keys must rise strictly, so 10, 10 is refused as well as 20, 10.
        if (key == 0 || key > info.frames || (i > 0 && key <= info.keyFrames[i - 1]))
        {
            error = "key frame " + std::to_string(key) + " is out of order or beyond the frame count";
            return false;
        }
    }
    if (!in.U32(trackCount) || trackCount > kMaxMovieTracks || uint64_t(trackCount) * 4 > in.Left())
    {
        error = "the sound-track count runs past the limit or the file";
        return false;
    }
    info.trackIds.resize(trackCount);
    for (uint32_t i = 0; i < trackCount; ++i)
        in.U32(info.trackIds[i]);
    // Frame contents are stepped over, not kept; only their lengths have to fit the file.
    for (uint32_t frame = 1; frame <= info.frames; ++frame)
    {
        uint32_t bytesOfFrame = 0;
        if (!in.U32(bytesOfFrame) || !in.Skip(bytesOfFrame))
        {
            error = "frame " + std::to_string(frame) + " runs past the end of the file";
            return false;
        }
    }
    if (in.Left() != 0)
    {
        error = "bytes after the last frame";
        return false;
    }
    return true;
}

// Each plane gets its own byte so that a mixed-up plane or frame shows. Frame 1 gives 0x01, 0x54,
// 0xAB and 0xFE for planes 0 to 3. Only the low byte of the frame counts, so frame 257 looks like
// frame 1.
uint8_t PlaneByte(uint32_t plane, uint32_t frame)
{
    const auto f = static_cast<uint8_t>(frame);
    switch (plane)
    {
    case 0:
        return f;
    case 1:
        return static_cast<uint8_t>(f ^ 0x55);
    case 2:
        return static_cast<uint8_t>(f ^ 0xAA);
    default:
        return static_cast<uint8_t>(255 - f);
    }
}

namespace Control
{
// Also switches recording on, and nothing here switches it off again. The count of open movies is
// kept, since movies may still be open.
void ResetAll()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.recording = true;
    state.clockEnabled = false;
    state.clock = 0.0;
    state.skipRequests = 0;
    state.gotos.clear();
    state.volumes.clear();
    state.soundSystem.clear();
    state.paths.clear();
}

void SetClockEnabled(bool on)
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.clockEnabled = on;
}

void AdvanceClock(double seconds)
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The reading adds up even while the clock is disabled.
    state.clock += seconds;
}

double Clock()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.clock;
}

void RequestSkips(uint32_t count)
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Replaces what is pending: a request for 3 followed by one for 2 leaves 2.
    state.skipRequests = count;
}

// The bytes may be freed after the call, as the movie keeps only the parsed info. The reason for a
// failure is dropped; ReadMovie gives it.
BinkMovie* OpenFromMemory(const uint8_t* bytes, size_t size, uint32_t flags)
{
    MovieInfo info;
    std::string error;
    if (!ReadMovie(bytes, size, info, error))
        return nullptr;
    return MakeMovie(std::move(info), flags);
}

// The log is copied under the lock, so the caller's list does not change with later calls.
std::vector<GotoCall> GotoLog()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.gotos;
}

std::vector<VolumeCall> VolumeLog()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.volumes;
}

std::vector<SoundSystemCall> SoundSystemLog()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.soundSystem;
}

std::vector<std::string> OpenedPaths()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.paths;
}

void ClearLogs()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.gotos.clear();
    state.volumes.clear();
    state.soundSystem.clear();
    state.paths.clear();
}

int32_t OpenMovieCount()
{
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.openMovies;
}

uint32_t FillSlot(const BinkMovie* movie)
{
    // 0 is also the answer for a null movie, so it does not prove that a slot was chosen.
    return movie && movie->data ? movie->data->fillSlot : 0;
}
}
}

BinkMovie* BinkOpen(const char* path, uint32_t flags)
{
    {
        // Logged before any check, so failed opens are listed too, a null path as empty text. The
        // block releases the lock before MakeMovie needs it.
        Process& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.recording)
            state.paths.emplace_back(path ? path : "");
    }
    if (!path)
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure, and the limit is tested before memory is taken for the file.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxMovieFileBytes)
        return nullptr;
    file.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and is then refused by ReadMovie for its missing tag.
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size))
        return nullptr;
    return BinkStandIn::Control::OpenFromMemory(bytes.data(), bytes.size(), flags);
}

void BinkClose(BinkMovie* movie)
{
    if (!movie)
        return;
    {
        Process& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        --state.openMovies;
    }
    // Frees the track ids with it; registered frame buffers belong to the caller and are left
    // alone.
    delete movie->data;
    delete movie;
}

int32_t BinkPause(BinkMovie* movie, int32_t pause)
{
    if (!movie)
        return 0;
    // The earlier state is needed below: only a change from paused to running restarts the clock,
    // so resuming a running movie does not shift its timing.
    const int32_t was = movie->paused;
    movie->paused = pause ? 1 : 0;
    // Resuming starts the clock again from the frame where it stood.
    if (was && !movie->paused)
        RestartClock(*movie);
    return movie->paused;
}

int32_t BinkSetSoundSystem(BinkSoundOpener opener, uintptr_t parameter)
{
    // The opener runs before the lock is taken, so it may call BinkOpenDirectSound without a
    // deadlock; that call is then logged ahead of this one.
    const int32_t result = opener ? opener(parameter) : 0;
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.recording)
        state.soundSystem.push_back({"BinkSetSoundSystem", parameter, result});
    return result;
}

int32_t BinkOpenDirectSound(uintptr_t soundObject)
{
    // The object is only tested for zero and not otherwise used.
    const int32_t result = soundObject ? 1 : 0;
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.recording)
        state.soundSystem.push_back({"BinkOpenDirectSound", soundObject, result});
    return result;
}

// The volume is logged and nothing in the movie changes.
void BinkSetVolume(BinkMovie* movie, uint32_t trackId, int32_t volume)
{
    if (!movie)
        return;
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.recording)
        state.volumes.push_back({trackId, volume});
}

void BinkGetFrameBuffersInfo(BinkMovie* movie, BinkFrameBuffers* buffers)
{
    if (!movie || !buffers)
        return;
    *buffers = BinkFrameBuffers{};
    buffers->totalFrames = static_cast<int32_t>(kBinkFrameSlots);
    buffers->yAWidth = movie->width;
    buffers->yAHeight = movie->height;
    buffers->cRcBWidth = ChromaSide(movie->width);
    buffers->cRcBHeight = ChromaSide(movie->height);
    // So that the first decode goes into slot 0.
    buffers->frameNum = kBinkFrameSlots - 1;
    // Tells the caller whether an alpha plane has to be allocated along with the other three,
    // which are always wanted.
    const int32_t alpha = movie->data->info.alpha ? 1 : 0;
    for (BinkFrameSlot& slot : buffers->frames)
    {
        slot.yPlane.allocate = 1;
        slot.cRPlane.allocate = 1;
        slot.cBPlane.allocate = 1;
        slot.aPlane.allocate = alpha;
    }
}

void BinkRegisterFrameBuffers(BinkMovie* movie, BinkFrameBuffers* buffers)
{
    if (!movie)
        return;
    // The pointer is kept, not a copy, so the description must stay alive until another or null is
    // registered, or the movie is closed. The fill slot is the one after frameNum, wrapping round:
    // with two slots, frameNum 0 gives 1 and frameNum 1 gives 0.
    movie->data->registered = buffers;
    if (buffers && buffers->totalFrames > 0)
        movie->data->fillSlot = (buffers->frameNum + 1) % std::min<uint32_t>(buffers->totalFrames, kBinkFrameSlots);
}

int32_t BinkDoFrame(BinkMovie* movie)
{
    if (!movie)
        return -1;
    BinkMovieData& data = *movie->data;
    // Counted before the buffers are looked at, so a decode that writes nothing or fails is
    // included.
    ++data.framesDecoded;
    BinkFrameBuffers* buffers = data.registered;
    if (!buffers)
        return 0;
    const BinkFrameSlot& slot = buffers->frames[data.fillSlot];
    const uint32_t w = movie->width, h = movie->height;
    const uint32_t cw = ChromaSide(w), ch = ChromaSide(h);
    const uint32_t frame = movie->frameNum;
    bool written = WritePlane(slot.yPlane, w, h, BinkStandIn::PlaneByte(0, frame));
    // WritePlane stands left of && so that it runs even after an earlier plane failed; one bad
    // pitch makes the result -1 but the other planes are still filled.
    written = WritePlane(slot.cRPlane, cw, ch, BinkStandIn::PlaneByte(1, frame)) && written;
    written = WritePlane(slot.cBPlane, cw, ch, BinkStandIn::PlaneByte(2, frame)) && written;
    if (data.info.alpha)
        written = WritePlane(slot.aPlane, w, h, BinkStandIn::PlaneByte(3, frame)) && written;
    // Tells the caller which slot holds the picture. The fill slot itself moves only on
    // registration, so decoding twice without registering again writes the same slot.
    buffers->frameNum = data.fillSlot;
    return written ? 0 : -1;
}

int32_t BinkShouldSkip(BinkMovie* movie)
{
    if (!movie)
        return 0;
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.skipRequests == 0)
        return 0;
    // One request answers one call, from whichever movie asks first. The position stays put;
    // moving on is up to BinkNextFrame.
    --state.skipRequests;
    ++movie->data->framesSkipped;
    return 1;
}

void BinkNextFrame(BinkMovie* movie)
{
    if (!movie)
        return;
    if (movie->frameNum >= movie->frames)
    {
        movie->frameNum = 1;
        // Playback loops to frame 1. Without a restart the second pass would be timed from the old
        // start, and its frames would all look overdue.
        RestartClock(*movie);
        return;
    }
    ++movie->frameNum;
}

int32_t BinkWait(BinkMovie* movie)
{
    if (!movie)
        return 0;
    Process& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Tested ahead of the pause, so with the clock off even a paused movie is reported as ready.
    if (!state.clockEnabled)
        return 0;
    if (movie->paused)
        return 1;
    if (movie->frameRate == 0 || movie->frameRateDiv == 0)
        return 0;
    const BinkMovieData& data = *movie->data;
    // The due time is counted from the last restart, not summed frame by frame, so rounding does
    // not build up. At 30/1 frames a second, started at 2.0 on frame 1, frame 16 is due at 2.0 +
    // 15 / 30 = 2.5. The min keeps the unsigned difference from wrapping below zero.
    const double due = data.clockStart + double(movie->frameNum - std::min(movie->frameNum, data.clockFrame)) *
                                             double(movie->frameRateDiv) / double(movie->frameRate);
    // A reading within a nanosecond of the due time counts as on time.
    return state.clock + 1e-9 < due ? 1 : 0;
}

void BinkGoto(BinkMovie* movie, uint32_t frame, int32_t flags)
{
    if (!movie)
        return;
    // The position is clamped, so frame 0 becomes 1, but the log below records the number as asked
    // for.
    movie->frameNum = ClampFrame(*movie, frame);
    {
        Process& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.recording)
            state.gotos.push_back({frame, flags});
    }
    // Called after the block above has released the lock, which RestartClock takes again.
    RestartClock(*movie);
}

// Finds the nearest key frame in one direction by binary search, or 0 when there is none. With
// keys {1, 10, 20} and frame 10, searching back gives 10, or 1 when this frame is excluded;
// forward gives 10, or 20 when excluded.
uint32_t BinkGetKeyFrame(BinkMovie* movie, uint32_t frame, int32_t flags)
{
    if (!movie)
        return 0;
    const std::vector<uint32_t>& keys = movie->data->keys;
    const uint32_t at = ClampFrame(*movie, frame);
    const bool notThis = (flags & kBinkKeyNotThisFrame) != 0;
    // Backward is the default and also wins when both direction flags are set.
    const bool forward = (flags & kBinkKeyBackward) == 0 && (flags & kBinkKeyForward) != 0;
    if (forward)
    {
        auto it = notThis ? std::upper_bound(keys.begin(), keys.end(), at) : std::lower_bound(keys.begin(), keys.end(), at);
        return it == keys.end() ? 0 : *it;
    }
    auto it = notThis ? std::lower_bound(keys.begin(), keys.end(), at) : std::upper_bound(keys.begin(), keys.end(), at);
    return it == keys.begin() ? 0 : *(it - 1);
}

void BinkGetSummary(BinkMovie* movie, BinkSummary* summary)
{
    if (!movie || !summary)
        return;
    *summary = BinkSummary{};
    summary->width = movie->width;
    summary->height = movie->height;
    summary->totalFrames = movie->frames;
    summary->frameRate = movie->frameRate;
    summary->frameRateDiv = movie->frameRateDiv;
    // Both counters run from the opening of the movie; seeking and looping do not reset them.
    summary->framesDecoded = movie->data->framesDecoded;
    summary->framesSkipped = movie->data->framesSkipped;
}
