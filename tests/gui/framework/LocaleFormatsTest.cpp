// Play times, dates and numbers in the player's language over a locale format table and a talk
// table of month names written here; the clock is UTC (the test's environment).

#include "gui/framework/LocaleFormats.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"
#include "tools/fixtures/LocaleFormatTable.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace LocaleFormatsTestLocal
{
using QmTest::Narrow;
using QmTest::Wide;
using YDBase::YDString;
using namespace GUI::LocaleColumn;

// Answers just one setting, "Locale", and gives an empty string for any other name. A test changes
// the language by assigning locale, and sets exists to false to play a client without options,
// where the lookups use "en-us" whatever locale holds.
struct Options final : Ydrin::IClientOptions
{
    bool Exists() const override { return exists; }
    YDString GetString(const char16_t* name) const override
    {
        return YDString(name) == YDString(u"Locale") ? locale : YDString();
    }
    YDString locale;
    bool exists = true;
};

// SetUp hands this to C2DAManager as its sleep function, so a wait asked for through that hook
// returns at once.
void NoPause(uint32_t) {}

// The separators of the number cases, each pair under a locale of its own.
const std::vector<std::pair<std::u16string, std::u16string>>& NumberSeparators()
{
    // The position of a pair is part of its locale's name, and the numbers test finds a pair by
    // its thousands separator alone. A new pair therefore goes at the end and needs a first string
    // that no other pair has.
    static const std::vector<std::pair<std::u16string, std::u16string>> pairs = {
        {u",", u"."}, {u".", u","}, {u" ", u","}, {u"'", u"."}};
    return pairs;
}

std::u16string NumberLocale(size_t index)
{
    // Writes the index as a single character, so index 2 gives "sep-2". This holds for indices 0
    // to 9; a longer list of pairs would need another way to write it.
    return u"sep-" + std::u16string(1, static_cast<char16_t>(u'0' + index));
}

Fixtures::LocaleFormatTable MainTable()
{
    // The cells of each row stand in the order of table.columns, so a column added there needs a
    // cell in every row, the generated ones included. The "odd" and "percent" rows hold unknown
    // tokens, an unclosed bracket and '%' signs; "no-separators" has the columns but with empty
    // text, which is not the same as lacking them.
    Fixtures::LocaleFormatTable table;
    table.columns = {Duration, WindowsLocale, ThousandSeparator, DecimalSeparator, DatePatternA, DatePatternB};
    table.rows = {
        {u"en-us", u"[hh]:[mm]:[ss]", u"1033", u",", u".", u"[MM]/[dd]/[yyyy]",
         u"[mon] [d], [yyyy] [12h]:[mm] [AM/PM]"},
        {u"fr-fr", u"[hh] h [mm]", u"0x040C", u" ", u",", u"[d] [mon] [yyyy]", u"[dd]/[MM]/[yyyy] [24h]:[mm]"},
        {u"odd", u"[hh] [HH] [h] [ss", u"x", u",", u".", u"today", u"today"},
        {u"percent", u"%s[hh]%d%%", u"0", u",", u".", u"%s %n [d]", u"%ls"},
        {u"no-separators", u"", u"0", u"", u"", u"", u""},
    };
    // Adds "sep-0" to "sep-3", one for each separator pair, with empty patterns because the
    // numbers test reads just their separators.
    for (size_t i = 0; i < NumberSeparators().size(); ++i)
    {
        const auto& [thousands, point] = NumberSeparators()[i];
        table.rows.push_back({NumberLocale(i), u"", u"1024", thousands, point, u"", u""});
    }
    return table;
}

// A second part of the table whose rows have no date patterns and no separators.
Fixtures::LocaleFormatTable PartWithoutDates(const std::u16string& locale)
{
    // Leaving the other columns out, rather than filling them with empty text, is what makes a
    // lookup fail here and move on to the "en-us" row.
    Fixtures::LocaleFormatTable table;
    table.columns = {Duration};
    table.rows = {{locale, u"[hh]h"}};
    // This part is loaded next to MainTable in several tests. Its ids start at 100, well past the
    // count of MainTable's nine rows.
    table.firstId = 100;
    return table;
}

int64_t Stamp(int year, int month, int day, int hour, int minute)
{
    // std::tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2. timegm
    // reads the fields as UTC, and the seconds stay 0 from the initialiser. The expected texts
    // match only while the local clock is UTC too.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return static_cast<int64_t>(timegm(&fields));
}

// Sets up the globals that the formatting functions read: the app services, the talk table and,
// once a test calls UseTables, the rules. The fixture owns the objects and the globals merely
// point at them, so TearDown has to detach them before the members are destroyed.
class LocaleFormats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        C2DAManager::SetSleepFunction(&NoPause);
        // The old services are kept whole and only options is replaced in the copy, so TearDown
        // can put back exactly what was registered before.
        previousServices = Ydrin::GetAppServices();
        Ydrin::AppServices services = previousServices;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        // The services hold a pointer to options, so a test can assign a new locale later without
        // registering again.
        options.locale = Wide("en-us");

        // Twelve consecutive ids hold the months from January to December, and the next two the
        // morning and afternoon markers. June and the morning marker contain '%' sequences on
        // purpose: they come out unchanged only if the names are never used as a format string.
        std::vector<std::pair<uint32_t, std::u16string>> strings = {
            {336947, u"January"}, {336948, u"February"}, {336949, u"March"}, {336950, u"April"},
            {336951, u"May"},     {336952, u"Ju%sne%n"}, {336953, u"July"},  {336954, u"August"},
            {336955, u"September"}, {336956, u"October"}, {336957, u"November"}, {336958, u"December"},
            {336959, u"%s.m."},   {336960, u"pm"}};
        folder.Add("core_en-us.tlk", TlkTest::AsString(TlkTest::Write(strings, 31)));
        ASSERT_TRUE(talkTables.Load(YDString(u"core")));
        CTlkTable::SetInstance(&talkTables);
    }

    void TearDown() override
    {
        // The instance is cleared before its table is unloaded, and the rules instance before the
        // unique_ptr frees the object, so neither global is left pointing at something gone.
        CTlkTable::SetInstance(nullptr);
        talkTables.UnloadByName(YDString(u"core"));
        CRules::SetInstance(nullptr);
        Ydrin::RegisterAppServices(previousServices);
        C2DAManager::SetSleepFunction(nullptr);
    }

    // Table 162 made of the given parts, each a GDA file of the worksheet.
    void UseTables(const std::vector<Fixtures::LocaleFormatTable>& parts)
    {
        using namespace GdaTest;
        // The master table has a single row, which ties the id of the locale format table to a
        // worksheet name. The parts are then files whose names begin with that worksheet name.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        // A worksheet name of each call's own: the parts of an earlier call stay in the folder.
        const std::string worksheet = "localeformats" + std::to_string(generation) + "_";
        master.rows = {{I(GUI::LocaleFormatTableId), S(QmTest::Text(Wide(worksheet)))}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        // The first call of a test writes "localeformats0_0.gda", "localeformats0_1.gda" and so
        // on; the second call starts at "localeformats1_0.gda".
        for (size_t i = 0; i < parts.size(); ++i)
            folder.Add(worksheet + std::to_string(i) + ".gda", AsString(Fixtures::WriteLocaleFormatTable(parts[i])));
        ++generation;
        // Assigning a new CRules destroys the one of an earlier call, so the global lets go of it
        // first. The new object becomes the instance only after its tables are loaded.
        CRules::SetInstance(nullptr);
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        CRules::SetInstance(rules.get());
    }

    std::string DurationOf(int32_t seconds, const char* before = "")
    {
        // The text in before matters only when no pattern is found: FormatDuration then fills the
        // tokens already in its output. With a pattern, that text is replaced.
        YDString out = Wide(before);
        GUI::FormatDuration(seconds, out);
        return Narrow(out);
    }

    std::string Date(int64_t time, const char* pattern)
    {
        // FormatDateTime works in place: the string goes in as the pattern and comes out as the
        // text. A failure is reported with the pattern, and the test carries on.
        YDString text = Wide(pattern);
        EXPECT_TRUE(GUI::FormatDateTime(time, text)) << pattern;
        return Narrow(text);
    }

    // Declared first and so destroyed last, after the tables that were loaded from its files.
    QmTest::ScriptFolder folder;
    CTlkTable talkTables;
    std::unique_ptr<CRules> rules;
    Options options;
    Ydrin::AppServices previousServices;
    // Counts the UseTables calls of one test and goes into the worksheet name.
    int generation = 0;
};
}

