/*
 * Surrounds each save test with process-wide services it can steer. SetUp gives "PLAYERS" a
 * scratch folder, registers the fixture's own options and routes the player description to hero. A
 * test then edits those members, runs the save code and reads the folder back by name. The
 * registrations point into the fixture object, so TearDown must replace them before the object
 * goes.
 */
#pragma once
// The save storage tests' world: a "PLAYERS" folder of its own per test, options that answer
// Locale and keep LastPlayedGame, and a player whose name the test chooses.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"
#include "platform/win32/FileFaults.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace SaveTest
{
using QmTest::Wide;

inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

struct Options final : Ydrin::IClientOptions
{
    bool Exists() const override { return true; }
    bool Save() override
    {
        // Nothing is written; a test reads this count to learn whether and how often the options
        // were saved.
        ++saves;
        return true;
    }
    YDBase::YDString GetString(const char16_t* name) const override
    {
        const auto found = strings.find(Narrow(YDBase::YDString(name)));
        // An unknown name reads as an empty string, just like a name stored with an empty value.
        return found == strings.end() ? YDBase::YDString() : Wide(found->second);
    }
    void SetString(const char16_t* name, const YDBase::YDString& value) override
    {
        strings[Narrow(YDBase::YDString(name))] = Narrow(value);
    }
    std::map<std::string, std::string> strings{{"Locale", "en-us"}};
    int saves = 0;
};

class SaveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        YDBase::CoreServices::Create();
        PathCategories* categories = YDBase::GetPathCategories();
        // An entry left from before is dropped first, so the name stands for this test's folder
        // alone.
        categories->Remove(YDBase::YDString(u"PLAYERS"));
        std::filesystem::create_directories(scratch / "Characters");
        categories->Add(YDBase::YDString(u"PLAYERS"), Wide(scratch / "Characters/"));
        Ydrin::AppServices services;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        GetSaveParticipants() = SaveParticipants{};
        // The lambda copies hero when it is called, so a test may change hero after SetUp.
        // Clearing hero.hasCreature makes it answer false.
        GetSaveParticipants().describePlayer = [this](SaveMetadataFacts& facts) {
            facts = hero;
            return hero.hasCreature;
        };
        hero.hasCreature = true;
        hero.creatureName = u"Alda";
    }

    void TearDown() override
    {
        Win32::SetWriteFault("");
        GetSaveParticipants() = SaveParticipants{};
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        YDBase::GetPathCategories()->Remove(YDBase::YDString(u"PLAYERS"));
    }

    // The names in a folder below PLAYERS, by their on-disk names.
    std::set<std::string> Listing(const std::string& relative) const
    {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty set instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(scratch / ("Characters/" + relative), ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string Players(const std::string& relative) const { return scratch / ("Characters/" + relative); }

    QmTest::ScratchFolder scratch;
    Options options;
    SaveMetadataFacts hero;
};
}
