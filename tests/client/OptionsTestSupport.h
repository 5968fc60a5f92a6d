/*
 * Gives the options tests services that answer from plain fields and write down what they are
 * told. World registers them and points the documents and config folders into its scratch folder,
 * which must happen before a test calls CreateClientOptions. Tests fill fields such as the display
 * modes first and read the recorded calls afterwards. The services are registered as pointers to
 * World's own members, and the registration and environment variables hold for the whole process,
 * so a World must outlive its options and only one may exist at a time.
 */
#pragma once
// A world of its own for the options: documents and config folders in a scratch folder, and
// recording stand-ins for the systems the options hand their values to.

#include "../support/ScratchFolder.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"
#include "client/CClientOptions.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace OptionsTest
{
struct Graphics final : Ydrin::IGraphicsInternal
{
    std::vector<Ydrin::DisplayMode> modes;
    std::vector<int32_t> multisample;
    uint32_t maxAnisotropy = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t resets = 0;
    // Starts at -1, so that a level of 0 set by the options differs from none being set.
    int32_t detail = -1;
    int32_t multisampleLevel = -1;
    bool movieSound = true;

    int32_t GetDisplayWidth() const override { return width; }
    int32_t GetDisplayHeight() const override { return height; }
    std::vector<Ydrin::DisplayMode> GetDisplayModes() const override { return modes; }
    // An adapter with an empty list supports no count at all.
    bool SupportsMultisampleCount(int32_t count) const override
    {
        for (int32_t c : multisample)
            if (c == count)
                return true;
        return false;
    }
    uint32_t GetMaxAnisotropy() const override { return maxAnisotropy; }
    bool SetMovieSound(bool on) override
    {
        movieSound = on;
        return true;
    }
    void ResetDevice() override { ++resets; }
    void SetDetailLevel(int32_t level) override { detail = level; }
    void SetMultisampleLevel(int32_t level) override { multisampleLevel = level; }
};

struct Driver final : Ydrin::IGraphicsDriver
{
    std::vector<float> gammas;
    // Only the gamma is kept; the two values before it are dropped.
    void SetGammaRamp(float, float, float gamma) override { gammas.push_back(gamma); }
};

struct Audio final : Ydrin::IAudioDirector
{
    // One record per call, so the size tells how often the volumes were handed over and the last
    // one which values hold.
    std::vector<Ydrin::AudioVolumeSettings> records;
    void SetVolumeSettings(const Ydrin::AudioVolumeSettings& settings) override { records.push_back(settings); }
};

struct Input final : Ydrin::IInputSystem
{
    int32_t loads = 0;
    int32_t saves = 0;
    std::vector<bool> primarySwaps;
    // The key-binding calls in their order: "load", "save", "defaults <locale>".
    std::vector<std::string> keyCalls;
    void LoadKeyBindings(const YDBase::YDString&) override
    {
        ++loads;
        keyCalls.push_back("load");
    }
    void SaveKeyBindings(const YDBase::YDString&) override
    {
        ++saves;
        keyCalls.push_back("save");
    }
    void SetDefaultBindings(const YDBase::YDString& locale) override
    {
        keyCalls.push_back("defaults " + std::string(locale.ToMultiByte().c_str()));
    }
    void SetPrimaryActionBindings(bool swapped) override { primarySwaps.push_back(swapped); }
};

struct Online final : Ydrin::IOnlineFeatures
{
    int32_t settingsUpdates = 0;
    std::vector<std::string> telemetry;
    void UpdateSettings() override { ++settingsUpdates; }
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t) override
    {
        // Telemetry of any other group or id is dropped, so the list holds only the texts that the
        // tests compare.
        if (group == 0x47414D45u && id == 0x484F504Eu)
            telemetry.push_back(text.ToMultiByte().c_str());
    }
};

struct Game final : Ydrin::IGameClient
{
    std::vector<int32_t> moduleEvents;
    void QueueModuleEvent(int32_t eventType) override { moduleEvents.push_back(eventType); }
};

class World
{
public:
    World()
    {
        ::setenv("XDG_DOCUMENTS_DIR", (scratch / "docs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        Ydrin::AppServices services;
        services.graphics = &graphics;
        services.graphicsDriver = &driver;
        services.audio = &audio;
        services.input = &input;
        services.online = &online;
        services.game = &game;
        Ydrin::RegisterAppServices(services);
    }
    ~World()
    {
        // The options go first, while the services they use are still registered and the members
        // behind them still exist.
        DeleteClientOptions();
        // The handler may refer to locals of the test that set it, so it must not stay for the
        // next one.
        CClientOptions::SetDisplayChangeHandler({});
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // Has to match the place where the options put their file below the documents folder;
    // otherwise the tests would write and read a file the options never see.
    std::string IniPath() const { return scratch / "docs/Kadrith/Quellmoor/Settings/Quellmoor.ini"; }
    // A file that does not exist reads as an empty text, without an error.
    std::string ReadIni() const
    {
        std::ifstream in(IniPath(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void WriteIni(const std::string& text) const
    {
        // The folders may not exist before the options have run once; -p also accepts them when
        // they do.
        std::system(("mkdir -p '" + scratch / "docs/Kadrith/Quellmoor/Settings" + "'").c_str());
        // Replaces the whole file. The stream is a temporary, so the text is flushed and closed
        // before the next statement can load it.
        std::ofstream(IniPath(), std::ios::binary) << text;
    }
    // Stands for ending and starting the program. References to the old live options are invalid
    // afterwards and must be fetched again.
    void Restart()
    {
        DeleteClientOptions();
        CreateClientOptions();
    }

    QmTest::ScratchFolder scratch;
    Graphics graphics;
    Driver driver;
    Audio audio;
    Input input;
    Online online;
    Game game;
};

// Returns a copy, because the converted text it points into ends with this call.
inline std::string Text(const YDBase::YDString& s)
{
    return s.ToMultiByte().c_str();
}
}