using namespace LocaleFormatsTestLocal;

TEST_F(LocaleFormats, LookupsMatchTheLocaleExactlyAndFallBackToEnUs)
{
    YDString out = Wide("kept");
    // UseTables has not run yet, so there is no CRules instance. Both lookups must return false
    // and leave the output as it was.
    EXPECT_FALSE(GUI::LookupLocaleFormat(Wide("en-us"), Duration, out)) << "no rules object";
    EXPECT_FALSE(GUI::GetLocaleFormat(Duration, out));
    EXPECT_EQ(Narrow(out), "kept");

    UseTables({MainTable(), PartWithoutDates(u"de-de")});
    EXPECT_TRUE(GUI::LookupLocaleFormat(Wide("fr-fr"), Duration, out));
    EXPECT_EQ(Narrow(out), "[hh] h [mm]");
    out = Wide("kept");
    EXPECT_FALSE(GUI::LookupLocaleFormat(Wide("FR-FR"), Duration, out)) << "the code's case counts";
    EXPECT_FALSE(GUI::LookupLocaleFormat(Wide("de-de"), DatePatternA, out)) << "a row without the column";
    EXPECT_FALSE(GUI::LookupLocaleFormat(Wide("en-us"), 0x12345678u, out)) << "a column no row has";
    EXPECT_EQ(Narrow(out), "kept");

    // The fallback works per column: "de-de" has its own duration but takes its date pattern from
    // "en-us". "FR-FR" differs from the row's name in case, so it counts as unknown and gets the
    // "en-us" duration.
    const struct
    {
        const char* locale;
        bool optionsExist;
        uint32_t column;
        const char* expected;
    } cases[] = {
        {"fr-fr", true, DatePatternA, "[d] [mon] [yyyy]"},
        {"de-de", true, Duration, "[hh]h"},
        {"de-de", true, DatePatternA, "[MM]/[dd]/[yyyy]"},
        {"FR-FR", true, Duration, "[hh]:[mm]:[ss]"},
        {"xx-xx", true, Duration, "[hh]:[mm]:[ss]"},
        {"fr-fr", false, Duration, "[hh]:[mm]:[ss]"},
    };
    for (const auto& c : cases)
    {
        options.locale = Wide(c.locale);
        options.exists = c.optionsExist;
        YDString found;
        EXPECT_TRUE(GUI::GetLocaleFormat(c.column, found)) << c.locale;
        EXPECT_EQ(Narrow(found), c.expected) << c.locale << (c.optionsExist ? "" : " without options");
    }
    // The last case switched the options off; without this the next lookups would not read the
    // locale at all.
    options.exists = true;

    // A table whose "en-us" row lacks the column leaves nothing to fall back to.
    UseTables({PartWithoutDates(u"en-us")});
    options.locale = Wide("fr-fr");
    out = Wide("kept");
    EXPECT_FALSE(GUI::GetLocaleFormat(DatePatternA, out));
    EXPECT_EQ(Narrow(out), "kept");
}

