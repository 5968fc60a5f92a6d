/*
 * Keeps the pages and controls of each CEzLcd object in memory and draws the shown page into an
 * image of one byte per pixel on Update. Kit calls and the LcdStandIn::Control functions meet in
 * one process-wide LcdMachine with the call log, the buttons, the injected answer and the last
 * image. An object gets a display only if the virtual display is on and Initialize has succeeded
 * before OpenDisplay; until then adding a control yields 0 and Update sends nothing. The machine
 * points at the state of the object that last opened a display, and the control functions look at
 * that one.
 */
#include "platform/lcd/EzLcd.h"
#include "platform/lcd/StandIn.h"

#include "platform/win32/Trace.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What one kit object knows. Controls are only ever appended, so a control's handle, its place in
// the vector plus 1, stays good for the object's life.
struct CEzLcd::State
{
    struct ControlRecord
    {
        int32_t page = 0;
        bool isText = false;
        Lcd::TextSize size = Lcd::TextSize::Small;
        Lcd::Alignment alignment = Lcd::Alignment::Left;
        // In pixels. For a text control it limits how many characters SetText keeps.
        int32_t width = Lcd::DisplayWidth;
        int32_t x = 0;
        int32_t y = 0;
        std::u16string text;
        bool visible = true;
        bool hasBitmap = false;
        Win32::Bitmap bitmap;
    };

    bool initialized = false;
    bool displayOpen = false;
    // The page being edited and the page being shown move independently, so controls can be added
    // to a page that is not on display.
    int32_t editingPage = 0;
    int32_t pageCount = 1;
    int32_t shownPage = 0;
    std::vector<ControlRecord> controls;
};

