// The sound kit's output (KitState.h): what the events play, mixed by OpenAL Soft. Each playing
// channel is a source, each sample wave a buffer, each stream a buffer queue the stream thread
// fills. The kit's state drives the sources at every update: the level gain (volume, category
// chain, occlusion, fades) as AL_GAIN, the raw pitch as AL_PITCH, 3D positions with OpenAL's own
// distance models for the event's rolloff, pause, loops with their points, and the reverb sends to
// EFX effect slots played by the SFX reverb DSPs.
//
// The device is the system's default; with QM_AUDIO_CAPTURE=<file>, or when a test asks, OpenAL
// Soft's loopback device instead, which the updates render by the time they advance (so that what
// is heard follows the kit's clock sample for sample) and which may be written to a WAV file with
// a cue at each event's start and stop.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "platform/fmod/KitState.h"

#include "platform/win32/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FmodKit
{
namespace
{
// One send per EFX slot: the context asks for this many auxiliary sends, and reverb instances,
// slots and each voice's send levels are all indexed from 0 to this number less one.
constexpr int32_t kOutputSends = 4;
// Bounds the memory a long capture takes for its cues. Once the list is this long, OutputCue drops
// further labels while the samples go on being written.
constexpr size_t kOutputMaxCues = 100000;
// The most frames rendered in one call, which bounds the mixing vectors however large the time
// step is.
constexpr int32_t kOutputRenderBlock = 4096;

// A label tied to a frame of the capture, held in memory until CloseOutput, since the cue chunks
// can only follow the last sample.
struct OutputCueRec
{
    uint64_t frame = 0;
    String label;
};

// One EFX slot and its effect, with a copy of what they were last told, so that OutputSyncSlots
// calls OpenAL only on a change.
struct SlotState
{
    uint32_t slot = 0;
    uint32_t effect = 0;
    // The DSP parameters and bypass last given to the slot.
    float parameters[FMOD::kSfxParameterCount] = {};
    // The slot is made with gain 0, so it starts out as bypassed.
    bool bypass = true;
    // False until the first sync has written to the slot. It forces that first write even when the
    // stored values happen to equal the DSP's.
    bool given = false;
};
}

// Everything the open device needs, owned by the system record from OpenOutput to CloseOutput. A
// null pointer there means that nothing is heard, and the entry points return early on it.
struct OutputRec
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // True when OutputStep has to render the sound itself; a real device mixes on its own.
    bool loopback = false;
    int32_t rate = 48000;
    int32_t channels = 2;
    // Cleared when the device lacks EFX or refuses the slots; the slot and send syncs then return
    // at once.
    bool efx = false;
    SlotState slots[kOutputSends];
    // One filter serves every send of every source: OpenAL copies its settings when it is
    // attached, so it can be changed for the next send straight away.
    uint32_t sendFilter = 0;
    // The time rendered in all and its frames: each render makes up the frames that time asks for.
    double renderedMs = 0.0;
    uint64_t framesRendered = 0;
    // Null when nothing is captured or the file could not be opened. Rendering and cues test it
    // before they write.
    std::FILE* capture = nullptr;
    // Bytes of samples written so far, without the header, so the next block goes at 44 plus this.
    uint64_t captureBytes = 0;
    Vector<OutputCueRec> cues;
    // Hands each rendered block to RecordRendered as well. It does not depend on there being a
    // capture file.
    bool keepForTest = false;
    // Rendered as floats (OpenAL Soft dithers what it renders as integers) and rounded here.
    Vector<float> mixed;
    Vector<int16_t> block;
    // The listener last given.
    FMOD::Vector listener[4];
    bool listenerGiven = false;
};

