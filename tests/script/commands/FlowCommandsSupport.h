/*
 * Stands in for the game's services while script commands run, so a test can check what a command
 * asked for without a game behind it. A double installs itself as its service when constructed and
 * puts the replaced one back when destroyed, so its lifetime is the time it is in force. A test
 * sets the answer fields, runs a script, and compares the text lines in `calls` with the lines it
 * expects. Some calls also change the double's state, so later commands in the same script see
 * their effect. The fixture at the end holds the three doubles and the rules tables as members,
 * giving each test fresh ones.
 */
#pragma once
// Recording doubles of the party, story and interface services for the command tests of the
// party, story and game-flow families, and a fixture that installs them with rules tables of its
// own. Each double keeps what the commands told it, in order, as text lines, and answers from
// fields the test sets.

#include "tests/script/commands/CommandsTestSupport.h"
#include "tests/world/objects/ItemRulesFake.h"

#include "base/app/services/HttpRequest.h"
#include "base/hash/Crc32.h"
#include "gamemodes/AreaAtmosphere.h"
#include "gamemodes/InterfaceServices.h"
#include "story/StoryServices.h"
#include "story/guidance/ArmyControl.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace CommandsTest
{
// Turns a column name into the 32-bit key under which the rules tables hold that column. The
// length handed on counts UTF-16 units, not bytes.
inline uint32_t Column(const std::u16string& name)
{
    return Crc32Wide(name.data(), name.size());
}

// Writes each argument followed by a space and cuts the last space, so Line("mode", 11, 0) gives
// "mode 11 0". Bools come out as 1 or 0, and a float such as 100.0f as "100". An empty string
// still keeps its separator: Line("a", "", "b") holds two spaces in a row, and expected lines must
// have them too.
template <class... Args>
std::string Line(const Args&... args)
{
    std::ostringstream out;
    ((out << args << ' '), ...);
    std::string text = out.str();
    // Called without arguments the text is empty, and pop_back on an empty string is undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Party double. Install hands back the service it replaced, which the destructor installs again,
// so nested doubles must end in the reverse order of their making.
struct RecordingParty final : PartyServices
{
    RecordingParty() { previous = Install(this); }
    ~RecordingParty() override { Install(previous); }

    // With `hasParty` off the commands get null, while `party` itself still exists and can be
    // filled by the test.
    PartyFollowers* GetPlayerParty() override { return hasParty ? &party : nullptr; }
    ObjectId GetPlayerCreature() override { return player; }
    // Besides recording the call it changes the answer of GetPlayerCreature, so a later command
    // sees the new creature.
    void SetControlled(ObjectId creature) override
    {
        player = creature;
        calls.push_back(Line("controlled", creature));
    }
    void RefreshPartyOrder() override { calls.push_back("refresh order"); }
    void ReloadTalkTables(bool female) override { calls.push_back(Line("talk tables", female ? "female" : "male")); }
    void NotifyApprovalChange(ObjectId creature, int32_t delta) override
    {
        calls.push_back(Line("approval notice", creature, delta));
    }
    int32_t GetCharType(ObjectId creature) override
    {
        // Looks up with find, because operator[] would add an entry for each creature asked about.
        // An unlisted creature has type 0.
        const auto found = charTypes.find(creature);
        return found == charTypes.end() ? 0 : found->second;
    }
    bool IsDead(ObjectId creature) override { return dead.count(creature) != 0; }
    // Gives 2 for the one creature named in `female` and 1 for the others.
    int32_t GetGender(ObjectId creature) override { return creature == female ? 2 : 1; }
    bool GetTacticsEnabled(ObjectId, bool& enabled) override
    {
        enabled = tacticsEnabled;
        return true;
    }
    // The pointer leads into `tactics`, so a command's write shows up in the test's own entry. It
    // holds only until the vector grows or is cleared. A negative index or one past the end gives
    // null: with two entries, index 2 is refused.
    TacticEntry* GetTacticEntry(ObjectId, int32_t index) override
    {
        return index >= 0 && index < static_cast<int32_t>(tactics.size()) ? &tactics[index] : nullptr;
    }
    // Records the combination asked about and gives the same preset answer for each one, so a test
    // can tell a refused check from a skipped one.
    bool IsTacticAllowed(ObjectId, int32_t targetType, int32_t conditionClass, int32_t command, int32_t parameter) override
    {
        calls.push_back(Line("tactic check", targetType, conditionClass, command, parameter));
        return tacticAllowed;
    }
    void MoveItems(ItemPlace from, ObjectId fromOwner, ItemPlace to, ObjectId toOwner) override
    {
        // The places are written as their enum numbers: source place, its owner, target place, its
        // owner.
        calls.push_back(Line("move", static_cast<int>(from), fromOwner, static_cast<int>(to), toOwner));
    }

    bool hasParty = true;
    std::map<ObjectId, int32_t> charTypes;
    // The callback holds this object's address, so a copied or moved double would still ask the
    // old one. `charTypes` is declared earlier, so it is there before `party` is built and is
    // destroyed after it.
    PartyFollowers party{[this](ObjectId id) { return GetCharType(id); }};
    ObjectId player = InvalidObjectId;
    ObjectId female = InvalidObjectId;
    std::map<ObjectId, bool> dead;
    bool tacticsEnabled = false;
    bool tacticAllowed = true;
    std::vector<TacticEntry> tactics;
    std::vector<std::string> calls;
    PartyServices* previous = nullptr;
};

// Does not install itself: commands reach it through RecordingStory::GetPlotManager. Its lines go
// to its own `calls`, so the order between plot calls and story calls is not kept.
struct RecordingPlots final : StoryServices::Plots
{
    void SetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool value, bool fifth, ObjectId caller) override
    {
        calls.push_back(Line("set", N(plot), flag, value, fifth, caller));
    }
    bool GetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool fourth, ObjectId caller) override
    {
        calls.push_back(Line("get", N(plot), flag, fourth, caller));
        return true;
    }
    // The prefix tells the resource name from the plot name in a test: "main" becomes "res_main".
    YDBase::YDString GetResRef(const YDBase::YDString& plot) override { return W("res_" + N(plot)); }
    YDBase::YDString GetGuid(const YDBase::YDString&) override { return {}; }
    YDBase::YDString GetFlagName(const YDBase::YDString&, int32_t) override { return {}; }
    int32_t GetRewardId(const YDBase::YDString&, int32_t) override { return 0; }
    int32_t GetNameStringId(const YDBase::YDString&) override { return -1; }
    // The same `text` answers for each plot and number, so a test sets it before the script runs.
    YDBase::YDString GetPlotText(const YDBase::YDString&, int32_t) override { return W(text); }
    void ShowAllCodexEntries() override { calls.push_back("codex"); }

    std::string text;
    std::vector<std::string> calls;
};

