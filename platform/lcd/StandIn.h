#pragma once
// The test control of the headless keyboard display kit (EzLcd.h). Engine code never uses it.
// Process-wide and safe to call from any thread; the display it shows is that of the newest kit
// object that opened the virtual display.

#include "platform/lcd/EzLcd.h"

#include <string>
#include <vector>

namespace LcdStandIn
{
struct ControlView
{
    int32_t page = 0;
    bool isText = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    // The text as the display holds it, cut at the control's width.
    std::u16string text;
    bool visible = true;
    bool hasBitmap = false;
};

namespace Control
{
// Back to the default profile: no display, no injected answer, buttons released, the call log
// and the update count cleared.
void ResetAll();
// The virtual display instead of none (the test profile).
void UseVirtualDisplay(bool on);
// The next Initialize answers `result`.
void InjectInitializeResult(int32_t result);
void HoldSoftButton(int32_t button, bool held);

// One line per kit call, of every object, in order: "initialize <name> 160x43", "open display 1",
// "add text large left 160 -> 2", "set position 2 0,0", "update", "destroy", ...
std::vector<std::string> CallLog();
int32_t UpdateCount();
// Kit objects made and not yet destroyed.
int32_t LiveObjects();

// The shown display: its page and its controls (every page's); empty without an open display.
int32_t ShownPage();
std::vector<ControlView> Controls();
// Writes the page last sent by Update as a plain PBM image (1 is a lit pixel); false without
// one or when the file cannot be written.
bool WriteSentPage(const std::string& path);
}
}
