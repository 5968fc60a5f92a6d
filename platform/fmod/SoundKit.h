#pragma once
// The sound kit, headless: the event system and the low-level system under it as the audio
// renderer and its content objects call them (start-up settings, the file system callbacks,
// projects, groups, categories, events and their parameters, reverb presets, channel groups,
// channels, sounds and the SFX reverb DSP), shaped as the callers use them and no larger.
//
// Left out: nothing is mixed, decoded or heard. There is no output device; the machine the kit
// pretends to run on (driver name, capabilities, speaker mode, version, the answers of the init
// attempts) is set by tests (StandIn.h). Events keep a play position in simulated time, their
// levels and 3D attributes, and report state and audibility by fixed rules (below).
//
// Data: a project is a text file of our own ("name.fev", layout in ProjectFile.h, written by
// tools/fixtures/SoundProjectWriter.h); its wave banks "name.fsb" are plain files whose bytes are
// read (and counted, not kept) when their events' data is loaded, or by the stream reader. Both
// are read only through the file callbacks installed with System::setFileSystem, never from disk
// directly. Text pointers handed out (names, text properties) stay valid while their project is
// loaded.
//
// Time advances only in EventSystem::update and System::update, by the delta handed to
// EventSystem::setUpdateDelta before the update (0 when none was handed; the delta is used once).
// A started event advances while neither it, its category chain nor the master channel group is
// paused: a one-shot ends at its entry's length, a loop wraps, a non-immediate stop fades over the
// instance's fade-out time (property 37) and then ends, an immediate stop ends at once.
// A non-blocking fetch answers an instance that is loading until the next update.
//
// State bits: ready or loading; playing from start to end, including the fade-out; channels active
// while playing and audible (with init flag kInitVolume0Virtual an audibility of 0 is not audible);
// error and starving only when a test sets them. Audibility = instance volume x the category
// chain's volumes x the distance gain x (1 - direct occlusion) x the fade-in and fade-out ramps.
// Distance gain (3D events, mode bit kMode3D, to listener 0): custom rolloff (kRolloffCustom)
// falls linearly from 1 at distance 0 to 0 at the instance's maximum distance; linear rolloff
// (kRolloffLinear) is 1 up to the minimum distance and falls linearly to 0 at the maximum; any
// other is inverse: minimum / distance from the minimum distance on, held at the maximum distance.
//
// Handles are pointers to cells that never move or go away; each carries a slot and a generation,
// so that after the release of its project, its event data or the system, a handle answers
// kErrInvalidHandle and nothing freed is touched. Every allocation of the kit goes through the
// callbacks given to FMOD_Memory_Initialize (malloc and free without them).
//
// Threads: one lock guards the kit's state; any thread may call. Loads read synchronously on the
// calling thread. The stream reader, a thread of the kit that is off by default (StandIn.h), reads
// the banks of started stream events through the file callbacks while other threads work.

#include <cstdint>

