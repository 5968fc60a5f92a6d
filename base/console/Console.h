#pragma once
// Console::Console: the one developer console of the program, a one-line prompt drawn over the
// game picture and a board on which any part of the system can print short-lived texts.
//
// Lines name a registered console function and pass it the rest of the line; text in square
// brackets is run first and replaced by its result. Lines come from the prompt, from key
// bindings, from scripts and from console files (".cns" resources, among them "Startup", run at
// the end of the game's start-up).
//
// The console is used on the update thread. Its lock guards only the texts of the board, which
// the physics manager and scripts print onto while the frame renders them; the registry, the
// bindings, the input and the history are changed from the update thread alone.

#include "base/console/ConsoleFunc.h"
#include "base/console/IConsole.h"
#include "base/threads/Mutex.h"
#include "base/time/ITimer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Console
{
class ConsoleString;
class IConsoleFont;

// How long the console's own texts stay on the board.
inline constexpr float DefaultSeconds = 10.0f;
// Left edge of every text drawn on a line.
inline constexpr int32_t TextLeft = 7;

class Console : public IConsole
{
public:
    // The timer that ages the board reads this clock (null: the core services' clock).
    explicit Console(YD::MicrosecondClock clock = nullptr, void* clockContext = nullptr);
    ~Console() override;

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool BindKey(char16_t character, const YDBase::YDString& command) override;
    bool UnbindKey(char16_t character) override;
    const YDBase::YDString& OnChar(char16_t character) override;
    const YDBase::YDString& Execute(const YDBase::YDString& line, bool quiet) override;
    const YDBase::YDString& ExecuteStream(std::wistream& stream, bool quiet) override;
    void StepHistory(bool backwards) override;
    const YDBase::YDDynArray<YDBase::YDString>& GetCompletions(const YDBase::YDString& word) override;
    int32_t GetLineHeight() const override;
    bool SetScreenHeight(int32_t pixels) override;
    void SetHidden(bool hidden) override { m_isHidden = hidden; }
    int32_t AddTimedText(const YDBase::YDString& text, int32_t x, int32_t y, float seconds) override;
    int32_t PrintAtLine(const YDBase::YDString& text, int32_t line, bool fromBottom, float seconds) override;
    void SetUserData(int32_t value) override { m_userData = value; }

    virtual void SetFont(IConsoleFont* font) { m_font = font; }
    virtual void SetRenderContext(void* context) { m_renderContext = context; }
    // Nothing happens when no timed text has the id.
    virtual void RemoveTimedText(int32_t id);

    // Draws the board and ages its texts; once per frame after the scene is drawn.
    void Render();
    // Takes ownership of the function. False, and nothing stored, when the name is registered
    // already (case-blind); the caller still owns the function then.
    bool Register(ConsoleFunc* function, const YDBase::YDString& name);

    // Opening empties the input and puts the history cursor after the newest line; the backquote
    // key and the game modes' open-console message both come here.
    void Open();
    bool IsOpen() const { return m_isOpen; }
    bool IsHidden() const { return m_isHidden; }
    int32_t GetUserData() const { return m_userData; }
    const YDBase::YDString& GetInput() const { return m_input; }
    const YDBase::YDDynArray<YDBase::YDString>& GetHistory() const { return m_history; }
    // The registered function under a name, case-blind; null when none.
    ConsoleFunc* Find(const YDBase::YDString& name) const;

    // What the board holds, for the tools and the tests: the text on a line (null when the line
    // is empty or its text expired), the number of timed texts.
    const ConsoleString* GetLineText(int32_t line, bool fromBottom) const;
    int32_t GetTimedTextCount() const { return static_cast<int32_t>(m_timedTexts.size()); }

private:
    using LineMap = std::map<int32_t, std::unique_ptr<ConsoleString>>;

    void Close();
    // The line as the history keeps it: a function's secret arguments left out.
    YDBase::YDString HistoryLine(const YDBase::YDString& line) const;
    void Complete();
    YDBase::YDString Expand(const YDBase::YDString& line);
    // The function named by the first word of the (already expanded) line, and where its
    // argument text begins.
    ConsoleFunc* LookUpFirstWord(const YDBase::YDString& line, YDBase::YDString* arguments) const;
    void DrawBoard();
    void AgeBoard();

    std::map<YDBase::YDString, std::unique_ptr<ConsoleFunc>> m_registry;
    LineMap m_topLines;
    LineMap m_bottomLines;
    std::vector<std::unique_ptr<ConsoleString>> m_timedTexts;
    std::vector<std::pair<int32_t, int32_t>> m_timedPositions;
    IConsoleFont* m_font = nullptr;
    void* m_renderContext = nullptr;
    std::map<char16_t, YDBase::YDString> m_keyBindings;
    YDBase::YDDynArray<YDBase::YDString> m_history;
    YDBase::YDDynArray<YDBase::YDString> m_completionNames;
    std::vector<ConsoleFunc*> m_matches;
    bool m_isOpen = false;
    bool m_completionStarted = false;
    uint32_t m_candidateIndex = 0;
    int32_t m_historyIndex = 0;
    YDBase::YDString m_input;
    std::unique_ptr<YD::ITimer> m_timer;
    YD::MicrosecondClock m_clock;
    void* m_clockContext;
    Multithreading::Mutex m_lock{true};
    bool m_isHidden = false;
    int32_t m_userData = 0;
    YDBase::YDString m_result;
};

// The console, made on first use; it lives until the program ends. The registrations made before
// the program's entry are this first use.
Console& GetConsole();

// Wraps the handler and registers it under the name. False when the name is taken (case-blind):
// the first registration stays. Arguments from `firstSecretArgument` on (0 the first, -1 none)
// never enter the history.
bool RegisterFunction(ConsoleHandler function, const YDBase::YDString& name, int32_t firstSecretArgument = -1);

// A text on the board from the top for `seconds`.
void Print(const YDBase::YDString& text, int32_t line, float seconds);

// Where console files come from: fills `data` with the bytes of the named resource and returns
// true, or false when there is no such resource or it gave no data. The resource layer installs
// one at start-up; until then every console file is missing.
using ConsoleFileReader = bool (*)(const YDBase::YDString& resourceName, YDBase::YDDynArray<uint8_t>& data);
void SetConsoleFileReader(ConsoleFileReader reader);

// Runs a console file: the first word of the argument names the resource (".cns" is appended),
// a second word "-q" runs it quietly. Shaped as a console handler.
const char16_t* ExecuteFile(const char16_t* arguments);
}
