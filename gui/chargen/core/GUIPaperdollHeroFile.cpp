/*
 * Carries a hero between the paperdoll and hero files, in both directions. Saving bakes the
 * current head, gathers the creature's choices and writes them out, then exports the statistics of
 * the party's focus creature. Loading fills m_seededCharacters with one entry per pre-made file; a
 * later message picks an entry by its index, and its handler reads that file again, replays the
 * choices on the character generator screen, applies the head and copies the portrait framing.
 * Pre-made files are read by name through a resource source that lives as long as a scope object,
 * so the scope has to enclose those reads.
 */
#include "gui/chargen/core/GUIPaperdoll.h"

#include "base/files/FileAccess.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/HeroFile.h"
#include "gui/chargen/core/MorphConfig.h"
#include "gui/chargen/core/HeroStats.h"
#include "gui/chargen/core/SeededCharacters.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/FolderListing.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include <memory>

QM_DEFINE_GAME_MESSAGES(QM_SEEDED_CHARACTER_MESSAGES)

namespace GUI
{
namespace
{
// The pre-made heroes' files resolve by name only while they are read: the source goes again on
// every way out, so that no hero file of that folder shadows another resource later.
class SeededCharacterSourceScope
{
public:
    SeededCharacterSourceScope()
        : m_added(YDResMan::ResourceManager::Instance().AddSource(YDBase::YDString(kSeededCharacterSource),
                                                                  YDResMan::SourceKindFolder, kSeededCharacterPriority))
    {
        if (!m_added)
            QM_LOG(Error, u"Pre-made heroes: the source \"%ls\" could not be added", kSeededCharacterSource);
    }
    ~SeededCharacterSourceScope()
    {
        if (m_added)
            YDResMan::ResourceManager::Instance().RemoveSource(YDBase::YDString(kSeededCharacterSource));
    }
    // A copy would remove the same source a second time, and the first removal would end name
    // lookup while the other scope still reads.
    SeededCharacterSourceScope(const SeededCharacterSourceScope&) = delete;
    SeededCharacterSourceScope& operator=(const SeededCharacterSourceScope&) = delete;

private:
    // True when this scope's own AddSource succeeded; the destructor then removes the source, and
    // otherwise leaves the manager as it found it.
    bool m_added;
};

// Null when there is no GUI system yet or the character generator screen is not up as this
// interface, so callers test the result.
ISeededCharacterScreen* SeededCharacterScreen()
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    return game ? dynamic_cast<ISeededCharacterScreen*>(game->GetScreen(kCharacterGeneratorScreen)) : nullptr;
}
}

// --- the hero file

bool GUIPaperdoll::WriteHeroFile(const YDBase::YDString& path)
{
    // Returns whether the hero file itself was written; the result of the statistics export is not
    // part of it. Without stats, appearance or a head morph it stops before anything is written,
    // the statistics included.
    CCCreature* creature = m_source;
    const CCCreatureStats* stats = creature ? creature->GetStats() : nullptr;
    const CAppearance* appearance = creature ? creature->GetAppearance() : nullptr;
    if (!stats || !appearance || !m_headMorph)
        return false;

    // The file records the head as it looks now: the values are baked in first.
    const bool wasBusy = m_composeBusy;
    // The former value is put back after the bake rather than false, so a call made in the middle
    // of a composition leaves that composition marked busy.
    m_composeBusy = true;
    HeadMorphDescription head;
    BakeHeadMorph(head);
    m_composeBusy = wasBusy;

    HeroFileChoices choices;
    choices.gender = appearance->GetGender();
    choices.race = stats->GetRace();
    choices.heroClass = stats->GetProperty27Base();
    choices.background = stats->GetProperty37Base();
    choices.name = creature->GetName().GetText();
    choices.abilities = m_charGen.abilities;
    choices.attributePoints.assign(m_charGen.attributePoints.begin(), m_charGen.attributePoints.end());
    if (const PortraitProperties* portrait = creature->GetPortraitProperties())
    {
        // The order is part of the format: the framing values come first, then the tint and the
        // pose value, which the seeded character handler reads back from positions 5 and 6.
        for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
            choices.portraitValues.push_back(portrait->GetFramingValue(i));
        choices.portraitValues.push_back(portrait->GetTint());
        choices.portraitValues.push_back(portrait->GetPoseValue());
    }
    const MorphConfig::Names& heads =
        LoadMorphConfig().GetHeads(RaceGenderIndexOf(creature->GetRacialType(), appearance->GetGender()));
    // The head is recorded by name, not by position: a stored value of 2.0 becomes position 2 and
    // writes heads[2]. A value outside the list leaves baseHead unset, and the file is still
    // written.
    int32_t position = -1;
    if (TruncateChoice(m_values[kHeroFileHeadValue], position) && position >= 0 &&
        position < static_cast<int32_t>(heads.size()))
        choices.baseHead = heads[static_cast<size_t>(position)];

    const std::vector<uint8_t> bytes = BuildHeroFile(head, choices);
    const bool written = !bytes.empty() && YDFileAccess::WriteFileSafely(path, bytes.data(), bytes.size());
    if (!written)
        QM_LOG(Error, u"Hero file \"%ls\" could not be written", path.c_str());
    // The statistics go with every save of the hero, also one whose hero file failed.
    WriteHeroStats();
    return written;
}

