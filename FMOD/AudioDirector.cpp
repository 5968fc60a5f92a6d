/*
 * Runs game audio over one renderer: it owns the sound banks, tracks the emitters and sounds
 * alive, and plays, ducks, limits and occludes them. Init builds the renderer and then the music
 * controller, Update drives everything once a frame, and Shutdown tears it down in reverse
 * dependency order. Sounds, emitters and limiter groups sit in lists of plain pointers that
 * callbacks may change in mid-walk; a shared walk counter makes removals leave nulls, which
 * SweepLists clears later. Rules tables supply start-up settings, project names and event paths.
 * Without a renderer, requests fail quietly.
 */
#include "FMOD/AudioDirector.h"

#include "FMOD/Content.h"
#include "FMOD/ContentBank.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/MusicController.h"
#include "FMOD/SoundEmitter.h"
#include "FMOD/SoundInstance.h"
#include "FMOD/SoundOcclusionCalculator.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/files/PathCategories.h"
#include "base/math/Quaternion.h"
#include "base/text/WStringList.h"
#include "graphics/renderer/MoviePlayer.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/areas/AreaMusic.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rules table 157, the event projects the content declares.
constexpr int32_t kDirectorProjectTable = 157;
// Columns are looked up by a hash, not by text. This one holds the row's own name in the project,
// surface and sound type tables alike.
constexpr uint32_t kDirectorLabelColumn = 0xB49CA166u;
constexpr uint32_t kDirectorPrecacheColumn = 0x0C64DDBAu;
// The start-up settings: floats and integers by row, each in its "value" column.
constexpr int32_t kDirectorFloatTable = 273;
constexpr int32_t kDirectorIntegerTable = 274;
// Computed during static initialisation, unlike the constexpr hashes around it, so no other static
// initialiser may depend on it.
const uint32_t kDirectorValueColumn = YDBase::YDString(u"value").GetHash();
// The tables of sound names.
constexpr int32_t kDirectorImpactTable = 154;
constexpr int32_t kDirectorSurfaceTable = 156;
constexpr int32_t kDirectorSoundTypeTable = 153;
constexpr uint32_t kDirectorVariantColumn = 0xB4498545u;

// A project name becomes part of a file name, so it must be a single plain path component. Reading
// name[0] needs a non-empty name; AcquireProject has turned empty ones away before it asks.
bool DirectorSafeProjectName(const YDBase::YDString& name)
{
    return YDFileAccess::IsSafePathComponent(name) && name[0] != u'.';
}
}

AudioDirector::AudioDirector() : m_occlusionCalculator(std::make_unique<SoundOcclusionCalculator>()) {}

// Global music goes back to the earlier controller only if this director's own is still installed;
// one installed later by somebody else is left alone. Emitters may outlive the director, so each
// one still listed is told to forget its registration before the list goes.
AudioDirector::~AudioDirector()
{
    if (m_music && Areas::IMusicController::Get() == m_music.get())
        Areas::IMusicController::Install(m_previousMusic);
    m_music.reset();
    DropCategoryDucking();
    DropInstances();
    for (SoundEmitter* emitter : m_emitters)
        if (emitter)
            emitter->ForgetRegistration();
    m_emitters.clear();
}

// Overwrites only the settings whose row can be read, so the defaults survive a missing table, row
// or number. Without the float table the integer table is not consulted either.
void AudioDirector::ReadSettings(AudioInitSettings& settings)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    const C2DASource* floats = tables ? tables->GetTable(kDirectorFloatTable) : nullptr;
    if (!floats)
        return;
    // Returns whether a usable number was found and leaves the target alone otherwise. NaN and
    // infinities count as missing, so they can't reach the renderer's settings.
    auto real = [&](int32_t row, float& out) {
        float value = 0.0f;
        if (floats->GetFloatAtRow(row, kDirectorValueColumn, value) && std::isfinite(value))
        {
            out = value;
            return true;
        }
        return false;
    };
    real(0, settings.StealthVolumeDb);
    real(14, settings.CutsceneDistanceScale);
    float value = 0.0f;
    if (real(15, value))
        settings.Use48kHzSoftwareFormat = value > 0.0f ? 1 : 0;
    // Converting a float outside the int32 range is undefined in C++, hence the bounds before the
    // cast. The fraction is dropped: 4.9 becomes 4.
    if (real(1, value) && value > -2147483648.0f && value < 2147483648.0f)
        settings.MaxAmbientVoiceLines = int32_t(value);
    real(17, settings.ListenerSmoothing);
    if (real(20, value))
        settings.Allow71To51 = value > 0.0f ? 1 : 0;
    const C2DASource* integers = tables->GetTable(kDirectorIntegerTable);
    if (!integers)
        return;
    auto whole = [&](int32_t row, int32_t& out) {
        int32_t number = 0;
        if (integers->GetIntAtRow(row, kDirectorValueColumn, number))
            out = number;
    };
    whole(0, settings.SoftwareChannels);
    whole(1, settings.MaxChannels);
    whole(10, settings.StreamBufferSize);
    whole(5, settings.MaxADPCMCodecs);
    whole(6, settings.MaxMPEGCodecs);
}

// Calling it again while initialised returns true and changes nothing, not even the stereo choice.
// After a failure or a Shutdown it may be called again and builds a new renderer.
bool AudioDirector::Init(bool initFlag, bool forceStereo, Win32::WindowObject* window)
{
    if (m_initialised)
        return true;
    m_stereo = forceStereo;
    m_settings.ForceStereo = forceStereo ? 1 : 0;
    // The renderer reads the settings during its own Init, so the table values have to be in place
    // before that call.
    ReadSettings(m_settings);
    if (!m_renderer)
        m_renderer = std::make_unique<YdrinPrivate::CContentRenderer_FMOD>();
    m_started = m_renderer->Init(m_settings, initFlag, window);
    if (!m_started)
    {
        // Callers hold this object: it stays, without a renderer, and answers every request
        // quietly from now on.
        Shutdown();
        return false;
    }
    m_initFlag = initFlag;
    m_music = std::make_unique<MusicController>(*this);
    m_music->Enable(m_musicDisabled);
    // The controller replaced here is kept, so that Shutdown or the destructor can put it back.
    m_previousMusic = Areas::IMusicController::Install(m_music.get());
    m_initialised = true;
    // Needs the renderer to be running, since it asks for project events and categories and
    // prepares one sound per ducked category.
    SetupCategoryDucking();
    // The area slots start on the generic room until an area names its own.
    m_renderer->SetAreaReverbs({YDBase::YDString(u"force_generic"), YDBase::YDString(u"force_generic"),
                                YDBase::YDString(u"force_generic")});
    m_renderer->SetAreaReverbs({YDBase::YDString(), YDBase::YDString(), YDBase::YDString()});
    return true;
}

// The order matters: sounds stop while emitters and renderer still exist, then music, ducking
// sounds, the director's own instances, the banks and last the renderer they all use. It also
// serves as the clean-up of a failed Init, so each step copes with parts that were not made.
bool AudioDirector::Shutdown()
{
    StopAllEmitterSounds();
    if (m_music && Areas::IMusicController::Get() == m_music.get())
        Areas::IMusicController::Install(m_previousMusic);
    m_previousMusic = nullptr;
    // The theme is the renderer's object: it goes before the renderer.
    m_music.reset();
    DropCategoryDucking();
    // The director's own sounds go with it; those their owners hold stay theirs.
    DropInstances();
    // Every bank goes whatever its count: nobody plays once the director stops.
    m_banks.clear();
    m_declared.clear();
    m_renderer.reset();
    m_started = false;
    m_initialised = false;
    m_initFlag = false;
    // Forgetting the placement makes GetListenerPosition fail and ApplyListenerPosition do nothing
    // until a new position is given.
    m_listenerPlaced = false;
    m_listener = Math::Vector4f();
    m_reverbZone.clear();
    // A new renderer's categories start at full volume.
    m_volumes = Ydrin::AudioVolumeSettings{false, false, false, 10.0f, 10.0f, 10.0f};
    return true;
}

