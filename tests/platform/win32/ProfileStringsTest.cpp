/*
 * Checks reading and writing of ini files through the Win32 profile calls. The tests put exact
 * bytes on disk, read values back through the Get helper, and compare whole files after a write.
 * That pins down both how loosely a file is read and how little a write may change. There is no
 * open or close step: each call names the file it works on.
 */
#include "platform/win32/ProfileStrings.h"
#include "platform/win32/WideText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Reads one value and checks the terminator on the way. The buffer starts full of '#', so a zero
// at the returned position was put there by the call. The count given back leaves the terminator
// out.
std::u16string Get(const std::u16string& file, const char16_t* section, const char16_t* key,
                   const char16_t* def = u"<none>", size_t size = 256, size_t* count = nullptr)
{
    std::u16string buffer(size, u'#');
    const size_t n = Win32::GetPrivateProfileString(section, key, def, buffer.data(), size, file.c_str());
    if (count)
        *count = n;
    EXPECT_EQ(buffer[n], u'\0');
    return buffer.substr(0, n);
}
}

TEST(Win32ProfileStrings, ReadsHandWrittenFilesAsWindowsDoes)
{
    QmTest::ScratchFolder dir;
    dir.Write("Odd.ini",
                   "; leading comment\r\n"
                   "key=before any section\r\n"
                   "  [ Graphics ]  \r\n"
                   "\tResolution   =   1024x768  \r\n"
                   ";Commented=1\r\n"
                   "Quoted=\"  spaced value  \"\r\n"
                   "Single='x'\r\n"
                   "Mismatched=\"x'\r\n"
                   "Inline=5 ; not a comment\r\n"
                   "noequals\r\n"
                   "Empty=\r\n"
                   "resolution=second\r\n"
                   "[graphics]\r\n"
                   "Later=ignored\r\n"
                   "[Other]\r\n"
                   "Unicode=caf\xC3\xA9\r\n");
    // The file was written as Odd.ini, so each read below also depends on the file name being
    // matched without regard to case.
    const std::u16string file = Win32::FromUtf8(dir / "odd.INI");

    // Blanks around the section name, the key and the value are dropped. The later line
    // "resolution=second" is a repeat of the key, and the first one wins.
    EXPECT_EQ(Get(file, u"GRAPHICS", u"resolution"), u"1024x768");
    // The blanks outside the quotes go first, then the pair of quotes; the two blanks inside on
    // each side stay.
    EXPECT_EQ(Get(file, u"Graphics", u"Quoted"), u"  spaced value  ");
    EXPECT_EQ(Get(file, u"Graphics", u"Single"), u"x");
    // The quotes at the two ends differ, so they are part of the value.
    EXPECT_EQ(Get(file, u"Graphics", u"Mismatched"), u"\"x'");
    EXPECT_EQ(Get(file, u"Graphics", u"Inline"), u"5 ; not a comment");
    EXPECT_EQ(Get(file, u"Graphics", u"Commented"), u"<none>");
    // A line without an equals sign is no key, so the default is returned; "Empty=" below is a key
    // with an empty value, and the default is not used.
    EXPECT_EQ(Get(file, u"Graphics", u"noequals"), u"<none>");
    EXPECT_EQ(Get(file, u"Graphics", u"Empty"), u"");
    // Only the first section of a name is read.
    EXPECT_EQ(Get(file, u"Graphics", u"Later"), u"<none>");
    EXPECT_EQ(Get(file, u"Other", u"Unicode"), u"caf\u00e9");
    // The default loses its trailing blanks too, and a null default reads as empty text.
    EXPECT_EQ(Get(file, u"Missing", u"key", u"def  "), u"def");
    EXPECT_EQ(Get(file, u"Missing", u"key", nullptr), u"");
    EXPECT_EQ(Get(Win32::FromUtf8(dir / "absent.ini"), u"Graphics", u"Resolution"), u"<none>");
}

TEST(Win32ProfileStrings, CopiesAtMostSizeMinusOneCharacters)
{
    QmTest::ScratchFolder dir;
    dir.Write("a.ini", "[S]\nLong=" + std::string(300, 'v') + "\nShort=abc\n");
    const std::u16string file = Win32::FromUtf8(dir / "a.ini");
    size_t count = 0;
    // 300 characters are stored and the buffer has 256 places, so 255 are copied and the last
    // place holds the terminator.
    EXPECT_EQ(Get(file, u"S", u"Long", u"", 256, &count), std::u16string(255, u'v'));
    EXPECT_EQ(count, 255u);
    // Three places give "ab" and a terminator, and the count is 2, not the full length 3.
    EXPECT_EQ(Get(file, u"S", u"Short", u"", 3, &count), u"ab");
    EXPECT_EQ(count, 2u);
    // Called directly because the helper expects a terminator, and with a size of 0 not even that
    // may be written.
    char16_t untouched = u'#';
    EXPECT_EQ(Win32::GetPrivateProfileString(u"S", u"Short", u"", &untouched, 0, file.c_str()), 0u);
    EXPECT_EQ(untouched, u'#');
}

