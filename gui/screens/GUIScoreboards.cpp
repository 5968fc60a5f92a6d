/*
 * Publishes contest rows to the movie through smart attributes. Each row declares its fields under
 * fixed names, and each board declares its pointer array as one attribute. The general board
 * allocates a row per AddEntry call and deletes them on hiding, while the bracket template
 * allocates its rows in the constructor and SetEntry overwrites them in place. The boards own
 * their rows through raw pointers, so copying clones them and the destructors delete them.
 */
#include "gui/screens/GUIScoreboards.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIGeneralScoreboard, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIChampionshipScoreboard, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUITournamentScoreboard, GUIScene)

GeneralScoreboardEntry::GeneralScoreboardEntry()
{
    DeclareEntryAttributes();
}

// Takes the values one by one and then declares again, so that the published names of the copy
// refer to its own members and not to those of the source.
GeneralScoreboardEntry::GeneralScoreboardEntry(const GeneralScoreboardEntry& other)
    : SmartData::SmartObject(other), name(other.name.Value()), victories(other.victories.Value()),
      defeats(other.defeats.Value()), fatalities(other.fatalities.Value()), qualified(other.qualified.Value()),
      dead(other.dead.Value())
{
    DeclareEntryAttributes();
}

void GeneralScoreboardEntry::DeclareEntryAttributes()
{
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Victories", victories);
    DeclareAttribute(u"Defeats", defeats);
    DeclareAttribute(u"Fatalities", fatalities);
    DeclareAttribute(u"Qualified", qualified);
    DeclareAttribute(u"Dead", dead);
}

// Only the pointer to the flag name is kept, because the copy constructor needs it to declare the
// flag again. The text must therefore outlive the row and its copies, as the literals passed by
// the derived rows do.
BracketScoreboardEntry::BracketScoreboardEntry(const char16_t* flagName) : m_flagName(flagName)
{
    DeclareAttribute(u"Name", name);
    DeclareAttribute(flagName, flag);
    DeclareAttribute(u"IsPlayer", isPlayer);
}

BracketScoreboardEntry::BracketScoreboardEntry(const BracketScoreboardEntry& other)
    : SmartData::SmartObject(other), name(other.name.Value()), flag(other.flag.Value()),
      isPlayer(other.isPlayer.Value()), m_flagName(other.m_flagName)
{
    DeclareAttribute(u"Name", name);
    DeclareAttribute(m_flagName, flag);
    DeclareAttribute(u"IsPlayer", isPlayer);
}

GUIGeneralScoreboard::GUIGeneralScoreboard()
    : GUIScene(YDBase::YDString(u"GeneralScoreboard"), YDBase::YDString(u"GeneralScoreboard"), 5, 0, 0),
      m_member(u"GeneralScoreboard", this)
{
    DeclareAttribute(u"Entries", m_entries);
    InitClass();
}

GUIGeneralScoreboard::GUIGeneralScoreboard(const GUIGeneralScoreboard& other)
    : GUIScene(other), m_member(other.m_member)
{
    // Sharing the pointers instead of cloning would make both destructors delete the same rows.
    for (const GeneralScoreboardEntry* entry : other.m_entries.Value())
        m_entries.MutableValue().Add(entry->Clone());
    DeclareAttribute(u"Entries", m_entries);
}

GUIGeneralScoreboard::~GUIGeneralScoreboard()
{
    // Covers a board destroyed while it still holds rows; after a Hide the array is already empty
    // and nothing is deleted twice.
    DeleteEntries();
}

void GUIGeneralScoreboard::RegisterMessageHandlers() {}

void GUIGeneralScoreboard::AddEntry(const YDBase::YDString& name, int32_t victories, int32_t defeats,
                                    int32_t fatalities, bool qualified, bool dead)
{
    // The row is filled before it joins the array, so the single notification at the end announces
    // a complete row.
    auto* entry = new GeneralScoreboardEntry();
    entry->name.SetValue(name);
    entry->victories.SetValue(victories);
    entry->defeats.SetValue(defeats);
    entry->fatalities.SetValue(fatalities);
    entry->qualified.SetValue(qualified);
    entry->dead.SetValue(dead);
    m_entries.MutableValue().Add(entry);
    m_entries.NotifyChanged();
}

void GUIGeneralScoreboard::DeleteEntries()
{
    for (GeneralScoreboardEntry* entry : m_entries.Value())
        delete entry;
    // Clearing must follow the deletes, otherwise the array would keep dangling pointers for the
    // next Hide or the destructor.
    m_entries.MutableValue().Clear();
}

void GUIGeneralScoreboard::Hide()
{
    GUIScene::Hide();
    DeleteEntries();
}

template <class Entry, uint32_t RowCount>
GUIBracketScoreboard<Entry, RowCount>::GUIBracketScoreboard(const char16_t* name)
    : GUIScene(YDBase::YDString(name), YDBase::YDString(name), 5, 0, 0), m_member(name, this)
{
    m_entries.MutableValue().Reserve(static_cast<int32_t>(RowCount));
    for (uint32_t i = 0; i < RowCount; ++i)
        m_entries.MutableValue().Add(new Entry());
    DeclareAttribute(u"Entries", m_entries);
}

template <class Entry, uint32_t RowCount>
GUIBracketScoreboard<Entry, RowCount>::GUIBracketScoreboard(const GUIBracketScoreboard& other)
    : GUIScene(other), m_member(other.m_member)
{
    for (const Entry* entry : other.m_entries.Value())
        m_entries.MutableValue().Add(entry->Clone());
    DeclareAttribute(u"Entries", m_entries);
}

template <class Entry, uint32_t RowCount>
GUIBracketScoreboard<Entry, RowCount>::~GUIBracketScoreboard()
{
    for (Entry* entry : m_entries.Value())
        delete entry;
}

template <class Entry, uint32_t RowCount>
void GUIBracketScoreboard<Entry, RowCount>::SetEntry(uint32_t index, const YDBase::YDString& name, bool flag,
                                                     bool isPlayer)
{
    // With 15 rows, index 14 is the last one accepted; -1 arrives as 4294967295 and is turned away
    // here. The access below relies on this check and on the constructor having filled every slot.
    if (index >= RowCount)
        return;
    Entry& entry = *m_entries.Value()[index];
    entry.name.SetValue(name);
    entry.flag.SetValue(flag);
    entry.isPlayer.SetValue(isPlayer);
}

GUIChampionshipScoreboard::GUIChampionshipScoreboard() : GUIBracketScoreboard(u"ChampionshipScoreboard")
{
    // The template declares no receiver type, so each final board calls InitClass itself, after
    // the base constructor has made and declared the rows.
    InitClass();
}

void GUIChampionshipScoreboard::RegisterMessageHandlers() {}

GUITournamentScoreboard::GUITournamentScoreboard() : GUIBracketScoreboard(u"TournamentScoreboard")
{
    InitClass();
}

void GUITournamentScoreboard::RegisterMessageHandlers() {}

// The template's members are defined in this source file, so other sources can link only against
// the instantiations named here. The arguments must match the base classes in the header, and a
// bracket of another size needs a line of its own.
template class GUIBracketScoreboard<ChampionshipScoreboardEntry, 31>;
template class GUIBracketScoreboard<TournamentScoreboardEntry, 15>;
}