// Story, module and world map double, installed and restored in the same way as the party double.
struct RecordingStory final : StoryServices
{
    RecordingStory() { previous = Install(this); }
    ~RecordingStory() override { Install(previous); }

    Plots* GetPlotManager(ObjectId) override { return hasPlots ? &plots : nullptr; }
    bool HasModule() override { return true; }
    // Exactly one area name, "known", belongs to the module, so a test picks the refused path by
    // using another name.
    bool IsModuleArea(const YDBase::YDString& area) override { return N(area) == "known"; }
    void StartAreaTransition(const YDBase::YDString& area, const YDBase::YDString& entry, ObjectId caller) override
    {
        calls.push_back(Line("transition", N(area), N(entry), caller));
    }
    // Just "partypicker" has a table here, numbered 900; other names give -1.
    int32_t FindRulesTable(const YDBase::YDString& name) override { return N(name) == "partypicker" ? PickerTable : -1; }
    // The pair is ordered, map first and location second, and `onMap` has to be filled in that
    // order.
    bool IsLocationOnMap(ObjectId map, ObjectId location) override { return onMap.count({map, location}) != 0; }
    void SetWorldMapPlayerLocation(ObjectId map, ObjectId location) override
    {
        calls.push_back(Line("player location", map, location));
    }
    void StartTravel(const YDBase::YDString& from, const YDBase::YDString& to, bool possible, ObjectId location) override
    {
        calls.push_back(Line("travel", N(from), N(to), possible, location));
    }
    void SetTravelStatus(int32_t status) override { calls.push_back(Line("travel status", status)); }
    void LogStoryEvent(int32_t stringId) override { calls.push_back(Line("story log", stringId)); }
    // The action stays owned by `actions`; the caller gets a plain pointer, or null for an unknown
    // id.
    ArmyInfo* FindPlotAction(int32_t action) override
    {
        const auto found = actions.find(action);
        return found == actions.end() ? nullptr : found->second.get();
    }
    void SetPlotActionState(int32_t action, int32_t state) override
    {
        // Recorded before the lookup, so a call for an unknown action still leaves a line although
        // no state changes.
        calls.push_back(Line("action state", action, state));
        if (ArmyInfo* found = FindPlotAction(action))
            found->state.SetValue(state);
    }
    // Only records: the count held by the action stays as AddAction set it, unlike the state
    // above.
    void SetPlotActionCount(int32_t action, int32_t count) override { calls.push_back(Line("action count", action, count)); }
    void SetPlotActionCooldown(int32_t action, float seconds, int32_t eventType, ObjectId caller, ObjectId target,
                               const YDBase::YDString& text) override
    {
        calls.push_back(Line("action cooldown", action, seconds, eventType, caller, target, N(text)));
    }
    // Adds an action for a test and gives it back for further changes. The count is kept in the
    // action's `health` value. Adding the same id again destroys the earlier ArmyInfo, so
    // references to it must not be used afterwards.
    ArmyInfo& AddAction(int32_t id, int32_t state, int32_t count)
    {
        auto& action = actions[id];
        action = std::make_unique<ArmyInfo>(id, 1);
        action->state.SetValue(state);
        action->health.SetValue(count);
        return *action;
    }

