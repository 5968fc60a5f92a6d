/*
 * Stands in for the game around a conversation: queries are answered from plain containers and
 * public fields that a test sets, and a dialogue mode keeps what it was told. Both write to one
 * vector, so the order of mode calls and world calls can be checked in a single list. A test sets
 * the fields, builds its lines with the two small builders and opens the conversation, whose spec
 * is first written to file bytes and then served back through LoadFile. The conversation is handed
 * a raw pointer to the world, so the world has to outlive it.
 */
#pragma once
// The world a conversation sees in the tests: files by name, scripts with set answers, a party of
// three with tags, tagged objects, a plot manager, and a recording dialogue mode and ambient
// manager. Every call that changes something is written to `log` in order.

#include "story/conversation/CConversation.h"
#include "story/plot/PlotManager.h"
#include "tests/story/StoryTestWorld.h"
#include "tools/fixtures/ConversationFileWriter.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ConversationTestWorld
{
using StoryTest::Narrow;

// Hero, Alistan and Morra make up the default party. Guard is a creature outside it, and Door has
// a tag but is no creature, so the ids cover each answer of IsPartyMember and IsCreature.
constexpr ObjectId Owner = 10;
constexpr ObjectId Hero = 1;
constexpr ObjectId Alistan = 2;
constexpr ObjectId Morra = 3;
constexpr ObjectId Guard = 20;
constexpr ObjectId Door = 30;

struct RecordingMode final : GameModeDialogData::DialogueMode
{
    // Not owned. It is null until World's constructor points it at its own log, and the logging
    // methods use it without a check, so a mode built alone needs it set first.
    std::vector<std::string>* log = nullptr;
    // Handed back by StartConversation as it is; the attempt is logged even when this is false.
    bool startResult = true;
    // Stays at -1 until the first SetCurrentNPCLine, as the timer does until SetLineTimer. Neither
    // setter writes to the log, so tests read these fields directly.
    int32_t npcLine = -1;
    float timer = -1.0f;
    std::vector<int32_t> replies;
    bool continueFlag = false;
    int32_t responseSets = 0;

    bool StartConversation() override
    {
        log->push_back("mode start");
        return startResult;
    }
    void ShowStatement(ObjectId speaker, int32_t line) override
    {
        log->push_back("show " + std::to_string(line) + " by " + std::to_string(speaker));
    }
    void EndConversation() override { log->push_back("mode end"); }
    void DetachConversation(GameModeDialogData::Conversation*) override { log->push_back("mode detach"); }
    // Replaces the earlier list instead of adding to it. The counter shows a second call with the
    // same replies, which the list alone would hide, and nothing goes to the log.
    void SetResponses(const YDBase::YDDynArray<int32_t>& list, bool flag) override
    {
        replies.assign(list.begin(), list.end());
        continueFlag = flag;
        ++responseSets;
    }
    void SetCurrentNPCLine(int32_t line) override { npcLine = line; }
    void SetLineTimer(float seconds) override { timer = seconds; }
};

struct World : CConversation::Environment
{
    std::vector<std::string> log;
    std::map<std::string, std::vector<uint8_t>> files;
    // Script answers by name: missing means the script does not exist (does not run).
    struct Answer
    {
        // The defaults describe a script that ran and returned 1, so scripts["name"] on its own is
        // enough to add one that says yes.
        bool gaveInt = true;
        int32_t result = 1;
    };
    std::map<std::string, Answer> scripts;
    // Each run is paired with the parameter that was in force at the time of the call, taken from
    // the last SetConversationGlobals.
    std::vector<std::pair<std::string, int32_t>> scriptRuns;
    int32_t entryParameter = 0;
    bool ambientGlobal = false;
    PlotManager* plots = nullptr;
    bool player = true;
    // Order matters: the first entry is both leader and focus creature. With an empty party both
    // are InvalidObjectId.
    std::vector<ObjectId> party{Hero, Alistan, Morra};
    std::map<ObjectId, std::string> tags{{Hero, "hero"}, {Alistan, "alistan"}, {Morra, "morra"},
                                         {Owner, "innkeeper"}, {Guard, "guard"}, {Door, "door"}};
    std::set<ObjectId> creatures{Hero, Alistan, Morra, Owner, Guard};
    std::set<uint32_t> usedLines;
    bool female = false;
    std::set<std::string> voices;
    RecordingMode mode;
    bool hasMode = true;
    bool ambientPlays = true;
    std::vector<std::unique_ptr<CConversation>> ambientTaken;

    // The mode points into this very object, so a World has to stay where it was built.
    World() { mode.log = &log; }

    // The name has to match a key exactly, extension included. On a miss the output bytes are left
    // as they were.
    bool LoadFile(const YDBase::YDString& name, YDResMan::ResourceHandle&, std::vector<uint8_t>& bytes) override
    {
        const auto found = files.find(Narrow(name));
        if (found == files.end())
            return false;
        bytes = found->second;
        return true;
    }
    void SetConversationGlobals(int32_t parameter, bool ambient) override
    {
        entryParameter = parameter;
        ambientGlobal = ambient;
    }
    // The run is recorded before the lookup, so a script that does not exist still shows up in the
    // log and in scriptRuns. In that case gaveInt and result are not written.
    bool RunScript(const YDBase::YDString& script, ObjectId, bool& gaveInt, int32_t& result) override
    {
        scriptRuns.emplace_back(Narrow(script), entryParameter);
        log.push_back("script " + Narrow(script));
        const auto found = scripts.find(Narrow(script));
        if (found == scripts.end())
            return false;
        gaveInt = found->second.gaveInt;
        result = found->second.result;
        return true;
    }
    PlotManager* GetPlotManager() override { return plots; }
    bool HasPlayer() override { return player; }
    std::vector<ObjectId> GetPartyMembers() override { return party; }
    ObjectId GetPartyLeader() override { return party.empty() ? InvalidObjectId : party[0]; }
    ObjectId GetFocusCreature() override { return GetPartyLeader(); }
    bool IsPartyMember(ObjectId object) override
    {
        return std::find(party.begin(), party.end(), object) != party.end();
    }
    bool WasLineUsed(uint32_t id) override { return usedLines.count(id) != 0; }
    void MarkLineUsed(uint32_t id) override { usedLines.insert(id); }
    YDBase::YDString GetTag(ObjectId object) override
    {
        YDBase::YDString out;
        const auto found = tags.find(object);
        if (found != tags.end())
            out.AssignNarrow(found->second.c_str());
        return out;
    }
    bool IsCreature(ObjectId object) override { return creatures.count(object) != 0; }
    bool IsFemale(ObjectId) override { return female; }
    // No distance is measured. The map is ordered by id, so the lowest id with the tag wins: if
    // Alistan (2) were also tagged "guard", he would be found before Guard (20).
    ObjectId FindNearestByTag(ObjectId, const YDBase::YDString& tag, bool) override
    {
        for (const auto& [id, name] : tags)
            if (Narrow(tag) == name)
                return id;
        return InvalidObjectId;
    }
    void SetActive(ObjectId object, bool active) override
    {
        log.push_back(std::string(active ? "activate " : "deactivate ") + std::to_string(object));
    }
    bool HasVoiceOver(const YDBase::YDString& path) override { return voices.count(Narrow(path)) != 0; }
    void PrepareCreature(ObjectId object) override { log.push_back("prepare " + std::to_string(object)); }
    void RestoreCreature(ObjectId object, int32_t) override { log.push_back("restore " + std::to_string(object)); }
    void ResetLookAt(ObjectId) override {}
    void RemoveCorpseEffects() override { log.push_back("corpses"); }
    void StopAmbientDialogs(ObjectId) override {}
    // Only the start is noted; the conversation is neither kept nor advanced here.
    void StartAmbientDialog(ObjectId owner, CConversation* conversation, bool wasInMode) override
    {
        log.push_back("ambient start " + std::to_string(owner) + (wasInMode ? " from mode" : ""));
        (void)conversation;
    }
    // The line is logged even when ambientPlays is false, so a refused line can still be seen.
    bool PlayAmbientLine(ObjectId, ObjectId speaker, ObjectId, int32_t line) override
    {
        log.push_back("ambient line " + std::to_string(line) + " by " + std::to_string(speaker));
        return ambientPlays;
    }
    // A real dialogue mode takes the recording one's place when set.
    GameModeDialogData::DialogueMode* realMode = nullptr;
    // realMode wins even when hasMode is false; the answer is null only when both are unset.
    GameModeDialogData::DialogueMode* GetDialogueMode() override
    {
        if (realMode)
            return realMode;
        return hasMode ? &mode : nullptr;
    }
};

inline Fixtures::ConversationLine Npc(const std::string& text, std::vector<uint32_t> children = {})
{
    Fixtures::ConversationLine line;
    line.text = text;
    line.children = std::move(children);
    return line;
}

// Built on Npc so that the two kinds differ in the reply flag and nothing else.
inline Fixtures::ConversationLine Reply(const std::string& text, std::vector<uint32_t> children = {})
{
    Fixtures::ConversationLine line = Npc(text, std::move(children));
    line.reply = true;
    return line;
}

// Opens the conversation "talk" written from the spec with the owner and the hero as listener.
inline std::unique_ptr<CConversation> OpenTalk(World& world, const Fixtures::ConversationFileSpec& spec)
{
    // Stored under the full file name because LoadFile compares whole names, while Open below is
    // given the bare one.
    world.files["talk.dlg"] = Fixtures::WriteConversationFile(spec);
    auto conversation = std::make_unique<CConversation>(&world);
    // A refused Open destroys the conversation and gives null, so callers check the result before
    // using it.
    if (!conversation->Open(Owner, Hero, YDBase::YDString(u"talk")))
        return nullptr;
    return conversation;
}
}