// The one shared director, built on the first call and destroyed at program exit. C++ makes the
// construction of this local static safe against concurrent first calls.
AudioDirector& AudioDirector::Get()
{
    static AudioDirector director;
    return director;
}

std::unique_ptr<Ydrin::ISoundEmitter> AudioDirector::CreateEmitter()
{
    return std::make_unique<SoundEmitter>(this);
}

// An emitter of another implementation can't be attached to, so the caller still gets a usable
// instance, tied to the director alone, and not null.
std::unique_ptr<Ydrin::ISoundInstance> AudioDirector::CreateInstance(Ydrin::ISoundEmitter& emitter)
{
    // Every emitter of this director is one of its own.
    auto* own = dynamic_cast<SoundEmitter*>(&emitter);
    if (!own)
        return std::make_unique<SoundInstance>(this);
    return std::make_unique<SoundInstance>(*own);
}

std::unique_ptr<Ydrin::ISoundInstance> AudioDirector::CreateSoundInstance()
{
    return std::make_unique<SoundInstance>(this);
}

// Takes ownership. An instance that is foreign, belongs to another director or is not in the
// active list is destroyed on return by the unique_ptr; a listed one is let go of and lives on
// through its entry in m_active.
void AudioDirector::ReleaseWhenDone(std::unique_ptr<Ydrin::ISoundInstance> instance)
{
    auto* own = dynamic_cast<SoundInstance*>(instance.get());
    if (!own || &own->GetDirector() != this)
        return;
    own->SetAutoRelease(false);
    // Only a started sound is walked, and so destroyed, by the frame: any other is done now.
    if (!IsActive(own))
        return;
    instance.release();
}

bool AudioDirector::LoadEventGroup(const YDBase::YDString& group)
{
    return AcquireProject(group, false);
}

bool AudioDirector::UnloadEventGroup(const YDBase::YDString& group, bool force)
{
    return ReleaseProject(group, force);
}

// Zero stands for a project that is not loaded, so the caller can't tell that apart from a bank
// whose own count is 0.
int32_t AudioDirector::GetEventGroupUsers(const YDBase::YDString& group) const
{
    const YdrinPrivate::CContentBank* bank = FindProject(group);
    return bank ? bank->GetReferenceCount() : 0;
}

YdrinPrivate::CContentBank* AudioDirector::FindProject(const YDBase::YDString& name) const
{
    const auto found = m_banks.find(name);
    return found == m_banks.end() ? nullptr : found->second.get();
}

// Loads a project or adds a user to one already loaded. A true result must be paired with one
// ReleaseProject. With precache set, false can also mean that the bank loaded and stays registered
// but its precache failed, so ask FindProject before assuming nothing is held.
bool AudioDirector::AcquireProject(const YDBase::YDString& name, bool precache)
{
    if (name.IsEmpty() || !m_renderer)
        return false;
    // The music project is refused while the renderer's init flag is off, even if a bank of that
    // name is already registered.
    if (name == u"music" && !m_renderer->GetInitFlag())
        return false;
    // A loaded bank only gains a reference: its file is not read again, and the precache request
    // is ignored.
    if (YdrinPrivate::CContentBank* bank = FindProject(name))
    {
        bank->AddReference();
        return true;
    }
    if (!DirectorSafeProjectName(name))
    {
        YDBase::LogMessage("AudioDirector", __LINE__, YDBase::LogKind::Audio,
                           u"Refused the sound project name \"%ls\": it is no plain file name", name.c_str());
        return false;
    }
    std::unique_ptr<YdrinPrivate::CContentBank> bank(m_renderer->CreateBank());
    if (!bank)
        return false;
    // LoadProject takes no name, so the bank has to be given its name first. It enters m_banks
    // only after a successful load; until then an early return destroys it.
    bank->SetName(name);
    if (!bank->LoadProject())
        return false;
    YdrinPrivate::CContentBank& registered = *m_banks.emplace(name, std::move(bank)).first->second;
    return !precache || registered.PrecacheProject(true);
}

// The last user's release erases the bank instead of leaving it at zero: a count of 3 drops to 2,
// a count of 1 removes it. Force removes it whatever the count, so other users lose it too. False
// means that no such project was loaded.
bool AudioDirector::ReleaseProject(const YDBase::YDString& name, bool force)
{
    const auto found = m_banks.find(name);
    if (found == m_banks.end())
        return false;
    if (force || found->second->GetReferenceCount() <= 1)
        m_banks.erase(found);
    else
        found->second->DropReference();
    return true;
}

// Brings the loaded projects in line with the rules table and can be called again whenever the
// rules change. The result is 1 if the table was there and 0 if not; it is no count of projects. A
// missing table leaves the declared projects as they are.
int32_t AudioDirector::LoadDeclaredProjects()
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    const C2DASource* table = tables ? tables->GetTable(kDirectorProjectTable) : nullptr;
    if (!table)
        return 0;
    const int32_t rows = table->GetRowCount();
    auto label = [&](int32_t row) {
        YDBase::YDString text;
        if (!table->GetStringAtRow(row, kDirectorLabelColumn, text))
            text.clear();
        return text;
    };
    // 1: projects no row names any more go.
    for (size_t at = 0; at < m_declared.size();)
    {
        bool named = false;
        for (int32_t row = 0; row < rows && !named; ++row)
            named = label(row) == m_declared[at].name;
        if (named)
        {
            ++at;
            continue;
        }
        // Gives back just the one reference the declaration took, so a project that others also
        // loaded stays for them. The index stays put after the erase because the next entry has
        // moved into its place.
        ReleaseProject(m_declared[at].name, false);
        m_declared.erase(m_declared.begin() + std::ptrdiff_t(at));
    }
    // 2: rows not declared yet come. A project that loaded but failed its precache is registered
    // all the same, so it is declared too: the list is what releases it later.
    for (int32_t row = 0; row < rows; ++row)
    {
        const YDBase::YDString name = label(row);
        // A name found in two rows is declared once and so takes one reference, which matches the
        // single release above.
        if (name.IsEmpty() || std::any_of(m_declared.begin(), m_declared.end(),
                                          [&](const DeclaredProject& declared) { return declared.name == name; }))
            continue;
        bool precache = false;
        if (!table->GetBoolAtRow(row, kDirectorPrecacheColumn, precache))
            precache = false;
        AcquireProject(name, precache);
        // Judged by the registry and not by the result of AcquireProject, since that is false
        // after a failed precache. A project that did not load stays undeclared and is tried again
        // on the next call.
        if (FindProject(name))
            m_declared.push_back({name, name + u".fev"});
    }
    return 1;
}

bool AudioDirector::GetProjectGroupProperty(const YDBase::YDString& project, const YDBase::YDString& group,
                                            const YDBase::YDString& property,
                                            YdrinPrivate::SoundPropertyValue& out) const
{
    YdrinPrivate::CContentBank* bank = FindProject(project);
    return bank && bank->GetGroupProperty(group, property, out);
}

