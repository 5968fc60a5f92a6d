#pragma once
// The online facade's test bench: the facade over the recording framework, with a recording game
// client, GUI system and options, the kit's and the client's clocks on a test clock, and a
// scratch working folder that is also the settings folder (the player profile lands there).

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/CommunityScreen.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/IGameClient.h"
#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "platform/sockets/StandIn.h"
#include "resources/images/ScreenshotUpload.h"
#include "tests/support/FakeOnlineFramework.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedAppService.h"
#include "base/files/PathCategories.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <map>
#include <thread>
#include <unistd.h>

namespace OnlineTest
{
inline std::vector<std::string>* g_onlineTestCalls = nullptr;
inline uint32_t g_onlineTestNow = 0;

inline uint32_t OnlineTestTick()
{
    return g_onlineTestNow;
}

inline void OnlineTestSleep(uint32_t milliseconds)
{
    g_onlineTestNow += milliseconds;
}

class RecordingGUI final : public IGUISystem
{
public:
    // The community screen the locker client tells of its uploads; none unless a test gives one.
    Ydrin::ICommunityScreen* community = nullptr;
    Ydrin::ICommunityScreen* GetCommunityScreen() const override { return community; }
    bool iconLoaded = true;
    bool popupShown = false;
    std::vector<int32_t> pushed;
    std::vector<std::u16string> popups;
    std::vector<std::u16string> dialogs;

    void PushScreen(int32_t screenId) override
    {
        pushed.push_back(screenId);
        if (g_onlineTestCalls)
            g_onlineTestCalls->push_back("PushScreen " + std::to_string(screenId));
    }
    bool ShowAchievementUnlocked(const YDBase::YDString& title, const YDBase::YDString& text, const YDBase::YDString&,
                                 float) override
    {
        if (!iconLoaded)
            return false;
        popups.push_back(std::u16string(title.c_str()) + u"|" + text.c_str());
        return true;
    }
    bool IsScreenShown(int32_t screenId) const override { return screenId == 55 && popupShown; }
    std::vector<int32_t> alerts;
    void AddAlert(const YDBase::YDString&, const YDBase::YDString&, int32_t kind) override { alerts.push_back(kind); }
    bool ShowDialogBox(const GUI::DialogBoxDescription& description) override
    {
        dialogs.push_back(std::u16string(description.text.c_str()) + u"|" + description.buttons[0].label.c_str() +
                          u"|" + description.buttons[0].message.c_str());
        return true;
    }
};

class RecordingGame final : public Ydrin::IGameClient
{
public:
    int32_t mode = -1;
    RecordingGUI* gui = nullptr;
    int32_t GetGameMode() const override { return mode; }
    int32_t resumes = 0;
    void ResumeGame() override { ++resumes; }
    IGUISystem* GetGUISystem() const override { return gui; }
    YDBase::YDString GetTalkTableString(uint32_t id) override
    {
        YDBase::YDString text;
        text.Format(u"#%u", id);
        return text;
    }
};

class RecordingOptions final : public Ydrin::IClientOptions
{
public:
    std::map<std::u16string, bool> flags{{u"EnableOnlineFeatures", true}};
    std::map<std::u16string, int32_t> numbers;
    int32_t saves = 0;
    bool GetBool(const char16_t* name) const override
    {
        auto found = flags.find(name);
        return found != flags.end() && found->second;
    }
    int32_t GetInt(const char16_t* name) const override
    {
        auto found = numbers.find(name);
        return found != numbers.end() ? found->second : 0;
    }
    std::map<std::u16string, std::u16string> texts;
    YDBase::YDString GetString(const char16_t* name) const override
    {
        auto found = texts.find(name);
        return found != texts.end() ? YDBase::YDString(found->second.c_str()) : YDBase::YDString();
    }
    void SetBool(const char16_t* name, bool value) override { flags[name] = value; }
    bool Save() override
    {
        ++saves;
        return true;
    }
    float GetFloat(const char16_t*) const override { return 5.0f; }
};

class OnlineFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char buffer[4096];
        m_oldFolder = ::getcwd(buffer, sizeof buffer) ? buffer : ".";
        ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
        if (PathCategories* categories = YDBase::GetPathCategories())
        {
            categories->Remove(YDBase::YDString(u"OPTIONS"));
            categories->Add(YDBase::YDString(u"OPTIONS"), folder.Engine(""));
        }
        game.gui = &gui;
        g_onlineTestCalls = &calls;
        g_onlineTestNow = 1000;
        Client::SetTickClock(&OnlineTestTick);
        KitSetSleepFunction(&OnlineTestSleep);
    }
    void TearDown() override
    {
        online.reset();
        KitSetSleepFunction(nullptr);
        Client::SetTickClock(nullptr);
        g_onlineTestCalls = nullptr;
        if (PathCategories* categories = YDBase::GetPathCategories())
            categories->Remove(YDBase::YDString(u"OPTIONS"));
        EXPECT_EQ(::chdir(m_oldFolder.c_str()), 0);
    }
    OnlineFeatures& Make()
    {
        auto owned = std::make_unique<FakeOnlineFramework>();
        fake = owned.get();
        fake->calls = &calls;
        online = std::make_unique<OnlineFeatures>(std::move(owned));
        return *online;
    }
    OnlineFeatures& Started()
    {
        Make().Start(YDBase::YDString(u"en-us"));
        calls.clear();
        return *online;
    }

    QmTest::LogCapture log;
    TestFolder folder;
    RecordingGUI gui;
    RecordingGame game;
    RecordingOptions options;
    QmTest::ScopedAppService<Ydrin::IGameClient> gameService{&Ydrin::AppServices::game, &game};
    QmTest::ScopedAppService<Ydrin::IClientOptions> optionsService{&Ydrin::AppServices::options, &options};
    std::vector<std::string> calls;
    FakeOnlineFramework* fake = nullptr;
    std::unique_ptr<OnlineFeatures> online;

private:
    std::string m_oldFolder;
};

// The socket layer running for the real HTTP client on loopback, and the guard's count checked at
// the end. A fixture that owns what uses the sockets releases it before calling TearDown.
class OnlineSocketsTest : public OnlineFeaturesTest
{
protected:
    void SetUp() override
    {
        OnlineFeaturesTest::SetUp();
        // The kit's threads sleep for real: a sleep that moved the test clock would run it on from
        // another thread. The clock moves only where a test moves it.
        KitSetSleepFunction(nullptr);
        SocketsStandIn::Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
    }
    void TearDown() override
    {
        online.reset();
        SockStop(0);
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing tried to leave loopback";
        SocketsStandIn::Control::ResetAll();
        OnlineFeaturesTest::TearDown();
    }
};

// Three writer threads queue uploads through the facade, each request made from the thread's
// number and its count, from before `during` runs on this thread until it has returned; every
// answer goes to `check` (on the writer's thread).
inline void QueueFromThreeThreads(OnlineFeatures& features, const std::function<HttpRequest(int32_t, int32_t)>& make,
                                  const std::function<void()>& during, const std::function<void(int32_t)>& check)
{
    std::atomic<bool> stop{false};
    std::latch started(3);
    std::vector<std::thread> writers;
    for (int32_t t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            bool first = true;
            for (int32_t n = 0; first || !stop.load(); ++n)
            {
                check(features.QueueLockerUpload(make(t, n)));
                if (first)
                    started.count_down();
                first = false;
            }
        });
    started.wait();
    during();
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
}
}
