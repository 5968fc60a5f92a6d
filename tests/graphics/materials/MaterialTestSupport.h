#pragma once
// What the material tests share: a front end that hands the test's driver to every thread (as the
// program's does without the multi-threaded renderer), a resource folder for state and shader
// files, and the end of each test: the process's material managers go, and the states and shaders
// left are deleted while the driver still exists.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialStateManager.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/MaterialStateWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace MaterialTest
{
class DriverFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return threadDriver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return submissionDriver; }
    YDBase::YDString GetDefaultSubmissionQueue() const override { return submissionProgram; }

    // Takes the two drivers and registers itself as the application's graphics front end.
    void Install(Graphics::GraphicsDriver* thread, Graphics::GraphicsDriver* submission)
    {
        threadDriver = thread;
        submissionDriver = submission;
        Ydrin::AppServices services;
        services.graphics = this;
        Ydrin::RegisterAppServices(services);
    }

    Graphics::GraphicsDriver* threadDriver = nullptr;
    Graphics::GraphicsDriver* submissionDriver = nullptr;
    // The program a scene camera's queue loads; none keeps the default program.
    YDBase::YDString submissionProgram;
};

inline YDBase::YDString Wide(const std::string& text)
{
    return QmTest::ScriptFolder::Wide(text);
}

// Ends the managers and deletes what they and the test let go of.
inline void EndMaterialManagers()
{
    // Objects and libraries first: they hold the states and shaders.
    Graphics::MaterialObjectManager::DestroyInstance();
    Graphics::MaterialManager::DestroyInstance();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    TexManager::TextureManager::DestroyInstance();
    Graphics::MaterialStateManager::DestroyInstance();
    Graphics::MaterialShaderManager::DestroyInstance();
    Graphics::MaterialShaderManager::SetSimplePixelShader(false);
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
}

// Runs body(t) on `count` threads released together, as material-building workers would ask.
inline void RunTogether(int count, const std::function<void(int)>& body)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                while (ready.load() < count)
                    std::this_thread::yield();
                body(t);
            });
    for (std::thread& thread : threads)
        thread.join();
}

class MaterialFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frontEnd.threadDriver = &driver;
        frontEnd.submissionDriver = &driver;
    }
    void TearDown() override { EndMaterialManagers(); }

    void WriteState(const Fixtures::MaterialStateFile& file) { folder.Add(file.name + ".xml", file.Xml()); }
    void WriteFile(const std::string& name, const std::string& bytes) { folder.Add(name, bytes); }

    QmTest::RecordingGraphicsDriver driver;
    DriverFrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    QmTest::ScriptFolder folder;
};
}