// Draws a random variant without putting it back, so each one in the pool plays once before the
// set repeats. On -1 the caller is expected to call RefillVariants and draw again; an unloaded
// project also gives -1.
int32_t AudioDirector::NextVariant(const YDBase::YDString& project, int32_t entryKey)
{
    YdrinPrivate::CContentBank* bank = FindProject(project);
    if (!bank)
        return -1;
    auto& pools = bank->VariantPools();
    const auto pool = pools.find(entryKey);
    if (pool == pools.end())
        return -1;
    if (pool->second.empty())
    {
        // An exhausted pool is removed, not kept empty, because RefillVariants refuses a key that
        // still has a pool.
        pools.erase(pool);
        return -1;
    }
    const size_t chosen = size_t(YDBase::CrtRandom::Next()) % pool->second.size();
    const int32_t variant = pool->second[chosen];
    pool->second.erase(pool->second.begin() + std::ptrdiff_t(chosen));
    // Remembered beyond the life of the pool, so that the next refill can leave this variant out.
    bank->LastVariants()[entryKey] = variant;
    return variant;
}

// Starts a new round without the variant played last, so the same one isn't heard twice in a row
// across rounds. With variants 1, 2, 3 and 3 played last, the pool is 1, 2. Returns false if the
// project isn't loaded or the key still has a pool. An empty variant list is stored as an empty
// pool, and the next draw gives -1.
bool AudioDirector::RefillVariants(const YDBase::YDString& project, int32_t entryKey,
                                   const std::vector<int32_t>& variants)
{
    YdrinPrivate::CContentBank* bank = FindProject(project);
    if (!bank || bank->VariantPools().count(entryKey))
        return false;
    std::vector<int32_t> pool;
    const auto& last = bank->LastVariants();
    const auto played = last.find(entryKey);
    for (int32_t variant : variants)
        if (played == last.end() || variant != played->second)
            pool.push_back(variant);
    // A set of one would be empty for good: its one variant plays again.
    if (pool.empty())
        pool = variants;
    bank->VariantPools().emplace(entryKey, std::move(pool));
    return true;
}

// --- the frame -----------------------------------------------------------------------------------

