/*
 * Checks the table that maps category names to folders, the expansion of "NAME:rest" paths that
 * looks names up in it, and the separate test for a single safe path component. Category names
 * match exactly, case included, while the rest of an expanded path is lower-cased.
 */
#include "base/files/PathCategories.h"

#include <gtest/gtest.h>

using YDBase::YDString;

TEST(PathCategories, AddRemoveAndLookUp)
{
    PathCategories categories;
    EXPECT_TRUE(categories.Add(YDString(u"OVERRIDE"), YDString(u"C:\\game\\override\\")));
    EXPECT_FALSE(categories.Add(YDString(u"OVERRIDE"), YDString(u"elsewhere\\")));
    EXPECT_FALSE(categories.Add(YDString(), YDString(u"x\\")));
    EXPECT_TRUE(categories.Add(YDString(u"override"), YDString(u"lower\\"))); // names are exact
    // Still the first folder, so the refused second Add changed nothing.
    EXPECT_EQ(categories.GetFolder(YDString(u"OVERRIDE")), u"C:\\game\\override\\");
    EXPECT_EQ(categories.GetFolder(YDString(u"Missing")), u"");
    EXPECT_EQ(categories.GetFolder(YDString()), u"");
    EXPECT_FALSE(categories.Remove(YDString(u"Missing")));
    EXPECT_FALSE(categories.Remove(YDString()));
    EXPECT_TRUE(categories.Remove(YDString(u"override")));
    EXPECT_EQ(categories.Count(), 1);
}

TEST(PathCategories, ExpandPath)
{
    PathCategories categories;
    categories.Add(YDString(u"WRITE_OVERRIDE"), YDString(u"/home/u/Quellmoor/override\\"));
    categories.Add(YDString(u"LOGS"), YDString(u"/home/u/Quellmoor/Logs\\"));
    struct Case
    {
        const char16_t* path;
        const char16_t* expanded;
    };
    const Case cases[] = {
        {u"", u""},
        {u"No\\Colon.TXT", u"No\\Colon.TXT"},
        {u"LOGS:Capture\\Frame.PNG", u"/home/u/Quellmoor/Logs\\capture\\frame.png"},
        {u"WRITE_OVERRIDE:", u"/home/u/Quellmoor/override\\"},
        // An unknown prefix, a drive letter for one, stays in front of a lower-cased rest.
        {u"C:\\Games\\QM\\Data.ERF", u"C:\\games\\qm\\data.erf"},
        {u"logs:X", u"logs:x"},
        {u"LOGS:a:B", u"/home/u/Quellmoor/Logs\\a:b"},
        {u"LOGS:\u00c9T\u00c9", u"/home/u/Quellmoor/Logs\\\u00c9t\u00c9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categories.ExpandPath(YDString(c.path)), c.expanded);
}

TEST(PathCategories, SafePathComponents)
{
    struct Case
    {
        const char16_t* name;
        bool safe;
    };
    // Three dots are an ordinary name; only "." and ".." refer to folders.
    const Case cases[] = {
        {u"Slot 01", true},
        {u"Hero (2)", true},
        {u"caf\u00e9", true},
        {u"...", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"..\\..\\system", false},
        {u"../etc", false},
        {u"a/b", false},
        {u"C:", false},
        {u"a\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YDFileAccess::IsSafePathComponent(YDString(c.name)), c.safe);

    YDString longest;
    longest.append(YDFileAccess::kMaxPathComponentLength, u'a');
    // The limit itself is still allowed, and one character more is not.
    EXPECT_TRUE(YDFileAccess::IsSafePathComponent(longest));
    longest += u'a';
    EXPECT_FALSE(YDFileAccess::IsSafePathComponent(longest));
    // Long enough in characters, too long in bytes for one name on disk.
    YDString wide;
    wide.append(100, u'\u4e2d');
    // Each of these characters takes three bytes in UTF-8, so 100 of them make 300, above the 255
    // that common file systems allow.
    EXPECT_FALSE(YDFileAccess::IsSafePathComponent(wide));
    YDString withNul(u"ab");
    withNul.SetLength(3);
    // A name with a zero inside would be cut short by whatever reads it as a C string.
    EXPECT_FALSE(YDFileAccess::IsSafePathComponent(withNul));
}