TEST_F(LocaleFormats, DurationsFillTheLocalesPattern)
{
    UseTables({MainTable()});
    // Hours are written without padding and may pass two digits, while minutes and seconds take
    // two. 3725 is 1 hour, 2 minutes and 5 seconds; the largest int32_t, 2147483647, is 596523
    // hours with 847 seconds left, which is 14:07. Negative times count as 0.
    const struct
    {
        const char* locale;
        int32_t seconds;
        const char* expected;
    } cases[] = {
        {"en-us", 0, "0:00:00"},
        {"en-us", -3725, "0:00:00"},
        {"en-us", 59, "0:00:59"},
        {"en-us", 3725, "1:02:05"},
        {"en-us", 36000, "10:00:00"},
        {"en-us", 360000 + 61, "100:01:01"},
        {"en-us", std::numeric_limits<int32_t>::max(), "596523:14:07"},
        {"fr-fr", 3725, "1 h 02"},
        {"xx-xx", 3725, "1:02:05"},
        // Unknown and unfinished tokens stay; a '%' is text.
        {"odd", 3725, "1 [HH] [h] [ss"},
        {"percent", 7200, "%s2%d%%"},
    };
    for (const auto& c : cases)
    {
        options.locale = Wide(c.locale);
        EXPECT_EQ(DurationOf(c.seconds), c.expected) << c.locale << " " << c.seconds;
    }
}

