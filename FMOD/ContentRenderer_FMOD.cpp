/*
 * Starts FMOD, builds a small tree of reverb nodes, loads the category project and steps the
 * reverb fades each frame before the kit's own update. Init comes first: until it has set
 * m_initialised, most calls into the kit are skipped. A reverb request fills in a node's start,
 * target and progress, and Update carries the blend to the node's DSP. Category levels are records
 * kept here, and setting them sends nothing to the kit. On destruction the content objects let go
 * first, then the category project and the event system are released.
 */
#include "FMOD/ContentRenderer_FMOD.h"

#include "FMOD/ContentBank.h"
#include "FMOD/Content_FMOD.h"
#include "FMOD/FMODFileSystem.h"
#include "FMOD/MusicTheme_FMOD.h"

#include "base/log/Log.h"
#include "base/memory/Allocation.h"

#include <cmath>
#include <cstring>

// The renderer's messages, under its source name.
#define QM_FMOD_LOG(format, ...) \
    ::YDBase::LogMessage("FMODInterface", __LINE__, ::YDBase::LogKind::Audio, format __VA_OPT__(, ) __VA_ARGS__)

namespace YdrinPrivate
{
// A missing file is returned without a message, so the caller decides whether it matters; other
// failures are logged here. The kit's result is passed on unchanged in both cases.
FMOD::Result LoadSoundProject(FMOD::EventSystem& system, const char* file, FMOD::EventProject** project)
{
    const FMOD::Result result = system.load(file, nullptr, project);
    if (result != FMOD::kOk && result != FMOD::kErrFileNotFound)
        QM_LOG(Error, u"Audio: the sound project \"%hs\" is refused (error %d): it is cut, damaged or empty", file,
               static_cast<int32_t>(result));
    return result;
}

namespace
{
constexpr uint32_t kRequiredVersion = 0x00042401;
constexpr uint32_t kMemoryTypeFlags = 0x100000;
// Used for the first init attempt; the two fallbacks in Init leave out kInitVolume0Virtual.
constexpr uint32_t kInitFlags = FMOD::kInitSoftwareOcclusion | FMOD::kInitVolume0Virtual;
// Below this room level a reverb node's DSP has nothing to add and is bypassed.
constexpr int32_t kRoomSilent = -9999;

// These three functions belong together: a block handed out here comes back through
// RendererRealloc or RendererFree, so all of them have to use the same heap.
void* RendererAlloc(uint32_t size, uint32_t, const char*)
{
    return YDPrivate::Allocate(size);
}

void* RendererRealloc(void* block, uint32_t size, uint32_t, const char*)
{
    return YDPrivate::Reallocate(block, size);
}

void RendererFree(void* block, uint32_t, const char*)
{
    YDPrivate::Free(block);
}

YDBase::YDString RendererWide(const char* text)
{
    return KitWideName(text);
}

// Every field of a reverb record, for the blend: integers are truncated toward zero.
template <class F>
void ForEachReverbField(FMOD::ReverbProperties& a, const FMOD::ReverbProperties& b, const FMOD::ReverbProperties& c,
                        F&& field)
{
    // The three arrays run in parallel: position i must name the same field in each, or the blend
    // would mix two different fields. A field added to one list has to be added to the other two
    // at the same place.
    int32_t* ai[] = {&a.instance, &a.environment, &a.room, &a.roomHF, &a.roomLF, &a.reflections, &a.reverb};
    const int32_t* bi[] = {&b.instance, &b.environment, &b.room, &b.roomHF, &b.roomLF, &b.reflections, &b.reverb};
    const int32_t* ci[] = {&c.instance, &c.environment, &c.room, &c.roomHF, &c.roomLF, &c.reflections, &c.reverb};
    for (size_t i = 0; i < std::size(ai); ++i)
    {
        double value = 0.0;
        // The blend is worked out in double and cut to an integer afterwards: halfway from -1000
        // to -101 is -550.5, which is stored as -550.
        field(double(*bi[i]), double(*ci[i]), value);
        *ai[i] = static_cast<int32_t>(value);
    }
    float* af[] = {&a.environmentSize, &a.environmentDiffusion, &a.decayTime, &a.decayHFRatio, &a.decayLFRatio,
                   &a.reflectionsDelay, &a.reverbDelay, &a.echoTime, &a.echoDepth, &a.modulationTime,
                   &a.modulationDepth, &a.airAbsorptionHF, &a.hfReference, &a.lfReference, &a.roomRolloffFactor,
                   &a.diffusion, &a.density};
    const float* bf[] = {&b.environmentSize, &b.environmentDiffusion, &b.decayTime, &b.decayHFRatio, &b.decayLFRatio,
                         &b.reflectionsDelay, &b.reverbDelay, &b.echoTime, &b.echoDepth, &b.modulationTime,
                         &b.modulationDepth, &b.airAbsorptionHF, &b.hfReference, &b.lfReference,
                         &b.roomRolloffFactor, &b.diffusion, &b.density};
    const float* cf[] = {&c.environmentSize, &c.environmentDiffusion, &c.decayTime, &c.decayHFRatio, &c.decayLFRatio,
                         &c.reflectionsDelay, &c.reverbDelay, &c.echoTime, &c.echoDepth, &c.modulationTime,
                         &c.modulationDepth, &c.airAbsorptionHF, &c.hfReference, &c.lfReference,
                         &c.roomRolloffFactor, &c.diffusion, &c.density};
    for (size_t i = 0; i < std::size(af); ++i)
    {
        double value = 0.0;
        field(double(*bf[i]), double(*cf[i]), value);
        *af[i] = static_cast<float>(value);
    }
    double flags = 0.0;
    field(double(b.flags), double(c.flags), flags);
    a.flags = static_cast<uint32_t>(flags);
}
}

// All four fields are copied whatever the type, so a reader has to look at `type` before it picks
// one. The text becomes a string of its own and stays valid after the kit frees the event or
// group.
SoundPropertyValue CopyKitProperty(const FMOD::PropertyValue& value)
{
    SoundPropertyValue copy;
    copy.type = value.type;
    copy.integer = value.integer;
    copy.number = value.number;
    copy.text = KitWideName(value.text);
    return copy;
}

// SetNodeReverb starts from this record, so an empty or unknown preset name ends up as no reverb.
FMOD::ReverbProperties ReverbPresetOff()
{
    return FMOD::ReverbProperties();
}

// Stands in for the name "force_generic", which SetNodeReverb handles without asking the kit for a
// preset. The instance set here is replaced there by the node's own.
FMOD::ReverbProperties ReverbPresetGeneric()
{
    FMOD::ReverbProperties generic;
    generic.instance = 0;
    generic.environment = 0;
    generic.environmentSize = 7.5f;
    generic.environmentDiffusion = 1.0f;
    generic.room = -1000;
    generic.roomHF = -100;
    generic.roomLF = 0;
    generic.decayTime = 1.49f;
    generic.decayHFRatio = 0.83f;
    generic.decayLFRatio = 1.0f;
    generic.reflections = -2602;
    generic.reflectionsDelay = 0.007f;
    generic.reverb = 200;
    generic.reverbDelay = 0.011f;
    generic.echoTime = 0.25f;
    generic.echoDepth = 0.0f;
    generic.modulationTime = 0.25f;
    generic.modulationDepth = 0.0f;
    generic.airAbsorptionHF = -5.0f;
    generic.hfReference = 5000.0f;
    generic.lfReference = 250.0f;
    generic.roomRolloffFactor = 0.0f;
    generic.diffusion = 100.0f;
    generic.density = 100.0f;
    generic.flags = 0x3F;
    return generic;
}

CContentRenderer_FMOD::CContentRenderer_FMOD() = default;

CContentRenderer_FMOD::~CContentRenderer_FMOD()
{
    // Content objects still held by their owners let go of the kit before it goes.
    DetachAll();
    // The map holds plain pointers into the records, so it is emptied before them.
    m_categories.clear();
    m_categoryRecords.clear();
    // The project belongs to the event system and has to be released while that system still
    // exists.
    if (m_categoriesProject)
        m_categoriesProject->release();
    m_categoriesProject = nullptr;
    if (m_eventSystem)
        m_eventSystem->release();
    m_eventSystem = nullptr;
    // The low-level system came from the event system and goes with it, so it is forgotten here
    // and not released a second time.
    m_system = nullptr;
    m_initialised = false;
    m_nodes.clear();
}

// False means that the event system or its low-level system could not be had. If the kit's own
// init fails the result is still true and m_initialised stays false, which turns later calls into
// no-ops or failures. The speaker mode, software format, channel and buffer settings are made
// before that init because FMOD takes them only while the system is not yet initialised.
bool CContentRenderer_FMOD::Init(const AudioInitSettings& settings, bool initFlag, Win32::WindowObject* window)
{
    // 1-3: the allocator, the event system and its low-level system.
    FMOD_Memory_Initialize(nullptr, 0, RendererAlloc, RendererRealloc, RendererFree, kMemoryTypeFlags);
    // The allocator call above has to precede this one: FMOD accepts memory callbacks only before
    // it has allocated anything.
    if (FMOD_EventSystem_Create(&m_eventSystem) != FMOD::kOk || !m_eventSystem)
    {
        m_eventSystem = nullptr;
        QM_FMOD_LOG(u"Retrieving FMOD event system failure");
        return false;
    }
    // On failure the event system pointer is kept, so that the destructor still releases it.
    if (m_eventSystem->getSystemObject(&m_system) != FMOD::kOk || !m_system)
    {
        m_system = nullptr;
        QM_FMOD_LOG(u"Retrieving FMOD interface failure");
        return false;
    }
    // 4: an older kit is used all the same.
    uint32_t version = 0;
    m_eventSystem->getVersion(&version);
    if (version < kRequiredVersion)
        QM_FMOD_LOG(u"Error! You are using an old version of FMOD %08x. This program requires %08x\n", version,
                    kRequiredVersion);

    // 5: the speaker mode of driver 0.
    uint32_t caps = 0;
    int32_t mode = FMOD::kSpeakerStereo;
    const FMOD::Result capsResult = m_system->getDriverCaps(0, &caps, &mode);
    // ForceStereo is applied before the 7.1 test and so wins over it. A 7.1 driver gives stereo
    // with ForceStereo set, 5.1 with Allow71To51 alone, and 7.1 with neither.
    if (settings.ForceStereo)
        mode = FMOD::kSpeakerStereo;
    if (capsResult == FMOD::kOk)
    {
        if (mode == FMOD::kSpeaker7Point1 && settings.Allow71To51)
            mode = FMOD::kSpeaker5Point1;
        // Recorded only when the kit accepts the mode, so that GetSpeakerModeName does not report
        // one that was refused.
        if (m_system->setSpeakerMode(mode) == FMOD::kOk)
            m_speakerMode = mode;
        YDBase::YDString name;
        if (!GetSpeakerModeName(name))
            name = u"Invalid";
        QM_FMOD_LOG(u"Speaker mode: %ls", name.c_str());
        if (caps & FMOD::kCapsHardwareEmulated)
        {
            // Longer buffers trade latency for fewer dropouts: 10 buffers of 1024 samples are
            // 10240 samples, about 213 ms at 48000 Hz.
            m_system->setDSPBufferSize(1024, 10);
            QM_FMOD_LOG(u"Sound hardware emulated! There can be some latency issues!");
        }
    }

    // 6: the software format.
    char driverName[257] = {};
    // The zeroed array is one byte longer than the length passed, so the name is terminated in any
    // case, and a failed call leaves an empty name that matches nothing. The driver test comes
    // first: on such a driver the 48 kHz setting is not looked at.
    m_system->getDriverInfo(0, driverName, 256);
    if (std::strstr(driverName, "SigmaTel"))
        m_system->setSoftwareFormat(48000, FMOD::kFormatPcmFloat, 0, 0, FMOD::kResamplerLinear);
    else if (settings.Use48kHzSoftwareFormat)
        m_system->setSoftwareFormat(48000, FMOD::kFormatPcm16, 0, 0, FMOD::kResamplerCubic);

    // 7-9: channels, no plug-ins, the stream buffer and the advanced settings.
    m_system->setSoftwareChannels(settings.SoftwareChannels);
    m_eventSystem->setPluginPath(nullptr);
    // The signed comparison comes before the cast. The default of -1 therefore keeps the kit's own
    // size and is not turned into a huge unsigned one.
    if (settings.StreamBufferSize >= 8192)
        m_system->setStreamBufferSize(uint32_t(settings.StreamBufferSize), FMOD::kTimeUnitRawBytes);
    // All fields zero but the ones below and the size.
    FMOD::AdvancedSettings advanced;
    advanced.size = int32_t(sizeof advanced);
    advanced.maxMPEGCodecs = settings.MaxMPEGCodecs;
    advanced.maxADPCMCodecs = settings.MaxADPCMCodecs;
    advanced.eventQueueSize = 1024;
    advanced.defaultDecodeBufferSize = 3200;
    m_system->setAdvancedSettings(&advanced);

    // 10-12: the output, then init with its two fallbacks for a speaker mode the output refuses.
    void* driverData = window;
    // The window is driver data for the DirectSound output. If that output is refused another one
    // will run, and it must not be given a pointer it could read as something else.
    if (m_system->setOutput(FMOD::kOutputDirectSound) != FMOD::kOk)
        driverData = nullptr;
    FMOD::Result result = m_eventSystem->init(settings.MaxChannels, kInitFlags, driverData, 0);
    // Only this error is worth a retry; another failure goes straight to running without sound.
    // The sample format is relaxed first, which keeps the chosen speaker mode if that is enough,
    // and stereo is the last resort.
    if (result == FMOD::kErrOutputCreateBuffer)
    {
        m_system->setSoftwareFormat(48000, FMOD::kFormatPcm16, 0, 0, FMOD::kResamplerLinear);
        result = m_eventSystem->init(settings.MaxChannels, FMOD::kInitSoftwareOcclusion, driverData, 0);
        if (result == FMOD::kErrOutputCreateBuffer)
        {
            m_system->setSpeakerMode(FMOD::kSpeakerStereo);
            m_speakerMode = FMOD::kSpeakerStereo;
            result = m_eventSystem->init(settings.MaxChannels, FMOD::kInitSoftwareOcclusion, driverData, 0);
        }
    }

    // 13: without an initialised event system the game runs on without sound.
    if (result == FMOD::kOk)
    {
        // Needs the initialised kit. A failure in here does not stop the start-up, so code that
        // uses a node has to allow for NodeAt returning null.
        BuildReverbNodes();
        m_initialised = true;
        // 14: the engine's files.
        m_system->setFileSystem(FMODFileOpen, FMODFileClose, FMODFileRead, FMODFileSeek, -1);
    }
    else
        QM_FMOD_LOG(u"The sound system could not start (result %d); the game goes on without sound", result);

    // 15-16: the flag, the categories' project and the category map.
    m_initFlag = initFlag;
    // The file callbacks are set by now, so the kit reads this project through them. If the load
    // fails the map stays empty, and SetCategoryLevels returns false for a named category.
    if (m_initialised &&
        LoadSoundProject(*m_eventSystem, "audio_categories.fev", &m_categoriesProject) == FMOD::kOk)
    {
        int32_t count = 0;
        m_eventSystem->getNumCategories(&count);
        for (int32_t i = 0; i < count; ++i)
        {
            FMOD::EventCategory* category = nullptr;
            if (m_eventSystem->getCategoryByIndex(i, &category) == FMOD::kOk)
                AddCategory(category, nullptr);
        }
    }
    else
        m_categoriesProject = nullptr;

    // 17.
    m_audioThread = std::this_thread::get_id();
    return true;
}

// Walks the category tree depth first and makes one record per category, parents before children.
// A category whose name cannot be read is left out together with everything below it.
void CContentRenderer_FMOD::AddCategory(FMOD::EventCategory* category, CategoryLevels* parent)
{
    const char* name = nullptr;
    if (category->getInfo(nullptr, &name) != FMOD::kOk || !name)
        return;
    auto record = std::make_unique<CategoryLevels>();
    record->name = RendererWide(name);
    if (category->getVolume(&record->authoredVolume) != FMOD::kOk)
        record->authoredVolume = 1.0f;
    // The plain pointer is taken before the record moves into the vector. It stays valid as the
    // vector grows, because the record itself lives on the heap; the map and the parent's
    // sub-category list depend on that.
    CategoryLevels* levels = record.get();
    m_categoryRecords.push_back(std::move(record));
    // The first of a name keeps the map's entry; a later one lives on as a sub-category only.
    if (!m_categories.emplace(levels->name, levels).second)
        QM_FMOD_LOG(u"Duplicate sound category %ls: the first keeps its name", levels->name.c_str());
    if (parent)
        parent->subCategories.emplace(levels->name, levels);
    int32_t count = 0;
    category->getNumCategories(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::EventCategory* child = nullptr;
        if (category->getCategoryByIndex(i, &child) == FMOD::kOk)
            AddCategory(child, levels);
    }
}

// Builds a tree of up to four nodes: index 0 is the kit's master channel group without a DSP,
// index 1 hangs below it, and 2 and 3 hang below 1. Without node 1 the other two are not tried.
void CContentRenderer_FMOD::BuildReverbNodes()
{
    m_nodes.clear();
    ReverbNode master;
    if (m_system->getMasterChannelGroup(&master.group) != FMOD::kOk || !master.group)
        return;
    master.name = u"0_master";
    master.index = 0;
    m_nodes.push_back(master);
    if (!AddDspNode(u"1_masterDSP", master.group, 1))
        return;
    // The group pointer is copied out now, since adding the slave nodes changes what back() refers
    // to and may move the vector's storage.
    FMOD::ChannelGroup* masterDsp = m_nodes.back().group;
    // A slave that fails is left out while the other is still tried, so a node's index can differ
    // from its position in the vector. This is why NodeAt searches by index.
    for (int32_t slave = 0; slave < 2; ++slave)
        AddDspNode(YDBase::YDString::Formatted(u"%d_slaveDSP", slave), masterDsp, slave + 2);
}

// All or nothing: the chain stops at the first step that fails, and the node joins m_nodes only
// when complete. The DSP starts bypassed, as no preset has been asked for yet.
bool CContentRenderer_FMOD::AddDspNode(const YDBase::YDString& name, FMOD::ChannelGroup* parent, int32_t index)
{
    ReverbNode node;
    node.name = name;
    node.index = index;
    const bool made = m_system->createChannelGroup(name.ToNarrow().c_str(), &node.group) == FMOD::kOk &&
                      m_system->createDSPByType(FMOD::kDspSfxReverb, &node.dsp) == FMOD::kOk &&
                      node.group->addDSP(node.dsp) == FMOD::kOk && node.dsp->setBypass(true) == FMOD::kOk &&
                      parent->addGroup(node.group) == FMOD::kOk;
    // Undoes whatever part was made, the DSP before the group it may already be attached to.
    if (!made)
    {
        if (node.dsp)
            node.dsp->release();
        if (node.group)
            node.group->release();
        return false;
    }
    m_nodes.push_back(node);
    return true;
}

// The pointer leads into m_nodes and holds until BuildReverbNodes fills that vector again. Null
// means the node could not be built or the index is unknown.
ReverbNode* CContentRenderer_FMOD::NodeAt(int32_t index)
{
    for (ReverbNode& node : m_nodes)
        if (node.index == index)
            return &node;
    return nullptr;
}

// The cast lets both forms share one search; NodeAt writes nothing itself, and the caller gets a
// const node.
const ReverbNode* CContentRenderer_FMOD::FindNode(int32_t index) const
{
    return const_cast<CContentRenderer_FMOD*>(this)->NodeAt(index);
}

const CategoryLevels* CContentRenderer_FMOD::FindCategory(const YDBase::YDString& name) const
{
    const auto found = m_categories.find(name);
    return found == m_categories.end() ? nullptr : found->second;
}

int32_t CContentRenderer_FMOD::Update(float dt)
{
    if (!m_initialised)
        return 0;
    for (ReverbNode& node : m_nodes)
    {
        // Progress runs from 1 down to 0, and a node at 0 is left alone, so an idle node costs no
        // kit calls.
        if (node.fadeProgress <= 0.0f)
            continue;
        // With a fadeTime of 0.5 and a dt of 0.125 the first step takes progress from 1 to 0.75,
        // so blend is 0.25. A room going from -10000 to -1000 is then at -7750, and the DSP is
        // already switched in.
        node.fadeProgress -= dt / node.fadeTime;
        bool bypass;
        if (node.fadeProgress > 0.0f)
        {
            const double blend = 1.0 - node.fadeProgress;
            ForEachReverbField(node.current, node.start, node.target, [&](double from, double to, double& out) {
                out = from + blend * (to - from);
            });
            bypass = node.current.room < kRoomSilent;
        }
        else
        {
            // The last step copies the target instead of blending, so no rounding is left behind.
            // A target room of -10000 bypasses the DSP from here on, while exactly -9999 does not.
            node.fadeProgress = 0.0f;
            node.current = node.target;
            bypass = node.target.room < kRoomSilent;
        }
        WriteNode(node, bypass);
    }
    // A negative or NaN time reaches the kit as 0. The delta is set first because the update below
    // consumes it.
    m_eventSystem->setUpdateDelta(dt > 0.0f ? dt : 0.0f);
    return m_eventSystem->update();
}

void CContentRenderer_FMOD::WriteNode(ReverbNode& node, bool bypass)
{
    if (!node.dsp)
    {
        FMOD::ReverbProperties system = node.current;
        system.instance = node.index - 1;
        m_system->setReverbProperties(&system);
        return;
    }
    node.dsp->setBypass(bypass);
    const FMOD::ReverbProperties& r = node.current;
    // A value's position in this array is the reverb DSP's parameter index, so the order must not
    // change. The first entry is the dry level, held at 0 so that the unprocessed sound passes at
    // full level.
    const float values[FMOD::kSfxParameterCount] = {
        0.0f,          float(r.room),       float(r.roomHF),  r.roomRolloffFactor, r.decayTime,
        r.decayHFRatio, float(r.reflections), r.reflectionsDelay, float(r.reverb),     r.reverbDelay,
        r.diffusion,   r.density,           r.hfReference,    float(r.roomLF),     r.lfReference};
    int32_t count = 0;
    node.dsp->getNumParameters(&count);
    // Bounded by both the DSP's own count and the array's size.
    for (int32_t i = 0; i < count && i < FMOD::kSfxParameterCount; ++i)
        node.dsp->setParameter(i, values[i]);
}

// Pausing the master channel group pauses everything routed below it. The calls are not counted:
// after two PauseAll calls a single ResumeAll starts the sound again.
void CContentRenderer_FMOD::PauseAll()
{
    if (ReverbNode* master = m_initialised ? NodeAt(0) : nullptr)
        master->group->setPaused(true);
}

void CContentRenderer_FMOD::ResumeAll()
{
    if (ReverbNode* master = m_initialised ? NodeAt(0) : nullptr)
        master->group->setPaused(false);
}

void CContentRenderer_FMOD::SetListenerPosition(const Math::Vector3f& position)
{
    // The base keeps the position even when the kit is not running, so GetListenerPosition is
    // right either way. The null arguments further down leave the kit's velocity and orientation
    // as they are.
    CContentRenderer::SetListenerPosition(position);
    if (!m_initialised)
        return;
    const FMOD::Vector at{position.x, position.y, position.z};
    m_eventSystem->set3DListenerAttributes(0, &at, nullptr, nullptr, nullptr);
}

// The two vectors must be perpendicular: a forward of (0, 0.01, 1) with an up of (0, 1, 0) gives a
// dot product of 0.01 and is refused. A refused pair changes nothing, so the listener keeps the
// last orientation that was accepted.
void CContentRenderer_FMOD::SetListenerOrientation(const Math::Vector3f& forward, const Math::Vector3f& up)
{
    if (std::fabs(forward.x * up.x + forward.y * up.y + forward.z * up.z) > 0.001f)
        return;
    // Zero vectors pass the test above; they take the engine's unit vector rather than a division
    // by their length.
    const Math::Vector3f f = Math::Vector3f::Normalize(forward);
    const Math::Vector3f u = Math::Vector3f::Normalize(up);
    CContentRenderer::SetListenerOrientation(f, u);
    if (!m_initialised)
        return;
    const FMOD::Vector kitForward{f.x, f.y, f.z};
    const FMOD::Vector kitUp{u.x, u.y, u.z};
    m_eventSystem->set3DListenerAttributes(0, nullptr, nullptr, &kitForward, &kitUp);
}

CContentBank* CContentRenderer_FMOD::CreateBank()
{
    // Content objects have to be made through Adopt; one left out of the registry would keep its
    // kit handles after the kit is released.
    return Adopt(new CContentBank_FMOD(this));
}

CContent* CContentRenderer_FMOD::CreateContent()
{
    return Adopt(new CContent_FMOD(this));
}

CMusicThemeContent* CContentRenderer_FMOD::CreateMusicTheme()
{
    return Adopt(new CMusicThemeContent_FMOD(this));
}

bool CContentRenderer_FMOD::SetCategoryLevels(const YDBase::YDString& name, const float* duckVolume,
                                              const float* userVolume, const float* duckPitch)
{
    // An empty name overwrites the given levels in all records, with no comparison. A named
    // request can only deepen a duck, so this is the form that brings the levels back up.
    if (name.IsEmpty())
    {
        for (const auto& record : m_categoryRecords)
        {
            if (duckVolume)
                record->duckVolume = *duckVolume;
            if (userVolume)
                record->userVolume = *userVolume;
            if (duckPitch)
                record->duckPitch = *duckPitch;
        }
        return true;
    }
    const auto found = m_categories.find(name);
    if (found == m_categories.end())
        return false;
    // After a reset to volume 1 and pitch 0, duck volumes of 0.5 and then 0.8 leave 0.5, and duck
    // pitches of -0.3 and then 0.2 leave -0.3. The user volume is no duck, so there the last
    // request counts.
    auto apply = [&](CategoryLevels& levels) {
        // Within a frame the strongest duck of all requests wins.
        if (duckVolume && *duckVolume < levels.duckVolume)
            levels.duckVolume = *duckVolume;
        if (userVolume)
            levels.userVolume = *userVolume;
        if (duckPitch && std::fabs(*duckPitch) > std::fabs(levels.duckPitch))
            levels.duckPitch = *duckPitch;
    };
    apply(*found->second);
    // Goes one level down: with A above B above C, a request for A reaches A and B but not C.
    for (const auto& [subName, sub] : found->second->subCategories)
        apply(*sub);
    return true;
}

bool CContentRenderer_FMOD::SetCategoryPaused(const YDBase::YDString& name, bool paused)
{
    if (!m_initialised)
        return false;
    // Asks the kit by name and does not use m_categories. The category pointer is used only once
    // the lookup has succeeded.
    FMOD::EventCategory* category = nullptr;
    return m_eventSystem->getCategory(name.ToNarrow().c_str(), &category) == FMOD::kOk &&
           category->setPaused(paused) == FMOD::kOk;
}

// Gives node 1, 2 or 3 a new preset and arms its fade; other indices fail. A preset the kit does
// not know is no failure: the node goes to no reverb and the call returns true.
bool CContentRenderer_FMOD::SetNodeReverb(int32_t index, const YDBase::YDString& presetName, float fade)
{
    ReverbNode* node = index >= 1 && index <= 3 && m_initialised ? NodeAt(index) : nullptr;
    if (!node)
        return false;
    if (fade < 0.0f)
        fade = 0.33f;
    FMOD::ReverbProperties preset = ReverbPresetOff();
    if (presetName == u"force_generic")
        preset = ReverbPresetGeneric();
    else if (!presetName.IsEmpty())
    {
        FMOD::ReverbProperties found;
        if (m_eventSystem->getReverbPreset(presetName.ToNarrow().c_str(), &found, nullptr) == FMOD::kOk)
            preset = found;
    }
    // The name is stored as requested, because SetReverbZone compares these names to find out
    // which node holds a preset.
    node->name = presetName;
    // Nodes 1, 2 and 3 use the kit's reverb instances 0, 1 and 2.
    preset.instance = index - 1;
    node->target = preset;
    // This is what makes Update work on the node. A fade begins at the node's current values, so a
    // request made during another fade goes on from there without a jump.
    node->fadeProgress = 1.0f;
    if (fade == 0.0f)
    {
        // With start, current and target all equal, the blend in Update yields the new preset from
        // its first step, and that is how the DSP receives it. The direct call below sets the
        // system's reverb instance; if it is refused the result is false, but the node has already
        // changed.
        node->start = node->current = preset;
        return m_system->setReverbProperties(&preset) == FMOD::kOk;
    }
    // The fade argument only says whether to fade; the node's fade time says how long.
    node->start = node->current;
    return true;
}

void CContentRenderer_FMOD::SetAreaReverbs(const std::vector<YDBase::YDString>& presets)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        // A list of one preset puts it on node 1 and gives nodes 2 and 3 an empty name, which
        // turns their reverb off. Entries after the third are ignored.
        m_areaReverbs[i] = size_t(i) < presets.size() ? presets[size_t(i)] : YDBase::YDString();
        SetNodeReverb(i + 1, m_areaReverbs[i], 0.0f);
    }
}

