#pragma once
// Doubles for the client commands that reach the animation manager and the GUI system: an
// animation manager that answers from tables and records what it was asked, a GUI system that
// records the movie calls and the messages offered to it, and a game layer that holds it.

#include "tests/script/commands/ClientCommandsSupport.h"
#include "tests/support/ScopedAppService.h"

#include "base/app/services/ISystems.h"
#include "messages/game/LogWindowMessages.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ClientSeamTest
{
using CommandsTest::N;

// Registered as the application's animation manager for its lifetime.
struct RecordingAnimation final : Ydrin::IAnimationManager
{
    float GetAnimationLength(const YDBase::YDString& animation) override
    {
        asked.push_back("length " + N(animation));
        const auto found = lengths.find(N(animation));
        return found == lengths.end() ? -1.0f : found->second;
    }
    float GetAnimationEventTime(const YDBase::YDString& animation, int32_t eventId) override
    {
        asked.push_back("event " + N(animation) + " " + std::to_string(eventId));
        const auto found = events.find({N(animation), eventId});
        return found == events.end() ? -1.0f : found->second;
    }

    std::map<std::string, float> lengths;
    std::map<std::pair<std::string, int32_t>, float> events;
    std::vector<std::string> asked;
    QmTest::ScopedAppService<Ydrin::IAnimationManager> registration{&Ydrin::AppServices::animation, this};
};

struct RecordingSeamGUI final : IGUISystem
{
    bool OfferMessage(const Messages::Message& message) override
    {
        if (const auto* line = dynamic_cast<const GUI::PrintToLogWindowMessage*>(&message))
            calls.push_back("log window " + N(line->text) + "|" + N(line->secondText) + "|" +
                            std::to_string(line->flag));
        return true;
    }
    void PrintMovieHierarchy(const YDBase::YDString& movie) override { calls.push_back("hierarchy " + N(movie)); }
    bool IsMovieOnStage(const YDBase::YDString& movie, const YDBase::YDString& target) override
    {
        calls.push_back("on stage " + N(movie) + " " + N(target));
        return onStage;
    }
    void CallFunctionOnMovie(const YDBase::YDString& movie, const YDBase::YDString& a,
                             const YDBase::YDString& b) override
    {
        calls.push_back("call " + N(movie) + " " + N(a) + " " + N(b));
    }

    bool onStage = false;
    std::vector<std::string> calls;
};

struct GameLayerWithGUI final : CommandsTest::FakeGameLayer
{
    IGUISystem* GetGUISystem() const override { return gui; }
    IGUISystem* gui = nullptr;
};
}