namespace FMOD
{
using Result = int32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kErrFileEof = 22;
inline constexpr Result kErrFileNotFound = 23;
inline constexpr Result kErrInvalidParam = 37;
// The output cannot create its buffer in this speaker mode.
inline constexpr Result kErrOutputCreateBuffer = 57;
// The kit's own codes.
inline constexpr Result kErrInvalidHandle = 100;
// A project or bank whose bytes do not hold together (or a bank name that is no plain file name).
inline constexpr Result kErrFileBad = 101;
// No project, group, event, category, parameter, property or preset of that name or index.
inline constexpr Result kErrNotFound = 102;
// The event system is not initialised, or its low-level system is used before init.
inline constexpr Result kErrUninitialized = 103;
// The allocation callback refused, or a handle table is full.
inline constexpr Result kErrMemory = 104;
// No output device: the failure switch names "sound".
inline constexpr Result kErrNoOutput = 105;
// Already there: a second event system, a second init, a project of the same name, memory
// callbacks changed while blocks are live.
inline constexpr Result kErrInUse = 106;
// A start refused because the event's maximum playbacks are playing (only when a test asks).
inline constexpr Result kErrMaxPlaybacks = 107;
// Fetching or starting an event whose data is still loading is fine; starting an event fetched
// for information only is not.
inline constexpr Result kErrInfoOnly = 108;

// Event state bits.
inline constexpr uint32_t kStateReady = 0x1;
inline constexpr uint32_t kStateLoading = 0x2;
inline constexpr uint32_t kStateError = 0x4;
inline constexpr uint32_t kStatePlaying = 0x8;
inline constexpr uint32_t kStateChannelsActive = 0x10;
inline constexpr uint32_t kStateStarving = 0x40;

// Fetch modes.
inline constexpr uint32_t kModeBlocking = 0;
inline constexpr uint32_t kModeNonBlocking = 1;
inline constexpr uint32_t kModeInfoOnly = 4;

// Init flags of EventSystem::init.
inline constexpr uint32_t kInitSoftwareOcclusion = 0x8;
inline constexpr uint32_t kInitVolume0Virtual = 0x80;

// Speaker modes.
inline constexpr int32_t kSpeakerRaw = 0;
inline constexpr int32_t kSpeakerMono = 1;
inline constexpr int32_t kSpeakerStereo = 2;
inline constexpr int32_t kSpeakerQuad = 3;
inline constexpr int32_t kSpeakerSurround = 4;
inline constexpr int32_t kSpeaker5Point1 = 5;
inline constexpr int32_t kSpeaker7Point1 = 6;
inline constexpr int32_t kSpeakerProLogic = 7;

// Driver capability bits.
inline constexpr uint32_t kCapsHardwareEmulated = 0x2;

// Software formats and resamplers.
inline constexpr int32_t kFormatPcm16 = 2;
inline constexpr int32_t kFormatPcmFloat = 5;
inline constexpr int32_t kResamplerLinear = 1;
inline constexpr int32_t kResamplerCubic = 2;

// Output types.
inline constexpr int32_t kOutputDirectSound = 6;

// Time units.
inline constexpr uint32_t kTimeUnitMs = 1;
inline constexpr uint32_t kTimeUnitRawBytes = 8;

// Resource kinds of EventGroup::loadEventData.
inline constexpr int32_t kResourceStreamsAndSamples = 0;
inline constexpr int32_t kResourceSamples = 2;

// DSP types and the SFX reverb's parameters, in parameter order.
inline constexpr int32_t kDspSfxReverb = 18;
enum SfxReverbParameter : int32_t
{
    kSfxDryLevel,
    kSfxRoom,
    kSfxRoomHF,
    kSfxRoomRolloffFactor,
    kSfxDecayTime,
    kSfxDecayHFRatio,
    kSfxReflectionsLevel,
    kSfxReflectionsDelay,
    kSfxReverbLevel,
    kSfxReverbDelay,
    kSfxDiffusion,
    kSfxDensity,
    kSfxHFReference,
    kSfxRoomLF,
    kSfxLFReference,
    kSfxParameterCount
};

// Event property indexes (0 to kPropertyCount - 1). Index 0 is text (const char*), the ones
// listed as integers are int32_t, every other one is a float.
enum EventProperty : int32_t
{
    kPropName = 0,
    kPropVolume = 1,
    kPropPitch = 3,
    kPropPriority = 11,           // integer
    kPropMaxPlaybacks = 12,       // integer
    kPropMaxPlaybacksBehavior = 13, // integer
    kPropMode = 14,               // integer: kMode2D or kMode3D
    kPropIgnoreGeometry = 15,     // integer
    kPropRolloff = 16,            // integer: kRolloff... flags
    kPropMinDistance = 17,
    kPropMaxDistance = 18,
    kPropPositionMode = 19,       // integer: kPositionHeadRelative or kPositionWorldRelative
    kPropConeInsideAngle = 20,
    kPropConeOutsideAngle = 21,
    kPropConeOutsideVolume = 22,
    kPropPanLevel = 25,
    kPropReverbWetLevel = 34,
    kPropFadeIn = 36,             // integer, ms
    kPropFadeOut = 37,            // integer, ms
    kPropSpawnIntensity = 43,     // integer
    kPropertyCount = 44
};
inline constexpr int32_t kMode2D = 0x8;
inline constexpr int32_t kMode3D = 0x10;
inline constexpr int32_t kRolloffInverse = 0x100000;
inline constexpr int32_t kRolloffLinear = 0x200000;
inline constexpr int32_t kRolloffCustom = 0x4000000;
inline constexpr int32_t kPositionHeadRelative = 0x40000;
inline constexpr int32_t kPositionWorldRelative = 0x80000;

// Whether a property index holds an integer (else a float; index 0 text).
bool IsIntegerProperty(int32_t index);

// Event callback types.
inline constexpr int32_t kCallbackSoundDefSelectIndex = 10;

struct Vector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A reverb preset and a system reverb instance (instance 0 to 3).
struct ReverbProperties
{
    int32_t instance = 0;
    int32_t environment = -1;
    float environmentSize = 7.5f;
    float environmentDiffusion = 1.0f;
    int32_t room = -10000;
    int32_t roomHF = -10000;
    int32_t roomLF = 0;
    float decayTime = 1.0f;
    float decayHFRatio = 1.0f;
    float decayLFRatio = 1.0f;
    int32_t reflections = -2602;
    float reflectionsDelay = 0.007f;
    int32_t reverb = 200;
    float reverbDelay = 0.011f;
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionHF = -5.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
    uint32_t flags = 0x33F;
};
inline constexpr int kReverbPropertyFields = 25;
static_assert(sizeof(ReverbProperties) == 4 * kReverbPropertyFields);

// The send levels of an event's channels into the four reverb instances.
struct ChannelReverbProperties
{
    int32_t direct = 0;
    int32_t directHF = 0;
    int32_t room = 0;
    int32_t roomHF = 0;
    int32_t obstruction = 0;
    float obstructionLFRatio = 0.0f;
    int32_t occlusion = 0;
    float occlusionLFRatio = 0.0f;
    float occlusionRoomRatio = 0.0f;
    float occlusionDirectRatio = 0.0f;
    int32_t exclusion = 0;
    float exclusionLFRatio = 0.0f;
    int32_t outsideVolumeHF = 0;
    float dopplerFactor = 0.0f;
    float rolloffFactor = 0.0f;
    float roomRolloffFactor = 0.0f;
    float airAbsorptionFactor = 0.0f;
    // Bits 0 to 2: the automatic room, room HF and direct levels; bits 4 to 7: instances 0 to 3.
    uint32_t flags = 0;
    uint32_t connectionPoint = 0;
};
static_assert(sizeof(ChannelReverbProperties) == 76);
inline constexpr uint32_t kChannelReverbInstance0 = 0x10;

struct AdvancedSettings
{
    int32_t size = 68;
    int32_t maxMPEGCodecs = 0;
    int32_t maxADPCMCodecs = 0;
    int32_t maxOtherCodecs = 0;
    int32_t maxPCMCodecs = 0;
    int32_t asioChannels = 0;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    float hrtfMinAngle = 0.0f;
    float hrtfMaxAngle = 0.0f;
    float hrtfFrequency = 0.0f;
    float vol0VirtualVolume = 0.0f;
    int32_t eventQueueSize = 0;
    uint32_t defaultDecodeBufferSize = 0; // ms
    int32_t profilePort = 0;
    uint32_t geometryMaxFadeTime = 0;
    int32_t maxSpectrumWaveDataBuffers = 0;
};
static_assert(sizeof(AdvancedSettings) == 68);

// A user property's value. Text points into the project (valid while it is loaded).
struct PropertyValue
{
    int32_t type = 0; // 0 integer, 1 float, 2 text
    int32_t integer = 0;
    float number = 0.0f;
    const char* text = nullptr;
};

struct EventInfo
{
    float audibility = 0.0f;
    int32_t instances = 0;       // live instances of the event
    int32_t instancesActive = 0; // of them playing
    uint32_t positionMs = 0;
    int32_t lengthMs = 0;        // the first entry's; -1 for a looping first entry
    int32_t channelsPlaying = 0;
};

struct WaveBankInfo
{
    char name[256] = {};
    int32_t stream = 0; // 1 for a stream bank
    int32_t streamsInUse = 0;
    uint32_t streamMemory = 0;
    uint32_t sampleMemory = 0;
};

struct EventSystemInfo
{
    int32_t events = 0;
    int32_t instances = 0;
    int32_t playing = 0;
    // In: room in waveBanks; out: every bank's info up to that room.
    int32_t maxWaveBanks = 0;
    WaveBankInfo* waveBanks = nullptr;
    // Out: the number of loaded banks (may exceed maxWaveBanks).
    int32_t waveBankCount = 0;
};

class Event;
class EventCategory;
class EventGroup;
class EventParameter;
class EventProject;
class ChannelGroup;
class Channel;
class Sound;
class DSP;
class System;

using EventCallback = Result (*)(Event* event, int32_t type, void* parameter1, void* parameter2, void* userData);
// Open answers the file's size, a handle and the user data passed to the other three.
using FileOpenCallback = Result (*)(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
using FileCloseCallback = Result (*)(void* handle, void* userData);
using FileReadCallback = Result (*)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
using FileSeekCallback = Result (*)(void* handle, uint32_t position, void* userData);

using MemoryAllocCallback = void* (*)(uint32_t size, uint32_t type, const char* source);
using MemoryReallocCallback = void* (*)(void* block, uint32_t size, uint32_t type, const char* source);
using MemoryFreeCallback = void (*)(void* block, uint32_t type, const char* source);
}

namespace FmodKit
{
struct Cells;
}

// Handle classes: no state of their own (a handle is a cell; its object lives in the kit).
#define QM_FMOD_HANDLE_CLASS(Name)                                                                  \
private:                                                                                           \
    friend struct ::FmodKit::Cells;                                                                \
    Name() = default;                                                                              \
                                                                                                   \
public:                                                                                            \
    Name(const Name&) = delete;                                                                    \
    Name& operator=(const Name&) = delete;

namespace FMOD
{
class System
{
    QM_FMOD_HANDLE_CLASS(System)
    Result setOutput(int32_t outputType);
    // An opaque non-null token after a successful setOutput; null before.
    Result getOutputHandle(void** handle);
    Result setSpeakerMode(int32_t speakerMode);
    Result getSpeakerMode(int32_t* speakerMode);
    Result setSoftwareFormat(int32_t sampleRate, int32_t format, int32_t outputChannels, int32_t inputChannels, int32_t resampler);
    Result setSoftwareChannels(int32_t channels);
    Result setDSPBufferSize(uint32_t bufferLength, int32_t bufferCount);
    Result setStreamBufferSize(uint32_t size, uint32_t timeUnit);
    Result setAdvancedSettings(AdvancedSettings* settings);
    // blockAlign -1: no alignment.
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek, int32_t blockAlign);
    Result getDriverCaps(int32_t driver, uint32_t* caps, int32_t* speakerMode);
    Result getDriverInfo(int32_t driver, char* name, int32_t nameLength);
    // All four figures 0: nothing is mixed.
    Result getCPUUsage(float* dsp, float* stream, float* update, float* total);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSPByType(int32_t type, DSP** dsp);
    // The system reverb instance named by properties->instance (0 to 3).
    Result setReverbProperties(const ReverbProperties* properties);
    Result getReverbProperties(ReverbProperties* properties);
    Result update();
};

class EventSystem
{
    QM_FMOD_HANDLE_CLASS(EventSystem)
    Result init(int32_t maxChannels, uint32_t flags, void* driverData, uint32_t eventFlags);
    // Releases every project, channel group and DSP and the system: every handle goes stale.
    Result release();
    Result getSystemObject(System** system);
    Result getVersion(uint32_t* version);
    Result setPluginPath(const char* path);
    Result load(const char* name, void* loadInfo, EventProject** project);
    Result getProject(const char* name, EventProject** project);
    // "project/group/.../event".
    Result getEvent(const char* path, uint32_t mode, Event** event);
    Result getNumCategories(int32_t* count);
    Result getCategoryByIndex(int32_t index, EventCategory** category);
    // A "/"-separated path from the top level, or else the first category of that name anywhere.
    Result getCategory(const char* name, EventCategory** category);
    Result getNumReverbPresets(int32_t* count);
    Result getReverbPreset(const char* name, ReverbProperties* properties, int32_t* index);
    Result getReverbPresetByIndex(int32_t index, ReverbProperties* properties, const char** name);
    // Listener 0 only; a null vector is left as it was.
    Result set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up);
    Result get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    Result getInfo(EventSystemInfo* info);
    // The stand-in's clock: the seconds the next update advances (no real clock runs headless).
    Result setUpdateDelta(float seconds);
    Result update();
};