TEST(Win32ProfileStrings, ReadsFilesWrittenByConfigParser)
{
    QmTest::ScratchFolder dir;
    // The bytes Python's configparser writes (optionxform=str keeps the key case).
    dir.Write("settings.ini", "[Video]\nWidth = 1920\nHeight = 1080\nFullscreen = 1\n\n[Audio]\n"
                                   "MasterVolume = 0.75\nDevice = \"Default Output\"\n\n[Empty]\n\n");
    const std::u16string file = Win32::FromUtf8(dir / "settings.ini");
    EXPECT_EQ(Get(file, u"video", u"width"), u"1920");
    EXPECT_EQ(Get(file, u"Audio", u"MasterVolume"), u"0.75");
    EXPECT_EQ(Get(file, u"Audio", u"Device"), u"Default Output");
    EXPECT_EQ(Get(file, u"Empty", u"x"), u"<none>");

    // A write keeps the file's line breaks and every other line byte for byte.
    ASSERT_TRUE(Win32::WritePrivateProfileString(u"VIDEO", u"height", u"720", file.c_str()));
    // The new key goes after the last line of its section that has text, ahead of the blank line
    // that parts it from [Empty].
    ASSERT_TRUE(Win32::WritePrivateProfileString(u"Audio", u"Muted", u"0", file.c_str()));
    ASSERT_TRUE(Win32::WritePrivateProfileString(u"Input", u"Invert", u"1", file.c_str()));
    // The changed line is written anew as "Height=720": the file's spelling of the key stays, the
    // blanks around the equals sign go. A section not found, here [Input], is added at the end.
    EXPECT_EQ(dir.ReadBytes("settings.ini"),
              "[Video]\nWidth = 1920\nHeight=720\nFullscreen = 1\n\n[Audio]\n"
              "MasterVolume = 0.75\nDevice = \"Default Output\"\nMuted=0\n\n[Empty]\n\n[Input]\nInvert=1\n");
}

TEST(Win32ProfileStrings, WritesCreateTheFileAndKeepUtf16Files)
{
    QmTest::ScratchFolder dir;
    const std::u16string fresh = Win32::FromUtf8(dir / "new.ini");
    ASSERT_TRUE(Win32::WritePrivateProfileString(u"LogTypes", u"Script", u"1", fresh.c_str()));
    // A new file has no line breaks to follow and gets CR LF.
    EXPECT_EQ(dir.ReadBytes("new.ini"), "[LogTypes]\r\nScript=1\r\n");

    // UTF-16LE with its mark, last line without a line break.
    const std::u16string text = u"[K]\r\nA=\u00e9t\u00e9";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
    {
        // Low byte first: U+00E9 becomes E9 00. The bytes are pushed singly because a zero byte
        // would end a plain string literal.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    dir.Write("wide.ini", bytes);
    const std::u16string wide = Win32::FromUtf8(dir / "wide.ini");
    EXPECT_EQ(Get(wide, u"k", u"a"), u"\u00e9t\u00e9");
    // The last line has no line break, so one must be added before B, or both keys would run
    // together on one line.
    ASSERT_TRUE(Win32::WritePrivateProfileString(u"K", u"B", u"\u4e2d", wide.c_str()));
    const std::u16string expected = u"[K]\r\nA=\u00e9t\u00e9\r\nB=\u4e2d\r\n";
    std::string want = "\xFF\xFE";
    for (char16_t c : expected)
    {
        want.push_back(static_cast<char>(c & 0xFF));
        want.push_back(static_cast<char>(c >> 8));
    }
    EXPECT_EQ(dir.ReadBytes("wide.ini"), want);
}

TEST(Win32ProfileStrings, RefusesLineBreaksThatWouldWriteOtherKeys)
{
    QmTest::ScratchFolder dir;
    dir.Write("a.ini", "[S]\nK=1\n");
    const std::u16string file = Win32::FromUtf8(dir / "a.ini");
    // Written as given, this value would add a line of its own, "Admin=1". The same goes for
    // breaks in the key and the section name.
    EXPECT_FALSE(Win32::WritePrivateProfileString(u"S", u"K", u"2\r\nAdmin=1", file.c_str()));
    EXPECT_FALSE(Win32::WritePrivateProfileString(u"S", u"K\n[T]", u"2", file.c_str()));
    EXPECT_FALSE(Win32::WritePrivateProfileString(u"S]\nX", u"K", u"2", file.c_str()));
    EXPECT_FALSE(Win32::WritePrivateProfileString(u"S", u"", u"2", file.c_str()));
    // A refusal must leave the file untouched, byte for byte.
    EXPECT_EQ(dir.ReadBytes("a.ini"), "[S]\nK=1\n");
}

TEST(Win32ProfileStrings, TwoThreadsWritingDifferentKeysLoseNothing)
{
    QmTest::ScratchFolder dir;
    const std::u16string file = Win32::FromUtf8(dir / "shared.ini");
    constexpr int kKeys = 50;
    // Each key is stored with its own name as the value, so a mixed-up write shows as well as a
    // lost one.
    auto writer = [&](const char16_t* prefix) {
        for (int i = 0; i < kKeys; ++i)
        {
            const std::u16string key = prefix + Win32::FromUtf8(std::to_string(i));
            EXPECT_TRUE(Win32::WritePrivateProfileString(u"Keys", key.c_str(), key.c_str(), file.c_str()));
        }
    };
    // Both threads add to the same section of one file, 100 keys in all. A write based on a stale
    // copy of the file would drop the other thread's latest key.
    std::thread a(writer, u"a");
    std::thread b(writer, u"b");
    a.join();
    b.join();
    for (const char16_t* prefix : {u"a", u"b"})
        for (int i = 0; i < kKeys; ++i)
        {
            const std::u16string key = prefix + Win32::FromUtf8(std::to_string(i));
            EXPECT_EQ(Get(file, u"Keys", key.c_str()), key);
        }
}
