#pragma once
// The scoreboards of the contests the module's scripts run. The screens hold the rows the scripts
// give them; the scoring is the scripts'. Each board publishes itself under its scene name with
// one attribute, "Entries", through which the movie reaches a row's values by index.
//
// GUI::GUIGeneralScoreboard (24): a row per contestant, appended without limit (the scripts decide
// how many); the rows are deleted when the board hides, so each showing starts from the rows added
// since. GUI::GUIChampionshipScoreboard (25) and GUI::GUITournamentScoreboard (26): fixed brackets
// of 31 and 15 rows made with the screen and kept for the run; an index past the bracket changes
// nothing. A copy of a board owns rows of its own, copied from the original's.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

namespace GUI
{
class GeneralScoreboardEntry final : public SmartData::SmartObject
{
public:
    GeneralScoreboardEntry();
    GeneralScoreboardEntry(const GeneralScoreboardEntry& other);
    GeneralScoreboardEntry* Clone() const override { return new GeneralScoreboardEntry(*this); }

    SmartData::StringAttribute name;
    SmartData::IntAttribute victories{0};
    SmartData::IntAttribute defeats{0};
    SmartData::IntAttribute fatalities{0};
    SmartData::BoolAttribute qualified{false};
    SmartData::BoolAttribute dead{false};

private:
    void DeclareEntryAttributes();
};

// A row of a bracket: its contestant, one flag of the board's own meaning ("Winner" or
// "Defeated") and whether the contestant is the player.
class BracketScoreboardEntry : public SmartData::SmartObject
{
public:
    BracketScoreboardEntry(const BracketScoreboardEntry& other);

    SmartData::StringAttribute name;
    SmartData::BoolAttribute flag{false};
    SmartData::BoolAttribute isPlayer{false};

protected:
    explicit BracketScoreboardEntry(const char16_t* flagName);

private:
    const char16_t* m_flagName;
};

class ChampionshipScoreboardEntry final : public BracketScoreboardEntry
{
public:
    ChampionshipScoreboardEntry() : BracketScoreboardEntry(u"Winner") {}
    ChampionshipScoreboardEntry* Clone() const override { return new ChampionshipScoreboardEntry(*this); }
};

class TournamentScoreboardEntry final : public BracketScoreboardEntry
{
public:
    TournamentScoreboardEntry() : BracketScoreboardEntry(u"Defeated") {}
    TournamentScoreboardEntry* Clone() const override { return new TournamentScoreboardEntry(*this); }
};

class GUIGeneralScoreboard final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIGeneralScoreboard)

public:
    GUIGeneralScoreboard();
    GUIGeneralScoreboard(const GUIGeneralScoreboard& other);
    ~GUIGeneralScoreboard() override;
    GUIGeneralScoreboard* Clone() const override { return new GUIGeneralScoreboard(*this); }

    void AddEntry(const YDBase::YDString& name, int32_t victories, int32_t defeats, int32_t fatalities,
                  bool qualified, bool dead);
    void Hide() override;

    const YDBase::YDDynArray<GeneralScoreboardEntry*>& GetEntries() const { return m_entries.Value(); }

private:
    void DeleteEntries();

    SmartData::ObjectArrayAttribute<GeneralScoreboardEntry> m_entries;
    ScreenTokenMember m_member;
};

// The bracket boards: RowCount rows made with the screen.
template <class Entry, uint32_t RowCount>
class GUIBracketScoreboard : public GUIScene
{
public:
    static constexpr uint32_t Rows = RowCount;

    GUIBracketScoreboard(const GUIBracketScoreboard& other);
    ~GUIBracketScoreboard() override;

    // An index past the bracket, a negative one among them, changes nothing.
    void SetEntry(uint32_t index, const YDBase::YDString& name, bool flag, bool isPlayer);
    const YDBase::YDDynArray<Entry*>& GetEntries() const { return m_entries.Value(); }

protected:
    explicit GUIBracketScoreboard(const char16_t* name);

private:
    SmartData::ObjectArrayAttribute<Entry> m_entries;
    ScreenTokenMember m_member;
};

class GUIChampionshipScoreboard final : public GUIBracketScoreboard<ChampionshipScoreboardEntry, 31>
{
    QM_DECLARE_RECEIVER_TYPE(GUIChampionshipScoreboard)

public:
    GUIChampionshipScoreboard();
    GUIChampionshipScoreboard* Clone() const override { return new GUIChampionshipScoreboard(*this); }
};

class GUITournamentScoreboard final : public GUIBracketScoreboard<TournamentScoreboardEntry, 15>
{
    QM_DECLARE_RECEIVER_TYPE(GUITournamentScoreboard)

public:
    GUITournamentScoreboard();
    GUITournamentScoreboard* Clone() const override { return new GUITournamentScoreboard(*this); }
};
}