// Puts a preset on node 1 and sees to it that node 2 or 3 does not go on holding the same one.
// With area presets A, B, C on nodes 1 to 3, zone B gives B, A, C. A zone X outside the areas then
// gives X, A, C, and zone A after that restores A, B, C.
bool CContentRenderer_FMOD::SetReverbZone(const YDBase::YDString& presetName, int32_t, float fade)
{
    if (m_nodes.size() < 2)
        return false;
    ReverbNode* first = NodeAt(1);
    // Copied before SetNodeReverb replaces the name on node 1, since the swap below needs the old
    // one.
    const YDBase::YDString previous = first ? first->name : YDBase::YDString();
    if (!SetNodeReverb(1, presetName, fade))
        return false;
    ReverbNode* holder = nullptr;
    for (int32_t index : {2, 3})
        if (ReverbNode* node = NodeAt(index); !holder && node && node->name == presetName)
            holder = node;
    if (!holder)
        return true;
    const bool previousIsArea =
        previous == m_areaReverbs[0] || previous == m_areaReverbs[1] || previous == m_areaReverbs[2];
    // Node 1 held an area preset, so the two nodes trade places. The negative fade asks for a
    // gradual change even when the caller wanted the zone at once.
    if (previousIsArea)
    {
        SetNodeReverb(holder->index, previous, -1.0f);
        return true;
    }
    // Node 1 held a preset from outside the area, which is not worth keeping. Nodes 2 and 3 are
    // refilled in order with the area presets other than the new one, and the bound of 3 stops the
    // loop from going past the last node.
    int32_t next = 2;
    for (const YDBase::YDString& area : m_areaReverbs)
        if (area != presetName && next <= 3)
            SetNodeReverb(next++, area, fade);
    return true;
}

