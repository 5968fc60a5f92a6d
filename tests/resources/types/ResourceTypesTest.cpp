/*
 * Checks the functions that map type ids to extensions and back, take resource names apart and
 * judge whether a name is valid, by comparing their results with tables of expected values.
 */
#include "resources/types/ResourceTypes.h"

#include <gtest/gtest.h>

using YDBase::YDString;

TEST(ResourceTypes, ExtensionsOfTypeIds)
{
    struct Case
    {
        int32_t id;
        const char16_t* extension;
    };
    // The second row holds ids without an extension: a negative one, one past 9999, and gaps
    // between known ids, such as 15 right after 14.
    const Case cases[] = {
        {0, u"res"}, {14, u"log"}, {2017, u"2da"}, {2100, u"fx"}, {3305, u"jpg"}, {9999, u"key"},
        {2004, u""}, {-1, u""},    {15, u""},      {2074, u""},   {3030, u""},   {10000, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(YDResMan::GetExtension(c.id)), c.extension) << c.id;
    EXPECT_EQ(YDResMan::GetTypeId(YDString(u"GDA")), -1);
    // The lookup ignores case: "2DA" finds the id listed as "2da". An unknown extension gives -1.
    EXPECT_EQ(YDResMan::GetTypeId(YDString(u"2DA")), 2017);
    EXPECT_EQ(YDResMan::GetTypeId(YDString(u"fx")), 2100);
}

TEST(ResourceTypes, NamesKeysAndExtensions)
{
    // The key is the last three characters in lower case, dot included when it falls among them; a
    // shorter name is its own key.
    EXPECT_EQ(YDResMan::GetTypeKey(YDString(u"Shader.FX")), u".fx");
    EXPECT_EQ(YDResMan::GetTypeKey(YDString(u"Area01.GPU.RIM")), u"rim");
    EXPECT_EQ(YDResMan::GetTypeKey(YDString(u"ab")), u"ab");
    EXPECT_EQ(YDResMan::GetNameExtension(YDString(u"x.gpu.rim")), u"rim");
    EXPECT_EQ(YDResMan::GetNameExtension(YDString(u"noext")), u"");
    // Only the ASCII letters are lowered; the accented capital stays.
    EXPECT_EQ(YDResMan::LowerCaseName(YDString(u"\u00c9LF.UTC")), u"\u00c9lf.utc");
    EXPECT_TRUE(YDResMan::HasThreeCharExtension(YDString(u"a.dds")));
    EXPECT_FALSE(YDResMan::HasThreeCharExtension(YDString(u".dds")));
    EXPECT_FALSE(YDResMan::HasThreeCharExtension(YDString(u"ab.fx")));
}

TEST(ResourceTypes, ValidResourceNames)
{
    struct Case
    {
        const char16_t* name;
        bool singleDot;
        bool valid;
    };
    // The limit of 32 characters includes the extension. With singleDot a second dot is refused,
    // but a leading one does not count, so ".hidden.txt" passes. An empty extension after a dot is
    // accepted, a missing dot is not.
    const Case cases[] = {
        {u"My Model_(2)-a.MDL", true, true},
        {u"a.b", true, true},
        {u"area01.gpu.rim", false, true},
        {u"area01.gpu.rim", true, false},
        {u".hidden.txt", true, true},
        {u"abcdefghijklmnopqrstuvwxyz012.txt", false, false}, // 33 characters
        {u"abcdefghijklmnopqrstuvwxyz01.txt", false, true},   // 32 characters
        {u"noextension", false, false},
        {u".dds", false, false},
        {u"name.text", false, false},
        {u"a+b.txt", false, false},
        {u"trailing.", false, true},
        {u"", false, false},
        {u"caf\u00e9.txt", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YDResMan::IsValidResourceName(YDString(c.name), c.singleDot), c.valid)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}
