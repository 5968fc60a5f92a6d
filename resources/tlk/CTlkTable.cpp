/*
 * Keeps an ordered list of talk tables and answers string lookups from it, front to back. Load
 * picks a language and hands each file to LoadTable, which waits for the resource; a module
 * archive's message leads to OnRimLoaded, which takes a table only if it is loaded by then. Both
 * paths end in AddLoadedTable, which refuses damaged bytes and appends the rest, so a later table
 * answers only ids that earlier ones lack. The current instance and the locale query are
 * process-wide atomics filled in through the static setters.
 */
#include "resources/tlk/CTlkTable.h"

#include "base/log/Log.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/RimMessages.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<CTlkTable*> g_talkTables{nullptr};
std::atomic<CTlkTable::LocaleQuery> g_localeQuery{nullptr};

const char16_t* const DefaultLocale = u"en-us";
const char16_t* const Extension = u".tlk";
const char16_t* const FemaleSuffix = u"_f";
// Talk tables are read before anything else can be shown.
constexpr uint32_t LoadPriority = 3;
// An archive's table is taken only if it is already loaded: the archive read it.
constexpr uint32_t ArchivePriority = 1;
}

QM_DEFINE_RECEIVER_TYPE(CTlkTable, Messages::MessageObserver)

void CTlkTable::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CTlkTable, RimLoadedMessage>(&CTlkTable::HandleMessage);
    Messages::RegisterMemberHandler<CTlkTable, RimUnloadedMessage>(&CTlkTable::HandleMessage);
}

CTlkTable::CTlkTable()
{
    InitClass();
}

CTlkTable::~CTlkTable()
{
    // compare_exchange_strong needs a modifiable expected value, hence the local. The pointer is
    // cleared only when it names this object, so destroying a clone leaves the registered instance
    // in place.
    CTlkTable* self = this;
    g_talkTables.compare_exchange_strong(self, nullptr);
}

CTlkTable* CTlkTable::GetInstance()
{
    return g_talkTables.load(std::memory_order_acquire);
}

void CTlkTable::SetInstance(CTlkTable* table)
{
    g_talkTables.store(table, std::memory_order_release);
}

void CTlkTable::SetLocaleQuery(LocaleQuery query)
{
    g_localeQuery.store(query);
}

YDBase::YDString CTlkTable::GetLocale()
{
    // Read once, so the null test and the call use the same pointer even if SetLocaleQuery stores
    // another in between.
    const LocaleQuery query = g_localeQuery.load();
    return query ? query() : YDBase::YDString(DefaultLocale);
}

CTlkTable* CTlkTable::Clone() const
{
    auto* copy = new CTlkTable();
    // A copied table still reads the same bytes in place; the handle copied beside it keeps them
    // alive after the original's entries go.
    for (const Entry& entry : m_entries)
        copy->m_entries.push_back({std::make_unique<LoadedTalkTable>(*entry.table), entry.handle, entry.female});
    return copy;
}

bool CTlkTable::Load(const YDBase::YDString& baseName)
{
    // With locale "fr-fr" and base "core", core_fr-fr.tlk is looked for first; if it does not
    // exist, the suffix becomes "_en-us" for the female variant as well, so the two never mix
    // languages. Only existence triggers the fallback: a file that exists but is refused makes
    // Load return false.
    YDBase::YDString suffix = YDBase::YDString(u"_") + GetLocale();
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    if (!manager.ResourceExists(baseName + suffix + Extension))
        suffix = YDBase::YDString(u"_") + DefaultLocale;
    if (!LoadTable(baseName, suffix, false))
    {
        QM_LOG(ResMan, u"TLK: no talk table for '%s'", baseName.c_str());
        return false;
    }
    // The variant's result is ignored: without it, the main table still answers.
    if (manager.ResourceExists(baseName + suffix + FemaleSuffix + Extension))
        LoadTable(baseName, suffix, true);
    return true;
}

bool CTlkTable::LoadTable(const YDBase::YDString& baseName, const YDBase::YDString& languageSuffix, bool female)
{
    YDBase::YDString fileName = baseName + languageSuffix;
    if (female)
        fileName += FemaleSuffix;
    fileName += Extension;

    YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(fileName, LoadPriority);
    if (handle.GetState() != YDResMan::Resource::StateLoaded)
        return false;
    return AddLoadedTable(std::move(handle), baseName, fileName, female);
}

bool CTlkTable::AddLoadedTable(YDResMan::ResourceHandle handle, const YDBase::YDString& baseName,
                               const YDBase::YDString& fileName, bool female)
{
    // The table points into the handle's bytes, so the handle must move into the same entry. On
    // refusal it dies with this call and gives its reference back.
    auto table = std::make_unique<LoadedTalkTable>(handle.GetData(), handle.GetSize(), baseName);
    if (const char* damage = table->GetDamage())
    {
        // Half a table would answer some ids and not others, and hide that it is damaged.
        QM_LOG(Error, u"TLK: the talk table '%s' is refused: %hs", fileName, damage);
        return false;
    }
    // Names are not checked for duplicates: loading one twice gives two entries, the earlier
    // answering first, and UnloadByName removes both.
    m_entries.push_back({std::move(table), std::move(handle), female});
    return true;
}

bool CTlkTable::GetString(uint32_t stringId, YDBase::YDString& out) const
{
    // Find compares ids before it tests for an empty slot, so without this check the mark would
    // match an empty slot and count as found.
    if (stringId == LoadedTalkTable::EmptySlot)
        return false;
    for (const Entry& entry : m_entries)
        if (entry.table->Find(stringId, out))
            return true;
    return false;
}

bool CTlkTable::UnloadByName(const YDBase::YDString& baseName)
{
    std::erase_if(m_entries, [&baseName](const Entry& entry) { return entry.table->GetBaseName() == baseName; });
    return true;
}

// With true, the order core, core female, module, module female becomes core female, module
// female, core, module. The choice is not stored: tables added later go to the end until this is
// called again.
void CTlkTable::SetPreferredGender(bool female)
{
    // The tables of each kind keep their lookup order among themselves (core before module before
    // add-ins), however often the choice is made: only the kinds change places.
    std::stable_partition(m_entries.begin(), m_entries.end(),
                          [female](const Entry& entry) { return entry.female == female; });
}

bool CTlkTable::OnRimLoaded(const YDBase::YDString& archiveBaseName)
{
    YDResMan::ResourceHandle handle(
        YDResMan::ResourceManager::Instance().GetResource(archiveBaseName + Extension, ArchivePriority, nullptr, false));
    if (handle.GetState() != YDResMan::Resource::StateLoaded)
        return true;
    AddLoadedTable(std::move(handle), archiveBaseName, archiveBaseName + Extension, false);
    return true;
}

bool CTlkTable::OnRimUnloaded(const YDBase::YDString& archiveBaseName)
{
    return UnloadByName(archiveBaseName);
}

bool CTlkTable::HandleMessage(const RimLoadedMessage& message)
{
    return OnRimLoaded(message.archiveName);
}

bool CTlkTable::HandleMessage(const RimUnloadedMessage& message)
{
    return OnRimUnloaded(message.archiveName);
}

// The pointer goes into the vector, so do not keep it across a load, an unload or a
// SetPreferredGender.
const CTlkTable::Entry* CTlkTable::GetEntry(int32_t i) const
{
    return i >= 0 && i < GetEntryCount() ? &m_entries[static_cast<size_t>(i)] : nullptr;
}
