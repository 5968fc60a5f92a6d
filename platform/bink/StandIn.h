#pragma once
// The test control of the headless movie decoder (Bink.h): the virtual clock, skip requests, the
// logs of seeks, volumes and sound-system calls, and the paths opened. Tests steer and inspect the
// decoder through it; engine code never uses it. Process-wide and safe to call from any thread.

#include "platform/bink/Bink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BinkStandIn
{
struct GotoCall
{
    uint32_t frame = 0;
    int32_t flags = 0;
};

struct VolumeCall
{
    uint32_t trackId = 0;
    int32_t volume = 0;
};

struct SoundSystemCall
{
    // "BinkSetSoundSystem" or "BinkOpenDirectSound".
    std::string name;
    uintptr_t parameter = 0;
    int32_t result = 0;
};

// A movie file read into memory: what BinkOpen keeps of it.
struct MovieInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    uint32_t frameRate = 0;
    uint32_t frameRateDiv = 0;
    bool alpha = false;
    std::vector<uint32_t> keyFrames;
    std::vector<uint32_t> trackIds;
};

// Reads a movie file's bytes; false with the reason in `error` when they do not hold together.
bool ReadMovie(const uint8_t* bytes, size_t size, MovieInfo& info, std::string& error);

// The byte a plane holds for a frame (plane 0 Y, 1 cR, 2 cB, 3 alpha).
uint8_t PlaneByte(uint32_t plane, uint32_t frame);

namespace Control
{
// Forgets the logs, the skip requests and the sound system, and puts the clock back to "always
// time" at 0. Open movies stay open. The logs are kept from the first reset on (a program that
// never calls this keeps none).
void ResetAll();

// ---- Clock: off, every BinkWait says it is time. On, a movie's frame n is due (n - m) x divisor
// / rate seconds after the clock reading at which it was opened, resumed or sent to frame m.
void SetClockEnabled(bool on);
void AdvanceClock(double seconds);
double Clock();

// The next `count` BinkShouldSkip calls answer non-zero.
void RequestSkips(uint32_t count);

// Opens a movie from bytes as BinkOpen does from a file (the fuzz target's way in).
BinkMovie* OpenFromMemory(const uint8_t* bytes, size_t size, uint32_t flags);

std::vector<GotoCall> GotoLog();
std::vector<VolumeCall> VolumeLog();
std::vector<SoundSystemCall> SoundSystemLog();
// Every path BinkOpen was asked for, in order, opened or not.
std::vector<std::string> OpenedPaths();
void ClearLogs();
// Movies opened and not yet closed.
int32_t OpenMovieCount();
// The slot the next BinkDoFrame writes (from the last registration).
uint32_t FillSlot(const BinkMovie* movie);
}
}
