#pragma once
// The world a plot manager and a journal see in the story tests: recording environments for both,
// the plot files of every route, and save documents for the "PLMR" and "JRNL" round trips.

#include "base/objects/CGameObjectArray.h"
#include "messages/core/Observer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/G2DA.h"
#include "story/journal/Journal.h"
#include "story/plot/PlotManager.h"
#include "tools/fixtures/PlotFileWriter.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tools/fixtures/SaveStructSlot.h"
#include "world/objects/CCObject.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace StoryTest
{
inline YDBase::YDString W(const char16_t* text)
{
    return YDBase::YDString(text);
}

inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

inline TlkString Text(const char16_t* text)
{
    TlkString talk;
    talk.InitFromText(YDBase::YDString(text));
    return talk;
}

// Counts the notifications of what it watches.
struct CountingObserver final : Messages::Observer
{
    int32_t count = 0;
    void OnNotify(const Messages::Message&) override { ++count; }
};

// Plot types of the rules table the tests answer for.
constexpr int32_t CodexType = 5;
constexpr int32_t TutorialType = 6;

struct RecordingPlotWorld : PlotManager::Environment
{
    Journal* journal = nullptr;
    std::vector<PlotManager::ScriptCall> calls;
    // The script's result by flag; missing: the script returned no integer (true).
    std::map<int32_t, bool> results;
    bool showTutorials = true;
    std::vector<std::pair<std::string, int32_t>> tutorials;
    std::vector<std::string> alerts;
    std::set<std::pair<std::string, int32_t>> codexExceptions;

    Journal* GetJournal() override { return journal; }
    bool RunPlotScript(const PlotManager::ScriptCall& call) override
    {
        calls.push_back(call);
        const auto found = results.find(call.flag);
        return found == results.end() || found->second;
    }
    bool ShowTutorials() override { return showTutorials; }
    void AddTutorial(const YDBase::YDString& plot, int32_t flag) override { tutorials.emplace_back(Narrow(plot), flag); }
    void AddQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& title, int32_t kind) override
    {
        alerts.push_back("new " + Narrow(plot) + " '" + Narrow(title) + "' " + std::to_string(kind));
    }
    void SetQuestAlert(const YDBase::YDString& plot, const YDBase::YDString&, bool completed, bool) override
    {
        alerts.push_back(std::string(completed ? "banner done " : "banner ") + Narrow(plot));
    }
    bool GetTableInt(int32_t table, int32_t row, uint32_t column, int32_t& out) override
    {
        if (table != PlotManager::PlotTypeTable)
            return false;
        out = (row == CodexType || row == PlotManager::CodexOrQuestType) && column == PlotManager::CodexTypeColumn ? 1
              : row == TutorialType && column == PlotManager::TutorialTypeColumn                                  ? 1
                                                                                                                   : 0;
        return true;
    }
    bool IsCodexException(const YDBase::YDString& plot, int32_t flag) override
    {
        return codexExceptions.count({Narrow(plot), flag}) != 0;
    }
};

// A placed object the journal can list: its tag, area and activity are the test's.
struct Marker final : CCObject
{
    Marker() : CCObject(GameObjectType::Waypoint, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    void SetPlotDestination(bool value) override { SetPlotDestinationFlag(value); }
};

struct RecordingJournalWorld : Journal::Environment
{
    bool plotAssist = true;
    CCObject* player = nullptr;
    PlotManager* plots = nullptr;
    std::map<ObjectId, CCObject*> objects;
    std::map<std::string, std::vector<ObjectId>> tags;
    std::vector<std::string> completedEvents;

    bool IsPlotAssistOn() override { return plotAssist; }
    CCObject* GetPlayerObject() override { return player; }
    CCObject* FindPlacedObject(ObjectId id) override
    {
        const auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    ObjectId GetObjectByTag(const YDBase::YDString& tag, int32_t n) override
    {
        const auto found = tags.find(Narrow(tag));
        if (found == tags.end() || n >= static_cast<int32_t>(found->second.size()))
            return InvalidObjectId;
        return found->second[static_cast<size_t>(n)];
    }
    PlotManager* GetPlotManager() override { return plots; }
    void PostQuestCompleted(const YDBase::YDString& title) override { completedEvents.push_back(Narrow(title)); }

    // The codex and the chanter board: rules tables by id, and what reached the party, the
    // telemetry and the module's script events, in order.
    // The tables read their bytes in place: the bytes live beside them.
    std::map<int32_t, std::pair<std::vector<uint8_t>, std::unique_ptr<G2DA>>> tables;
    bool party = true;
    ObjectId playerCreature = InvalidObjectId;
    std::vector<std::string> news;

    void AddTable(int32_t id, const GdaTest::Table& table)
    {
        auto& [bytes, loaded] = tables[id];
        bytes = GdaTest::Write(table);
        loaded = std::make_unique<G2DA>(W(u"table"));
        if (!loaded->LoadFromBuffer(bytes.data(), bytes.size()))
            tables.erase(id);
    }
    const C2DASource* GetRulesTable(int32_t id) override
    {
        const auto found = tables.find(id);
        return found == tables.end() ? nullptr : found->second.second.get();
    }
    bool HasPlayerParty() override { return party; }
    ObjectId GetPlayerCreatureId() override { return playerCreature; }
    void AddCodexUberAlert(const YDBase::YDString& resRef, const YDBase::YDString& name) override
    {
        news.push_back("alert " + Narrow(resRef) + " '" + Narrow(name) + "'");
    }
    void SetCodexAlert(const YDBase::YDString& resRef) override { news.push_back("banner " + Narrow(resRef)); }
    void SendTelemetry(uint32_t group, uint32_t code, const YDBase::YDString& text) override
    {
        news.push_back("telemetry " + std::to_string(group) + " " + std::to_string(code) + " " + Narrow(text));
    }
    void PostCodexUnlocked(const YDBase::YDString& resRef, bool firstUnlock, uint32_t nameStrRef,
                           uint32_t textStrRef) override
    {
        news.push_back("event100 " + Narrow(resRef) + " " + std::to_string(firstUnlock) + " " +
                       std::to_string(nameStrRef) + " " + std::to_string(textStrRef));
    }
};

// Rules table 108 with a column per hash the codex reads: codex types 1, 2 (no plots in the tests),
// 4 and the route plots' CodexType; the others are not codex types. Row ids equal row indices.
inline GdaTest::Table PlotTypeTable()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {PlotManager::CodexTypeColumn, Kind::Int}, {Journal::PlotTypeNameColumn, Kind::Int}};
    for (int32_t row = 0; row <= TutorialType; ++row)
    {
        const bool codex = row == 1 || row == 2 || row == 4 || row == CodexType;
        table.rows.push_back({I(row), I(codex ? 1 : 0), I(400 + row)});
    }
    return table;
}

