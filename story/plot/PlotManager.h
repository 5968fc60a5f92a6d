#pragma once
// PlotManager: the story state of a game, kept in plot flags. Every plot file (".plo") defines a
// plot with its flags: stored flags (0 to 127) are bits kept per plot and written into saves;
// defined flags (128 and above) are computed on each read by the plot's script. Setting a flag
// drives the journal, the codex, the quest alerts, the destination markers and the tutorials.
//
// The party owns one (CCParty::EnsurePlotManager). The plot files stay loaded for the manager's
// life and are read in place on every query: no parsed copy is kept beyond the GUID and the plot
// name of each record, by which the records are found.
//
// Update thread only.

#include "base/containers/YDHashMap.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/tlk/TlkString.h"
#include "story/StoryServices.h"
#include "story/plot/PlotFileView.h"
#include "world/areas/PartyPlotManager.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

class GFF4Document;
class GFF4Struct;
class Journal;

struct PlotRecord
{
    YDBase::YDString guid;
    // -1 (with entryIndex -1) for a plot known only from a save.
    int32_t resourceIndex = -1;
    int32_t entryIndex = -1;
    std::array<uint32_t, 4> flagWords{};
    // The plot's entry in its file, found once: the held files never move their bytes.
    GFF4StructView entry;
    bool hasScript = false;

    bool HasResource() const { return resourceIndex >= 0; }
};

class PlotManager final : public IPartyPlotManager, public StoryServices::Plots
{
public:
    // What a plot script is run with.
    struct ScriptCall
    {
        int32_t eventType = 0; // 27 set, 28 read
        YDBase::YDString script;
        YDBase::YDString name;
        YDBase::YDString guid;
        int32_t type = 0;
        int32_t flag = 0;
        ObjectId objectId = InvalidObjectId;
        int32_t value = 0;
        int32_t oldValue = 0;
    };

    // What the manager reaches outside the plot files. The defaults answer from the running game;
    // tests hand in their own.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The module's journal, null without one.
        virtual Journal* GetJournal();
        // Runs the plot script on the player's creature; the script's result (true when it
        // returned no integer, and when there is no player to run it on).
        virtual bool RunPlotScript(const ScriptCall& call);
        virtual bool ShowTutorials();
        // Queues the plot's flag as a tutorial on the module's tutorial control.
        virtual void AddTutorial(const YDBase::YDString& plot, int32_t flag);
        // The party's quest alerts: the big one of new news, the small one of a changed quest.
        virtual void AddQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& title, int32_t alertKind);
        virtual void SetQuestAlert(const YDBase::YDString& plot, const YDBase::YDString& title, bool completed,
                                   bool wasUber);
        // The rules table cells the plot types are read from.
        virtual bool GetTableInt(int32_t table, int32_t rowId, uint32_t columnHash, int32_t& out);
        // Whether rules table 116 lists the plot's flag as taking the codex route.
        virtual bool IsCodexException(const YDBase::YDString& plot, int32_t flag);
    };

    static constexpr int32_t FlagSetEvent = 27;
    static constexpr int32_t FlagReadEvent = 28;
    static constexpr int32_t StoredFlagCount = 128;
    static constexpr int32_t QuestType = 1;
    static constexpr int32_t StoryType = 2;
    static constexpr int32_t CodexOrQuestType = 12;
    static constexpr int32_t GroupType = 14;
    static constexpr int32_t PlotTypeTable = 108;
    static constexpr int32_t CodexExceptionTable = 116;
    static constexpr uint32_t CodexTypeColumn = 0xEB84EE4Du;
    static constexpr uint32_t TutorialTypeColumn = 0x12E4743Cu;
    static constexpr uint32_t ExceptionPlotColumn = 0x67CF4C46u;
    static constexpr uint32_t ExceptionFlagColumn = 0x9623699Du;
    // Save struct types and labels.
    static constexpr uint32_t ManagerStructType = YDBase::FourCC("PLMR");
    static constexpr uint32_t EntryStructType = YDBase::FourCC("PLEN");
    static constexpr uint32_t EntryListLabel = 16401;
    static constexpr uint32_t NewCodexLabel = 16521;
    static constexpr uint32_t GuidSaveLabel = 16402;
    static constexpr uint32_t FirstWordSaveLabel = 16403; // 16403..16406

    // Null: the running game's answers.
    explicit PlotManager(Environment* environment = nullptr);
    ~PlotManager() override;
    PlotManager(const PlotManager&) = delete;
    PlotManager& operator=(const PlotManager&) = delete;

    // Loads every plot file the resource manager lists; always true.
    bool LoadAllPlots();
    // Takes in one plot file's bytes (the resource name with its extension), as LoadAllPlots does
    // for each file it lists.
    void AddPlotFile(const YDBase::YDString& resourceName, std::vector<uint8_t> bytes);
    // After the files are in: the ungrouped quest group and the codex order.
    void FinishLoading();

    // --- flags ---
    bool GetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool runScript, ObjectId objectId) override;
    void SetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool value, bool runScript, ObjectId objectId) override;
    void SetAllCodexFlags();
    bool IsPlotFlagDefined(const YDBase::YDString& plot, int32_t flag) const;

    // --- queries: a GUID or a plot name; defaults for a plot not found or known only from a save ---
    const PlotRecord* FindPlot(const YDBase::YDString& plot) const;
    bool GetPlotGUID(const YDBase::YDString& name, YDBase::YDString& guid) const;
    TlkString GetPlotName(const YDBase::YDString& plot) const;
    YDBase::YDString GetPlotResRef(const YDBase::YDString& plot) const;
    TlkString GetRootPlotName(const YDBase::YDString& plot) const;
    YDBase::YDString GetRootPlotResRef(const YDBase::YDString& plot) const;
    bool GetPlotPausesGame(const YDBase::YDString& plot) const;
    YDBase::YDString GetPlotFlagName(const YDBase::YDString& plot, int32_t flag) const;
    TlkString GetPlotFlagText(const YDBase::YDString& plot, int32_t flag) const;
    int32_t GetPlotFlagRewardId(const YDBase::YDString& plot, int32_t flag) const;
    bool IsCodexType(int32_t type) const;
    bool IsTutorialType(int32_t type) const;
    int32_t GetRecordCount() const { return static_cast<int32_t>(m_records.size()); }
    const PlotRecord& GetRecord(int32_t i) const { return m_records[static_cast<size_t>(i)]; }

    // --- save ---
    static int32_t DeclareSaveStructs(GFF4Document& document);
    void SaveState(GFF4Struct& plmr) override;
    void LoadState(const GFF4Struct& plmr) override;

    // --- StoryServices::Plots ---
    YDBase::YDString GetResRef(const YDBase::YDString& plot) override { return GetPlotResRef(plot); }
    YDBase::YDString GetGuid(const YDBase::YDString& plot) override;
    YDBase::YDString GetFlagName(const YDBase::YDString& plot, int32_t flag) override
    {
        return GetPlotFlagName(plot, flag);
    }
    int32_t GetRewardId(const YDBase::YDString& plot, int32_t flag) override { return GetPlotFlagRewardId(plot, flag); }
    int32_t GetNameStringId(const YDBase::YDString& plot) override;
    YDBase::YDString GetPlotText(const YDBase::YDString& plot, int32_t flag) override;
    void ShowAllCodexEntries() override { SetAllCodexFlags(); }