// Builds paths from the top down: project "ui", group "menu" and event "click" give
// "ui/menu/click". An unreadable event is skipped, but an unreadable group ends the whole listing
// with false, and paths found before it stay in `events`.
bool CContentRenderer_FMOD::ListGroupEvents(FMOD::EventGroup* group, const YDBase::YDString& above,
                                            std::vector<YDBase::YDString>& events)
{
    const char* name = nullptr;
    if (group->getInfo(nullptr, &name) != FMOD::kOk || !name)
        return false;
    const YDBase::YDString path = above + u"/" + RendererWide(name);
    int32_t count = 0;
    group->getNumEvents(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::Event* event = nullptr;
        const char* eventName = nullptr;
        // Info-only access reads the event's name without taking up a playable instance.
        if (group->getEventByIndex(i, FMOD::kModeInfoOnly, &event) == FMOD::kOk &&
            event->getInfo(nullptr, &eventName, nullptr) == FMOD::kOk && eventName)
            events.push_back(path + u"/" + RendererWide(eventName));
    }
    group->getNumGroups(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::EventGroup* child = nullptr;
        if (group->getGroupByIndex(i, false, &child) != FMOD::kOk || !ListGroupEvents(child, path, events))
            return false;
    }
    return true;
}

bool CContentRenderer_FMOD::ListProjectEvents(const YDBase::YDString& projectName,
                                              std::vector<YDBase::YDString>& events)
{
    // The kit finds projects that are already loaded; this call loads none. Results are appended,
    // so the caller clears the list if it wants these alone.
    FMOD::EventProject* project = nullptr;
    if (!m_initialised || m_eventSystem->getProject(projectName.ToNarrow().c_str(), &project) != FMOD::kOk)
        return false;
    int32_t count = 0;
    project->getNumGroups(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::EventGroup* group = nullptr;
        if (project->getGroupByIndex(i, false, &group) != FMOD::kOk || !ListGroupEvents(group, projectName, events))
            return false;
    }
    return true;
}