    static constexpr int32_t PickerTable = 900;
    bool hasPlots = true;
    RecordingPlots plots;
    std::set<std::pair<ObjectId, ObjectId>> onMap;
    std::map<int32_t, std::unique_ptr<ArmyInfo>> actions;
    std::vector<std::string> calls;
    StoryServices* previous = nullptr;
};

// Interface, game mode and online double. Most setters leave a line in `calls`, but pausing and
// the atmosphere change fields that the test reads directly.
struct RecordingInterface final : InterfaceServices
{
    RecordingInterface() { previous = Install(this); }
    ~RecordingInterface() override { Install(previous); }

    bool HasApplication() override { return true; }
    bool HasPlayer() override { return true; }
    bool IsCutsceneRun() override { return cutsceneRun; }
    void SendTelemetry(uint32_t group, uint32_t code, const YDBase::YDString& text) override
    {
        // Unpacks a code into its four characters, highest byte first: 0x47414D45 becomes "GAME".
        const auto name = [](uint32_t c) {
            return std::string{static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                               static_cast<char>(c)};
        };
        calls.push_back(Line("telemetry", name(group), name(code), N(text)));
    }
    std::vector<YDBase::YDString> GetScreenshotFolders() override { return folders; }
    int32_t QueueOnlineRequest(HttpRequest request) override
    {
        // The fields appear in this fixed order. An empty folder leaves two spaces between the
        // file name and the description.
        calls.push_back(Line("upload", N(request.fileName), N(request.folder), N(request.description),
                             request.resourceType, request.kind, request.overwrite, request.attributeFlag,
                             request.quiet));
        return 1;
    }
    int32_t GetGameMode() override { return mode; }
    int32_t GetPreviousGameMode() override { return previousMode; }
    void RequestGameMode(int32_t m, int32_t value) override { calls.push_back(Line("mode", m, value)); }
    bool IsPaused() override { return paused; }
    // Leaves no line in `calls`; a test checks `paused`, which the next IsPaused call also answers
    // from.
    void SetPaused(bool p) override { paused = p; }
    void SetCameraZoom(float zoom) override { calls.push_back(Line("zoom", zoom)); }
    void SetCharGenLevelUp(bool levelUp) override { calls.push_back(Line("levelup flag", levelUp)); }
    void NoteAutoLevelUp() override { calls.push_back("auto level noted"); }
    bool HasScreen(int32_t screen) override { return screens.count(screen) != 0; }
    void SetCompletionPercentage(float percent) override { calls.push_back(Line("completion", percent)); }
    void ShowDialogBox(const DialogBox& box) override
    {
        // All four buttons are written, but of the callbacks just the first and the last.
        calls.push_back(Line("dialog", box.text, box.flag, box.secondText, box.buttons[0], box.buttons[1],
                             box.buttons[2], box.buttons[3], N(box.callbacks[0]), N(box.callbacks[3])));
    }
    void SetScoreboardEntry(int32_t screen, int32_t index, const ScoreboardEntry& entry) override
    {
        calls.push_back(Line("scoreboard", screen, index, N(entry.name), entry.third, entry.isPlayer));
    }
    int32_t GetOption(const char16_t* key) override
    {
        // The lookup builds a std::u16string from the key, so the key must be zero-terminated and
        // not null.
        const auto found = options.find(key);
        return found == options.end() ? 0 : found->second;
    }
    void SendSaveGame(int32_t slot, int32_t saveType) override { calls.push_back(Line("save", slot, saveType)); }
    bool GetAutoLevelUp(ObjectId) override { return autoLevelUp; }
    void SendAutoLevelUp(ObjectId creature) override { calls.push_back(Line("auto level up", creature)); }
    void SetCharGenCreature(ObjectId creature) override { calls.push_back(Line("chargen creature", creature)); }
    void SetCharGenScreen(int32_t screen, ObjectId creature, bool hasFlag, bool flag) override
    {
        calls.push_back(Line("chargen screen", screen, creature, hasFlag, flag));
    }
    // Without an area there is no record at all. With a layout the record comes from
    // `areaAtmosphere`; otherwise one of two plain records serves, the default one when `defaults`
    // is set.
    Atmosphere* GetAtmosphere(bool defaults) override
    {
        if (!hasArea)
            return nullptr;
        if (layout)
            return areaAtmosphere.Get(layout, defaults);
        return defaults ? &defaultAtmosphere : &atmosphere;
    }
    // Without a layout the commands have already written into `atmosphere` itself, so nothing is
    // left to hand over.
    void CommitAtmosphere() override
    {
        if (layout)
            areaAtmosphere.Commit(layout);
    }