class EventProject
{
    QM_FMOD_HANDLE_CLASS(EventProject)
    Result release();
    Result getInfo(int32_t* index, const char** name);
    Result getNumGroups(int32_t* count);
    Result getGroupByIndex(int32_t index, bool cacheEvents, EventGroup** group);
    // A "/"-separated group path.
    Result getGroup(const char* path, bool cacheEvents, EventGroup** group);
    // "group/.../event".
    Result getEvent(const char* path, uint32_t mode, Event** event);
    // The bytes of its loaded wave data plus its project file.
    Result getMemoryUsed(uint32_t* bytes);
};

class EventGroup
{
    QM_FMOD_HANDLE_CLASS(EventGroup)
    Result getInfo(int32_t* index, const char** name);
    Result getParentGroup(EventGroup** group);
    Result getParentProject(EventProject** project);
    Result getNumGroups(int32_t* count);
    Result getGroupByIndex(int32_t index, bool cacheEvents, EventGroup** group);
    Result getGroup(const char* name, bool cacheEvents, EventGroup** group);
    Result getNumEvents(int32_t* count);
    Result getEventByIndex(int32_t index, uint32_t mode, Event** event);
    Result getEvent(const char* name, uint32_t mode, Event** event);
    Result getProperty(const char* name, PropertyValue* value);
    // Reads the wave banks of the events of this group and its sub-groups.
    Result loadEventData(int32_t resource, uint32_t mode);
    // With an event: releases that instance. Without: releases every instance of the group's
    // events (and its sub-groups') and unloads the banks no loaded event data needs.
    Result freeEventData(Event* event, bool waitUntilReady);
};

