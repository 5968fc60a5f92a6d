/*
 * Checks when the application builds its services from registered factories and when it lets go of
 * them. Each factory adds a build line to the shared event list, fills in its pointers and returns
 * an owner whose deleter adds a drop line. The tests compare that list after registering, after
 * YDWinApp::Create and after YDWinApp::Destroy, clearing it between the last two.
 */
#include "AppTestSupport.h"

#include "base/app/QMMain.h"
#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "platform/win32/NamedMutex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Factories that record when they build, whether the log existed then, and when what they built
// is dropped; each fills in one of the stand-ins.
class ServiceFactories : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        AppTest::Events().Clear();
        Ydrin::AppServiceFactories factories;
        Set(factories, Ydrin::AppServiceGroup::Graphics, "graphics",
            [this](Ydrin::AppServices& s) { s.graphics = &m_objects.graphics; });
        Set(factories, Ydrin::AppServiceGroup::Game, "game", [this](Ydrin::AppServices& s) {
            s.game = &m_objects.game;
            s.options = &m_objects.options;
        });
        Set(factories, Ydrin::AppServiceGroup::Systems, "systems",
            [this](Ydrin::AppServices& s) { s.physics = &m_objects.physics; });
        Ydrin::RegisterAppServiceFactories(factories);
    }
    // The factories capture this fixture, so they are replaced before it is destroyed.
    void TearDown() override { Ydrin::RegisterAppServiceFactories(Ydrin::AppServiceFactories{}); }

    static void Set(Ydrin::AppServiceFactories& factories, Ydrin::AppServiceGroup group, const std::string& name,
                    std::function<void(Ydrin::AppServices&)> fill)
    {
        // name and fill are captured by value because the factory runs after Set has returned.
        factories.groups[static_cast<int>(group)] = [name, fill](Ydrin::AppServices& services) {
            AppTest::Events().Add("build " + name + (YDBase::GetLog() ? " after the log" : " before the log"));
            fill(services);
            // The int is just a token to own: the deleter runs when the last shared_ptr copy goes,
            // which times the drop line. A void pointer cannot be deleted, hence the cast back.
            return std::shared_ptr<void>(new int(0), [name](void* owner) {
                AppTest::Events().Add("drop " + name);
                delete static_cast<int*>(owner);
            });
        };
    }

    AppTest::World m_world;
    AppTest::Services m_objects;
};
}

TEST_F(ServiceFactories, TheApplicationBuildsGraphicsThenGameThenTheRestAfterItsLogAndDropsThemInReverse)
{
    EXPECT_TRUE(AppTest::Events().Events().empty()); // registering built nothing
    YDWinApp* app = YDWinApp::Create(nullptr);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(AppTest::Events().Events(),
              (std::vector<std::string>{"build graphics after the log", "build game after the log",
                                        "build systems after the log"}));
    EXPECT_EQ(&Ydrin::GetGraphics(), &m_objects.graphics);
    EXPECT_EQ(&Ydrin::GetGame(), &m_objects.game);
    EXPECT_EQ(&Ydrin::GetPhysics(), &m_objects.physics);

    AppTest::Events().Clear();
    YDWinApp::Destroy();
    EXPECT_EQ(AppTest::Events().Events(), (std::vector<std::string>{"drop systems", "drop game", "drop graphics"}));
    // Nothing hands out what was dropped.
    EXPECT_EQ(Ydrin::GetAppServices().graphics, nullptr);
    EXPECT_EQ(Ydrin::GetAppServices().game, nullptr);
}

TEST_F(ServiceFactories, ASecondInstanceBuildsNoService)
{
    // Holding the mutex here makes QMMain the second instance, so it returns -1 with no build line
    // recorded.
    const Win32::MutexHandle held = Win32::CreateNamedMutex(u"quellmoor");
    ASSERT_TRUE(Win32::WaitForMutex(held, 0));
    EXPECT_EQ(QMMain(nullptr, nullptr, "-singlecore", 1), -1);
    EXPECT_TRUE(AppTest::Events().Events().empty());
    Win32::CloseMutex(held);
}