// --- the statistics export

bool GUIPaperdoll::WriteHeroStats()
{
    // Exports the party's focus creature, which is looked up afresh and need not be m_source. A
    // missing party, creature, profile or folder name returns false without a log line, while a
    // bad folder name and a failed write are logged.
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    CCCreature* creature = party ? app->GetCreatureByObjectId(party->GetFocusCreatureId()) : nullptr;
    const SaveGameGff* profile = app ? app->GetSaveGameGff() : nullptr;
    if (!creature || !profile || profile->GetHeroFolderName().IsEmpty())
        return false;
    const YDBase::YDString& folder = profile->GetHeroFolderName();
    // The folder name names the file too: it must stay one component inside PLAYERS.
    if (!YDFileAccess::IsSafePathComponent(folder))
    {
        QM_LOG(Error, u"HeroStats: \"%ls\" cannot name a hero folder", folder.c_str());
        return false;
    }
    const std::string text = BuildHeroStatsXml(*creature, folder);
    if (text.empty())
        return false;
    const YDBase::YDString path = HeroStatsPath(folder);
    if (!YDFileAccess::WriteFileSafely(path, text.data(), text.size()))
    {
        QM_LOG(Error, u"HeroStats: \"%ls\" could not be written", path.c_str());
        return false;
    }
    return true;
}

// --- the pre-made heroes

void GUIPaperdoll::ClearSeededCharacters()
{
    // The list holds raw pointers that it owns, so each entry is deleted before the list is
    // cleared. No change is announced here; LoadSeededCharacters does that once the new entries
    // are in.
    for (SmartData::SmartObject* entry : m_seededCharacters.Value())
        delete entry;
    m_seededCharacters.MutableValue().Clear();
}

// Rebuilds the list from the folder on each call. An entry's position is the index that
// UpdatePaperDollFromSeededCharacterMessage sends back, so entries must not be reordered without
// the screen hearing of it.
void GUIPaperdoll::LoadSeededCharacters()
{
    ClearSeededCharacters();
    const ISeededCharacterScreen* screen = SeededCharacterScreen();
    PathCategories* categories = YDBase::GetPathCategories();
    if (screen && screen->GetSeededCharacterPaperdoll() && categories)
    {
        const YDBase::YDString folder = categories->GetFolder(YDBase::YDString(u"SEEDEDCHARACTERS"));
        std::vector<YDFileAccess::FileListEntry> files;
        if (!folder.IsEmpty())
            YDFileAccess::FindFiles(folder, YDBase::YDString(u"*.chr"), files, false);
        if (!files.empty())
        {
            // The files are read by bare name below, which needs the source. It is added once for
            // the whole loop and not at all for an empty folder.
            const SeededCharacterSourceScope source;
            for (const YDFileAccess::FileListEntry& file : files)
            {
                if (file.isFolder)
                    continue;
                CharData read;
                LoadHeroFileData(file.name, read);
                m_seededCharacters.MutableValue().Add(new CharData(read));
            }
        }
    }
    // Reached on every path, so the screen also learns that the list is now empty when there is no
    // folder or no screen.
    m_seededCharacters.NotifyChanged();
}