class EventCategory
{
    QM_FMOD_HANDLE_CLASS(EventCategory)
    Result getInfo(int32_t* index, const char** name);
    Result getParentCategory(EventCategory** category);
    Result getNumCategories(int32_t* count);
    Result getCategoryByIndex(int32_t index, EventCategory** category);
    Result getCategory(const char* name, EventCategory** category);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
};

class Event
{
    QM_FMOD_HANDLE_CLASS(Event)
    Result start();
    Result stop(bool immediate);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result getState(uint32_t* state);
    // A null vector is left as it was.
    Result set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation);
    Result get3DAttributes(Vector* position, Vector* velocity, Vector* orientation);
    Result set3DOcclusion(float direct, float reverb);
    Result get3DOcclusion(float* direct, float* reverb);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    // Raw pitch units.
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    Result getNumParameters(int32_t* count);
    Result getParameter(const char* name, EventParameter** parameter);
    Result getParameterByIndex(int32_t index, EventParameter** parameter);
    Result getNumProperties(int32_t* count);
    // value points at an int32_t, a float or (index 0) a const char*, by the index's type.
    // thisInstance false reads or writes the event's authored values.
    Result setPropertyByIndex(int32_t index, const void* value, bool thisInstance = true);
    Result getPropertyByIndex(int32_t index, void* value, bool thisInstance = true);
    // A user property by name.
    Result getProperty(const char* name, PropertyValue* value, bool thisInstance = true);
    Result getInfo(int32_t* index, const char** name, EventInfo* info);
    Result getCategory(EventCategory** category);
    Result getChannelGroup(ChannelGroup** group);
    Result getParentGroup(EventGroup** group);
    // Null removes it. Type kCallbackSoundDefSelectIndex asks, at each start, which entry to
    // play: parameter1 is the entry count (int32_t*), parameter2 the answer (int32_t*).
    Result setCallback(EventCallback callback, void* userData);
    Result setReverbProperties(const ChannelReverbProperties* properties);
    Result getReverbProperties(ChannelReverbProperties* properties);
};