private:
    struct HeldFile
    {
        YDBase::YDString name;
        YDResMan::ResourceHandle handle;
        std::vector<uint8_t> bytes;
    };

    // Empty for a record known only from a save.
    static const GFF4StructView& EntryOf(const PlotRecord& record) { return record.entry; }
    PlotRecord* FindRecord(const YDBase::YDString& plot);
    const PlotRecord* ParentOf(const GFF4StructView& entry) const;
    const PlotRecord* RootRecordOf(const YDBase::YDString& plot) const;
    void IndexFile(int32_t fileIndex);
    // Every record's plot name again: after a later file replaced a record under another name.
    void RebuildNameIndex();
    // One flag's set; false when it set nothing (the plot, its entry or the flag is missing).
    // `chainNext` is set when the flag belongs to a tutorial plot whose next flag waits.
    void SetOneFlag(PlotRecord& record, int32_t flag, bool value, bool runScript, ObjectId objectId,
                    bool& chainNext);
    bool RunScript(int32_t eventType, const GFF4StructView& entry, int32_t flag, ObjectId objectId, int32_t value,
                   int32_t oldValue);
    void RunJournalRoute(Journal& journal, const GFF4StructView& entry, const GFF4StructView& flagEntry);
    static bool StoredBit(const PlotRecord& record, int32_t flag);

    Environment* m_environment;
    std::unique_ptr<Environment> m_ownEnvironment;
    // A deque, so that a file added later moves none of the others: the records view their bytes.
    std::deque<HeldFile> m_files;
    std::vector<PlotRecord> m_records;
    YDBase::YDHashMap<YDBase::YDString, int32_t> m_byGuid;
    // The first record (in record order) of each plot name: a query by name finds what a scan of
    // the records in order would find.
    YDBase::YDHashMap<YDBase::YDString, int32_t> m_byName;
};

// The party's factory slot: plot managers of the running game.
void RegisterPlotManagerFactory();
