// The stream thread (KitState.h): one thread of the kit reads the waves of stream banks through
// the caller's file callbacks, in steps of an eighth of a second, and queues each step on its
// voice's source, keeping half a second queued ahead of the play position (or what the loopback
// is about to render). A looping wave's queue goes on from its loop start at its loop end. Its
// lock is its own: the update thread never waits for it while it reads.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "platform/fmod/KitState.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace FmodKit
{
struct StreamRec
{
    // Set at the start and read only afterwards.
    FileCallbacks files;
    String fileName;
    uint32_t waveIndex = 0;
    bool loop = false;
    // Under the stream lock.
    uint32_t source = 0;
    bool closing = false;
    bool busy = false;
    bool playing = false;
    bool ended = false;
    bool failed = false;
    bool starving = false;
    // The frames of one step once the thread has read the wave's header (0 before): what the
    // update thread knows of the wave. The thread writes `opened` and `wave` outside the lock
    // while it reads the header, so the update thread never reads those.
    uint32_t stepFrames = 0;
    uint64_t target = 0;
    Deque<uint32_t> queued;
    Deque<uint32_t> queuedFrames;
    uint64_t framesQueued = 0;
    Vector<uint32_t> spare;
    Vector<uint32_t> made;
    // The thread's own.
    bool opened = false;
    void* handle = nullptr;
    void* userData = nullptr;
    WaveInfo wave;
    uint32_t nextFrame = 0;
};

namespace
{
constexpr uint32_t kStreamHeaderRead = kBankHeaderBytes + kBankRecordBytes * kMaxBankWaves;

struct StreamThread
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable progress;
    Vector<StreamRec*>* streams = nullptr;
    std::thread thread;
    bool running = false;
    bool stopping = false;
};

StreamThread& Streams()
{
    static StreamThread* streams = new StreamThread;
    return *streams;
}

ALenum StreamFormat(const WaveInfo& wave)
{
    return wave.channels == 1 ? (wave.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                              : (wave.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
}

uint32_t StreamStepFrames(const WaveInfo& wave)
{
    return std::max<uint32_t>(256, wave.rate / 8);
}

// Takes the buffers the source has played off its queue; the frames queued ahead of the play
// position after that. Under the lock.
uint64_t StreamAhead(StreamRec& stream)
{
    if (!stream.source)
        return 0;
    ALint processed = 0;
    alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && !stream.queued.empty(); ++i)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream.source, 1, &buffer);
        stream.queued.pop_front();
        stream.framesQueued -= stream.queuedFrames.front();
        stream.queuedFrames.pop_front();
        stream.spare.push_back(buffer);
    }
    ALint offset = 0;
    alGetSourcei(stream.source, AL_SAMPLE_OFFSET, &offset);
    return stream.framesQueued > uint64_t(offset) ? stream.framesQueued - uint64_t(offset) : 0;
}

void StreamPlayIfWanted(StreamRec& stream)
{
    if (!stream.source || !stream.playing || stream.framesQueued == 0)
        return;
    ALint state = 0;
    alGetSourcei(stream.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        // A source that ran dry while it was wanted starved; it goes on once audio is queued.
        stream.starving = stream.starving || state == AL_STOPPED;
        alSourcePlay(stream.source);
    }
}

