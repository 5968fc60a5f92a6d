#include "FMOD/AudioDirector.h"

#include "FMOD/ContentBank.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/SoundEmitter.h"

#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"

#include <algorithm>

namespace
{
// Rules table 157, the event projects the content declares.
constexpr int32_t kDirectorProjectTable = 157;
constexpr uint32_t kDirectorLabelColumn = 0xB49CA166u;
constexpr uint32_t kDirectorPrecacheColumn = 0x0C64DDBAu;

bool DirectorSafeProjectName(const YDBase::YDString& name)
{
    return YDFileAccess::IsSafePathComponent(name) && name[0] != u'.';
}
}

AudioDirector::AudioDirector() = default;

AudioDirector::~AudioDirector() = default;

bool AudioDirector::Initialize(bool stereo, Win32::WindowObject* window)
{
    m_banks.clear();
    m_declared.clear();
    m_renderer.reset();
    m_stereo = stereo;
    AudioInitSettings settings;
    settings.ForceStereo = stereo ? 1 : 0;
    m_renderer = std::make_unique<YdrinPrivate::CContentRenderer_FMOD>();
    m_started = m_renderer->Init(settings, false, window);
    if (!m_started)
        m_renderer.reset();
    return m_started;
}

void AudioDirector::Update(int32_t, float frameSeconds)
{
    if (m_renderer)
        m_renderer->Update(frameSeconds);
}

bool AudioDirector::Shutdown()
{
    // Every bank goes whatever its count: nobody plays once the director stops.
    m_banks.clear();
    m_declared.clear();
    m_renderer.reset();
    m_started = false;
    return true;
}

AudioDirector& AudioDirector::Get()
{
    static AudioDirector director;
    return director;
}

std::unique_ptr<Ydrin::ISoundEmitter> AudioDirector::CreateEmitter()
{
    return std::make_unique<SoundEmitter>();
}

std::unique_ptr<Ydrin::ISoundInstance> AudioDirector::CreateInstance(Ydrin::ISoundEmitter& emitter)
{
    // Every emitter of this director is one of its own.
    return std::make_unique<SoundInstance>(static_cast<SoundEmitter&>(emitter));
}

bool AudioDirector::LoadEventGroup(const YDBase::YDString& group)
{
    return AcquireProject(group, false);
}

bool AudioDirector::UnloadEventGroup(const YDBase::YDString& group, bool force)
{
    return ReleaseProject(group, force);
}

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

bool AudioDirector::AcquireProject(const YDBase::YDString& name, bool precache)
{
    if (name.IsEmpty() || !m_renderer)
        return false;
    if (name == u"music" && !m_renderer->GetInitFlag())
        return false;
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
    bank->SetName(name);
    if (!bank->LoadProject())
        return false;
    YdrinPrivate::CContentBank& registered = *m_banks.emplace(name, std::move(bank)).first->second;
    return !precache || registered.PrecacheProject(true);
}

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
        ReleaseProject(m_declared[at].name, false);
        m_declared.erase(m_declared.begin() + std::ptrdiff_t(at));
    }
    // 2: rows not declared yet come. A project that loaded but failed its precache is registered
    // all the same, so it is declared too: the list is what releases it later.
    for (int32_t row = 0; row < rows; ++row)
    {
        const YDBase::YDString name = label(row);
        if (name.IsEmpty() || std::any_of(m_declared.begin(), m_declared.end(),
                                          [&](const DeclaredProject& declared) { return declared.name == name; }))
            continue;
        bool precache = false;
        if (!table->GetBoolAtRow(row, kDirectorPrecacheColumn, precache))
            precache = false;
        AcquireProject(name, precache);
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
        pools.erase(pool);
        return -1;
    }
    const size_t chosen = size_t(YDBase::CrtRandom::Next()) % pool->second.size();
    const int32_t variant = pool->second[chosen];
    pool->second.erase(pool->second.begin() + std::ptrdiff_t(chosen));
    bank->LastVariants()[entryKey] = variant;
    return variant;
}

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
