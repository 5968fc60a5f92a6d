#pragma once
// Stands in for the Win32 per-thread message queue: posted messages (PostMessageW,
// PostThreadMessageW, PostQuitMessage), sent messages (SendMessageW, which calls the window
// procedure at once on the window's own thread and otherwise waits until that thread takes the
// message in its next peek or wait), PeekMessageW with a window filter, a bounded wait for the
// next message (MsgWaitForMultipleObjects on the queue alone), TranslateMessage and
// DispatchMessageW. Each thread has its own queue, made on first use and dropped, with whatever
// is still in it, when the thread ends; the thread's windows are destroyed then.
//  - The quit message is a flag of the queue, as in Win32: it is returned, by a peek without a
//    window filter, only once the posted messages before it are taken.
//  - SIGINT and SIGTERM taken by the signal layer (Signals.h) reach the first thread that peeks
//    without a filter: as the close message of that thread's first top-level window, or as a
//    quit message (exit code 0) when it has no window.
//  - Key translation knows one keyboard layout without shift states: letters give lower case,
//    digits, blank, Return, Tab, Backspace, Escape and the common punctuation keys their
//    characters.
// Left out: message filters by number, the timer, paint and input message generation of the
// system, hooks, PM_NOYIELD and the other peek flags.

#include <cstdint>

namespace Win32
{
struct WindowObject;
using WindowHandle = WindowObject*;

struct Message
{
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Message numbers with their Win32 values.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmSetText = 0x000C;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEraseBackground = 0x0014;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmCopyData = 0x004A;
constexpr uint32_t kWmDisplayChange = 0x007E;
constexpr uint32_t kWmNcHitTest = 0x0084;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmXButtonDown = 0x020B;
constexpr uint32_t kWmXButtonUp = 0x020C;
constexpr uint32_t kWmMouseHover = 0x02A1;
constexpr uint32_t kWmMouseLeave = 0x02A3;
constexpr uint32_t kWmHotKey = 0x0312;
constexpr uint32_t kWmUser = 0x0400;

// Activation states (low word of WM_ACTIVATE's w-parameter), hit-test and system-command codes.
constexpr uintptr_t kWaInactive = 0;
constexpr uintptr_t kWaActive = 1;
constexpr intptr_t kHtClient = 1;
constexpr uintptr_t kScKeyMenu = 0xF100;
// WM_SIZE's kinds (its w-parameter).
constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;

// Virtual keys used by the engine.
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkShift = 0x10;
constexpr uint32_t kVkControl = 0x11;
constexpr uint32_t kVkMenu = 0x12;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkSnapshot = 0x2C;
constexpr uint32_t kVkF10 = 0x79;
constexpr uint32_t kVkOem3 = 0xC0; // the back-quote key

// Makes the calling thread's queue now (it is otherwise made on the thread's first peek, wait or
// post); a thread that creates a window has one, so that messages posted to the window wait.
void EnsureThreadQueue();

// Marks a quit request with its exit code on the calling thread's queue.
void PostQuitMessage(int exitCode);
// Takes a pending quit request of the calling thread: true and its exit code, or false.
bool TakeQuitMessage(int* exitCode);

// Posts to the queue of the thread that owns the window; false for a window that does not exist.
// A null window posts a thread message to the calling thread.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// False when no thread of that id has a queue.
bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure on its own thread and returns its result; 0 for a window that
// does not exist or whose thread ends before taking the message.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the messages sent to this thread, then gives the first posted message for the filter
// (null: any window of this thread and the thread messages, then the quit message). With remove
// false the message stays in the queue. False when there is none.
bool PeekMessage(Message& message, WindowHandle filter, bool remove);
// Waits until a message is posted or sent to this thread, at most timeoutMs milliseconds (a
// negative time waits as long as it takes). Sent messages that arrive are run, and end the wait.
// True when a posted message waits.
bool WaitMessage(int timeoutMs);

// Posts the character message of a key-down (WM_CHAR) or system key-down (WM_SYSCHAR) that gives
// a character; true when it posted one.
bool TranslateMessage(const Message& message);
// Calls the procedure of the message's window; 0 for a thread message.
intptr_t DispatchMessage(const Message& message);

// The character of a virtual key with the keyboard's layout (see above), or 0.
char16_t TranslateKey(uint32_t virtualKey, uint32_t scanCode);

// The system's id of the calling thread.
uint32_t GetCurrentThreadId();
}