// One step of the thread's work on a stream, outside the lock: the header and the wave's record
// at the first, then the next piece of its samples into `chunk`.
bool StreamRead(StreamRec& stream, Vector<char>& chunk, uint32_t& frames)
{
    const FileCallbacks& files = stream.files;
    frames = 0;
    if (!stream.opened)
    {
        uint32_t size = 0;
        FMOD::Result result = files.open(stream.fileName.c_str(), 0, &size, &stream.handle, &stream.userData);
        RecordFile("open", std::string(stream.fileName), result);
        if (result != FMOD::kOk)
        {
            stream.handle = nullptr;
            KitLog("wave bank \"" + std::string(stream.fileName) + "\" cannot be opened to stream: it plays unheard");
            return false;
        }
        stream.opened = true;
        Vector<char> head(std::min(size, kStreamHeaderRead));
        uint32_t got = 0;
        result = files.seek(stream.handle, 0, stream.userData);
        if (result == FMOD::kOk && !head.empty())
            result = files.read(stream.handle, head.data(), uint32_t(head.size()), &got, stream.userData);
        std::string reason;
        if ((result != FMOD::kOk && result != FMOD::kErrFileEof) || got > head.size() ||
            !ReadBankWave(std::string_view(head.data(), got), size, stream.waveIndex, &stream.wave, &reason))
        {
            KitLog("wave bank \"" + std::string(stream.fileName) + "\" refused: " +
                   (reason.empty() ? std::string("its header cannot be read") : reason));
            return false;
        }
        return true;
    }
    const WaveInfo& wave = stream.wave;
    const uint32_t end = stream.loop ? wave.loopEnd : wave.frames;
    frames = std::min(StreamStepFrames(wave), end - stream.nextFrame);
    const uint32_t bytes = frames * wave.FrameBytes();
    chunk.resize(bytes);
    uint32_t got = 0;
    FMOD::Result result = files.seek(stream.handle, wave.offset + stream.nextFrame * wave.FrameBytes(), stream.userData);
    if (result == FMOD::kOk)
        result = files.read(stream.handle, chunk.data(), bytes, &got, stream.userData);
    if ((result != FMOD::kOk && result != FMOD::kErrFileEof) || got != bytes)
    {
        KitLog("wave bank \"" + std::string(stream.fileName) + "\" ended before its wave " +
               std::to_string(stream.waveIndex) + ": the stream stops");
        frames = 0;
        return false;
    }
    return true;
}

void StreamClose(StreamRec& stream)
{
    if (stream.opened && stream.handle)
        RecordFile("close", std::string(stream.fileName), stream.files.close(stream.handle, stream.userData));
    stream.opened = false;
    stream.handle = nullptr;
}

void StreamFree(StreamRec* stream) noexcept
{
    for (uint32_t& buffer : stream->made)
        alDeleteBuffers(1, &buffer);
    Delete(stream);
}

// The stream the thread serves next: a closing one, one not opened yet, or the one furthest from
// its target. Under the lock.
StreamRec* StreamNext(StreamThread& streams)
{
    StreamRec* best = nullptr;
    uint64_t bestAhead = 0;
    for (StreamRec* stream : *streams.streams)
    {
        if (stream->closing || !stream->opened)
            return stream;
        if (stream->ended || stream->failed)
            continue;
        const uint64_t ahead = StreamAhead(*stream);
        if (ahead < stream->target && (!best || ahead < bestAhead))
        {
            best = stream;
            bestAhead = ahead;
        }
    }
    return best;
}

void StreamLoop()
{
    StreamThread& streams = Streams();
    std::unique_lock<std::mutex> guard(streams.lock);
    Vector<char> chunk;
    while (!streams.stopping)
    {
        StreamRec* stream = StreamNext(streams);
        if (!stream)
        {
            // A device plays on without telling: look again soon while streams play.
            if (streams.streams->empty())
                streams.wake.wait(guard);
            else
                streams.wake.wait_for(guard, std::chrono::milliseconds(20));
            continue;
        }
        if (stream->closing)
        {
            streams.streams->erase(std::find(streams.streams->begin(), streams.streams->end(), stream));
            guard.unlock();
            StreamClose(*stream);
            guard.lock();
            StreamFree(stream);
            streams.progress.notify_all();
            continue;
        }
        stream->busy = true;
        guard.unlock();
        uint32_t frames = 0;
        bool read = false;
        try
        {
            read = StreamRead(*stream, chunk, frames);
        }
        catch (...)
        {
            read = false;
        }
        guard.lock();
        stream->busy = false;
        if (read && !stream->stepFrames)
            stream->stepFrames = StreamStepFrames(stream->wave);
        if (!read)
            stream->failed = true;
        else if (frames == 0)
            stream->target = std::max<uint64_t>(stream->target, stream->wave.rate / 2);
        else if (frames > 0 && !stream->closing && stream->source)
        {
            ALuint buffer = 0;
            if (!stream->spare.empty())
            {
                buffer = stream->spare.back();
                stream->spare.pop_back();
            }
            else
            {
                alGenBuffers(1, &buffer);
                stream->made.push_back(buffer);
            }
            alBufferData(buffer, StreamFormat(stream->wave), chunk.data(), ALsizei(chunk.size()), ALsizei(stream->wave.rate));
            alSourceQueueBuffers(stream->source, 1, &buffer);
            stream->queued.push_back(buffer);
            stream->queuedFrames.push_back(frames);
            stream->framesQueued += frames;
            stream->nextFrame += frames;
            const uint32_t end = stream->loop ? stream->wave.loopEnd : stream->wave.frames;
            if (stream->nextFrame >= end)
            {
                if (stream->loop)
                    stream->nextFrame = stream->wave.loopStart;
                else
                    stream->ended = true;
            }
            StreamPlayIfWanted(*stream);
        }
        streams.progress.notify_all();
    }
}
}

