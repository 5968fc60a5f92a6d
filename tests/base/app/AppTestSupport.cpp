#include "AppTestSupport.h"

#include "base/app/YDWinApp.h"
#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace AppTest
{
void Recorder::Add(const std::string& event)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
}

std::vector<std::string> Recorder::Events() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The copy is made under the lock, so a caller can walk it while other threads go on adding.
    return m_events;
}

bool Recorder::Has(const std::string& event) const
{
    // Takes no lock itself: Count locks m_lock, and a std::mutex must not be locked twice by one
    // thread.
    return Count(event) != 0;
}

size_t Recorder::Count(const std::string& event) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), event));
}

void Recorder::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}

Recorder& Events()
{
    // One recorder serves the whole process, so events outlast a test until something clears them,
    // as the World constructor does.
    static Recorder recorder;
    return recorder;
}

std::string Narrow(const YDBase::YDString& text)
{
    return Win32::ToUtf8(std::u16string_view(text.c_str(), text.Length()));
}

World::World()
{
    std::string pattern = (fs::temp_directory_path() / "qmappXXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    // Read before the current folder changes, so the destructor can go back to it.
    m_oldFolder = fs::current_path().string();
    fs::create_directories(m_path + "/home");
    fs::create_directories(m_path + "/lock");
    fs::current_path(m_path);
    ::setenv("HOME", (m_path + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_path + "/home/.config").c_str(), 1);
    ::setenv("QM_LOCK_DIR", (m_path + "/lock").c_str(), 1);
    ::setenv("QM_PLATFORM_TRACE", (m_path + "/trace.txt").c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("QM_PLATFORM_FAIL");
    Win32::ResetTrace();
    Events().Clear();
}

World::~World()
{
    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();
    // The error_code overloads report failure without throwing, which a destructor must not do.
    // The current folder is moved away before its tree is removed.
    std::error_code ec;
    fs::current_path(m_oldFolder, ec);
    fs::remove_all(m_path, ec);
}

void World::Write(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = *this / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // Write returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string World::Read(const std::string& relative) const
{
    std::ifstream in(*this / relative, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void World::MakeFolder(const std::string& relative) const
{
    fs::create_directories(*this / relative);
}

Options::Options()
{
    // Values of every type are kept as text; the typed getters convert on reading.
    values[u"ResolutionWidth"] = u"800";
    values[u"ResolutionHeight"] = u"600";
}

bool Options::CreateAndLoad()
{
    m_exists = true;
    return true;
}

bool Options::Save()
{
    ++saves;
    return true;
}

void Options::Delete()
{
    Events().Add("options:delete");
    // Just the existence flag is dropped; the entries in values stay.
    m_exists = false;
}

YDBase::YDString Options::GetString(const char16_t* name) const
{
    auto it = values.find(name);
    // A name that was not set gives an empty string, not an error.
    return it == values.end() ? YDBase::YDString() : it->second;
}

void Options::SetString(const char16_t* name, const YDBase::YDString& value)
{
    values[name] = value;
}

int32_t Options::GetInt(const char16_t* name) const
{
    return GetString(name).ToInt();
}

void Options::SetInt(const char16_t* name, int32_t value)
{
    values[name] = YDBase::YDString(value, u"%d");
}

bool Options::GetBool(const char16_t* name) const
{
    return GetInt(name) != 0;
}

void Options::SetBool(const char16_t* name, bool value)
{
    // Stored as "1" or "0", while GetBool takes any nonzero number as true.
    SetInt(name, value ? 1 : 0);
}

float Options::GetFloat(const char16_t* name) const
{
    return GetString(name).ToFloat();
}

void Options::CommitOptions()
{
    Events().Add("options:commit");
}

bool Game::Initialize()
{
    Events().Add("game:init");
    return true;
}

void Game::RequestRestartSave(int32_t slot, int32_t saveType, const YDBase::YDString& name)
{
    // The quotes keep an empty name visible: slot 2, type 1 and no name give "game:restart-save 2
    // 1 ''".
    Events().Add("game:restart-save " + std::to_string(slot) + " " + std::to_string(saveType) + " '" + Narrow(name) + "'");
}

void Game::StepGameModes(int32_t frameTime)
{
    ++steps;
    stepFrameTimes.insert(frameTime);
}

bool Game::Update()
{
    ++frames;
    // The handler gets the count with the current frame included; without a handler the result is
    // false.
    return onUpdate ? onUpdate(frames) : false;
}

YDBase::YDString Game::GetTalkTableString(uint32_t id)
{
    return YDBase::YDString::Formatted(u"text %u", id);
}

bool Game::SetGUISystem(IGUISystem* system)
{
    gui = system;
    return true;
}

void Game::DeleteGUISystem()
{
    Events().Add("game:delete-gui");
    delete gui;
    // Cleared so that the delete in the Services destructor finds null instead of the same object
    // again.
    gui = nullptr;
}

bool Graphics::OpenDevice(Win32::WindowObject*, int32_t w, int32_t h, bool, bool)
{
    Events().Add("graphics:open " + std::to_string(w) + "x" + std::to_string(h));
    width = w;
    height = h;
    // The event and the size are recorded even when the test has asked for a failure.
    return !failOpen;
}

void Graphics::SetMovieCaptureRendering(float squaredFadeDistance, bool levelOfDetailStreaming, float firstScale,
                                        float secondScale)
{
    char text[160];
    std::snprintf(text, sizeof(text), "graphics:capture-rendering %.0f %d %.0f %.0f", double(squaredFadeDistance),
                  levelOfDetailStreaming ? 1 : 0, double(firstScale), double(secondScale));
    Events().Add(text);
}

bool Graphics::ChangeDisplayMode(Win32::WindowObject*, int32_t h, int32_t w, bool fullScreen)
{
    // Height comes before width in the parameters, unlike OpenDevice, but the text puts width
    // first: h 600, w 800, full screen gives "graphics:mode 800x600 full".
    Events().Add("graphics:mode " + std::to_string(w) + "x" + std::to_string(h) + (fullScreen ? " full" : " window"));
    return !failModeChange;
}

void Input::KeyEvent(uint32_t key, uint32_t flags, uint32_t, char16_t character)
{
    // Flags of exactly 0x20000 read as down, any other value as up. The character is logged as its
    // code: key 65 pressed with 'a' gives "input:key 65 down 97".
    Events().Add("input:key " + std::to_string(key) + (flags == 0x20000 ? " down " : " up ") +
                 std::to_string(static_cast<int>(character)));
}

void Online::HandleContentInstallerComplete(const YDBase::YDString& id, int32_t result)
{
    installerResults.emplace_back(std::u16string(id.c_str(), id.Length()), result);
}

bool Resources::AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool, bool watched)
{
    Events().Add("resources:add " + Narrow(path) + " " + std::to_string(kind) + " " + std::to_string(priority) +
                 (watched ? " watched" : ""));
    return true;
}

bool Resources::RemoveSource(const YDBase::YDString& path)
{
    Events().Add("resources:remove " + Narrow(path));
    return true;
}

Services::Services()
{
    Ydrin::AppServices services;
    services.options = &options;
    services.game = &game;
    services.graphics = &graphics;
    services.graphicsDriver = &driver;
    services.physics = &physics;
    services.input = &input;
    services.console = &console;
    services.online = &online;
    services.resources = &resources;
    // The registry gets pointers to this object's members, so the object must stay in place until
    // its destructor empties the registry.
    Ydrin::RegisterAppServices(services);
}

Services::~Services()
{
    Ydrin::RegisterAppServices(Ydrin::AppServices{});
    // Frees a GUI system that SetGUISystem took and DeleteGUISystem did not delete; null is
    // harmless here.
    delete game.gui;
}
}