namespace
{
using LcdImage = std::array<uint8_t, Lcd::DisplayWidth * Lcd::DisplayHeight>;

// State shared by all kit objects and the control functions; `lock` guards it. The buttons belong
// here and not to an object, so each open display sees the same ones held.
struct LcdMachine
{
    std::mutex lock;
    bool virtualDisplay = false;
    // Used up by the next Initialize of whichever object calls first.
    std::optional<int32_t> injectedInitialize;
    std::array<bool, Lcd::SoftButtonCount> buttons{};
    std::vector<std::string> calls;
    int32_t updates = 0;
    int32_t liveObjects = 0;
    // The newest object whose display is open.
    CEzLcd::State* shown = nullptr;
    // A drawn copy, not a reference to the page: it outlives the object that sent it and changes
    // only with the next Update that draws or with ResetAll.
    std::optional<LcdImage> sent;
};

LcdMachine& Machine()
{
    // Made on first use, so a kit object built during static initialization finds it ready.
    static LcdMachine machine;
    return machine;
}

// The caller holds the machine's lock; taking it here again would lock a std::mutex twice in one
// thread.
void LogLcdCall(LcdMachine& machine, std::string line)
{
    machine.calls.push_back(std::move(line));
}

// Cells of the two text sizes: glyphs 3 x 5 pixels, doubled in the large size.
int32_t LcdCellWidth(Lcd::TextSize size)
{
    // A small glyph is 3 pixels wide and gets 2 of gap; a large one is 6 wide and gets 2 as well.
    return size == Lcd::TextSize::Large ? 8 : 5;
}

// The glyphs the page's texts need to be read in an image: digits, "/" and "."; any other
// character is a filled block, which still shows where the text runs.
uint16_t LcdGlyph(char16_t c)
{
    static constexpr uint16_t digits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    if (c >= u'0' && c <= u'9')
        return digits[c - u'0'];
    if (c == u'/')
        return 0x12A4;
    if (c == u'.')
        return 0x0002;
    if (c == u' ')
        return 0;
    return 0x7FFF;
}

void DrawLcdText(LcdImage& image, const CEzLcd::State::ControlRecord& control)
{
    const int32_t scale = control.size == Lcd::TextSize::Large ? 2 : 1;
    const int32_t cell = LcdCellWidth(control.size);
    for (size_t i = 0; i < control.text.size(); ++i)
    {
        const uint16_t glyph = LcdGlyph(control.text[i]);
        for (int32_t row = 0; row < 5; ++row)
            for (int32_t column = 0; column < 3; ++column)
            {
                // The 15 low bits hold the glyph row by row from the top, 3 bits a row, with bit
                // 14 at the top left. Row 1, column 2 is bit 14 - (1 * 3 + 2) = 9.
                if (!((glyph >> (14 - (row * 3 + column))) & 1u))
                    continue;
                for (int32_t dy = 0; dy < scale; ++dy)
                    for (int32_t dx = 0; dx < scale; ++dx)
                    {
                        // In the large size the second character (i = 1) of a text at x 0 starts
                        // at pixel 8, and its column 2 covers pixels 8 + 2 * 2 = 12 and 13.
                        const int32_t x = control.x + static_cast<int32_t>(i) * cell + column * scale + dx;
                        // The added 1 leaves a free pixel row above the glyph: a small text at y 0
                        // covers rows 1 to 5, a large one rows 1 to 10.
                        const int32_t y = control.y + 1 + row * scale + dy;
                        // Clipped pixel by pixel: SetPosition checks only where a text starts, so
                        // its end may run off the display.
                        if (x >= 0 && x < Lcd::DisplayWidth && y >= 0 && y < Lcd::DisplayHeight)
                            image[static_cast<size_t>(y * Lcd::DisplayWidth + x)] = 1;
                    }
            }
    }
}

// Sets ink and never clears it: light pixels leave what an earlier control drew. `pixels` must
// hold width * height entries.
void DrawLcdBitmap(LcdImage& image, const CEzLcd::State::ControlRecord& control)
{
    const Win32::Bitmap& bitmap = control.bitmap;
    for (int32_t row = 0; row < bitmap.height; ++row)
        for (int32_t column = 0; column < bitmap.width; ++column)
        {
            // Rows are stored bottom-up; a dark pixel is ink.
            const uint32_t pixel = bitmap.pixels[static_cast<size_t>((bitmap.height - 1 - row) * bitmap.width + column)];
            // The plain mean of the three colour bytes; the top byte is ignored. A mean of 127 is
            // still ink, 128 is not.
            const uint32_t luminance = ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
            const int32_t x = control.x + column;
            const int32_t y = control.y + row;
            if (luminance < 128 && x >= 0 && x < Lcd::DisplayWidth && y >= 0 && y < Lcd::DisplayHeight)
                image[static_cast<size_t>(y * Lcd::DisplayWidth + x)] = 1;
        }
}

// Starts from a blank image every time. As the drawing functions only set pixels, overlapping
// controls add up and their order does not change the result.
LcdImage RenderLcdPage(const CEzLcd::State& state)
{
    LcdImage image{};
    for (const CEzLcd::State::ControlRecord& control : state.controls)
    {
        if (control.page != state.shownPage || !control.visible)
            continue;
        // A bitmap control that has been given no picture draws nothing.
        if (control.isText)
            DrawLcdText(image, control);
        else if (control.hasBitmap)
            DrawLcdBitmap(image, control);
    }
    return image;
}

// Turns a handle into its record: handle 1 is controls[0], while 0, negative and too large handles
// give null. The pointer holds only until the next control is added, since the vector may then
// move, so callers use it under the lock and do not keep it.
CEzLcd::State::ControlRecord* FindLcdControl(CEzLcd::State& state, Lcd::ControlHandle control)
{
    if (control < 1 || static_cast<size_t>(control) > state.controls.size())
        return nullptr;
    return &state.controls[static_cast<size_t>(control - 1)];
}

// For the call log only. Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives
// two.
std::string NarrowLcdText(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}
}

CEzLcd::CEzLcd() : m_state(std::make_unique<State>())
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    ++machine.liveObjects;
    LogLcdCall(machine, "create");
}

CEzLcd::~CEzLcd()
{
    {
        // The inner block ends the lock before the trace call below, which therefore runs without
        // it.
        LcdMachine& machine = Machine();
        std::lock_guard<std::mutex> guard(machine.lock);
        --machine.liveObjects;
        // The state is freed after this body, so a pointer left behind would dangle in ShownPage
        // and Controls. No other open object takes its place; one must call OpenDisplay again to
        // be shown.
        if (machine.shown == m_state.get())
            machine.shown = nullptr;
        LogLcdCall(machine, "destroy");
    }
    Win32::TraceEvent("keyboard display", "kit object destroyed");
}

int32_t CEzLcd::Initialize(const char16_t* appletName, bool autoStart, bool persistent, Lcd::ConfigureCallback,
                           int32_t width, int32_t height)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    const std::u16string name = appletName ? appletName : u"";
    LogLcdCall(machine, "initialize " + NarrowLcdText(name) + " " + std::to_string(width) + "x" + std::to_string(height) +
                            (autoStart ? " autostart" : "") + (persistent ? " persistent" : ""));
    // Comes before the argument check, so an injected answer wins even over a null name. It leaves
    // `initialized` as it was, whatever its value.
    if (machine.injectedInitialize)
    {
        const int32_t result = *machine.injectedInitialize;
        machine.injectedInitialize.reset();
        return result;
    }
    if (!appletName || width != Lcd::DisplayWidth || height != Lcd::DisplayHeight)
        return Lcd::ErrorInvalidArgument;
    m_state->initialized = true;
    return Lcd::Ok;
}