StreamRec* StartStream(const FileCallbacks& files, const String& fileName, int32_t wave, bool loop, uint32_t source)
{
    StreamThread& streams = Streams();
    auto* stream = New<StreamRec>();
    stream->files = files;
    stream->fileName = fileName;
    stream->waveIndex = uint32_t(wave);
    stream->loop = loop;
    stream->source = source;
    std::lock_guard<std::mutex> guard(streams.lock);
    try
    {
        if (!streams.streams)
            streams.streams = New<Vector<StreamRec*>>();
        streams.streams->push_back(stream);
        if (!streams.running)
        {
            streams.stopping = false;
            streams.thread = std::thread(StreamLoop);
            streams.running = true;
        }
    }
    catch (...)
    {
        if (streams.streams)
            streams.streams->erase(std::remove(streams.streams->begin(), streams.streams->end(), stream),
                                   streams.streams->end());
        Delete(stream);
        throw;
    }
    streams.wake.notify_all();
    return stream;
}

void StopStream(StreamRec* stream) noexcept
{
    StreamThread& streams = Streams();
    std::lock_guard<std::mutex> guard(streams.lock);
    if (stream->source)
    {
        alSourceStop(stream->source);
        alSourcei(stream->source, AL_BUFFER, 0);
    }
    stream->source = 0;
    stream->closing = true;
    stream->queued.clear();
    stream->queuedFrames.clear();
    streams.wake.notify_all();
}

void SetStreamPlaying(StreamRec* stream, bool playing)
{
    StreamThread& streams = Streams();
    std::lock_guard<std::mutex> guard(streams.lock);
    stream->playing = playing;
    if (playing)
        StreamPlayIfWanted(*stream);
    else if (stream->source)
        alSourcePause(stream->source);
}

void WaitStreamAhead(StreamRec* stream, uint64_t frames)
{
    StreamThread& streams = Streams();
    std::unique_lock<std::mutex> guard(streams.lock);
    stream->target = std::max(stream->target, frames + stream->stepFrames);
    streams.wake.notify_all();
    streams.progress.wait(guard, [&] {
        return stream->closing || stream->failed || stream->ended ||
               (stream->stepFrames && StreamAhead(*stream) >= frames);
    });
    StreamPlayIfWanted(*stream);
}

bool StreamStarving(StreamRec* stream)
{
    StreamThread& streams = Streams();
    std::lock_guard<std::mutex> guard(streams.lock);
    return stream->starving;
}

void StopStreamThread() noexcept
{
    StreamThread& streams = Streams();
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(streams.lock);
        if (!streams.running)
            return;
        streams.stopping = true;
        streams.wake.notify_all();
        thread = std::move(streams.thread);
    }
    thread.join();
    std::lock_guard<std::mutex> guard(streams.lock);
    for (StreamRec* stream : *streams.streams)
    {
        StreamClose(*stream);
        StreamFree(stream);
    }
    Delete(streams.streams);
    streams.streams = nullptr;
    streams.running = false;
    streams.stopping = false;
}
}