TEST_F(LocaleFormats, DurationsWithoutAPatternFillWhatTheOutputHeld)
{
    // No table is loaded at this point, so the tokens in the output itself are filled, and text
    // without tokens stays as it is.
    EXPECT_EQ(DurationOf(3725, "[mm]m [ss]s"), "02m 05s");
    EXPECT_EQ(DurationOf(3725, "no tokens"), "no tokens");
    UseTables({MainTable()});
    // This row has a duration column with empty text. The lookup succeeds, so the empty pattern
    // replaces "[hh]" instead of letting it be filled.
    options.locale = Wide("no-separators");
    EXPECT_EQ(DurationOf(3725, "[hh]"), "") << "an empty pattern is a pattern";
}

TEST_F(LocaleFormats, DatesFillEveryTokenFromTheLocalTime)
{
    // The times sit on the edges: five past midnight must read 12 on the 12-hour clock, noon must
    // read 12 with the afternoon marker, and 13:07 must read 1. The first of March also sets off
    // the French "1er".
    const int64_t firstOfMarch = Stamp(2026, 3, 1, 0, 5);
    const int64_t secondOfMarch = Stamp(2026, 3, 2, 12, 0);
    const int64_t afternoon = Stamp(2026, 3, 2, 13, 7);
    const int64_t morning = Stamp(2026, 11, 30, 7, 5);
    const int64_t june = Stamp(1999, 6, 9, 23, 59);
    // The patterns are passed in directly, so no format table is needed. "1er" replaces only [d],
    // and only on the first day; [dd] stays "01". Unlike the table lookups, this check of the
    // locale ignores case. [24h] is not padded, so 7:05 has one hour digit.
    const struct
    {
        const char* locale;
        int64_t time;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"fr-fr", firstOfMarch, "[d] [mon] [yyyy]", "1er March 2026"},
        {"FR-fr", firstOfMarch, "[d] [mon] [yyyy]", "1er March 2026"},
        {"fr-FR", firstOfMarch, "[dd] [d]", "01 1er"},
        {"fr-fr", secondOfMarch, "[d] [mon] [yyyy]", "2 March 2026"},
        {"en-us", firstOfMarch, "[d] [mon] [yyyy]", "1 March 2026"},
        {"en-us", firstOfMarch, "[12h]:[mm] [AM/PM]", "12:05 %s.m."},
        {"en-us", secondOfMarch, "[12h]:[mm] [AM/PM]", "12:00 pm"},
        {"en-us", afternoon, "[12h]:[mm] [AM/PM] [24h]", "1:07 pm 13"},
        {"en-us", morning, "[24h]:[mm]", "7:05"},
        {"en-us", morning, "[dd].[MM].[yyyy] [d]/[M]", "30.11.2026 30/11"},
        {"en-us", secondOfMarch, "[dd].[MM] [M]/[d]", "02.03 3/2"},
        {"en-us", secondOfMarch, "[d]-[d]-[MM]-[MM]", "2-2-03-03"},
        {"en-us", secondOfMarch, "saved today", "saved today"},
        {"en-us", secondOfMarch, "[D] [yy] [mon", "[D] [yy] [mon"},
        // '%' is text wherever it stands: the pattern, a month name, a marker.
        {"en-us", june, "%s %n %d%% [mon] [d]", "%s %n %d%% Ju%sne%n 9"},
        {"en-us", june, "[24h]:[mm] [AM/PM]%ls", "23:59 pm%ls"},
        {"en-us", 0, "[yyyy]-[MM]-[dd] [24h]:[mm]", "1970-01-01 0:00"},
    };
    for (const auto& c : cases)
    {
        options.locale = Wide(c.locale);
        EXPECT_EQ(Date(c.time, c.pattern), c.expected) << c.locale << " " << c.pattern;
    }

    // Without a talk table the names are empty; the rest is filled.
    CTlkTable::SetInstance(nullptr);
    // The space between the two tokens remains after the empty month name, hence " 2".
    EXPECT_EQ(Date(secondOfMarch, "[mon] [d]"), " 2");
}

