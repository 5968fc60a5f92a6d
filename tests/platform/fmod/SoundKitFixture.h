#pragma once
// A started sound kit with files in memory behind its callbacks, for the kit's tests.

#include "platform/fmod/SoundKit.h"
#include "platform/fmod/StandIn.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace SoundKitTestLocal
{
namespace Control = FmodStandIn::Control;
using Fixtures::SoundMemoryFiles;
using FmodStandIn::CategoryRecord;
using FmodStandIn::InstanceRecord;
using Fixtures::SoundProject;

class SoundKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        SoundMemoryFiles::Clear();
    }
    void TearDown() override
    {
        if (eventSystem)
        {
            EXPECT_EQ(eventSystem->release(), FMOD::kOk);
        }
        EXPECT_EQ(Control::LiveAllocations(), 0);
        EXPECT_EQ(SoundMemoryFiles::OpenCount(), 0);
        Control::ResetAll();
        SoundMemoryFiles::Clear();
    }

    // Creates and initialises the event system with the memory files installed.
    void Start(uint32_t flags = FMOD::kInitSoftwareOcclusion | FMOD::kInitVolume0Virtual)
    {
        // A failed ASSERT in here leaves Start alone; the calling test runs on.
        ASSERT_EQ(FMOD_EventSystem_Create(&eventSystem), FMOD::kOk);
        ASSERT_EQ(eventSystem->getSystemObject(&system), FMOD::kOk);
        ASSERT_EQ(system->setFileSystem(SoundMemoryFiles::OnOpen, SoundMemoryFiles::OnClose, SoundMemoryFiles::OnRead,
                                        SoundMemoryFiles::OnSeek, -1),
                  FMOD::kOk);
        ASSERT_EQ(eventSystem->init(64, flags, nullptr, 0), FMOD::kOk);
    }

    FMOD::EventProject* Load(const SoundProject& project, const std::string& file = "")
    {
        // With no file given, a project named "mix" is stored and loaded as "mix.fev".
        const std::string name = file.empty() ? project.name + ".fev" : file;
        SoundMemoryFiles::Put(name, project.Text());
        FMOD::EventProject* loaded = nullptr;
        EXPECT_EQ(eventSystem->load(name.c_str(), nullptr, &loaded), FMOD::kOk);
        return loaded;
    }

    FMOD::Event* Fetch(const std::string& path, uint32_t mode = FMOD::kModeBlocking)
    {
        FMOD::Event* event = nullptr;
        EXPECT_EQ(eventSystem->getEvent(path.c_str(), mode, &event), FMOD::kOk) << path;
        return event;
    }

    static uint32_t State(FMOD::Event* event)
    {
        uint32_t state = 0;
        EXPECT_EQ(event->getState(&state), FMOD::kOk);
        return state;
    }

    static bool Playing(FMOD::Event* event) { return State(event) & FMOD::kStatePlaying; }

    static uint32_t Position(FMOD::Event* event)
    {
        FMOD::EventInfo info;
        EXPECT_EQ(event->getInfo(nullptr, nullptr, &info), FMOD::kOk);
        return info.positionMs;
    }

    FMOD::EventSystem* eventSystem = nullptr;
    FMOD::System* system = nullptr;
};
}