// Replaces the head with the one in the named hero file. The old head is dropped first, so an
// empty name, a file that cannot be read or one that is refused leaves the reset head. For a
// pre-made hero the caller must hold the source scope.
void GUIPaperdoll::ApplySeededHeadMorph(const YDBase::YDString& fileName)
{
    if (!m_shown)
        return;
    m_shown->DropHeadMorph();
    ResetHeadMorph();
    if (fileName.IsEmpty())
        return;
    // The handle has to outlive the uses of bytes below, since the pointer comes from it.
    const YDResMan::ResourceHandle handle = YDResMan::RequestContentAndWait(fileName, kHeroFileReadPriority);
    const uint8_t* bytes = handle.GetData();
    if (!bytes)
        return;
    HeroFileChoices choices;
    YDBase::YDString reason;
    // The choices are checked before the head structure is read from the same bytes, so a refused
    // file changes nothing beyond the reset above.
    if (!ReadHeroFileChoices(bytes, handle.GetSize(), choices, reason))
    {
        QM_LOG(Error, u"Hero file \"%ls\" refused: %ls", fileName.c_str(), reason.c_str());
        return;
    }
    ReadMorphDescription(HeroFileHeadStruct(bytes, handle.GetSize()), false);
    // The head is found by its whole name, letter case included: another spelling is another head.
    const MorphConfig::Names& heads = LoadMorphConfig().GetHeads(GetRaceGenderIndex());
    for (size_t i = 0; i < heads.size(); ++i)
    {
        if (!choices.baseHead.IsEmpty() && heads[i] == choices.baseHead)
        {
            // The inverse of the lookup in WriteHeroFile: a match at heads[2] stores 2.0. With no
            // match the value stays as it was.
            m_values[kHeroFileHeadValue] = static_cast<float>(i);
            break;
        }
    }
    SyncValuesFromMorph();
    SnapshotMorphBase();
    ComposeHeadMorph();
    if (m_lister)
        m_lister->AppearanceValuesChanged();
}

bool GUIPaperdoll::HandleMessage(const LoadSeededCharactersMessage&)
{
    LoadSeededCharacters();
    return true;
}

bool GUIPaperdoll::HandleMessage(const UpdatePaperDollFromSeededCharacterMessage& message)
{
    const YDBase::YDDynArray<SmartData::SmartObject*>& list = m_seededCharacters.Value();
    ISeededCharacterScreen* screen = SeededCharacterScreen();
    if (message.index >= static_cast<uint32_t>(list.Size()) || !screen || !screen->GetSeededCharacterPaperdoll())
        return false;
    // The cast holds because LoadSeededCharacters adds nothing but CharData to this list.
    const auto* entry = static_cast<const CharData*>(list[static_cast<int32_t>(message.index)]);
    const YDBase::YDString filename = entry->GetFilename();

    // Covers both reads of the file: LoadHeroFileData here and the request inside
    // ApplySeededHeadMorph.
    const SeededCharacterSourceScope source;
    CharData read;
    if (!filename.IsEmpty())
        LoadHeroFileData(filename, read);
    const uint32_t creature = m_source ? static_cast<uint32_t>(m_source->GetId()) : 0xFFFFFFFFu;
    // The choices go before the head, because ApplySeededHeadMorph searches the head list of the
    // current race and gender.
    screen->ReplaySeededChoices(creature, read.GetGender(), static_cast<uint32_t>(read.GetRace()),
                                static_cast<uint32_t>(read.GetClass()), static_cast<uint32_t>(read.GetBackground()));
    ApplySeededHeadMorph(filename);
    const std::vector<float> portrait = read.GetPortraitValues();
    // A file with too few values leaves the framing alone; the check also keeps the fixed
    // positions 5 and 6 below in range.
    if (portrait.size() >= kHeroPortraitValueCount)
    {
        // The page's framing controls and the portrait read the displayed creature, which is not
        // the hero itself once the paperdoll's world has made one: both take the hero's framing.
        CCCreature* const shown = PortraitCreature();
        // When both are the same creature the second entry is null and is skipped, so the values
        // are set once.
        for (CCCreature* creature : {m_source, shown == m_source ? nullptr : shown})
        {
            PortraitProperties* properties = creature ? creature->GetPortraitProperties() : nullptr;
            if (!properties)
                continue;
            for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
                properties->SetFramingValue(i, portrait[static_cast<size_t>(i)]);
            properties->SetTint(portrait[5]);
            properties->SetPoseValue(portrait[6]);
        }
    }
    // Runs for a file without portrait values too, and then stores the framing the creature
    // already had.
    StorePortraitValues();
    return true;
}
}
