#pragma once
// The world an ambient dialogue sees in the tests: the conversation world of ConversationWorld.h
// with its ambient calls going to a real manager, and a manager environment that places the
// creatures, plays voices of set lengths and records every floaty, voice, animation, look-at,
// resource and event-group call in `events`, in order.

#include "story/conversation/CAmbientDialogManager.h"
#include "base/math/Vector3f.h"
#include "tests/story/ConversationWorld.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace AmbientTestWorld
{
using namespace ConversationTestWorld;

// The conversations' side: ambient calls reach the manager; a script may act on it as it runs.
struct Talk : World
{
    CAmbientDialogManager* manager = nullptr;
    std::function<void(const std::string&)> onScript;

    bool RunScript(const YDBase::YDString& script, ObjectId caller, bool& gaveInt, int32_t& result) override
    {
        const bool ran = World::RunScript(script, caller, gaveInt, result);
        if (onScript)
            onScript(Narrow(script));
        return ran;
    }
    bool LoadFile(const YDBase::YDString& name, YDResMan::ResourceHandle& handle, std::vector<uint8_t>& bytes) override
    {
        log.push_back("load " + Narrow(name));
        return World::LoadFile(name, handle, bytes);
    }
    void StopAmbientDialogs(ObjectId object) override { manager->StopDialogs(object, false, false); }
    void StartAmbientDialog(ObjectId owner, CConversation* conversation, bool wasInMode) override
    {
        manager->StartDialog(owner, conversation, wasInMode);
    }
    bool PlayAmbientLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line) override
    {
        return manager->PlayLine(owner, speaker, listener, line);
    }
};

struct Place
{
    ObjectId area = 100;
    Math::Vector3f position;
};

struct Speakers : CAmbientDialogManager::Environment
{
    Talk* talk = nullptr;
    std::vector<std::string> events;
    double now = 0.0;
    bool paused = false;
    bool playMode = true;
    std::set<ObjectId> heldByMode;
    int32_t subtitles = 0;
    // Creatures and where they stand; the hero is the player's creature.
    std::map<ObjectId, Place> places{{Hero, {}}, {Owner, {100, {3.0f, 0.0f, 0.0f}}}, {Guard, {100, {0.0f, 4.0f, 0.0f}}}};
    // The voice every line starts with (0: none), and the voices playing with their time left.
    float voiceSeconds = 0.0f;
    std::map<ObjectId, float> voices;
    // Resource checks that answer "still loading" before the resources come in.
    int32_t loadingPolls = 0;
    int32_t nextFloaty = 1;
    std::map<int32_t, std::string> floaties;