namespace
{
bool DirectorIsAmbientVoice(const YDBase::YDString& category)
{
    return category == u"VOambient" || category == u"VOambient_ss" || category == u"CRambient_ss";
}

// Counts the walks over the director's lists while a scope runs.
class DirectorWalk
{
public:
    // A counter and not a flag, because walks nest: Update holds one while the limiter and the
    // emitter pass open their own. Removals may erase again only when the outermost walk has
    // ended.
    explicit DirectorWalk(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DirectorWalk() { --m_depth; }
    DirectorWalk(const DirectorWalk&) = delete;
    DirectorWalk& operator=(const DirectorWalk&) = delete;

private:
    int32_t& m_depth;
};

template <class T>
void DirectorDrop(std::vector<T*>& list, const T* item, bool walking, bool& swept)
{
    // During a walk the entry is blanked, since an erase would shift later items under the running
    // index and skip one. Clearing the swept flag tells SweepLists there are nulls to remove.
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return;
    if (walking)
    {
        *found = nullptr;
        swept = false;
    }
    else
        list.erase(found);
}

Math::Vector3f DirectorListener(const YdrinPrivate::CContentRenderer& renderer)
{
    const Math::Vector4f& at = renderer.GetListenerPosition();
    return Math::Vector3f(at.x, at.y, at.z);
}
}

// The frame in order: mode and music ducking, then each active sound, then limiter, emitters and
// music, and last the renderer. The game mode of the previous call is kept so that
// UpdateModeDucking can see a change.
void AudioDirector::Update(int32_t gameMode, float frameSeconds)
{
    if (!m_renderer)
        return;
    const float dt = frameSeconds;
    m_previousGameMode = m_gameMode;
    m_gameMode = gameMode;
    UpdateModeDucking(dt);
    m_occlusionCalculator->Invalidate();
    // Counted afresh in the walk below, so the figure describes the sounds that were playing in
    // this frame.
    m_ambientVoices = 0;
    {
        DirectorWalk walk(m_walking);
        const YDBase::YDString time(u"time");
        // Goes by index and rereads the size, because handlers may append to m_active and move its
        // storage. A sound added during the walk is visited in the same frame.
        for (size_t at = 0; at < m_active.size(); ++at)
        {
            SoundInstance* instance = m_active[at];
            if (!instance)
                continue;
            instance->SmoothOcclusion(dt);
            // A negative elapsed time marks a sound that has not started; its clock must not run
            // until a start sets it to zero or more.
            if (instance->GetElapsed() >= 0.0f)
                instance->SetElapsed(instance->GetElapsed() + dt);
            // Modes 4 and 5 are conversation and cutscene. Outside them a leftover distance scale
            // goes back to 1 and the event's cutscene parameter to 0; the test against 1 keeps
            // this to the first frame after such a mode.
            if (m_gameMode != 4 && m_gameMode != 5 && instance->GetDistanceScale() != 1.0f)
            {
                instance->SetDistanceScale(1.0f);
                instance->ApplyDistanceScale();
                instance->SetParameter(YDBase::YDString(u"cutscene"), 0.0f, false);
            }
            float timeMaximum = -1.0f;
            bool hasTime = false;
            if (instance->GetTimeParameterIndex() >= 0)
            {
                YdrinPrivate::SoundParameterInfo info;
                if (instance->GetContent() &&
                    instance->GetContent()->GetParameterByIndex(instance->GetTimeParameterIndex(), info))
                {
                    hasTime = true;
                    timeMaximum = info.maximum;
                }
            }
            if (instance->IsPlaying(true))
            {
                // A fire-and-forget event with a time parameter gets 3 seconds of grace past that
                // parameter's maximum: with a maximum of 10 it is stopped at 13 seconds, so an
                // event that never ends by itself can't stay for good.
                if (instance->IsAutoRelease() && hasTime && instance->GetElapsed() >= timeMaximum + 3.0f)
                    instance->Stop(false);
                if (DirectorIsAmbientVoice(instance->GetCategory()))
                    ++m_ambientVoices;
                // Negative until the sound is first seen playing, then 0, then the seconds since.
                // The release test below uses the sign to tell a sound that was heard from one
                // that never got going.
                instance->SetChannelTime(instance->GetChannelTime() < 0.0f ? 0.0f : instance->GetChannelTime() + dt);
                ComputeOcclusion(*instance, false);
                instance->ApplyLevels();
                continue;
            }
            // A sound that is not playing has outdated occlusion, so its next computed result is
            // to be taken as a first one.
            instance->SetOcclusionPending(true);
            const bool started = instance->GetElapsed() >= 0.0f;
            if (started && instance->GetLengthMsValue() > 0)
                instance->StopCues();
            if (!instance->IsAutoRelease())
                continue;
            const bool heard = instance->GetChannelTime() >= 0.0f && started;
            // A sound that started but was never seen playing gets 2 seconds before it is given
            // up, which leaves time for a slow start.
            const bool neverHeard = instance->GetChannelTime() < 0.0f && instance->GetElapsed() >= 2.0f;
            if (!heard && !neverHeard)
                continue;
            // A finished sound still has to stay while its time parameter has further to run,
            // while a duck it applies is unfinished, or while categories it paused are waiting:
            // destroying it would cut those effects off.
            if ((hasTime && timeMaximum > instance->GetElapsed()) || instance->HasUnfinishedDuck() ||
                !instance->GetPausedCategories().empty())
                continue;
            // The walk is still open here, so UnregisterInstance blanks the slot in m_active and
            // the index stays right. The instance must not be touched after the delete.
            instance->Release();
            delete instance;
        }
        if (m_started)
        {
            RunPlaybackLimiter();
            PassOnEmitterChanges();
            if (m_music)
                m_music->Update(dt);
        }
    }
    // Must come after the block above, because its DirectorWalk has to be gone before anything can
    // be swept. The renderer's update follows, so it sees the starts, stops and levels of this
    // frame.
    SweepLists();
    if (m_started)
        m_renderer->Update(dt);
}

namespace
{
// The mode ducking event a game mode plays while it lasts, given the mode on its other side:
// between a conversation and a cutscene the cutscene ducking stays on.
const char16_t* DirectorModeDucking(int32_t mode, int32_t other)
{
    // Called twice per change with the arguments swapped, once for the event to start and once for
    // the one to stop. Going from 4 to 5 gives null both times, so the cutscene ducking runs on;
    // going from 4 to 0 gives null for the start and OnCutscene for the stop.
    switch (mode)
    {
    case 2:
        return u"audio_categories/ducking/OnDeath";
    case 4:
        return other == 5 ? nullptr : u"audio_categories/ducking/OnCutscene";
    case 5:
        return other == 4 ? nullptr : u"audio_categories/ducking/OnCutscene";
    case 9:
        return u"audio_categories/ducking/OnGameLoading";
    default:
        return nullptr;
    }
}

constexpr const char16_t* kDirectorExploreMusic = u"audio_categories/ducking/OnExploreMusic";
constexpr const char16_t* kDirectorCombatMusic = u"audio_categories/ducking/OnCombatMusic";
}

// Starts and stops the ducking events, then lets the active sounds apply their ducks for this
// frame. It runs before the main walk in Update, so levels applied there already include this
// frame's ducking.
void AudioDirector::UpdateModeDucking(float dt)
{
    if (!m_renderer)
        return;
    if (m_gameMode != m_previousGameMode)
    {
        // The new mode's event starts before the old one stops, so there is no moment without
        // ducking between two ducked modes. These events must already be loaded, as no project is
        // acquired for them.
        if (const char16_t* event = DirectorModeDucking(m_gameMode, m_previousGameMode))
            PlaySound(YDBase::YDString(event), nullptr, false, nullptr);
        if (const char16_t* event = DirectorModeDucking(m_previousGameMode, m_gameMode))
            StopSoundsByName(YDBase::YDString(event));
    }
    UpdateMusicDucking();
    for (auto& [category, counted] : m_countedCategories)
    {
        SoundInstance* ducking = counted.duckingSound;
        if (!ducking)
            continue;
        // A start of the playing event keeps it playing and restarts its duck envelopes, so the
        // categories it ducks stay ducked while the count holds.
        if (counted.count <= 0)
            ducking->Stop(false);
        else
            ducking->Start(false, false);
    }
    const float unducked = 1.0f;
    const float unpitched = 0.0f;
    // Duck level and pitch go back to neutral before AdvanceDucks applies the current ones, so
    // ducks don't pile up from frame to frame. The middle argument is null to leave the gain of
    // the player's volume options alone.
    m_renderer->SetCategoryLevels(YDBase::YDString(), &unducked, nullptr, &unpitched);
    DirectorWalk walk(m_walking);
    for (size_t at = 0; at < m_active.size(); ++at)
        if (SoundInstance* instance = m_active[at])
            instance->AdvanceDucks(dt);
}

// Acts only when the track or the playing state differs from what was last recorded; without that
// test the ducking event would be started anew on each frame. The track "main" ducks for
// exploring, "combat" for combat, and anything else, or silence, ends both.
void AudioDirector::UpdateMusicDucking()
{
    if (!m_music)
        return;
    MusicThemeHolder& theme = m_music->Theme();
    const bool playing = theme.IsPlaying(true);
    YDBase::YDString track;
    if (!theme.GetTrackName(track))
        track.clear();
    if (playing == m_music->GetLastPlaying() && track == m_music->GetLastTrack())
        return;
    const YDBase::YDString explore(kDirectorExploreMusic);
    const YDBase::YDString combat(kDirectorCombatMusic);
    if (playing && track == u"main")
    {
        // Muted music ducks nothing.
        if (m_music->GetOptionGain() > 0.0f)
            PlaySound(explore, nullptr, false, nullptr);
        StopSoundsByName(combat);
    }
    else if (playing && track == u"combat")
    {
        if (m_music->GetOptionGain() > 0.0f)
            PlaySound(combat, nullptr, false, nullptr);
        StopSoundsByName(explore);
    }
    else
    {
        StopSoundsByName(explore);
        StopSoundsByName(combat);
    }
    // Recorded after the switch, so the next frame compares with the state just handled.
    m_music->SetLastTrackState(track, playing);
}

// Goes through every limited group once a frame, as distances change with the listener. The walk
// keeps RemoveLimited from erasing a map entry under this loop.
void AudioDirector::RunPlaybackLimiter()
{
    if (!m_renderer)
        return;
    DirectorWalk walk(m_walking);
    for (auto& [path, group] : m_limited)
        LimitGroup(group);
}

// Does the same for a single event path, for use when waiting for the next frame would be too
// late.
void AudioDirector::RunPlaybackLimiter(const YDBase::YDString& path)
{
    const auto found = m_limited.find(path);
    if (!m_renderer || found == m_limited.end())
        return;
    DirectorWalk walk(m_walking);
    LimitGroup(found->second);
}

// Keeps the nearest copies of one event playing and stops the rest. With a limit of 2 and copies
// at 3, 5, 5.3 and 9 units the threshold is 5: the copy at 9 stops, while the one at 5.3 stays
// because it lies within the half-unit margin. That margin keeps two copies at nearly equal
// distance from taking turns.
void AudioDirector::LimitGroup(std::vector<SoundInstance*>& group)
{
    const Math::Vector3f listener = DirectorListener(*m_renderer);
    std::vector<SoundInstance*>& sorted = m_limiterScratch;
    sorted.clear();
    int32_t limit = 0;
    for (SoundInstance* instance : group)
    {
        if (!instance)
            continue;
        Math::Vector3f at;
        instance->GetPosition(at);
        instance->SetListenerDistance((at - listener).Length());
        // The copies share one event path and so are taken to share a limit; should they differ,
        // the last positive one in the group counts.
        if (instance->GetMaxPlaybacks() > 0)
            limit = instance->GetMaxPlaybacks();
        sorted.push_back(instance);
    }
    // Without a limit above 0 there is nothing to keep to: every copy would go.
    if (limit < 1)
        return;
    // Compares the distances stored just above and not live positions, so the ordering can't
    // change while the sort runs.
    std::sort(sorted.begin(), sorted.end(), [](const SoundInstance* a, const SoundInstance* b) {
        return a->GetListenerDistance() < b->GetListenerDistance();
    });
    const size_t n = static_cast<size_t>(limit);
    const float threshold = sorted.size() >= n ? sorted[n - 1]->GetListenerDistance() : 0.0f;
    // Goes from farthest to nearest, so surplus copies stop before nearer ones start and their
    // voices are free by then.
    for (size_t k = sorted.size(); k-- > 0;)
    {
        SoundInstance* instance = sorted[k];
        // A handler of an earlier start or stop may have let the instance go.
        if (std::find(group.begin(), group.end(), instance) == group.end())
            continue;
        // A near copy restarts only if it could be heard: with a maximum distance of 20 it must be
        // closer than 24. Held copies are left out both here and in the stop branch.
        if (k < n)
        {
            if (!instance->IsPlaying(false) && !instance->IsHeld() &&
                instance->GetListenerDistance() < 1.1f * instance->GetMaxDistanceValue() + 2.0f)
            {
                instance->Start(false, false);
                instance->SetHeld(false);
            }
        }
        else if (!instance->IsHeld() && instance->GetListenerDistance() > threshold + 0.5f && instance->IsValid())
        {
            instance->Stop(false);
            instance->SetHeld(false);
        }
    }
}

void AudioDirector::PassOnEmitterChanges()
{
    DirectorWalk walk(m_walking);
    for (size_t at = 0; at < m_emitters.size(); ++at)
        if (SoundEmitter* emitter = m_emitters[at])
            emitter->PassOnChanges();
}

// Sets new occlusion targets for one sound; SmoothOcclusion moves towards them over the frames.
// Sounds that aren't 3D or can't be occluded are passed over, as is everything in game mode 12.
// With distanceTest set, a sound farther off than 1.25 times its maximum distance is passed over
// too: 50 units for a maximum of 40.
void AudioDirector::ComputeOcclusion(SoundInstance& instance, bool distanceTest)
{
    if (!m_occlusion || !m_renderer || !instance.IsOccludable() || m_gameMode == 12 || !instance.Is3D())
        return;
    const Math::Vector3f listener = DirectorListener(*m_renderer);
    Math::Vector3f position;
    instance.GetPosition(position);
    // A head-relative position is already an offset from the listener. Adding the listener back in
    // the Compute call gives a world position in both cases.
    const Math::Vector3f toSound = instance.IsHeadRelative() ? position : position - listener;
    const float distance = toSound.Length();
    if (distanceTest && distance > 1.25f * instance.GetMaxDistanceValue())
        return;
    YdrinPrivate::CContent* content = instance.GetContent();
    float audibility = 0.0f;
    if (!content || !instance.GetAudibility(audibility))
        return;
    float direct = 0.0f;
    float reverb = 0.0f;
    content->Get3DOcclusion(direct, reverb);
    // A sound that can't be heard is spared the costly calculation unless it is already fully
    // occluded. In that case its silence may come from the occlusion itself, and skipping it would
    // keep it silent for good.
    if (audibility <= 0.0f && direct != 1.0f && !distanceTest)
    {
        instance.SetOcclusionPending(true);
        return;
    }
    direct = 0.0f;
    reverb = 0.0f;
    // Within 0.05 units of the listener there is no useful direction to test, so both values stay
    // 0, meaning no occlusion.
    if (distance > 0.05f)
        m_occlusionCalculator->Compute(listener, listener + toSound, direct, reverb);
    instance.SetOcclusionTargets(direct, reverb);
    // A first result gets one extra smoothing call with -1 in place of a frame time, right after
    // its targets are set. Clearing the flag sends later results through the normal per-frame
    // smoothing.
    if (instance.IsOcclusionPending())
    {
        instance.SmoothOcclusion(-1.0f);
        instance.SetOcclusionPending(false);
    }
}

// --- lists ---------------------------------------------------------------------------------------

void AudioDirector::StopSoundsByName(const YDBase::YDString& path)
{
    // Stops each active sound playing this event path. Stop may run handlers that remove sounds,
    // hence the walk and the null test; entries blanked here are swept at the end of a later pass.
    DirectorWalk walk(m_walking);
    YDBase::YDString playing;
    for (size_t at = 0; at < m_active.size(); ++at)
    {
        SoundInstance* instance = m_active[at];
        if (instance && instance->GetEventPath(playing) && playing == path)
            instance->Stop(false);
    }
}

// Pauses or resumes a whole category through the renderer, whose answer is returned. Ambient,
// vfxamb_combat and voice categories, the latter known by the prefix "VO", have their active
// instances paused one by one as well, so each instance knows its own state.
bool AudioDirector::PauseCategory(const YDBase::YDString& category, bool paused)
{
    if (!m_renderer)
        return false;
    if (category == u"ambient" || category == u"vfxamb_combat" || category.Left(2) == u"VO")
    {
        DirectorWalk walk(m_walking);
        for (size_t at = 0; at < m_active.size(); ++at)
        {
            SoundInstance* instance = m_active[at];
            if (!instance || instance->GetCategory() != category)
                continue;
            if (paused)
                instance->Pause();
            else
                instance->Resume();
        }
    }
    return m_renderer->SetCategoryPaused(category, paused);
}

void AudioDirector::StopAllEmitterSounds()
{
    DirectorWalk walk(m_walking);
    for (size_t at = 0; at < m_emitters.size(); ++at)
        if (SoundEmitter* emitter = m_emitters[at])
            emitter->StopAll();
}

// Removes each pointer the director and its emitters hold to this instance, which must happen
// before the instance is destroyed. Limiter groups are not touched here, since they are keyed by
// event path and cleared through RemoveLimited.
void AudioDirector::UnregisterInstance(SoundInstance* instance)
{
    DirectorDrop(m_active, instance, m_walking > 0, m_swept);
    for (SoundEmitter* emitter : m_emitters)
        if (emitter)
            emitter->DetachSound(instance);
    // The category stays counted without its sound: counts go on working, and UpdateModeDucking
    // skips the null.
    for (auto& [category, counted] : m_countedCategories)
        if (counted.duckingSound == instance)
            counted.duckingSound = nullptr;
}

// Null and repeated calls are ignored, so an instance appears once at most and can't be updated
// twice in a frame.
void AudioDirector::AddActive(SoundInstance* instance)
{
    if (instance && !IsActive(instance))
        m_active.push_back(instance);
}

bool AudioDirector::IsActive(const SoundInstance* instance) const
{
    return instance && std::find(m_active.begin(), m_active.end(), instance) != m_active.end();
}

void AudioDirector::AddEmitter(SoundEmitter* emitter)
{
    if (emitter && std::find(m_emitters.begin(), m_emitters.end(), emitter) == m_emitters.end())
        m_emitters.push_back(emitter);
}

void AudioDirector::RemoveEmitter(SoundEmitter* emitter)
{
    DirectorDrop(m_emitters, emitter, m_walking > 0, m_swept);
}

// Creates the group on first use. An instance is listed once per path, because a duplicate would
// use up two places of the limit.
void AudioDirector::AddLimited(const YDBase::YDString& path, SoundInstance* instance)
{
    std::vector<SoundInstance*>& group = m_limited[path];
    if (std::find(group.begin(), group.end(), instance) == group.end())
        group.push_back(instance);
}

void AudioDirector::RemoveLimited(const YDBase::YDString& path, SoundInstance* instance)
{
    const auto found = m_limited.find(path);
    if (found == m_limited.end())
        return;
    DirectorDrop(found->second, instance, m_walking > 0, m_swept);
    // An emptied group stays in the map while a walk runs, as that walk may hold a reference to
    // it; SweepLists removes it later.
    if (m_walking == 0 && found->second.empty())
        m_limited.erase(found);
}

// The group may contain nulls left by removals during a walk, so callers must test each entry.
const std::vector<SoundInstance*>* AudioDirector::FindLimitedGroup(const YDBase::YDString& path) const
{
    const auto found = m_limited.find(path);
    return found == m_limited.end() ? nullptr : &found->second;
}

size_t AudioDirector::GetActiveCount() const
{
    return size_t(std::count_if(m_active.begin(), m_active.end(), [](const SoundInstance* i) { return i; }));
}

size_t AudioDirector::GetEmitterCount() const
{
    return size_t(std::count_if(m_emitters.begin(), m_emitters.end(), [](const SoundEmitter* e) { return e; }));
}

// Removes the nulls left by removals during walks, then the groups that are empty. It does nothing
// while any walk is open, and m_swept spares the scan when nothing was blanked since the last
// time.
void AudioDirector::SweepLists()
{
    if (m_walking > 0 || m_swept)
        return;
    std::erase(m_active, nullptr);
    std::erase(m_emitters, nullptr);
    for (auto group = m_limited.begin(); group != m_limited.end();)
    {
        std::erase(group->second, nullptr);
        group = group->second.empty() ? m_limited.erase(group) : std::next(group);
    }
    m_swept = true;
}

void AudioDirector::DropInstances()
{
    // Releasing one may let others go: take them one at a time until none of the director's own
    // is left.
    for (;;)
    {
        // The search starts over after each release, because an iterator kept across Release could
        // be invalid. The loop relies on the released instance leaving m_active; a pointer left
        // behind would be found again after its delete.
        const auto own = std::find_if(m_active.begin(), m_active.end(),
                                      [](const SoundInstance* instance) { return instance && instance->IsAutoRelease(); });
        if (own == m_active.end())
            break;
        SoundInstance* instance = *own;
        instance->Release();
        delete instance;
    }
    std::erase(m_active, nullptr);
    // What is left belongs to other owners: the director only forgets those instances and doesn't
    // destroy them.
    m_active.clear();
}

// --- counted categories ----------------------------------------------------------------------------

void AudioDirector::AddCountedCategory(const YDBase::YDString& category, SoundInstance* duckingSound)
{
    // Replaces an existing entry and starts it at 0. The pointer is not owned here;
    // m_duckingSounds keeps the instance alive.
    m_countedCategories[category] = {duckingSound, 0};
}

// Returns -1 for a category that isn't counted, which differs from 0 for a counted one with no
// users at present.
int32_t AudioDirector::GetCategoryCount(const YDBase::YDString& category) const
{
    const auto found = m_countedCategories.find(category);
    return found == m_countedCategories.end() ? -1 : found->second.count;
}

// Only the number changes here; the ducking sound starts when UpdateModeDucking next sees a count
// above 0.
bool AudioDirector::RaiseCategoryCount(const YDBase::YDString& category)
{
    const auto found = m_countedCategories.find(category);
    if (found == m_countedCategories.end())
        return false;
    ++found->second.count;
    return true;
}

bool AudioDirector::LowerCategoryCount(const YDBase::YDString& category)
{
    const auto found = m_countedCategories.find(category);
    if (found == m_countedCategories.end())
        return false;
    // Held at 0, so one lowering too many can't swallow the next raise: after one raise and two
    // lowers the count is 0 and not -1.
    found->second.count = std::max(0, found->second.count - 1);
    return true;
}

// --- sounds --------------------------------------------------------------------------------------

bool AudioDirector::StartOwnSound(std::unique_ptr<SoundInstance> instance, const Ydrin::PlaySoundOptions* options,
                                  SoundEmitter* emitter)
{
    // Applies the options, starts the sound and gives up ownership on success. Option values count
    // only if their bit is set, and numbers that aren't finite are ignored. They are set before
    // Start, so the sound begins with them.
    const uint32_t flags = options ? options->flags : 0u;
    if (options)
    {
        if ((flags & Ydrin::PlaySoundOptions::VolumeGiven) && std::isfinite(options->volume))
            instance->SetVolumeDb(options->volume);
        if ((flags & Ydrin::PlaySoundOptions::PitchGiven) && std::isfinite(options->pitchOffset))
            instance->SetPitchOffset(options->pitchOffset);
        if (flags & Ydrin::PlaySoundOptions::OccludableGiven)
            instance->SetOcclusion(options->occludable != 0);
        if ((flags & Ydrin::PlaySoundOptions::ParameterGiven) && std::isfinite(options->parameterValue))
            instance->SetParameter(options->parameterName, options->parameterValue, false);
    }
    if (!instance->Start(false, (flags & Ydrin::PlaySoundOptions::CutsceneRules) != 0))
    {
        // On failure the emitter has to drop its pointer first, because the unique_ptr destroys
        // the instance on return.
        if (emitter)
            emitter->DetachSound(instance.get());
        instance->Release();
        return false;
    }
    // The frame destroys it once it has finished.
    instance.release();
    return true;
}

// Plays an event without handing the caller a sound to hold; the result says only whether it
// started. With acquireProject set, Init may take a user of the event's project as well.
bool AudioDirector::PlaySound(const YDBase::YDString& path, const Math::Vector3f* position, bool acquireProject,
                              const Ydrin::PlaySoundOptions* options)
{
    if (path.IsEmpty() || !m_renderer)
        return false;
    auto instance = std::make_unique<SoundInstance>(this);
    if (!instance->Init(path, acquireProject, false, false))
    {
        instance->Release();
        return false;
    }
    instance->SetAutoRelease(acquireProject);
    // A position with a NaN or infinite part is dropped and the sound still starts, just without a
    // position of its own.
    if (position && std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z))
        instance->Set3DPosition(*position);
    return StartOwnSound(std::move(instance), options, nullptr);
}