// The object registry the markers take their ids from.
struct Registry
{
    Registry() { CGameObjectArray::Create(); }
    ~Registry() { CGameObjectArray::Destroy(); }
};

inline Fixtures::PlotFlagEntry Flag(int32_t index, const std::string& text, bool final = false)
{
    Fixtures::PlotFlagEntry flag;
    flag.index = index;
    flag.name = "FLAG_" + std::to_string(index);
    // Wrapped as the file's 32 bits would, so that the top flag still gets a reward id.
    flag.rewardId = static_cast<int32_t>(static_cast<uint32_t>(index) + 100u);
    flag.text = text;
    flag.final = final;
    return flag;
}

inline Fixtures::PlotEntry Plot(const std::string& name, const std::string& guid, int32_t type,
                                const std::string& title, std::vector<Fixtures::PlotFlagEntry> flags)
{
    Fixtures::PlotEntry plot;
    plot.name = name;
    plot.guid = guid;
    plot.type = type;
    plot.title = title;
    plot.flags = std::move(flags);
    return plot;
}

// One plot of each route: a quest with a script, a destination and a final flag; a sub-quest; a
// group with a quest filed under it; a codex plot; a tutorial plot with a run of flags; a type-12
// plot; the story plot.
inline std::vector<Fixtures::PlotEntry> RoutePlots()
{
    std::vector<Fixtures::PlotEntry> plots;
    Fixtures::PlotEntry main = Plot("q_main", "G-MAIN", PlotManager::QuestType, "Main Quest",
                                    {Flag(0, "It begins"), Flag(1, "Find the door"), Flag(2, "Done", true),
                                     Flag(130, "Defined news")});
    main.script = "plt_main";
    main.flags[1].destinations = {{"door", true}};
    main.flags[1].areaTag = "cellar";
    main.flags[1].offerId = "offer_1";
    plots.push_back(main);
    Fixtures::PlotEntry sub = Plot("q_sub", "G-SUB", PlotManager::QuestType, "Sub Quest", {Flag(0, "Sub begins")});
    sub.parentGuid = "G-MAIN";
    plots.push_back(sub);
    plots.push_back(Plot("grp_act1", "G-GRP", PlotManager::GroupType, "Act One", {}));
    Fixtures::PlotEntry grouped = Plot("q_grouped", "G-GQ", PlotManager::QuestType, "Grouped", {Flag(0, "Filed")});
    grouped.parentGuid = "G-GRP";
    plots.push_back(grouped);
    plots.push_back(Plot("cdx_lore", "G-CDX", CodexType, "Lore", {Flag(0, "Lore A"), Flag(1, "Lore B")}));
    plots.push_back(Plot("tut_basics", "G-TUT", TutorialType, "Basics",
                         {Flag(0, "Walk"), Flag(1, "Look"), Flag(2, "Talk"), Flag(5, "Fight")}));
    plots.push_back(Plot("mix", "G-MIX", PlotManager::CodexOrQuestType, "Mixed", {Flag(0, "As lore"), Flag(1, "As quest")}));
    plots.push_back(Plot("story_main", "G-STORY", PlotManager::StoryType, "Story", {Flag(0, "Chapter one")}));
    return plots;
}

inline void AddPlots(PlotManager& manager, const std::vector<Fixtures::PlotEntry>& plots)
{
    for (const Fixtures::PlotEntry& plot : plots)
    {
        YDBase::YDString name;
        name.AssignNarrow((plot.name + ".plo").c_str());
        manager.AddPlotFile(name, Fixtures::WritePlotFile({plot}));
    }
    manager.FinishLoading();
}

// A save document whose root holds one struct of the type `declare` returns in field 16000.
struct SaveDocument
{
    GFF4Document document;
    GFF4Struct slot;

    explicit SaveDocument(int32_t (*declare)(GFF4Document&)) : slot(Fixtures::NewSaveSlot(document, declare)) {}
    // The document through its file bytes, as a load reads it.
    GFF4Struct Reloaded(GFF4Document& into)
    {
        std::vector<uint8_t> bytes;
        document.Serialize(bytes);
        into.Load(bytes.data(), bytes.size());
        return into.GetRootStruct().GetStruct(16000);
    }
};
}