    bool cutsceneRun = false;
    bool autoLevelUp = false;
    int32_t mode = 0;
    int32_t previousMode = 0;
    bool paused = false;
    bool hasArea = true;
    std::set<int32_t> screens;
    std::map<std::u16string, int32_t> options;
    std::vector<YDBase::YDString> folders;
    Atmosphere atmosphere;
    Atmosphere defaultAtmosphere;
    // With a layout the records stand for its atmosphere, as in the program.
    IAreaLayout* layout = nullptr;
    AreaAtmosphere areaAtmosphere;
    std::vector<std::string> calls;
    InterfaceServices* previous = nullptr;
};

// Base for the tests of these families. The members are built after CommandsFixture and destroyed
// before it, so the doubles are in force for the whole test body.
class FlowCommandsFixture : public CommandsFixture
{
protected:
    // An object id as a script value.
    static ScriptAssembler& Obj(ScriptAssembler& code, int32_t id) { return code.Int(id).Command(ObjectOf, 1); }

    // A creature of the test world, its id.
    ObjectId Creature() { return static_cast<ObjectId>(TestWorld::Id(objects.Placed(GameObjectType::Creature))); }

    // Filled by the test: `rows` by table number, `ints` by table, row and column key.
    ObjectFakes::TableRules rules;
    RecordingParty party;
    RecordingStory story;
    RecordingInterface gui;
};
}