bool AudioDirector::PlaySoundOnEmitter(const YDBase::YDString& path, SoundEmitter& emitter,
                                       const Ydrin::PlaySoundOptions* options)
{
    if (path.IsEmpty() || !m_renderer)
        return false;
    auto instance = std::make_unique<SoundInstance>(this);
    if (!instance->Init(path, false, false, false))
    {
        instance->Release();
        return false;
    }
    instance->SetAutoRelease(false);
    // Attached before the start, so the sound can take its place from the emitter from the first
    // moment. The emitter is passed on so that a failed start can undo this.
    emitter.AttachSound(instance.get());
    return StartOwnSound(std::move(instance), options, &emitter);
}

void AudioDirector::PlayOnEmitter(Ydrin::ISoundEmitter& emitter, const YDBase::YDString& path, int32_t flags)
{
    auto* own = dynamic_cast<SoundEmitter*>(&emitter);
    if (!own)
        return;
    // Only the bits travel: every value stays at its default (an occludable bit means "not
    // occludable").
    Ydrin::PlaySoundOptions options;
    options.flags = uint32_t(flags);
    PlaySoundOnEmitter(path, *own, &options);
}

bool AudioDirector::HasVoiceOverLine(const YDBase::YDString& path)
{
    if (path.IsEmpty() || !m_renderer)
        return false;
    // A throwaway instance on the stack asks for the line and is never started. It is released
    // before leaving scope, as the other instances here are.
    SoundInstance probe(this);
    const bool found = probe.HasLine(path);
    probe.Release();
    return found;
}