void CEzLcd::OpenDisplay(int32_t deviceType)
{
    bool none = false;
    {
        LcdMachine& machine = Machine();
        std::lock_guard<std::mutex> guard(machine.lock);
        LogLcdCall(machine, "open display " + std::to_string(deviceType));
        // Needs a successful Initialize, the virtual display and the monochrome type together. A
        // repeated call that passes makes this object the shown one again.
        if (m_state->initialized && machine.virtualDisplay && deviceType == Lcd::MonochromeDisplay)
        {
            m_state->displayOpen = true;
            machine.shown = m_state.get();
        }
        // Asks for the state after the call, not for the success of this call: an object whose
        // display is already open traces nothing even if this attempt was refused.
        none = !m_state->displayOpen;
    }
    if (none)
        Win32::TraceEvent("keyboard display", "none found");
}

int32_t CEzLcd::IsDisplayOpen() const
{
    return m_state->displayOpen ? 1 : 0;
}

void CEzLcd::SetAsForeground(int32_t foreground)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    LogLcdCall(machine, "set as foreground " + std::to_string(foreground));
}

void CEzLcd::SelectPageForEditing(int32_t page)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    LogLcdCall(machine, "select page " + std::to_string(page));
    // A page that does not exist leaves the selection alone, though the call has been logged.
    if (page >= 0 && page < m_state->pageCount)
        m_state->editingPage = page;
}

void CEzLcd::AddPage()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // The count before the increment is the new page's index: the first AddPage logs 1. The new
    // page is not selected for editing; that takes SelectPageForEditing.
    LogLcdCall(machine, "add page -> " + std::to_string(m_state->pageCount));
    ++m_state->pageCount;
}

Lcd::ControlHandle CEzLcd::AddText(Lcd::TextKind, Lcd::TextSize size, Lcd::Alignment alignment, int32_t width)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // Returns before logging, so an attempt without a display leaves no line in the call log.
    if (!m_state->displayOpen)
        return 0;
    State::ControlRecord control;
    control.page = m_state->editingPage;
    control.isText = true;
    control.size = size;
    control.alignment = alignment;
    control.width = width;
    m_state->controls.push_back(control);
    // Taken after the push, so the first control gets 1 and 0 stays free for none. Texts and
    // bitmaps of all pages share the one numbering.
    const auto handle = static_cast<Lcd::ControlHandle>(m_state->controls.size());
    LogLcdCall(machine, std::string("add text ") + (size == Lcd::TextSize::Large ? "large" : "small") + " " +
                            (alignment == Lcd::Alignment::Left ? "left" : "other") + " " + std::to_string(width) +
                            " -> " + std::to_string(handle));
    return handle;
}

Lcd::ControlHandle CEzLcd::AddBitmap()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    if (!m_state->displayOpen)
        return 0;
    State::ControlRecord control;
    // `isText` keeps its default of false, which is what marks the record as a bitmap control.
    control.page = m_state->editingPage;
    m_state->controls.push_back(control);
    const auto handle = static_cast<Lcd::ControlHandle>(m_state->controls.size());
    LogLcdCall(machine, "add bitmap -> " + std::to_string(handle));
    return handle;
}

void CEzLcd::SetBitmap(Lcd::ControlHandle control, Win32::BitmapHandle bitmap)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    const Win32::Bitmap* pixels = Win32::GetBitmap(bitmap);
    LogLcdCall(machine, "set bitmap " + std::to_string(control) + " " +
                            (pixels ? std::to_string(pixels->width) + "x" + std::to_string(pixels->height) : "none"));
    // A handle without a bitmap clears the control's picture. Text controls and unknown handles
    // are left alone.
    if (State::ControlRecord* record = FindLcdControl(*m_state, control); record && !record->isText)
    {
        record->hasBitmap = pixels != nullptr;
        record->bitmap = pixels ? *pixels : Win32::Bitmap();
    }
}

void CEzLcd::SetPosition(Lcd::ControlHandle control, int32_t x, int32_t y)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    State::ControlRecord* record = FindLcdControl(*m_state, control);
    // Only the origin counts, and the far edges are exclusive: x 159 is inside, x 160 outside.
    // Bitmap controls are exempt and may start at a negative position, where drawing clips them.
    const bool outside = x < 0 || y < 0 || x >= Lcd::DisplayWidth || y >= Lcd::DisplayHeight;
    const bool refused = !record || (record->isText && outside);
    LogLcdCall(machine, "set position " + std::to_string(control) + " " + std::to_string(x) + "," + std::to_string(y) +
                            (refused ? " refused" : ""));
    if (!refused)
    {
        record->x = x;
        record->y = y;
    }
}

