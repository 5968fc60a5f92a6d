#pragma once
// The movie decoder, headless: what the engine's movie player calls of the real decoder library
// (open and close a movie, pause, sound output and per-track volume, the frame-buffer description
// and registration, decoding a frame into the registered planes, skipping, advancing, waiting for
// the next frame's time, seeking, key-frame queries and the playback summary), shaped as the
// player calls it and no larger.
//
// Left out: the codec and audio output. A movie here is read from a small binary file of our own
// (below); the planes of each frame are generated from its number (Y = frame number, cR = frame
// number ^ 0x55, cB = frame number ^ 0xAA, alpha = 255 - frame number, all modulo 256), so that
// callers can check what was decoded where. Sound calls are only recorded (StandIn.h). Time is a
// virtual clock that tests advance; by default it is always time for the next frame. Everything
// is deterministic; nothing touches a device or the working folder.
//
// Frames are numbered from 1 to the frame count; frame 1 is always a key frame, listed or not.
// Frame numbers given below 1 count as 1 and above the count as the last frame.
//
// The movie file ("YMOV", version 1), little-endian:
//   char[4] "YMOV", u32 version (1), u32 width, u32 height (each 1..kMaxMovieSide),
//   u32 frame count (1..kMaxMovieFrames), u32 frame rate, u32 frame-rate divisor (either may be 0;
//   such a movie has no length), u32 flags (bit 0: the movie has an alpha plane),
//   u32 key-frame count, that many u32 key frames (strictly increasing, each 1..frame count),
//   u32 sound-track count (at most kMaxMovieTracks), that many u32 track ids,
//   per frame: u32 byte count and that many bytes of frame data (opaque here).
// A short file, counts or sizes beyond the file or the limits, key frames out of order or beyond
// the frame count, an unknown version or flag, and bytes after the last frame all fail BinkOpen.
//
// A handle is used by one thread at a time; the process-wide state (clock, skip requests, logs)
// is locked.

#include <cstdint>

inline constexpr uint32_t kMaxMovieSide = 8192;
inline constexpr uint32_t kMaxMovieFrames = 1u << 20;
inline constexpr uint32_t kMaxMovieTracks = 16;

// BinkOpen flags are accepted and kept; none changes what is read.
// BinkGetKeyFrame flags: search forward (at or after), backward (at or before), and leave out
// the frame asked about itself.
inline constexpr uint32_t kBinkKeyForward = 1;
inline constexpr uint32_t kBinkKeyBackward = 2;
inline constexpr uint32_t kBinkKeyNotThisFrame = 128;
// BinkGoto flags: 0 lands exactly on the frame; kBinkGotoQuick as well (no frames in between are
// decoded in either case here).
inline constexpr uint32_t kBinkGotoQuick = 2;

struct BinkMovieData;

// The open movie, as the player reads it.
struct BinkMovie
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    // The frame the next BinkDoFrame decodes (1..frames).
    uint32_t frameNum = 1;
    uint32_t frameRate = 0;
    uint32_t frameRateDiv = 0;
    uint32_t openFlags = 0;
    int32_t paused = 0;
    uint32_t numTracks = 0;
    // numTracks ids.
    const uint32_t* trackIds = nullptr;
    // The decoder's own state.
    BinkMovieData* data = nullptr;
};

// One plane of one frame slot: whether the caller must supply it, and the buffer and row pitch
// the caller registered (bytes are written only within width x height at that pitch).
struct BinkPlaneBuffer
{
    int32_t allocate = 0;
    void* buffer = nullptr;
    uint32_t bufferPitch = 0;
};

struct BinkFrameSlot
{
    BinkPlaneBuffer yPlane;
    BinkPlaneBuffer cRPlane;
    BinkPlaneBuffer cBPlane;
    BinkPlaneBuffer aPlane;
};

inline constexpr uint32_t kBinkFrameSlots = 2;

// The frame-buffer description. The current slot holds the last decoded frame; the next decode
// after a registration goes into the slot after it (StandIn.h: FillSlot).
struct BinkFrameBuffers
{
    int32_t totalFrames = 0;
    uint32_t yAWidth = 0;
    uint32_t yAHeight = 0;
    uint32_t cRcBWidth = 0;
    uint32_t cRcBHeight = 0;
    uint32_t frameNum = 0;
    BinkFrameSlot frames[kBinkFrameSlots];
};

struct BinkSummary
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t totalFrames = 0;
    uint32_t frameRate = 0;
    uint32_t frameRateDiv = 0;
    uint32_t framesDecoded = 0;
    uint32_t framesSkipped = 0;
};

// The sound-output opener that BinkSetSoundSystem installs, with the caller's parameter.
using BinkSoundOpener = int32_t (*)(uintptr_t parameter);

// Opens the movie file at a full path (narrow, as the file system names it); null for a missing
// or malformed file. Never changes the working folder.
BinkMovie* BinkOpen(const char* path, uint32_t flags);
void BinkClose(BinkMovie* movie);
// Non-zero pauses, zero resumes; returns the new state.
int32_t BinkPause(BinkMovie* movie, int32_t pause);
// Installs the sound output for movies opened afterwards; the opener's result (0 for none).
int32_t BinkSetSoundSystem(BinkSoundOpener opener, uintptr_t parameter);
// The direct-sound opener: succeeds (1) for a non-null sound object.
int32_t BinkOpenDirectSound(uintptr_t soundObject);
// Volume 0..0x10000 of one sound track (recorded).
void BinkSetVolume(BinkMovie* movie, uint32_t trackId, int32_t volume);
void BinkGetFrameBuffersInfo(BinkMovie* movie, BinkFrameBuffers* buffers);
void BinkRegisterFrameBuffers(BinkMovie* movie, BinkFrameBuffers* buffers);
// Decodes the current frame into the registered buffers of the fill slot; 0 on success.
int32_t BinkDoFrame(BinkMovie* movie);
// Non-zero while the decoder wants a frame dropped (StandIn.h: RequestSkips).
int32_t BinkShouldSkip(BinkMovie* movie);
// Moves to the next frame; after the last comes frame 1.
void BinkNextFrame(BinkMovie* movie);
// Non-zero when it is not yet time for the current frame.
int32_t BinkWait(BinkMovie* movie);
void BinkGoto(BinkMovie* movie, uint32_t frame, int32_t flags);
// The key frame found from `frame` by the flags above; 0 when there is none.
uint32_t BinkGetKeyFrame(BinkMovie* movie, uint32_t frame, int32_t flags);
void BinkGetSummary(BinkMovie* movie, BinkSummary* summary);