bool AudioDirector::StopEventFromAudioThread(const YDBase::YDString& path)
{
    if (!m_renderer || path.IsEmpty())
        return false;
    YDBase::YDString own;
    // Only the first sound with this path and loaded content is stopped. The loop ends with that
    // call, so it needs no walk guard against changes to the list.
    for (SoundInstance* instance : m_active)
        if (instance && instance->GetEventPath(own) && own == path && instance->GetContent())
            return m_renderer->StopEventFromAudioThread(instance->GetContent()->GetEvent());
    return false;
}

// --- reverb --------------------------------------------------------------------------------------

bool AudioDirector::SetReverbZone(const YDBase::YDString& presetName, int32_t reserved, float fade)
{
    // The new zone is remembered only once the renderer has accepted it; a refused preset or a
    // fade that isn't finite leaves the former zone in force.
    if (!m_renderer || !std::isfinite(fade))
        return false;
    if (!m_renderer->SetReverbZone(presetName, reserved, fade))
        return false;
    ++m_walking;
    for (size_t at = 0; at < m_active.size(); ++at)
        if (SoundInstance* instance = m_active[at])
            instance->SetReverbZone(YDBase::YDString(instance->GetReverbZone()));
    // The counter has to come down before the sweep, which does nothing while a walk is open.
    --m_walking;
    SweepLists();
    m_reverbZone = presetName;
    return true;
}

void AudioDirector::SetAreaReverbs(const std::vector<YDBase::YDString>& presets)
{
    if (m_renderer)
        m_renderer->SetAreaReverbs(presets);
}

// --- the listener --------------------------------------------------------------------------------