bool CContentRenderer_FMOD::ListReverbPresets(std::vector<YDBase::YDString>& presets)
{
    const char* name = nullptr;
    // There is no count to ask for: the loop ends at the first index the kit refuses. Before
    // initialisation nothing is added and the result is still true.
    for (int32_t i = 0; m_initialised && m_eventSystem->getReverbPresetByIndex(i, nullptr, &name) == FMOD::kOk; ++i)
        presets.push_back(RendererWide(name));
    return true;
}

bool CContentRenderer_FMOD::GetCPUUsage(float* dsp, float* stream, float* update, float* total)
{
    return m_system && m_system->getCPUUsage(dsp, stream, update, total) == FMOD::kOk;
}

void CContentRenderer_FMOD::GetMemoryStats(int32_t* current, int32_t* maximum)
{
    FMOD_Memory_GetStats(current, maximum);
}

void CContentRenderer_FMOD::DumpWaveBanks(YDBase::YDString& text, bool briefOnly)
{
    if (!m_initialised)
        return;
    FMOD::WaveBankInfo banks[80];
    FMOD::EventSystemInfo info;
    // Tells the kit how many entries the array can take. The count that comes back is limited to
    // 80 below, so the loop stays inside the array.
    info.maxWaveBanks = 80;
    info.waveBanks = banks;
    if (m_eventSystem->getInfo(&info) != FMOD::kOk)
        return;
    const int32_t listed = info.waveBankCount < 80 ? info.waveBankCount : 80;
    int32_t streams = 0;
    uint32_t breaks = 0;
    for (int32_t i = 0; i < listed; ++i)
    {
        const FMOD::WaveBankInfo& bank = banks[i];
        // Added up before the size test, so the total includes banks that are too small to be
        // printed.
        streams += bank.streamsInUse;
        // Widened to 64 bits before the addition, so two large 32-bit sizes cannot wrap. A bank of
        // 1024 bytes is printed as 1KB and one of 1023 is skipped.
        const uint64_t memory = uint64_t(bank.streamMemory) + bank.sampleMemory;
        if (briefOnly || memory <= 1023)
            continue;
        text += YDBase::YDString::Formatted(u"'%ls.fsb' mem=%dKB, ", RendererWide(bank.name).c_str(), int(memory >> 10));
        // Breaks the line about once per 100 characters: at length 250 with one break so far, 1 is
        // below 2 and another is added.
        if (breaks < text.length() / 100)
        {
            text += u"\n";
            ++breaks;
        }
    }
    text += u"\nActive streams = ";
    text.AppendInt(streams);
}