void CEzLcd::SetText(Lcd::ControlHandle control, const char16_t* text)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    State::ControlRecord* record = FindLcdControl(*m_state, control);
    std::u16string value = text ? text : u"";
    if (record && record->isText)
    {
        // The display cuts what its control cannot hold.
        const size_t fits = static_cast<size_t>(std::max(record->width, 0) / LcdCellWidth(record->size));
        // A width of 160 holds 160 / 8 = 20 large or 160 / 5 = 32 small characters; a negative
        // width holds none.
        if (value.size() > fits)
            value.resize(fits);
        record->text = value;
    }
    // Logged after the cut, so the line shows what the control kept; for a handle that is no text
    // control it shows the whole text.
    LogLcdCall(machine, "set text " + std::to_string(control) + " \"" + NarrowLcdText(value) + "\"");
}

void CEzLcd::SetVisible(Lcd::ControlHandle control, bool visible)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    LogLcdCall(machine, "set visible " + std::to_string(control) + " " + (visible ? "1" : "0"));
    if (State::ControlRecord* record = FindLcdControl(*m_state, control))
        record->visible = visible;
}

int32_t CEzLcd::IsSoftButtonPressed(int32_t button) const
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // Without an open display a held button reads as released, and the range test keeps the index
    // below inside the array.
    if (!m_state->displayOpen || button < 0 || button >= Lcd::SoftButtonCount)
        return 0;
    return machine.buttons[static_cast<size_t>(button)] ? 1 : 0;
}

void CEzLcd::ShowPage(int32_t page)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    LogLcdCall(machine, "show page " + std::to_string(page));
    if (page >= 0 && page < m_state->pageCount)
        m_state->shownPage = page;
}

void CEzLcd::Update()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    LogLcdCall(machine, "update");
    if (!m_state->displayOpen)
        return;
    ++machine.updates;
    // An object that is open but no longer the shown one still raises the update count, but leaves
    // the sent image alone.
    if (machine.shown == m_state.get())
        machine.sent = RenderLcdPage(*m_state);
}

namespace LcdStandIn::Control
{
// Kit objects survive a reset: the live count and the shown object stay, and a display that is
// open remains open.
void ResetAll()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.virtualDisplay = false;
    machine.injectedInitialize.reset();
    machine.buttons = {};
    machine.calls.clear();
    machine.updates = 0;
    machine.sent.reset();
}

void UseVirtualDisplay(bool on)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // Read only by OpenDisplay, so switching it off does not close a display already open.
    machine.virtualDisplay = on;
}

void InjectInitializeResult(int32_t result)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    machine.injectedInitialize = result;
}

void HoldSoftButton(int32_t button, bool held)
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    if (button >= 0 && button < Lcd::SoftButtonCount)
        machine.buttons[static_cast<size_t>(button)] = held;
}

std::vector<std::string> CallLog()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.calls;
}

int32_t UpdateCount()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.updates;
}

int32_t LiveObjects()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    return machine.liveObjects;
}

int32_t ShownPage()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    // -1 stands for no shown display, as page numbers start at 0.
    return machine.shown ? machine.shown->shownPage : -1;
}

std::vector<ControlView> Controls()
{
    LcdMachine& machine = Machine();
    std::lock_guard<std::mutex> guard(machine.lock);
    std::vector<ControlView> views;
    if (!machine.shown)
        return views;
    for (const CEzLcd::State::ControlRecord& control : machine.shown->controls)
        views.push_back({control.page, control.isText, control.x, control.y, control.width, control.text,
                         control.visible, control.hasBitmap});
    return views;
}

bool WriteSentPage(const std::string& path)
{
    // Copied under the lock and written after it is released, so kit calls in other threads do not
    // wait for the disk.
    std::optional<LcdImage> image;
    {
        LcdMachine& machine = Machine();
        std::lock_guard<std::mutex> guard(machine.lock);
        image = machine.sent;
    }
    if (!image)
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Plain PBM: the magic number, width and height, then one digit per pixel, top row first.
    file << "P1\n" << Lcd::DisplayWidth << " " << Lcd::DisplayHeight << "\n";
    for (int32_t y = 0; y < Lcd::DisplayHeight; ++y)
    {
        for (int32_t x = 0; x < Lcd::DisplayWidth; ++x)
            file << ((*image)[static_cast<size_t>(y * Lcd::DisplayWidth + x)] ? '1' : '0');
        file << '\n';
    }
    // If the file did not open, the stream is already in its failed state and the writes above did
    // nothing, so this one test covers that too.
    return static_cast<bool>(file);
}
}