bool AudioDirector::SetListenerPositionSmoothed(const Math::Vector3f& position, const Math::Vector3f* previous)
{
    // Only stores the position; ApplyListenerPosition sends it to the renderer. The result is true
    // if the stored position changed, and false for an unchanged one or one that isn't finite.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    Math::Vector3f next = position;
    if (previous && std::isfinite(previous->x) && std::isfinite(previous->y) && std::isfinite(previous->z))
    {
        // Blends from the previous position towards the new one: 1 jumps straight there and 0
        // stays. From 0 to 10 with a factor of 0.25 the listener lands on 2.5. Without a usable
        // previous position there is no blending.
        const float k = m_settings.ListenerSmoothing;
        next = Math::Vector3f(previous->x + (position.x - previous->x) * k, previous->y + (position.y - previous->y) * k,
                              previous->z + (position.z - previous->z) * k);
    }
    if (m_listenerPlaced && next.x == m_listener.x && next.y == m_listener.y && next.z == m_listener.z)
        return false;
    m_listener = Math::Vector4f(next.x, next.y, next.z, 0.0f);
    m_listenerPlaced = true;
    return true;
}

bool AudioDirector::ApplyListenerPosition()
{
    if (!m_renderer || !m_listenerPlaced)
        return false;
    // Compares with what the renderer has now, so repeated calls without movement send nothing.
    const Math::Vector4f& heard = m_renderer->GetListenerPosition();
    if (heard.x == m_listener.x && heard.y == m_listener.y && heard.z == m_listener.z)
        return false;
    m_renderer->SetListenerPosition(Math::Vector3f(m_listener.x, m_listener.y, m_listener.z));
    return true;
}

void AudioDirector::SetListenerOrientation(const Math::Quaternion& rotation)
{
    if (!m_renderer)
        return;
    // The renderer takes two directions, the rotated local +Y and the rotated local -Z. They stay
    // perpendicular and of unit length as long as the quaternion is normalised.
    m_renderer->SetListenerOrientation(Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 1.0f, 0.0f)),
                                       Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 0.0f, -1.0f)));
}