TEST_F(LocaleFormats, TimesOutsideTheLocalClocksRangeLeaveThePatternAndFail)
{
    // One second and one year before 1970, then both ends of int64_t. Each must fail without a
    // token being filled, so a caller never sees a half-written date.
    for (const int64_t time : {int64_t{-1}, int64_t{-86400} * 365, std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max()})
    {
        YDString text = Wide("[dd]/[MM]/[yyyy]");
        EXPECT_FALSE(GUI::FormatDateTime(time, text)) << time;
        EXPECT_EQ(Narrow(text), "[dd]/[MM]/[yyyy]") << time;
    }
}

TEST_F(LocaleFormats, NumbersMatchTheDecimalModulesHalfUpRounding)
{
    UseTables({MainTable()});
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/locale/numbers.txt");
    ASSERT_TRUE(in) << "tests/data/locale/numbers.txt (tests/data/locale/make_numbers.py writes it)";
    std::string line;
    size_t cases = 0;
    while (std::getline(in, line))
    {
        // The tab-separated fields are the number, the count of fraction digits, the thousands
        // separator, the decimal separator and the expected text, where "!" means the number must
        // be refused.
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << line;
        size_t locale = 0;
        // Turns the separator in the file into the index of its pair, which names the locale to
        // select. The decimal separator is then checked against the same pair, so a file that
        // disagrees with the table stops the test here.
        while (locale < NumberSeparators().size() &&
               Narrow(YDString(NumberSeparators()[locale].first.c_str())) != fields[2])
            ++locale;
        ASSERT_LT(locale, NumberSeparators().size()) << line;
        ASSERT_EQ(Narrow(YDString(NumberSeparators()[locale].second.c_str())), fields[3]) << line;
        options.locale = YDString(NumberLocale(locale).c_str());

        YDString out = Wide("kept");
        const uint32_t digits = static_cast<uint32_t>(std::stoul(fields[1]));
        const bool formatted = GUI::FormatLocaleNumber(Wide(fields[0]), out, digits);
        // A refusal must also leave the output alone, which is why out starts as "kept" for every
        // line.
        if (fields[4] == "!")
        {
            EXPECT_FALSE(formatted) << line;
            EXPECT_EQ(Narrow(out), "kept") << line;
        }
        else
        {
            EXPECT_TRUE(formatted) << line;
            EXPECT_EQ(Narrow(out), fields[4]) << line;
        }
        ++cases;
    }
    // The exact count catches a shortened or empty file, which would otherwise pass with few or no
    // checks. It has to change along with the file.
    EXPECT_EQ(cases, 423u);
}