    double GetWorldTime() override { return now; }
    bool IsPaused() override { return paused; }
    bool IsPlayMode() override { return playMode; }
    bool IsHeldByDialogueMode(ObjectId object) override { return heldByMode.count(object) != 0; }
    int32_t GetSubtitlesLevel() override { return subtitles; }
    std::unique_ptr<CConversation> CreateConversation() override { return std::make_unique<CConversation>(talk); }
    ObjectId GetPlayerCreature() override { return Hero; }
    bool GetCreaturePlace(ObjectId creature, ObjectId& area, Math::Vector3f& position) override
    {
        const auto found = places.find(creature);
        if (found == places.end())
            return false;
        area = found->second.area;
        position = found->second.position;
        return true;
    }
    void PlayAnimation(ObjectId creature, int32_t animation) override
    {
        events.push_back("anim " + std::to_string(creature) + " " + std::to_string(animation));
    }
    void LookAt(ObjectId creature, ObjectId target) override
    {
        events.push_back("look " + std::to_string(creature) + " " +
                         (target == InvalidObjectId ? std::string("none") : std::to_string(target)));
    }
    YDResMan::ResourceHandle RequestResource(const YDBase::YDString& name) override
    {
        events.push_back("request " + Narrow(name));
        return {};
    }
    bool IsResourceFinished(const YDResMan::ResourceHandle&) override
    {
        if (loadingPolls <= 0)
            return true;
        --loadingPolls;
        return false;
    }
    void LoadEventGroup(const YDBase::YDString& group) override { events.push_back("load group " + Narrow(group)); }
    void UnloadEventGroup(const YDBase::YDString& group) override { events.push_back("unload group " + Narrow(group)); }
    void AddLipSync(const YDBase::YDString& name, const YDResMan::ResourceHandle&) override
    {
        events.push_back("lip-sync " + Narrow(name));
    }
    bool PlayVoiceOver(ObjectId speaker, CConversation&, const YDBase::YDString& name, const YDBase::YDString& path) override
    {
        if (voiceSeconds <= 0.0f)
            return false;
        voices[speaker] = voiceSeconds;
        events.push_back("voice " + Narrow(name) + " " + Narrow(path) + " by " + std::to_string(speaker));
        return true;
    }
    bool IsVoiceActive(ObjectId speaker) override { return voices.count(speaker) != 0; }
    bool IsVoiceFinished(ObjectId speaker) override
    {
        const auto found = voices.find(speaker);
        return found == voices.end() || found->second <= 0.0f;
    }
    void StopVoice(ObjectId speaker, bool skipped) override
    {
        voices.erase(speaker);
        events.push_back("stop voice " + std::to_string(speaker) + (skipped ? " skipped" : ""));
    }
    int32_t CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour, float value) override
    {
        const int32_t id = nextFloaty++;
        floaties[id] = Narrow(text);
        events.push_back("floaty " + std::to_string(id) + " over " + std::to_string(object) + " \"" + Narrow(text) +
                         "\" kind " + std::to_string(kind) + (colour == 0xFFFFFFu && value == 0.0f ? "" : " odd"));
        return id;
    }
    void DestroyFloaty(int32_t floaty) override
    {
        floaties.erase(floaty);
        events.push_back("drop floaty " + std::to_string(floaty));
    }
    // The text shown now, or "" when no floaty is up.
    std::string Shown() const { return floaties.empty() ? std::string() : floaties.rbegin()->second; }
};

// A manager over both worlds.
struct Ambient
{
    Talk talk;
    Speakers speakers;
    CAmbientDialogManager manager{&speakers};

    Ambient()
    {
        talk.manager = &manager;
        speakers.talk = &talk;
    }
    // The frame: voices play on, then the manager steps.
    void Step(float seconds)
    {
        for (auto& [speaker, left] : speakers.voices)
            left -= seconds;
        manager.Update(seconds);
    }
    // Opens the conversation file under the name and begins it at its ambient start line, as the
    // dialogue mode does with a conversation that starts ambient: the manager takes it over.
    bool Begin(const std::string& name, const Fixtures::ConversationFileSpec& spec, ObjectId owner = Owner)
    {
        talk.files[name + ".dlg"] = Fixtures::WriteConversationFile(spec);
        auto conversation = std::make_unique<CConversation>(&talk);
        YDBase::YDString wide;
        wide.AssignNarrow(name.c_str());
        if (!conversation->Open(owner, Hero, wide) || conversation->ChooseStartLine())
            return false;
        conversation->Begin();
        const AmbientDialog* dialog = manager.FindDialog(owner);
        if (!dialog || dialog->conversation.get() != conversation.get())
            return false;
        (void)conversation.release();
        return true;
    }
};

inline Fixtures::ConversationLine AmbientLine(const std::string& text, std::vector<uint32_t> children = {})
{
    Fixtures::ConversationLine line = Npc(text, std::move(children));
    line.ambient = true;
    return line;
}

// Ambient lines joined by replies: line 2k is the k-th line, 2k + 1 the reply after it.
inline Fixtures::ConversationFileSpec Chain(const std::vector<Fixtures::ConversationLine>& said)
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    for (size_t i = 0; i < said.size(); ++i)
    {
        Fixtures::ConversationLine line = said[i];
        if (i + 1 < said.size())
        {
            line.children = {static_cast<uint32_t>(2 * i + 1)};
            spec.lines.push_back(line);
            spec.lines.push_back(Reply("...", {static_cast<uint32_t>(2 * i + 2)}));
        }
        else
        {
            spec.lines.push_back(line);
        }
    }
    spec.endAction.script = "bye";
    return spec;
}
}