class EventParameter
{
    QM_FMOD_HANDLE_CLASS(EventParameter)
    Result getInfo(int32_t* index, const char** name);
    Result getRange(float* minimum, float* maximum);
    // The value it moves toward at its seek speed (per simulated second; 0: at once).
    Result setValue(float value);
    // Where it is now.
    Result getValue(float* value);
    Result setVelocity(float velocity);
    Result getVelocity(float* velocity);
    Result setSeekSpeed(float speed);
    Result getSeekSpeed(float* speed);
};

class ChannelGroup
{
    QM_FMOD_HANDLE_CLASS(ChannelGroup)
    Result release();
    Result getName(char* name, int32_t nameLength);
    Result addGroup(ChannelGroup* group);
    Result getNumGroups(int32_t* count);
    Result getGroup(int32_t index, ChannelGroup** group);
    Result getNumChannels(int32_t* count);
    Result getChannel(int32_t index, Channel** channel);
    Result addDSP(DSP* dsp);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
};

class Channel
{
    QM_FMOD_HANDLE_CLASS(Channel)
    Result getPosition(uint32_t* position, uint32_t timeUnit);
    Result setPosition(uint32_t position, uint32_t timeUnit);
    Result getCurrentSound(Sound** sound);
    Result isPlaying(bool* playing);
};

