#pragma once
// Shared pieces of the application frame's tests: a private world (temporary program folder as the
// current folder, home, config and lock folders) and recording stand-ins for the services the
// frame calls.

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace AppTest
{
// Events of the stand-ins, in the order they happened ("physics:init", "graphics:shutdown"...).
class Recorder
{
public:
    void Add(const std::string& event);
    std::vector<std::string> Events() const;
    bool Has(const std::string& event) const;
    size_t Count(const std::string& event) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};
Recorder& Events();

std::string Narrow(const YDBase::YDString& text);

// A temporary folder that is the current folder while it lives, with HOME, XDG_CONFIG_HOME,
// QM_LOCK_DIR and QM_PLATFORM_TRACE pointing inside it.
class World
{
public:
    World();
    ~World();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;

private:
    std::string m_path;
    std::string m_oldFolder;
};

class Options : public Ydrin::IClientOptions
{
public:
    Options();
    bool CreateAndLoad() override;
    bool Exists() const override { return m_exists; }
    bool Save() override;
    void Delete() override;
    YDBase::YDString GetString(const char16_t* name) const override;
    void SetString(const char16_t* name, const YDBase::YDString& value) override;
    int32_t GetInt(const char16_t* name) const override;
    void SetInt(const char16_t* name, int32_t value) override;
    bool GetBool(const char16_t* name) const override;
    void SetBool(const char16_t* name, bool value) override;
    float GetFloat(const char16_t* name) const override;
    void CommitOptions() override;

    std::map<std::u16string, YDBase::YDString> values;
    int saves = 0;
    bool m_exists = false;
};

class Game : public Ydrin::IGameClient
{
public:
    bool Initialize() override;
    void StartFirstGameMode() override { Events().Add("game:first-mode"); }
    bool Update() override;
    void Shutdown() override { Events().Add("game:shutdown"); }
    void PrepareFailureTexts() override { Events().Add("game:failure-texts"); }
    YDBase::YDString GetTalkTableString(uint32_t id) override;
    void ClearAutoLoginFlag() override { Events().Add("game:clear-autologin"); }
    void ResumeGame() override { Events().Add("game:resume"); }
    void LoadExternalSave(const YDBase::YDString& name) override { Events().Add("game:load " + Narrow(name)); }
    void RequestRestartSave(int32_t slot, int32_t saveType, const YDBase::YDString& name) override;
    void StepGameModes(int32_t frameTime) override;
    bool IsRestartSaveFinished() const override { return steps >= stepsToFinishSave; }
    bool SetGUISystem(IGUISystem* system) override;
    IGUISystem* GetGUISystem() const override { return gui; }
    void DeleteGUISystem() override;

    // Called on every game frame (1 for the first); true ends the game.
    std::function<bool(int frame)> onUpdate;
    int frames = 0;
    int steps = 0;
    int stepsToFinishSave = 0;
    std::set<int32_t> stepFrameTimes;
    IGUISystem* gui = nullptr;
};

class Graphics : public Ydrin::IGraphicsInternal
{
public:
    bool OpenDevice(Win32::WindowObject*, int32_t width, int32_t height, bool, bool) override;
    void RenderFrame() override { ++rendered; }
    void EndFrame() override { ++ended; }
    bool Shutdown() override
    {
        Events().Add("graphics:shutdown");
        return true;
    }
    bool ChangeDisplayMode(Win32::WindowObject*, int32_t height, int32_t width, bool fullScreen) override;
    // Recorded as "graphics:capture-rendering <fade> <streaming> <scale> <scale>", whole numbers.
    void SetMovieCaptureRendering(float squaredFadeDistance, bool levelOfDetailStreaming, float firstScale,
                                  float secondScale) override;
    int32_t GetRenderWidth() const override { return width; }
    int32_t GetRenderHeight() const override { return height; }
    bool IsMultiThreaded() const override { return multiThreaded; }

    bool failOpen = false;
    bool failModeChange = false;
    bool multiThreaded = false;
    int32_t width = 0;
    int32_t height = 0;
    int rendered = 0;
    int ended = 0;
};

class Driver : public Ydrin::IGraphicsDriver
{
public:
    bool IsRenderThreadBusy() const override
    {
        ++busyQueries;
        return busy;
    }
    bool busy = false;
    mutable int busyQueries = 0;
};

class Physics : public Ydrin::IPhysicsManager
{
public:
    bool Initialize(int32_t, int32_t) override
    {
        Events().Add("physics:init");
        return !fail;
    }
    bool Shutdown() override
    {
        Events().Add("physics:shutdown");
        return true;
    }
    bool fail = false;
};

class Input : public Ydrin::IInputSystem, public Ydrin::IRawInput
{
public:
    bool CreateDevices() override { return true; }
    Ydrin::IRawInput* GetRawInput() override { return this; }
    void ActivateConsoleContext() override { Events().Add("input:console-on"); }
    void RemoveConsoleContext() override { Events().Add("input:console-off"); }

    void SetMousePosition(int32_t x, int32_t y) override
    {
        mouseX = x;
        mouseY = y;
    }
    void GetMousePosition(int32_t& x, int32_t& y) const override
    {
        x = mouseX;
        y = mouseY;
    }
    void KeyEvent(uint32_t key, uint32_t flags, uint32_t, char16_t character) override;
    void TypedCharacter(char16_t character) override { typed += character; }
    void SetFocusReturned() override { focusReturned = true; }
    void SetMouseInside(bool inside) override { mouseInside = inside; }
    void InjectPrintScreen(bool press) override { Events().Add(press ? "input:printscreen-down" : "input:printscreen-up"); }

    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::u16string typed;
    bool focusReturned = false;
    bool mouseInside = false;
};

class Console : public Ydrin::IConsole
{
public:
    void OnChar(char16_t c) override { typed += c; }
    void StepHistory(bool back) override { Events().Add(back ? "console:history-back" : "console:history-forward"); }
    std::u16string typed;
};

class Online : public Ydrin::IOnlineFeatures
{
public:
    void HandleContentInstallerComplete(const YDBase::YDString& id, int32_t result) override;
    std::vector<std::pair<std::u16string, int32_t>> installerResults;
};

class Resources : public Ydrin::IResourceService
{
public:
    bool AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool, bool watched) override;
    bool RemoveSource(const YDBase::YDString& path) override;
};

// All stand-ins, registered while the object lives.
struct Services
{
    Services();
    ~Services();
    Options options;
    Game game;
    Graphics graphics;
    Driver driver;
    Physics physics;
    Input input;
    Console console;
    Online online;
    Resources resources;
};
}