bool AudioDirector::GetListenerPosition(Math::Vector3f& out) const
{
    if (!m_renderer || !m_listenerPlaced)
    {
        out = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Answers with the position the renderer is using, which trails the stored one until
    // ApplyListenerPosition has run.
    const Math::Vector4f& heard = m_renderer->GetListenerPosition();
    out = Math::Vector3f(heard.x, heard.y, heard.z);
    return true;
}

// --- sound names in rules tables -----------------------------------------------------------------

bool AudioDirector::GetTableString(int32_t table, int32_t row, uint32_t columnHash, YDBase::YDString& out) const
{
    // Shared lookup for the table-driven sounds. The output is written only on success, so a
    // caller's default survives a failure; an empty cell counts as success, and callers test for
    // that themselves.
    if (row < 0)
        return false;
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    const C2DASource* source = tables ? tables->GetTable(table) : nullptr;
    if (!source)
        return false;
    YDBase::YDString text;
    if (!source->GetStringAtRow(row, columnHash, text))
        return false;
    out = text;
    return true;
}

// Turns a row's label into the hash of a column in another table. Labels are trimmed and lowered
// first, so " Sword " and "sword" give the same column. A missing or blank label uses the column
// "unknown", so this can't fail.
uint32_t AudioDirector::GetLabelHash(int32_t table, int32_t row) const
{
    YDBase::YDString label;
    if (GetTableString(table, row, kDirectorLabelColumn, label))
        label = label.Trim(u" \t");
    else
        label.clear();
    if (label.IsEmpty())
        label = u"Unknown";
    return label.ToLower().GetHash();
}

// Adds the event names a request leads to, skipping missing and empty cells; FindOrAdd keeps
// repeats out. The result is true even if nothing was added, so callers should look at the list.
bool AudioDirector::CollectSoundNames(YDBase::WStringList& list, const SoundNameRequest& request) const
{
    auto add = [&](int32_t table, int32_t row, uint32_t column) {
        YDBase::YDString name;
        if (GetTableString(table, row, column, name) && !name.IsEmpty())
            list.FindOrAdd(name);
    };
    switch (request.kind)
    {
    // Kind 1 is the one that reads two tables for the same row: 148 with the column given, and 147
    // with the column named by the sound type's label.
    case 1:
        add(148, request.row, request.column);
        add(147, request.row, GetLabelHash(kDirectorSoundTypeTable, request.labelRow));
        break;
    case 2:
        add(151, request.row, request.column);
        break;
    case 3:
        add(146, request.row, request.column);
        break;
    case 4:
        add(request.table, request.row, GetLabelHash(kDirectorSoundTypeTable, request.labelRow));
        break;
    case 5:
        // The flag chooses between the fixed variant column of table 149 and the requested column
        // of table 150.
        if (request.flags & 1u)
            add(149, request.row, kDirectorVariantColumn);
        else
            add(150, request.row, request.column);
        break;
    default:
        break;
    }
    return true;
}

bool AudioDirector::EventSoundRequest(const Ydrin::SoundParameters& p, SoundNameRequest& out) const
{
    // The meaning of a, b and c depends on the kind. For kind 4 with a = 2, b = 147 and c = 9, the
    // request reads row 9 of table 147, in the column named by the label in row 2 of the sound
    // type table. An unknown kind returns false.
    out = SoundNameRequest();
    out.kind = p.kind;
    switch (p.kind)
    {
    case 1:
        out.row = p.b;
        out.column = static_cast<uint32_t>(p.a);
        out.labelRow = p.c;
        return true;
    case 2:
        out.row = p.a;
        out.column = static_cast<uint32_t>(p.b);
        return true;
    case 3:
        out.row = p.b;
        out.column = static_cast<uint32_t>(p.a);
        return true;
    case 4:
        out.table = p.b;
        out.row = p.c;
        out.labelRow = p.a;
        return true;
    case 5:
        out.row = p.a;
        // Kind 5 works out its column here and not in CollectSoundNames, which uses the request's
        // column as it stands for this kind.
        out.column = GetLabelHash(kDirectorSoundTypeTable, p.b);
        out.flags = p.c != 0 ? 1u : 0u;
        return true;
    default:
        return false;
    }
}

void AudioDirector::GetEventSounds(int32_t /*eventType*/, const Ydrin::SoundParameters& parameters,
                                   const YDBase::YDString& /*eventText*/, std::vector<YDBase::YDString>& out)
{
    SoundNameRequest request;
    if (!EventSoundRequest(parameters, request))
        return;
    YDBase::WStringList names;
    CollectSoundNames(names, request);
    // Names are appended to what the caller already has, without repeats, so results of several
    // events can be gathered in one list.
    for (const YDBase::YDString& name : names.Items())
    {
        if (std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
}

// Finds the event where an impact row meets a surface column. The surface's label gives the
// column, so a row labelled "Stone" reads the column "stone"; a blank or "INVALID" label reads
// "unknown". An empty cell means there is no sound and returns false.
bool AudioDirector::PlayTableSound(int32_t row, int32_t surfaceRow, const Math::Vector3f& position)
{
    if (!m_renderer || row < 0 || surfaceRow < 0)
        return false;
    YDBase::YDString surface;
    if (!GetTableString(kDirectorSurfaceTable, surfaceRow, kDirectorLabelColumn, surface))
        surface.clear();
    surface = surface.Trim(u" \t");
    if (surface.IsEmpty() || surface == u"INVALID")
        surface = u"Unknown";
    YDBase::YDString event;
    if (!GetTableString(kDirectorImpactTable, row, surface.ToLower().GetHash(), event) || event.IsEmpty())
        return false;
    return PlaySound(event, &position, false, nullptr);
}

// --- engine figures ------------------------------------------------------------------------------

bool AudioDirector::GetCPUUsage(float* dsp, float* stream, float* update, float* total) const
{
    return m_renderer && m_renderer->GetCPUUsage(dsp, stream, update, total);
}

void AudioDirector::GetMemoryStats(int32_t* current, int32_t* maximum) const
{
    if (m_renderer)
    {
        m_renderer->GetMemoryStats(current, maximum);
        return;
    }
    // Without a renderer the figures are zero. Either pointer may be null here if the caller wants
    // only the other value.
    if (current)
        *current = 0;
    if (maximum)
        *maximum = 0;
}

bool AudioDirector::GetSpeakerModeName(YDBase::YDString& name) const
{
    return m_renderer && m_renderer->GetSpeakerModeName(name);
}

void* AudioDirector::GetOutputHandle() const
{
    return m_renderer ? m_renderer->GetOutputHandle() : nullptr;
}

void AudioDirector::ConnectMoviePlayer()
{
    // Hands the audio output to the movie player so that films play through the same device.
    // Without a renderer or a player nothing happens, so it has to be called after Init.
    void* output = GetOutputHandle();
    if (!output)
        return;
    if (Graphics::IMoviePlayer* player = Ydrin::GetGraphics().GetMoviePlayer())
        player->SetSoundOutput(output);
}

// --- music and volumes ---------------------------------------------------------------------------

void AudioDirector::SetMusicSystemDisabled(bool disabled)
{
    m_musicDisabled = disabled;
    if (m_music)
        m_music->Enable(disabled);
}

// Like the music calls after it, this forwards to the controller, which exists between Init and
// Shutdown only. Outside that time the requests are dropped and not kept for later.
bool AudioDirector::SetMusicIntensityDelayed(float delaySeconds, float value)
{
    return m_music && m_music->SetIntensityDelayed(delaySeconds, value);
}

void AudioDirector::ReturnMusicToMain()
{
    if (m_music)
        m_music->ReturnToMainNow();
}

bool AudioDirector::SetMusicTheme(const YDBase::YDString& name, bool temporary)
{
    return m_music && m_music->SetTheme(name, temporary);
}

void AudioDirector::PlayCreditsMusic()
{
    if (m_music)
        m_music->PlayCreditsMusic();
}

void AudioDirector::PlayMenuMusic()
{
    if (m_music)
        m_music->PlayMenuMusic();
}

void AudioDirector::SetCreditsChoice(bool choice)
{
    if (m_music)
        m_music->SetCreditsChoice(choice);
}

void AudioDirector::SetEndOfGame(bool endOfGame)
{
    if (m_music)
        m_music->SetEndOfGame(endOfGame);
}

namespace
{
const char16_t* const kDirectorDialogueCategories[] = {u"VOconversation", u"VOambient", u"VOambient_ss",
                                                       u"VOnarration",    u"CRambient_ss", u"tamsel_duck"};
const char16_t* const kDirectorEffectsCategories[] = {u"footsteps", u"movement",   u"gui",         u"combat",
                                                      u"vfx",       u"placeables", u"ambient",     u"vfxambient",
                                                      u"unducked",  u"cutscene",   u"amb_oneshots", u"dog_main"};
// The level that stands for silence; VolumeOptionGain turns it into a gain of exactly 0.
constexpr float kDirectorSilentDb = -60.0f;

// Options come from a file: a value that is no number must count as unchanged against itself, or
// it would be applied again on every call.
bool DirectorSameOption(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
}

// Maps the 0 to 10 slider to decibels at 3 dB a step: 10 gives 0, 8 gives -6 and 5 gives -15. At
// 0.01 and below it drops from about -30 straight to silence. NaN fails both comparisons and so is
// silent too.
float AudioDirector::VolumeOptionDb(float volume, bool muted)
{
    if (muted)
        return kDirectorSilentDb;
    if (volume > 9.99f)
        return 0.0f;
    if (volume > 0.01f)
        return (10.0f - volume) * -3.0f;
    return kDirectorSilentDb;
}

float AudioDirector::VolumeOptionGain(float volume, bool muted)
{
    // Decibels to linear gain: -15 dB gives about 0.18. Silence at -60 dB is a gain of 0.001,
    // which is cut to 0 so that tests such as the one in UpdateMusicDucking can ask for a gain
    // above 0.
    const float gain = std::pow(10.0f, VolumeOptionDb(volume, muted) / 20.0f);
    return gain <= 0.001f ? 0.0f : std::min(gain, 1.0f);
}

void AudioDirector::ApplyVolumeOptions(const Ydrin::AudioVolumeSettings& options)
{
    // Options given before start-up reach no category: they are not taken as applied, so that the
    // same options given again after Init are.
    if (!m_renderer)
        return;
    auto applyGroup = [&](const auto& categories, float gain) {
        for (const char16_t* category : categories)
            m_renderer->SetCategoryLevels(YDBase::YDString(category), nullptr, &gain, nullptr);
    };
    // Each group is compared with the options last applied and touched only if its volume or mute
    // changed. Only the gain is passed, so ducking and pitch in these categories stay as they are.
    if (!DirectorSameOption(options.dialogVolume, m_volumes.dialogVolume) || options.dialogOff != m_volumes.dialogOff)
        applyGroup(kDirectorDialogueCategories, VolumeOptionGain(options.dialogVolume, options.dialogOff));
    if (!DirectorSameOption(options.effectsVolume, m_volumes.effectsVolume) ||
        options.effectsOff != m_volumes.effectsOff)
        applyGroup(kDirectorEffectsCategories, VolumeOptionGain(options.effectsVolume, options.effectsOff));
    if ((!DirectorSameOption(options.musicVolume, m_volumes.musicVolume) || options.musicOff != m_volumes.musicOff) &&
        m_music)
    {
        m_music->SetOptionGain(VolumeOptionGain(options.musicVolume, options.musicOff));
        // Setting the current volume again makes the music take up the new option gain at once.
        m_music->SetVolume(m_music->GetVolume());
        // Silent music must not hold other sounds down, so both music ducking events are stopped
        // along with it.
        if (VolumeOptionDb(options.musicVolume, options.musicOff) <= kDirectorSilentDb)
        {
            StopSoundsByName(YDBase::YDString(kDirectorCombatMusic));
            StopSoundsByName(YDBase::YDString(kDirectorExploreMusic));
        }
    }
    m_volumes = options;
}

// Finds the events that duck on behalf of a category and prepares one sound for each. They are not
// started here; UpdateModeDucking starts them when the category's count rises above 0.
void AudioDirector::SetupCategoryDucking()
{
    if (!m_renderer)
        return;
    std::vector<YDBase::YDString> events;
    if (!m_renderer->ListProjectEvents(YDBase::YDString(u"audio_categories"), events))
        return;
    const YDBase::YDString marker(u"/CategoryDucking/");
    for (const YDBase::YDString& path : events)
    {
        const int at = path.Find(marker, 1);
        if (at < 1)
            continue;
        // The category is what follows the marker. In "audio_categories/CategoryDucking/combat"
        // the marker begins at 16 and is 17 long, so the name starts at 33 and reads "combat".
        const YDBase::YDString category = path.Mid(size_t(at) + marker.size());
        // A category the renderer doesn't know can't be ducked for. If two events name the same
        // one, the first whose sound initialises wins.
        if (category.IsEmpty() || !m_renderer->HasCategory(category) || m_countedCategories.count(category))
            continue;
        auto instance = std::make_unique<SoundInstance>(this);
        if (!instance->Init(path, false, false, false))
            continue;
        // The counted entry holds a plain pointer and m_duckingSounds the ownership; moving the
        // unique_ptr leaves the instance at the same address.
        AddCountedCategory(category, instance.get());
        m_duckingSounds.push_back(std::move(instance));
    }
}

void AudioDirector::DropCategoryDucking()
{
    // The entries with plain pointers go before the instances they point to, so nothing refers to
    // a destroyed sound in between.
    m_countedCategories.clear();
    m_duckingSounds.clear();
}