class Sound
{
    QM_FMOD_HANDLE_CLASS(Sound)
    Result getLength(uint32_t* length, uint32_t timeUnit);
    Result getNumSyncPoints(int32_t* count);
    Result getSyncPointOffset(int32_t index, uint32_t* offset, uint32_t timeUnit);
};

class DSP
{
    QM_FMOD_HANDLE_CLASS(DSP)
    Result release();
    Result getType(int32_t* type);
    Result getNumParameters(int32_t* count);
    Result setParameter(int32_t index, float value);
    Result getParameter(int32_t index, float* value);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
};
}

#undef QM_FMOD_HANDLE_CLASS

// Installs the kit's allocator: no pool (poolMemory null, poolLength 0), or the kit's own malloc
// when all three callbacks are null. Refused while kit blocks are live.
FMOD::Result FMOD_Memory_Initialize(void* poolMemory, int32_t poolLength, FMOD::MemoryAllocCallback alloc,
                                    FMOD::MemoryReallocCallback realloc, FMOD::MemoryFreeCallback free,
                                    uint32_t typeFlags);
// The bytes the kit holds now and the most it held.
FMOD::Result FMOD_Memory_GetStats(int32_t* currentAllocated, int32_t* maxAllocated);
// One event system per process; fails with kErrNoOutput when the failure switch names "sound".
FMOD::Result FMOD_EventSystem_Create(FMOD::EventSystem** eventSystem);