namespace
{
// Kit coordinates are left-handed (x right, y up, z ahead); OpenAL's are right-handed, so z turns
// round on the way.
float OutputLevel(int32_t millibels)
{
    // 2000 millibels are a factor of ten in amplitude: 0 gives 1.0, -2000 gives 0.1 and -4000
    // gives 0.01. The result is above 1 for positive levels, so callers clamp it.
    return float(std::pow(10.0, double(millibels) / 2000.0));
}

void OutputWord(std::FILE* file, uint32_t value, int bytes)
{
    // Lowest byte first, as RIFF wants, whatever the machine's order: 0x1234 in 2 bytes is written
    // as 34 then 12.
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

// The RIFF header of a 16-bit PCM file with `dataBytes` of samples and `extra` bytes of chunks
// after them.
void OutputWaveHeader(OutputRec& out, uint64_t dataBytes, uint64_t extra)
{
    // The header is always 44 bytes and is rewritten in place as the file grows. The file position
    // is left at 44, so writers seek for themselves before adding samples.
    std::FILE* file = out.capture;
    // The format's sizes have 32 bits. A longer capture gets a capped size here, with room left
    // under the limit for the 36 header bytes added below.
    const uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, UINT32_MAX - 64));
    std::fseek(file, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own 8 bytes, hence 36 of the 44 header bytes. With 1000 bytes
    // of samples and no extra chunks it is 1036.
    OutputWord(file, uint32_t(std::min<uint64_t>(36 + uint64_t(data) + extra, UINT32_MAX)), 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    OutputWord(file, 16, 4);
    OutputWord(file, 1, 2);
    OutputWord(file, uint32_t(out.channels), 2);
    OutputWord(file, uint32_t(out.rate), 4);
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    OutputWord(file, uint32_t(out.rate * out.channels * 2), 4);
    OutputWord(file, uint32_t(out.channels * 2), 2);
    OutputWord(file, 16, 2);
    std::fwrite("data", 1, 4, file);
    OutputWord(file, data, 4);
}

// The cues as a "cue " chunk and a "LIST" "adtl" chunk of labels, after the samples.
void OutputWriteCues(OutputRec& out)
{
    std::FILE* file = out.capture;
    const uint64_t dataBytes = out.captureBytes;
    // Chunks start right after the last sample. The file is open for update, so a seek is also
    // what allows a write after other work on it.
    std::fseek(file, long(44 + dataBytes), SEEK_SET);
    // RIFF chunks begin at even offsets. The pad byte counts in the size of the whole file but not
    // in that of the data chunk.
    if (dataBytes & 1)
        std::fputc(0, file);
    const uint64_t padded = dataBytes + (dataBytes & 1);
    uint64_t extra = padded - dataBytes;
    if (!out.cues.empty())
    {
        const uint32_t count = uint32_t(out.cues.size());
        std::fwrite("cue ", 1, 4, file);
        // The chunk holds a 4-byte count and 24 bytes for each cue, so two cues make 52. The 8
        // bytes of name and size are not included.
        OutputWord(file, 4 + 24 * count, 4);
        OutputWord(file, count, 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Positions are frames, not bytes or single samples, so the channel count plays no
            // part. Those past 32 bits are held at the largest value.
            const uint32_t frame = uint32_t(std::min<uint64_t>(out.cues[i].frame, UINT32_MAX));
            OutputWord(file, i + 1, 4);
            OutputWord(file, frame, 4);
            std::fwrite("data", 1, 4, file);
            // The chunk start and block start are zero, as the samples are uncompressed in a
            // single data chunk; the frame then follows as the offset in it.
            OutputWord(file, 0, 4);
            OutputWord(file, 0, 4);
            OutputWord(file, frame, 4);
        }
        // The list's size has to be written before its contents, so it is summed first. It starts
        // at 4 for "adtl"; a label "ab" adds 8 + 4 + 3 and a pad byte, 16 in all.
        uint64_t labels = 4;
        for (const OutputCueRec& cue : out.cues)
        {
            const uint64_t text = cue.label.size() + 1;
            labels += 8 + 4 + text + (text & 1);
        }
        std::fwrite("LIST", 1, 4, file);
        OutputWord(file, uint32_t(labels), 4);
        std::fwrite("adtl", 1, 4, file);
        for (uint32_t i = 0; i < count; ++i)
        {
            const String& label = out.cues[i].label;
            const uint32_t text = uint32_t(label.size() + 1);
            std::fwrite("labl", 1, 4, file);
            // The size counts the cue number and the text with its closing zero, but not the pad
            // byte. This must agree with the sum made above.
            OutputWord(file, 4 + text, 4);
            // Ties the label to its cue point: both loops number from 1 in the order of the list.
            OutputWord(file, i + 1, 4);
            std::fwrite(label.c_str(), 1, text, file);
            if (text & 1)
                std::fputc(0, file);
        }
        // 12 is the cue chunk's 8-byte head and its count, 8 the head of the list. With these the
        // RIFF size covers everything after the samples.
        extra += 12 + 24 * uint64_t(count) + 8 + labels;
    }
    // Written last, once the size of the added chunks is known; it replaces the header the last
    // render left.
    OutputWaveHeader(out, dataBytes, extra);
}

void OutputOpenCapture(OutputRec& out, const std::string& path)
{
    // An existing file of that name is emptied. A failure leaves the pointer null, and the output
    // goes on without a capture.
    out.capture = std::fopen(path.c_str(), "w+b");
    if (!out.capture)
    {
        KitLog("the capture \"" + path + "\" cannot be written: nothing is captured");
        return;
    }
    // Reserves the 44 bytes before the samples, and makes the file a valid empty WAV until the
    // first render.
    OutputWaveHeader(out, 0, 0);
    std::fflush(out.capture);
}

void OutputMakeSlots(OutputRec& out)
{
    out.efx = alcIsExtensionPresent(out.device, "ALC_EXT_EFX") == ALC_TRUE;
    if (!out.efx)
    {
        KitLog("the sound device has no EFX: reverb is left out");
        return;
    }
    // Clears any earlier error, so that the check at the end speaks only of the calls made here.
    alGetError();
    alGenFilters(1, &out.sendFilter);
    alFilteri(out.sendFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    for (SlotState& state : out.slots)
    {
        alGenAuxiliaryEffectSlots(1, &state.slot);
        alGenEffects(1, &state.effect);
        alEffecti(state.effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        // Silent until OutputSyncSlots finds a DSP for the slot.
        alAuxiliaryEffectSlotf(state.slot, AL_EFFECTSLOT_GAIN, 0.0f);
    }
    if (alGetError() != AL_NO_ERROR)
    {
        KitLog("the sound device refused its reverb slots: reverb is left out");
        out.efx = false;
    }
}

// An SFX reverb DSP's parameters (millibels, seconds, percent) as EFX reverb properties.
void OutputApplyReverb(SlotState& state, const DspRec& dsp)
{
    const float* p = dsp.parameters;
    // Level parameters are cut to whole millibels, turned into a linear gain and held to the
    // property's maximum: -1000 becomes about 0.316. Values outside a range would make OpenAL
    // refuse the call, so every property here is clamped.
    const auto gain = [](float millibels, float maximum) {
        return std::clamp(OutputLevel(int32_t(millibels)), 0.0f, maximum);
    };
    alEffectf(state.effect, AL_REVERB_GAIN, gain(p[FMOD::kSfxRoom], AL_REVERB_MAX_GAIN));
    alEffectf(state.effect, AL_REVERB_GAINHF, gain(p[FMOD::kSfxRoomHF], AL_REVERB_MAX_GAINHF));
    alEffectf(state.effect, AL_REVERB_ROOM_ROLLOFF_FACTOR,
              std::clamp(p[FMOD::kSfxRoomRolloffFactor], AL_REVERB_MIN_ROOM_ROLLOFF_FACTOR, AL_REVERB_MAX_ROOM_ROLLOFF_FACTOR));
    alEffectf(state.effect, AL_REVERB_DECAY_TIME,
              std::clamp(p[FMOD::kSfxDecayTime], AL_REVERB_MIN_DECAY_TIME, AL_REVERB_MAX_DECAY_TIME));
    alEffectf(state.effect, AL_REVERB_DECAY_HFRATIO,
              std::clamp(p[FMOD::kSfxDecayHFRatio], AL_REVERB_MIN_DECAY_HFRATIO, AL_REVERB_MAX_DECAY_HFRATIO));
    alEffectf(state.effect, AL_REVERB_REFLECTIONS_GAIN, gain(p[FMOD::kSfxReflectionsLevel], AL_REVERB_MAX_REFLECTIONS_GAIN));
    alEffectf(state.effect, AL_REVERB_REFLECTIONS_DELAY,
              std::clamp(p[FMOD::kSfxReflectionsDelay], AL_REVERB_MIN_REFLECTIONS_DELAY, AL_REVERB_MAX_REFLECTIONS_DELAY));
    alEffectf(state.effect, AL_REVERB_LATE_REVERB_GAIN, gain(p[FMOD::kSfxReverbLevel], AL_REVERB_MAX_LATE_REVERB_GAIN));
    alEffectf(state.effect, AL_REVERB_LATE_REVERB_DELAY,
              std::clamp(p[FMOD::kSfxReverbDelay], AL_REVERB_MIN_LATE_REVERB_DELAY, AL_REVERB_MAX_LATE_REVERB_DELAY));
    // Diffusion and density come in percent: 75 becomes 0.75.
    alEffectf(state.effect, AL_REVERB_DIFFUSION, std::clamp(p[FMOD::kSfxDiffusion] / 100.0f, 0.0f, 1.0f));
    alEffectf(state.effect, AL_REVERB_DENSITY, std::clamp(p[FMOD::kSfxDensity] / 100.0f, 0.0f, 1.0f));
    // A slot keeps its own copy of an effect's properties, so nothing set above is heard until the
    // effect is attached again.
    alAuxiliaryEffectSloti(state.slot, AL_EFFECTSLOT_EFFECT, ALint(state.effect));
}

// The SFX reverb DSPs play reverb instances 0 to 3 in the order they were made.
void OutputSyncSlots(Kit& kit, OutputRec& out)
{
    if (!out.efx)
        return;
    // Counts only the reverb DSPs, so other kinds in the list do not use up a slot. Those after
    // the fourth get none.
    int32_t next = 0;
    for (const DspRec* dsp : kit.system->dsps)
    {
        if (dsp->type != FMOD::kDspSfxReverb || next >= kOutputSends)
            continue;
        SlotState& state = out.slots[next++];
        // A DSP that belongs to no group is treated like a bypassed one: its slot stays silent.
        const bool bypass = dsp->bypass || !dsp->group;
        if (state.given && bypass == state.bypass &&
            std::memcmp(state.parameters, dsp->parameters, sizeof state.parameters) == 0)
            continue;
        if (!bypass)
            OutputApplyReverb(state, *dsp);
        alAuxiliaryEffectSlotf(state.slot, AL_EFFECTSLOT_GAIN, bypass ? 0.0f : 1.0f);
        // Stored even while bypassed, when the effect itself was not updated. That loses nothing,
        // because leaving bypass differs from the stored state and so applies the parameters
        // again.
        std::memcpy(state.parameters, dsp->parameters, sizeof state.parameters);
        state.bypass = bypass;
        state.given = true;
    }
    // Slots with no DSP left are silenced, once. Marking them bypassed makes a DSP that takes the
    // slot later, and is not bypassed, apply its parameters afresh.
    for (; next < kOutputSends; ++next)
        if (!out.slots[next].given || !out.slots[next].bypass)
        {
            alAuxiliaryEffectSlotf(out.slots[next].slot, AL_EFFECTSLOT_GAIN, 0.0f);
            out.slots[next].bypass = true;
            out.slots[next].given = true;
        }
}

void OutputSyncListener(OutputRec& out, const SystemRec& system)
{
    // The four vectors are compared as raw bytes with those last given; an unmoved listener costs
    // no OpenAL calls.
    const FMOD::Vector now[4] = {system.listenerPosition, system.listenerVelocity, system.listenerForward,
                                 system.listenerUp};
    if (out.listenerGiven && std::memcmp(now, out.listener, sizeof now) == 0)
        return;
    std::memcpy(out.listener, now, sizeof now);
    out.listenerGiven = true;
    const FMOD::Vector& at = system.listenerPosition;
    const FMOD::Vector& moving = system.listenerVelocity;
    const FMOD::Vector& forward = system.listenerForward;
    const FMOD::Vector& up = system.listenerUp;
    alListener3f(AL_POSITION, at.x, at.y, -at.z);
    alListener3f(AL_VELOCITY, moving.x, moving.y, -moving.z);
    // Forward first, then up, as OpenAL reads the six numbers. Both have z negated like the
    // positions, or left and right would be heard swapped.
    const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

// Distance: OpenAL's clamped models stand for the kit's rolloff rules (SoundKit.h). Where they
// cannot (a maximum at or below the reference), the kit's own figure goes into the gain.
float OutputSyncPlace(const Kit& kit, const InstanceRec& instance, VoiceRec& voice)
{
    // Builds the state the source should have, sends only what differs from the state last given,
    // and returns the gain the caller must multiply in: 1 unless the kit works out the distance
    // itself.
    VoiceRec::Given want;
    want.any = true;
    float gain = 1.0f;
    const bool threeD = instance.properties[FMOD::kPropMode].integer & FMOD::kMode3D;
    if (!threeD)
    {
        // An event without 3D stays with the listener and does not fade with distance.
        want.relative = true;
        want.rolloff = 0.0f;
    }
    else
    {
        want.relative = instance.properties[FMOD::kPropPositionMode].integer == FMOD::kPositionHeadRelative;
        want.position = {instance.position.x, instance.position.y, -instance.position.z};
        want.velocity = {instance.velocity.x, instance.velocity.y, -instance.velocity.z};
        const int32_t rolloff = instance.properties[FMOD::kPropRolloff].integer;
        const float minimum = std::max(0.0f, instance.properties[FMOD::kPropMinDistance].number);
        const float maximum = std::max(0.0f, instance.properties[FMOD::kPropMaxDistance].number);
        want.model = AL_INVERSE_DISTANCE_CLAMPED;
        want.reference = minimum;
        // Keeps the maximum from falling below the reference: a minimum of 5 with a maximum of 3
        // gives 5 and 5, which the test below then hands to the kit.
        want.far = std::max(maximum, minimum);
        // Custom and linear rolloff both use the linear model. Custom falls from distance 0,
        // linear from the minimum; both end at the event's own maximum.
        if (rolloff & (FMOD::kRolloffCustom | FMOD::kRolloffLinear))
        {
            want.model = AL_LINEAR_DISTANCE_CLAMPED;
            want.reference = rolloff & FMOD::kRolloffCustom ? 0.0f : minimum;
            want.far = maximum;
        }
        want.rolloff = 1.0f;
        // OpenAL's formulas need a span between the two distances, and the inverse model a
        // reference above zero. Otherwise rolloff 0 switches OpenAL's distance off, so that
        // DistanceGain is not applied on top of it.
        if (want.far <= want.reference || (want.model == AL_INVERSE_DISTANCE_CLAMPED && want.reference <= 0.0f))
        {
            want.rolloff = 0.0f;
            gain = DistanceGain(kit, instance);
        }
    }
    VoiceRec::Given& given = voice.given;
    const ALuint source = voice.source;
    const auto same = [](const FMOD::Vector& a, const FMOD::Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (!given.any || want.relative != given.relative)
        alSourcei(source, AL_SOURCE_RELATIVE, want.relative ? AL_TRUE : AL_FALSE);
    if (!given.any || !same(want.position, given.position))
        alSource3f(source, AL_POSITION, want.position.x, want.position.y, want.position.z);
    if (!given.any || !same(want.velocity, given.velocity))
        alSource3f(source, AL_VELOCITY, want.velocity.x, want.velocity.y, want.velocity.z);
    if (want.rolloff != given.rolloff)
        alSourcef(source, AL_ROLLOFF_FACTOR, want.rolloff);
    // With rolloff 0 the model and distances have no effect, so they are not sent then.
    if (want.rolloff > 0.0f && (want.model != given.model || want.reference != given.reference || want.far != given.far))
    {
        alSourcei(source, AL_DISTANCE_MODEL, want.model);
        alSourcef(source, AL_REFERENCE_DISTANCE, want.reference);
        alSourcef(source, AL_MAX_DISTANCE, want.far);
    }
    // Gain and pitch are tracked by OutputSyncVoice in the same record. They are carried over
    // here, or the assignment below would lose them.
    want.gain = given.gain;
    want.pitch = given.pitch;
    if (want.rolloff <= 0.0f)
    {
        // Distance parameters not given stay as they were last given.
        want.model = given.model;
        want.reference = given.reference;
        want.far = given.far;
    }
    given = want;
    return gain;
}

void OutputSyncSends(OutputRec& out, const InstanceRec& instance, VoiceRec& voice)
{
    if (!out.efx)
        return;
    const FMOD::ChannelReverbProperties& reverb = instance.reverb;
    // An occlusion of 0.25 leaves three quarters of the send: with a room level of -2000 the send
    // gets 0.1 * 0.75 = 0.075.
    const float occlusion = 1.0f - std::clamp(instance.reverbOcclusion, 0.0f, 1.0f);
    for (int32_t k = 0; k < kOutputSends; ++k)
    {
        // Bit k of the instance flags opens the send to slot k; a send whose bit is off has level
        // 0.
        const bool on = reverb.flags & (FMOD::kChannelReverbInstance0 << k);
        const float level = on ? std::clamp(OutputLevel(reverb.room), 0.0f, 1.0f) * occlusion : 0.0f;
        if (level == voice.sends[k])
            continue;
        voice.sends[k] = level;
        if (level <= 0.0f)
        {
            // A level of zero disconnects the send from its slot altogether.
            alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, k, AL_FILTER_NULL);
            continue;
        }
        // The send has no gain of its own, so the level goes in as the filter's gain. High
        // frequencies stay at 1, which makes the low-pass a plain volume control.
        alFilterf(out.sendFilter, AL_LOWPASS_GAIN, level);
        alFilterf(out.sendFilter, AL_LOWPASS_GAINHF, 1.0f);
        alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, ALint(out.slots[k].slot), k, ALint(out.sendFilter));
    }
}

// Tells whether the instance should have a source now. A streamed bank needs the kit's file
// functions; any other must be loaded, with a buffer for the wave. Buffer 0 marks a wave the
// device refused.
bool OutputWanted(const Kit& kit, const InstanceRec& instance)
{
    if (!instance.playing || !instance.channel)
        return false;
    const BankRec* bank = instance.def->bank;
    const int32_t wave = CurrentEntry(instance).wave;
    if (!bank || wave < 0)
        return false;
    if (bank->stream)
        return kit.system->files.open != nullptr;
    return bank->loaded && size_t(wave) < bank->buffers.size() && bank->buffers[size_t(wave)] != 0;
}

// Makes the source and its voice and binds the wave, but does not start it; OutputSyncVoice does
// that once everything is set. Call it only when OutputWanted holds, as the bank and the wave
// index are used unchecked.
VoiceRec* OutputNewVoice(Kit& kit, InstanceRec& instance)
{
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // The instance keeps no voice, so the next update in which it is still wanted tries again.
    if (alGetError() != AL_NO_ERROR)
        // Every source of the device is taken: the event plays unheard.
        return nullptr;
    VoiceRec* voice = nullptr;
    try
    {
        voice = New<VoiceRec>();
    }
    catch (...)
    {
        // The source is not yet owned by any voice, so it has to be deleted before the exception
        // goes on.
        alDeleteSources(1, &source);
        throw;
    }
    BankRec& bank = *instance.def->bank;
    const EntryDef& entry = CurrentEntry(instance);
    voice->source = source;
    voice->bank = &bank;
    voice->wave = entry.wave;
    // Both serials are copied so that OutputSyncVoice can tell a later restart, which needs a new
    // voice, from a later seek, which only moves this one.
    voice->playSerial = instance.playSerial;
    voice->seekSerial = instance.seekSerial;
    if (bank.stream)
    {
        // Streams are read from a file named by the project's prefix, the bank's name and the
        // extension.
        String name = instance.def->group->project->bankPrefix;
        name += bank.name;
        name += ".fsb";
        try
        {
            voice->stream = StartStream(kit.system->files, name, entry.wave, entry.loop, source);
        }
        catch (...)
        {
            alDeleteSources(1, &source);
            Delete(voice);
            throw;
        }
    }
    else
    {
        alSourcei(source, AL_BUFFER, ALint(bank.buffers[size_t(entry.wave)]));
        alSourcei(source, AL_LOOPING, entry.loop ? AL_TRUE : AL_FALSE);
    }
    // Set last, so that an exception above leaves the instance without a half-made voice.
    instance.voice = voice;
    return voice;
}

// Brings one instance's source in line with the kit: drops, makes, places, levels and then plays
// or pauses it. The properties are set before playback starts, so the first frames already sound
// right.
void OutputSyncVoice(Kit& kit, OutputRec& out, InstanceRec& instance)
{
    VoiceRec* voice = instance.voice;
    const bool wanted = OutputWanted(kit, instance);
    // A changed play serial means the event was started again since the voice was made, so the old
    // source is dropped and a new one begins the wave afresh.
    if (voice && (!wanted || voice->playSerial != instance.playSerial))
    {
        DropVoice(kit, instance);
        voice = nullptr;
    }
    if (!wanted)
        return;
    if (!voice && !(voice = OutputNewVoice(kit, instance)))
        return;
    const ALuint source = voice->source;
    const float placed = OutputSyncPlace(kit, instance, *voice);
    // The levels of the kit and any distance gain from OutputSyncPlace, in one number. The clamp
    // to 1 means that a source is never amplified.
    const float gain = std::clamp(LevelGain(kit, instance) * placed, 0.0f, 1.0f);
    if (gain != voice->given.gain)
        alSourcef(source, AL_GAIN, voice->given.gain = gain);
    // A raw pitch of p plays 2^p as fast.
    const float pitch = float(std::clamp(std::exp2(double(instance.properties[FMOD::kPropPitch].number)), 1.0 / 16, 16.0));
    if (pitch != voice->given.pitch)
        alSourcef(source, AL_PITCH, voice->given.pitch = pitch);
    OutputSyncSends(out, instance, *voice);
    // Only sources with a whole buffer are moved here. On one that is not yet playing, OpenAL
    // keeps the offset for the next play call.
    if (!voice->stream && voice->seekSerial != instance.seekSerial)
    {
        voice->seekSerial = instance.seekSerial;
        alSourcef(source, AL_SEC_OFFSET, float(instance.positionMs / 1000.0));
    }
    const bool paused = PausedChain(kit, instance);
    if (voice->stream)
    {
        // The stream is told its state on the first sync and then only when the pause changes.
        // Until a voice has first played, the call is repeated at each sync.
        if (!voice->started || paused != voice->paused)
            SetStreamPlaying(voice->stream, !paused);
    }
    else if (!paused && (!voice->started || voice->paused))
        alSourcePlay(source);
    else if (paused && voice->started && !voice->paused)
        alSourcePause(source);
    // Stays true once the voice has played. A voice that begins paused is therefore not started
    // until the pause ends.
    voice->started = voice->started || !paused;
    voice->paused = paused;
}

uint64_t OutputFramesFor(const OutputRec& out, double ms)
{
    // Rounds the total time, not each step, so that fractions do not add up to drift. At 44100 Hz,
    // steps of 16 ms are 705.6 frames each: the totals 706, 1411 and 2117 give steps of 706, 705
    // and 706.
    const auto total = uint64_t(std::llround((out.renderedMs + ms) * out.rate / 1000.0));
    return total > out.framesRendered ? total - out.framesRendered : 0;
}

// Renders the frames due for this step, rounds them to 16 bits and passes them on to the capture
// and the test. A step too short for a frame renders nothing, but its time still counts.
void OutputRender(OutputRec& out, double ms)
{
    const uint64_t frames = OutputFramesFor(out, ms);
    out.renderedMs += ms;
    for (uint64_t done = 0; done < frames;)
    {
        // 10000 frames are made in steps of 4096, 4096 and 1808.
        const int32_t step = int32_t(std::min<uint64_t>(frames - done, kOutputRenderBlock));
        out.mixed.resize(size_t(step) * size_t(out.channels));
        out.block.resize(out.mixed.size());
        alcRenderSamplesSOFT(out.device, out.mixed.data(), step);
        // Full scale is 32768, but the largest 16-bit value is one less: 1.0 becomes 32767, -1.0
        // becomes -32768 and 0.5 becomes 16384.
        for (size_t i = 0; i < out.mixed.size(); ++i)
            out.block[i] = int16_t(std::lrint(std::clamp(out.mixed[i] * 32768.0f, -32768.0f, 32767.0f)));
        if (out.capture)
        {
            // Samples are written little-endian, as the machine holds them.
            std::fseek(out.capture, long(44 + out.captureBytes), SEEK_SET);
            std::fwrite(out.block.data(), sizeof(int16_t), out.block.size(), out.capture);
            out.captureBytes += out.block.size() * sizeof(int16_t);
        }
        if (out.keepForTest)
            RecordRendered(out.block.data(), out.block.size(), out.channels, out.rate);
        done += uint64_t(step);
    }
    out.framesRendered += frames;
    if (out.capture && frames > 0)
    {
        // The sizes are brought up to date after each render, so the file can be read at any time,
        // though its cues come only at closing.
        OutputWaveHeader(out, out.captureBytes, 0);
        std::fflush(out.capture);
    }
}

const char* OutputChannelsName(int32_t channels)
{
    return channels == 1 ? "mono" : "stereo";
}
}

void OpenOutput(Kit& kit)
{
    // The system record must exist already. Each return before the output is stored in it leaves
    // the kit running unheard.
    SystemRec& system = *kit.system;
    std::string captureFile;
    OutputChoice choice = ChosenOutput(&captureFile);
    if (choice == OutputChoice::None)
        return;
    // The variable turns only a real device into a loopback; a choice of loopback or none is left
    // as it is.
    if (choice == OutputChoice::Device)
        if (const char* setting = std::getenv("QM_AUDIO_CAPTURE"); setting && *setting)
        {
            choice = OutputChoice::Loopback;
            captureFile = setting;
        }
    auto* out = New<OutputRec>();
    out->rate = system.sampleRate;
    // Every speaker mode other than mono is rendered in stereo.
    out->channels = system.speakerMode == FMOD::kSpeakerMono ? 1 : 2;
    if (choice == OutputChoice::Loopback)
    {
        out->loopback = true;
        out->device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     out->channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     out->rate,
                                     ALC_MAX_AUXILIARY_SENDS,
                                     kOutputSends,
                                     // What is rendered is compared sample by sample: no head
                                     // filters, no limiter that follows the loudness.
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        if (out->device)
            out->context = alcCreateContext(out->device, attributes);
    }
    else
    {
        out->device = alcOpenDevice(nullptr);
        const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, kOutputSends, 0};
        if (out->device)
            out->context = alcCreateContext(out->device, attributes);
    }
    // Covers both a device that did not open and a context that could not be made; the device is
    // closed only in the second case.
    if (!out->context)
    {
        if (out->device)
            alcCloseDevice(out->device);
        Delete(out);
        KitLog(choice == OutputChoice::Loopback
                   ? "the loopback device cannot be opened: nothing is heard"
                   : "no sound device can be opened and QM_AUDIO_CAPTURE is not set: nothing is heard");
        Win32::TraceEvent("sound output", "none");
        return;
    }
    // OpenAL calls act on the current context, so this must come before the settings and the slots
    // below.
    alcMakeContextCurrent(out->context);
    // Each source follows its own event's rolloff.
    alEnable(AL_SOURCE_DISTANCE_MODEL);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (!out->loopback)
    {
        // A real device may run at another rate than the kit asked for, so the actual one is read
        // back. The loopback keeps the requested rate, by which its frames are counted.
        ALCint rate = out->rate;
        alcGetIntegerv(out->device, ALC_FREQUENCY, 1, &rate);
        out->rate = rate;
    }
    system.output = out;
    OutputMakeSlots(*out);
    std::string details;
    if (out->loopback)
    {
        // Asks for the choice again, because the variable may have turned it into a loopback
        // above. Only a loopback that was chosen as such is kept for the test.
        out->keepForTest = choice == OutputChoice::Loopback && ChosenOutput(nullptr) == OutputChoice::Loopback;
        details = "loopback, " + std::to_string(out->rate) + " Hz " + OutputChannelsName(out->channels);
        if (!captureFile.empty())
        {
            OutputOpenCapture(*out, captureFile);
            details += out->capture ? ", capture " + captureFile : ", no capture";
        }
    }
    else
        details = "device " + std::string(alcGetString(out->device, ALC_DEVICE_SPECIFIER)) + ", " +
                  std::to_string(out->rate) + " Hz";
    Win32::TraceEvent("sound output", details);
}

void CloseOutput(Kit& kit) noexcept
{
    OutputRec* out = kit.system ? kit.system->output : nullptr;
    if (!out)
        return;
    // The context may have been changed since the last call, so the entry points that touch OpenAL
    // make their own current first.
    if (alcGetCurrentContext() != out->context)
        alcMakeContextCurrent(out->context);
    if (out->efx)
    {
        for (SlotState& state : out->slots)
        {
            alAuxiliaryEffectSloti(state.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            alDeleteAuxiliaryEffectSlots(1, &state.slot);
            alDeleteEffects(1, &state.effect);
        }
        alDeleteFilters(1, &out->sendFilter);
    }
    if (out->capture)
    {
        // The samples are complete only now, so the cues can follow them.
        OutputWriteCues(*out);
        std::fclose(out->capture);
    }
    // A context has to be released before it is destroyed, and destroyed before its device is
    // closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(out->context);
    alcCloseDevice(out->device);
    kit.system->output = nullptr;
    Delete(out);
}

bool OutputActive(const Kit& kit)
{
    return kit.system && kit.system->output;
}

// One update of the output: the listener and reverbs first, then every instance, and for the
// loopback the rendering last, so that the sound of this step has all the changes.
void OutputStep(Kit& kit, double ms)
{
    OutputRec* out = kit.system->output;
    if (!out)
        return;
    if (alcGetCurrentContext() != out->context)
        alcMakeContextCurrent(out->context);
    OutputSyncListener(*out, *kit.system);
    OutputSyncSlots(kit, *out);
    // The same count OutputRender arrives at below, as nothing adds to the rendered time in
    // between. It tells the streams how far ahead they must be.
    const uint64_t frames = OutputFramesFor(*out, ms);
    for (ProjectRec* project : kit.system->projects)
        for (EventDef* event : project->events)
            for (InstanceRec* instance : event->instances)
            {
                OutputSyncVoice(kit, *out, *instance);
                // The loopback hears a stream only once its queue holds what is rendered now.
                if (out->loopback && instance->voice && instance->voice->stream && !instance->voice->paused &&
                    frames > 0)
                    WaitStreamAhead(instance->voice->stream, frames);
            }
    if (out->loopback)
        OutputRender(*out, ms);
}

// Gives each wave of a bank its own OpenAL buffer. The samples are copied by OpenAL, so the bytes
// need to last only for this call. Without an output the bank's buffers are left untouched.
void MakeBankBuffers(Kit& kit, BankRec& bank, std::string_view bytes)
{
    OutputRec* out = kit.system->output;
    if (!out)
        return;
    if (alcGetCurrentContext() != out->context)
        alcMakeContextCurrent(out->context);
    // Keeps the buffers in step with the waves by index. An entry stays 0 if its wave is refused,
    // and OutputWanted then keeps it from being played.
    bank.buffers.assign(bank.waves.size(), 0);
    // Without the extension a looping wave repeats from end to end instead of between its points.
    const bool loopPoints = alIsExtensionPresent("AL_SOFT_loop_points");
    for (size_t i = 0; i < bank.waves.size(); ++i)
    {
        const WaveInfo& wave = bank.waves[i];
        const ALenum format = wave.channels == 1 ? (wave.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                 : (wave.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, format, bytes.data() + wave.offset, ALsizei(wave.bytes), ALsizei(wave.rate));
        if (wave.loopPoints && loopPoints)
        {
            const ALint points[2] = {ALint(wave.loopStart), ALint(wave.loopEnd)};
            alBufferiv(buffer, AL_LOOP_POINTS_SOFT, points);
        }
        // One check covers making the buffer, filling it and setting its points. A refused wave
        // does not stop the others.
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteBuffers(1, &buffer);
            KitLog("the sound device refused wave " + std::to_string(i) + " of \"" + std::string(bank.name) +
                   "\": it plays unheard");
            continue;
        }
        bank.buffers[i] = buffer;
    }
}

void DropBankBuffers(Kit& kit, BankRec& bank) noexcept
{
    if (bank.buffers.empty())
        return;
    // OpenAL does not delete a buffer that is still attached to a source, so the voices playing
    // this bank are dropped first.
    if (kit.system)
        for (ProjectRec* project : kit.system->projects)
            for (EventDef* event : project->events)
                for (InstanceRec* instance : event->instances)
                    if (instance->voice && instance->voice->bank == &bank)
                        DropVoice(kit, *instance);
    OutputRec* out = kit.system ? kit.system->output : nullptr;
    if (out && alcGetCurrentContext() != out->context)
        alcMakeContextCurrent(out->context);
    for (uint32_t& buffer : bank.buffers)
        if (buffer != 0 && out)
            alDeleteBuffers(1, &buffer);
    // The empty list also makes a second call return at once.
    bank.buffers.clear();
}

void DropVoice(Kit& kit, InstanceRec& instance) noexcept
{
    VoiceRec* voice = instance.voice;
    if (!voice)
        return;
    OutputRec* out = kit.system ? kit.system->output : nullptr;
    if (out && alcGetCurrentContext() != out->context)
        alcMakeContextCurrent(out->context);
    // The stream is stopped before its source is deleted below, since it was started with that
    // source.
    if (voice->stream)
        StopStream(voice->stream);
    else
    {
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, 0);
    }
    alDeleteSources(1, &voice->source);
    instance.voice = nullptr;
    Delete(voice);
}

void OutputCue(Kit& kit, std::string_view label)
{
    OutputRec* out = kit.system ? kit.system->output : nullptr;
    if (!out || !out->capture || out->cues.size() >= kOutputMaxCues)
        return;
    // The frame is the end of what has been rendered, which is where the next step begins. A start
    // noted before the update is thus marked where its sound sets in.
    out->cues.push_back({out->framesRendered, String(label.data(), label.size())});
}
}