void CContentRenderer_FMOD::DumpReverbNodes(YDBase::YDString& text)
{
    for (const ReverbNode& node : m_nodes)
        if (node.index >= 1)
            text += YDBase::YDString::Formatted(u"<%ls>SYS, ", node.name.c_str());
}

void CContentRenderer_FMOD::DumpCategories(YDBase::YDString& text)
{
    // Goes through the records and not the map, so categories with a duplicate name are listed as
    // well.
    for (const auto& record : m_categoryRecords)
        text += YDBase::YDString::Formatted(u" Category: %ls, vol = %2.2f, duckvol = %2.2f, duckPitch = %2.2f\n",
                                            record->name.c_str(), double(record->authoredVolume),
                                            double(record->duckVolume), double(record->duckPitch));
}

bool CContentRenderer_FMOD::StopEventFromAudioThread(FMOD::Event* event)
{
    // The audio thread is the one that ran Init; a call from another thread is turned away before
    // the event is touched.
    if (!event || std::this_thread::get_id() != m_audioThread)
        return false;
    const int32_t fadeOut = 400;
    // The fade-out of 400 ms applies to this instance alone. It has to be set before the stop,
    // which is not immediate and so plays the fade.
    event->setPropertyByIndex(FMOD::kPropFadeOut, &fadeOut, true);
    return event->stop(false) == FMOD::kOk;
}

void* CContentRenderer_FMOD::GetOutputHandle()
{
    void* handle = nullptr;
    if (m_system && m_system->getOutputHandle(&handle) != FMOD::kOk)
        handle = nullptr;
    return handle;
}

bool CContentRenderer_FMOD::GetSpeakerModeName(YDBase::YDString& name) const
{
    // -1 means that no mode has been recorded; `name` is then left alone, and Init puts "Invalid"
    // in its place.
    if (m_speakerMode == -1)
        return false;
    // Indexed by the kit's speaker mode number, so the order must match: 5 gives "5.1", and 8 is
    // past the end and gives "Other".
    static constexpr const char16_t* kNames[] = {u"RAW", u"Mono", u"Stereo", u"Quad", u"Surround", u"5.1", u"7.1",
                                                 u"ProLogic"};
    name = m_speakerMode >= 0 && m_speakerMode <= 7 ? kNames[m_speakerMode] : u"Other";
    return true;
}
}
