// The desktop's keys as DirectInput numbers them: every key the game's default bindings name has a
// desktop key that gives its code and a virtual key for its window message, and the table gives
// each code to one desktop key (but the two that keyboards share).

#include "input/GameBindingTables.h"
#include "input/InputCode.h"
#include "input/NameRegistry.h"
#include "platform/win32/DesktopEvents.h"
#include "platform/win32/UserInput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace DesktopKeysTestLocal
{
namespace Tables = QMInput::BindingTables;

std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

// Every keyboard input the binding tables name, with the code it parses to.
std::map<std::string, uint32_t> BoundKeys()
{
    YDInput::RegisterInputNames();
    std::map<std::string, uint32_t> keys;
    auto add = [&keys](const char16_t* input) {
        const std::string name = Narrow(input);
        // The modifier held alone names no key of its own.
        if (name.rfind("Keyboard::", 0) != 0 || name == "Keyboard::BUTTON_NONE")
            return;
        keys[name] = YDInput::InputCode::FromText(YDBase::YDString(input)).Number();
    };
    for (const Tables::DefaultMappingRow& row : Tables::kDefaultKeyMappings)
        add(row.input);
    for (const Tables::FixedMessageRow& row : Tables::kFixedMessageBindings)
        add(row.input);
    for (const Tables::FixedActionRow& row : Tables::kFixedActionBindings)
    {
        add(row.input);
        add(row.secondInput);
    }
    return keys;
}

// The desktop key of each code the table gives.
std::map<uint32_t, std::vector<int32_t>> DesktopKeysByCode()
{
    std::map<uint32_t, std::vector<int32_t>> byCode;
    for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        if (const uint32_t code = Win32::ScanCodeOfDesktopKey(scancode))
            byCode[code].push_back(scancode);
    return byCode;
}

TEST(DesktopKeys, EveryKeyOfTheDefaultBindingsComesFromTheDesktop)
{
    const std::map<std::string, uint32_t> keys = BoundKeys();
    ASSERT_GT(keys.size(), 40u);
    const std::map<uint32_t, std::vector<int32_t>> byCode = DesktopKeysByCode();
    for (const auto& [name, code] : keys)
    {
        ASSERT_NE(code, 0u) << name << " names no key";
        EXPECT_TRUE(byCode.count(code)) << name << " (0x" << std::hex << code << ") comes from no desktop key";
        EXPECT_NE(Win32::VirtualKeyOfScanCode(code), 0u) << name << " gives no window message";
    }
    // Spot checks against the keyboard's published numbers.
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_F5), 0x3Fu);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_F9), 0x43u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_SPACE), 0x39u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_W), 0x11u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_KP_DIVIDE), 0xB5u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_RIGHT), 0xCDu);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_SCANCODE_UNKNOWN), 0u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(-1), 0u);
    EXPECT_EQ(Win32::ScanCodeOfDesktopKey(SDL_NUM_SCANCODES), 0u);
}

TEST(DesktopKeys, EachCodeComesFromOneDesktopKeyButTheTwoKeyboardsShare)
{
    // The key left of Return on an international keyboard is the backslash key of the others, and
    // System Request is PrintScreen with Alt.
    const std::set<uint32_t> shared = {0x2B, 0xB7};
    for (const auto& [code, scancodes] : DesktopKeysByCode())
    {
        if (shared.count(code))
            EXPECT_EQ(scancodes.size(), 2u) << std::hex << code;
        else
            EXPECT_EQ(scancodes.size(), 1u) << "code 0x" << std::hex << code << " comes from several desktop keys";
    }
}
}