TEST_F(LocaleFormats, NumbersFormatInPlaceAndRefuseWhatTheyCannotWrite)
{
    UseTables({MainTable()});
    options.locale = Wide("fr-fr");
    // Input and output are the same string, so the formatter must not overwrite digits it has yet
    // to read.
    YDString number = Wide("-1234567.891");
    EXPECT_TRUE(GUI::FormatLocaleNumber(number, number, 2));
    EXPECT_EQ(Narrow(number), "-1 234 567,89");

    YDString out = Wide("kept");
    // Nine fraction digits is the most allowed, and missing ones are filled with zeros. Ten is
    // refused.
    EXPECT_TRUE(GUI::FormatLocaleNumber(Wide("0.5"), out, 9));
    EXPECT_EQ(Narrow(out), "0,500000000");
    out = Wide("kept");
    EXPECT_FALSE(GUI::FormatLocaleNumber(Wide("0.5"), out, 10)) << "more than 9 fraction digits";
    EXPECT_EQ(Narrow(out), "kept");

    // Separators of the fallback row, and none at all: the caller keeps its text.
    options.locale = Wide("xx-xx");
    EXPECT_TRUE(GUI::FormatLocaleNumber(Wide("1234.5"), out, 1));
    EXPECT_EQ(Narrow(out), "1,234.5");
    options.locale = Wide("no-separators");
    out = Wide("kept");
    EXPECT_FALSE(GUI::FormatLocaleNumber(Wide("1234.5"), out, 1));
    EXPECT_EQ(Narrow(out), "kept");
    CRules::SetInstance(nullptr);
    EXPECT_FALSE(GUI::FormatLocaleNumber(Wide("1234.5"), out, 1)) << "no table, no separators";
    EXPECT_EQ(Narrow(out), "kept");

    // The formatter's buffer holds 255 characters.
    CRules::SetInstance(rules.get());
    options.locale = Wide("en-us");
    // 190 digits need 63 separators, 253 characters in all, which fits. 200 digits need 66, making
    // 266, which does not, and the output keeps its earlier 253 characters.
    EXPECT_TRUE(GUI::FormatLocaleNumber(Wide(std::string(190, '9')), out, 0));
    EXPECT_EQ(out.Length(), 190u + 63u);
    EXPECT_FALSE(GUI::FormatLocaleNumber(Wide(std::string(200, '9')), out, 0));
    EXPECT_EQ(out.Length(), 190u + 63u);
}

TEST_F(LocaleFormats, LocaleDatesUseTheirPatternOrLeaveTheOutput)
{
    UseTables({MainTable(), PartWithoutDates(u"de-de")});
    const int64_t time = Stamp(2026, 3, 1, 15, 30);
    YDString out;
    options.locale = Wide("fr-fr");
    EXPECT_TRUE(GUI::FormatLocaleDateA(time, out));
    EXPECT_EQ(Narrow(out), "1er March 2026");
    // FormatLocaleDateB is called without a result to check, so its failures further down show
    // only in the output staying unchanged.
    GUI::FormatLocaleDateB(time, out);
    EXPECT_EQ(Narrow(out), "01/03/2026 15:30");
    options.locale = Wide("de-de");
    EXPECT_TRUE(GUI::FormatLocaleDateA(time, out)) << "the row lacks the pattern: en-us's";
    EXPECT_EQ(Narrow(out), "03/01/2026");
    GUI::FormatLocaleDateB(time, out);
    EXPECT_EQ(Narrow(out), "March 1, 2026 3:30 pm");

    out = Wide("kept");
    EXPECT_FALSE(GUI::FormatLocaleDateA(-60, out)) << "before 1970";
    GUI::FormatLocaleDateB(-60, out);
    EXPECT_EQ(Narrow(out), "kept");

    // The locale is still "de-de", which now has no row, and the "en-us" row has no date patterns
    // either. Both functions must leave "kept" in place.
    UseTables({PartWithoutDates(u"en-us")});
    EXPECT_FALSE(GUI::FormatLocaleDateA(time, out));
    GUI::FormatLocaleDateB(time, out);
    EXPECT_EQ(Narrow(out), "kept");
}

TEST_F(LocaleFormats, TheSaveListsTextsComeFromTheCampaignsTable)
{
    GUI::LocaleSaveLoadTexts texts;
    // The hour of 9 tells the two date paths apart: the plain date pads it to "09:05", while the
    // table's pattern gives "9:05".
    const int64_t time = Stamp(2026, 12, 19, 9, 5);
    // Without a table: the plain pattern's tokens, and the lists' plain date.
    EXPECT_EQ(Narrow(texts.DurationText(3725)), "1:02:05");
    EXPECT_EQ(Narrow(texts.DateText(time)), "2026-12-19 09:05");

    UseTables({Fixtures::CampaignLocaleFormats()});
    EXPECT_EQ(Narrow(texts.DurationText(3725)), "1h02");
    EXPECT_EQ(Narrow(texts.DurationText(0)), "0h00");
    EXPECT_EQ(Narrow(texts.DateText(time)), "2026-12-19 9:05");
    // A negative time gives an empty text here, not the unfilled pattern that FormatDateTime
    // leaves behind.
    EXPECT_EQ(Narrow(texts.DateText(-5)), "") << "a time the pattern cannot take";
}
