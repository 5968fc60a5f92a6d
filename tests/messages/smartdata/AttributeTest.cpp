/*
 * Checks attributes from the outside: values go in through SetValue, FromString, CopyFrom or
 * assignment and come out through Value, ToString and AsFloat. A recording observer on an
 * attribute's observable counts notifications, which shows whether a write was taken as a change.
 * The counts add up over a test, so the order of the writes decides the numbers expected later.
 * Further tests put bound, callback or deferred storage behind an attribute, and pin down what
 * null and leaf attributes answer to member calls. The locale test works in a forked child that
 * reports through its exit status.
 */
#include "SmartDataFixtures.h"
#include "tests/support/TextOf.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace SmartData;
using SmartDataTest::RecordingObserver;
using YDBase::YDString;

namespace
{
using QmTest::Narrow;

template <class A>
std::string TextOf(A& attribute)
{
    return Narrow(attribute.ToString());
}
}

TEST(SmartDataAttribute, SetValueNotifiesOnlyOnChangeWithTheAttributeAsSource)
{
    IntAttribute value(5);
    RecordingObserver first, second;
    first.Watch(value.GetObservable());
    second.Watch(value.GetObservable());

    value.SetValue(5);
    EXPECT_TRUE(first.sources.empty());

    value.SetValue(6);
    ASSERT_EQ(first.sources.size(), 1u);
    // The source is the attribute itself, not the observable it hands out.
    EXPECT_EQ(first.sources[0], &value);
    EXPECT_EQ(second.sources.size(), 1u);
    EXPECT_EQ(value.Value(), 6);
}

TEST(SmartDataAttribute, NaNAlwaysDiffers)
{
    FloatAttribute value(std::numeric_limits<float>::quiet_NaN());
    RecordingObserver observer;
    observer.Watch(value.GetObservable());
    // NaN compares unequal even to itself, so storing it again counts as a change: two writes, two
    // notifications.
    value.SetValue(std::numeric_limits<float>::quiet_NaN());
    value.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(observer.sources.size(), 2u);
}

TEST(SmartDataAttribute, NumberTextForms)
{
    struct Case
    {
        const char16_t* text;
        int32_t before;
        int32_t after;
        bool notifies;
    };
    // Leading white space and a sign are accepted and reading stops at the first character that
    // does not fit, so "+8 9" gives 8. Text without a number, or with one out of range, leaves the
    // 7 alone. "7" is read but changes nothing, so it does not notify.
    const Case cases[] = {
        {u"42", 7, 42, true},   {u"  -13xyz", 7, -13, true},     {u"abc", 7, 7, false},
        {u"", 7, 7, false},     {u"7", 7, 7, false},             {u"99999999999", 7, 7, false},
        {u"+8 9", 7, 8, true},  {u"\t\n12", 7, 12, true},
    };
    for (const Case& c : cases)
    {
        IntAttribute value(c.before);
        RecordingObserver observer;
        observer.Watch(value.GetObservable());
        value.FromString(YDString(c.text));
        EXPECT_EQ(value.Value(), c.after) << Narrow(YDString(c.text));
        EXPECT_EQ(observer.sources.size(), c.notifies ? 1u : 0u) << Narrow(YDString(c.text));
    }

    // Written as a sum because 2147483648 does not fit an int, so negating that literal would give
    // a wider type.
    IntAttribute negative(-2147483647 - 1);
    EXPECT_EQ(TextOf(negative), "-2147483648");
    UCharAttribute byte(200);
    EXPECT_EQ(TextOf(byte), "200");
    // 300 is past the maximum of 255. It is refused, neither clamped to 255 nor wrapped to 44.
    byte.FromString(YDString(u"300"));
    EXPECT_EQ(byte.Value(), 200);
    byte.FromString(YDString(u"17"));
    EXPECT_EQ(byte.Value(), 17);
    UShortAttribute word(1);
    word.FromString(YDString(u"65535"));
    EXPECT_EQ(word.Value(), 65535);
    // One past the maximum: wrapping would give 0, but the old value stays.
    word.FromString(YDString(u"65536"));
    EXPECT_EQ(word.Value(), 65535);
    ShortAttribute half(0);
    half.FromString(YDString(u"-32768"));
    EXPECT_EQ(TextOf(half), "-32768");
    UIntAttribute id(0);
    id.FromString(YDString(u"4294967295"));
    EXPECT_EQ(TextOf(id), "4294967295");
    // Read as a signed number these bits would give -1. A float cannot hold 4294967295 exactly, so
    // both sides round to 4294967296.
    EXPECT_FLOAT_EQ(id.AsFloat(), 4294967295.0f);
}

TEST(SmartDataAttribute, BoolAndFloatTextForms)
{
    BoolAttribute flag(false);
    EXPECT_EQ(TextOf(flag), "0");
    EXPECT_FLOAT_EQ(flag.AsFloat(), 0.0f);
    flag.FromString(YDString(u"1"));
    EXPECT_TRUE(flag.Value());
    EXPECT_EQ(TextOf(flag), "1");
    EXPECT_FLOAT_EQ(flag.AsFloat(), 1.0f);
    // The flag is already true here, so the loop shows only that none of these texts clears it,
    // not which of them are read as true.
    for (const char16_t* text : {u"2", u"true", u"", u"x"})
    {
        flag.FromString(YDString(text));
        EXPECT_TRUE(flag.Value()) << Narrow(YDString(text));
    }
    flag.FromString(YDString(u" 0"));
    EXPECT_FALSE(flag.Value());

    struct Written
    {
        float value;
        const char* text;
    };
    // Six significant digits with trailing zeros dropped. An exponent appears once the number
    // needs more than six digits before the point, so 1234567 becomes 1.23457e+06, while -0.0001
    // is still written out.
    for (const Written& w : {Written{0.123456789f, "0.123457"}, Written{2.5f, "2.5"}, Written{100.0f, "100"},
                             Written{1e10f, "1e+10"}, Written{-0.0001f, "-0.0001"}, Written{1234567.0f, "1.23457e+06"}})
    {
        FloatAttribute value(w.value);
        EXPECT_EQ(TextOf(value), w.text);
    }

    FloatAttribute value(1.0f);
    value.FromString(YDString(u" 2.5rest"));
    EXPECT_FLOAT_EQ(value.Value(), 2.5f);
    // Too large even for a double: the old value stays instead of becoming infinity.
    value.FromString(YDString(u"1e400"));
    EXPECT_FLOAT_EQ(value.Value(), 2.5f);
    value.FromString(YDString(u"nope"));
    EXPECT_FLOAT_EQ(value.Value(), 2.5f);
    value.FromString(YDString(u"-3e-2"));
    EXPECT_FLOAT_EQ(value.Value(), -0.03f);
}

// Number text must not follow the user's numeric locale: a decimal-comma locale changes nothing.
// The locale is switched in a child process, which keeps this process's locale (and the C
// library's cached locale path) untouched.
TEST(SmartDataAttribute, TextFormsIgnoreADecimalCommaLocale)
{
    QmTest::ScratchFolder scratch;
    const std::string command = "localedef -i de_DE -f UTF-8 " + scratch.Path() + "/de_DE.utf8 >/dev/null 2>&1";
    // A missing tool or locale source says nothing about the attributes, so the test is skipped,
    // not failed.
    if (scratch.Path().empty() || std::system(command.c_str()) != 0)
        GTEST_SKIP() << "could not build a decimal-comma locale with localedef";

    // Exit codes of the child. The failures count on from NotActive: 11 for a float written, 12
    // for a float read, 13 for an int written.
    enum Outcome
    {
        Same = 0,
        NotActive = 10,
        FloatWritten,
        FloatRead,
        IntWritten,
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which keeps it from returning into gtest and from running
    // exit handlers or flushing output buffers inherited from the parent.
    if (child == 0)
    {
        ::setenv("LOCPATH", scratch.Path().c_str(), 1);
        // The C library looks at LOCPATH while it loads a locale, so the variable has to be set
        // before this call.
        if (!std::setlocale(LC_ALL, "de_DE.utf8"))
            ::_exit(NotActive);
        // Covers the C++ side too: streams created from here on take this locale by default.
        std::locale::global(std::locale("de_DE.utf8"));
        char probe[16];
        // Proves that the decimal comma is in force. Without it the checks below would pass and
        // show nothing.
        std::snprintf(probe, sizeof(probe), "%.1f", 2.5);
        if (std::string(probe) != "2,5")
            ::_exit(NotActive);
        FloatAttribute value(0.123456789f);
        if (TextOf(value) != "0.123457")
            ::_exit(FloatWritten);
        value.FromString(YDString(u"2.5"));
        // 2.5 is exact in binary, so a plain comparison will do. A reader that expected a comma
        // would stop at the point and return 2.
        if (value.Value() != 2.5f)
            ::_exit(FloatRead);
        // Four digits, because this locale can also group thousands, which would turn the text
        // into "1.234".
        IntAttribute number(0);
        number.FromString(YDString(u"1234"));
        if (TextOf(number) != "1234")
            ::_exit(IntWritten);
        ::_exit(Same);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NotActive)
        GTEST_SKIP() << "the built locale did not take effect";
    EXPECT_EQ(WEXITSTATUS(status), Same) << "10 + which check differed: float written, float read, int written";
}

TEST(SmartDataAttribute, StringsAndTalkTableStrings)
{
    StringAttribute name(YDString(u"Alpha"));
    RecordingObserver observer;
    observer.Watch(name.GetObservable());
    name.FromString(YDString(u"Alpha"));
    // Differs only in case and still counts as a change, which makes the single notification
    // below.
    name.FromString(YDString(u"alpha"));
    EXPECT_EQ(observer.sources.size(), 1u);
    EXPECT_EQ(TextOf(name), "alpha");
    EXPECT_FLOAT_EQ(name.AsFloat(), 0.0f);

    TlkStringAttribute text;
    text.FromString(YDString(u"Shown"));
    EXPECT_TRUE(text.Value().IsLiteral());
    EXPECT_EQ(TextOf(text), "Shown");
}

TEST(SmartDataAttribute, ContainerText)
{
    IntArrayAttribute list(SmartDataTest::Ints({1, 2, 3}));
    RecordingObserver observer;
    observer.Watch(list.GetObservable());
    // The list holds three elements and still has no text form.
    EXPECT_EQ(TextOf(list), "");
    // Whatever the text says, it empties the list. The first call goes from three elements to none
    // and notifies; the second finds the list already empty and stays silent.
    list.FromString(YDString(u"anything"));
    EXPECT_EQ(list.Value().Size(), 0);
    list.FromString(YDString(u"again"));
    EXPECT_EQ(observer.sources.size(), 1u);

    StringListValueAttribute values(YDBase::YDDynArray<YDString>{YDString(u"a")});
    values.FromString(YDString());
    EXPECT_TRUE(values.Value().IsEmpty());

    // Text through an object's path or an object list must not unpublish or drop objects.
    SmartDataTest::Panel panel, child;
    // Added in place before the observers attach, so it cannot show up in their counts.
    panel.children.MutableValue().Add(&child);
    RecordingObserver tableObserver, listObserver;
    tableObserver.Watch(panel.GetObservable());
    listObserver.Watch(panel.children.GetObservable());
    panel.FromString(YDString(u"x"));
    panel.children.FromString(YDString(u"x"));
    EXPECT_EQ(panel.MemberCount(), 5);
    EXPECT_EQ(panel.children.Value().Size(), 1);
    EXPECT_TRUE(tableObserver.sources.empty());
    EXPECT_TRUE(listObserver.sources.empty());

    SmartObjectAttribute pointer(&panel);
    const std::string pointerText = TextOf(pointer);
    // The text is the address in decimal. The cast matters because the SmartObject base may sit at
    // another address than the whole Panel.
    EXPECT_EQ(pointerText, std::to_string(reinterpret_cast<intptr_t>(static_cast<SmartObject*>(&panel))));
    // Text cannot redirect a pointer: even "0", the text a null pointer gives, leaves it on the
    // panel.
    pointer.FromString(YDString(u"0"));
    EXPECT_EQ(pointer.Value(), &panel);
    SmartObjectAttribute none(nullptr);
    EXPECT_EQ(TextOf(none), "0");
}

TEST(SmartDataAttribute, ArraysCompareElementsByValue)
{
    IntArrayAttribute list(SmartDataTest::Ints({1, 2}));
    RecordingObserver observer;
    observer.Watch(list.GetObservable());
    // A separate array with equal elements is no change.
    list.SetValue(SmartDataTest::Ints({1, 2}));
    EXPECT_TRUE(observer.sources.empty());
    list.SetValue(SmartDataTest::Ints({1, 3}));
    // The first of these two writes changes an element, the second only adds one; each notifies.
    list.SetValue(SmartDataTest::Ints({1, 3, 4}));
    EXPECT_EQ(observer.sources.size(), 2u);
}

TEST(SmartDataAttribute, CopyFromSameClassOnly)
{
    IntAttribute a(1), b(2);
    FloatAttribute f(3.0f);
    RecordingObserver observer;
    observer.Watch(a.GetObservable());
    EXPECT_TRUE(a.CopyFrom(b));
    EXPECT_EQ(a.Value(), 2);
    // The result tells whether the classes match, not whether the value changed: this copy
    // succeeds but brings no second notification.
    EXPECT_TRUE(a.CopyFrom(b));
    EXPECT_EQ(observer.sources.size(), 1u);
    EXPECT_FALSE(a.CopyFrom(f));
    EXPECT_FALSE(a.CopyFrom(NullAttribute::Get()));
    EXPECT_EQ(a.Value(), 2);
    EXPECT_NE(a.TypeId(), f.TypeId());
    // Type ids tell signed from unsigned, even for integers of the same width.
    EXPECT_NE(a.TypeId(), UIntAttribute(0).TypeId());
}

TEST(SmartDataAttribute, CopiesTakeTheValueButNotTheObservers)
{
    IntAttribute source(4);
    RecordingObserver observer;
    observer.Watch(source.GetObservable());
    IntAttribute copy(source);
    // The copy has no link to the source's observer, so changing it goes unheard there.
    copy.SetValue(9);
    EXPECT_TRUE(observer.sources.empty());
    source = copy;
    EXPECT_EQ(source.Value(), 9);
    source.SetValue(10);
    // The single notification comes from SetValue(10). The assignment took the value from 4 to 9
    // silently and left the observer attached.
    EXPECT_EQ(observer.sources.size(), 1u);
}

namespace
{
// Counts its Set calls, so a test can tell a write that reached it from one that was held back.
class Slider
{
public:
    float Get() { return value; }
    void Set(float v)
    {
        value = v;
        ++sets;
    }
    float value = 0.5f;
    int sets = 0;
};
}

TEST(SmartDataAttribute, ExternalAndCustomStorage)
{
    ExternalStringAttribute external;
    EXPECT_EQ(TextOf(external), "");
    // With nothing bound there is nowhere to store this, so it is dropped and does not turn up in
    // the string bound next.
    external.SetValue(YDString(u"lost"));
    YDString owned(u"owned");
    external.Bind(&owned);
    EXPECT_EQ(TextOf(external), "owned");
    external.FromString(YDString(u"changed"));
    EXPECT_EQ(owned, u"changed");

    Slider slider;
    CustomPolicyHelpers::MemberGetterFunctor<float, Slider> getter(&slider, &Slider::Get);
    CustomPolicyHelpers::MemberSetterFunctor<float, Slider> setter(&slider, &Slider::Set);
    CustomFloatAttribute custom;
    custom.SetGetter(&getter);
    custom.SetSetter(&setter);
    RecordingObserver observer;
    observer.Watch(custom.GetObservable());
    // The getter already returns 0.5, so the write counts as no change and the setter is not
    // called.
    custom.SetValue(0.5f);
    EXPECT_EQ(slider.sets, 0);
    custom.FromString(YDString(u"0.75"));
    EXPECT_EQ(slider.sets, 1);
    EXPECT_FLOAT_EQ(custom.AsFloat(), 0.75f);
    // Changed behind the attribute's back: the next read shows it, but the observer is not told,
    // so its count stays at 1.
    slider.value = 0.25f;
    EXPECT_EQ(TextOf(custom), "0.25");
    FloatAttribute other(0.25f);
    // Both hold a float, but the storage differs and with it the class, so the copy is refused.
    EXPECT_FALSE(custom.CopyFrom(other));
    EXPECT_EQ(observer.sources.size(), 1u);
}

TEST(SmartDataAttribute, DeferredStorageDerivesOnTheFirstReadAndBeforeAnObserverAttaches)
{
    struct Source
    {
        float Derive()
        {
            ++derivations;
            return value;
        }
        float value = 1.0f;
        int derivations = 0;
    } source;
    CustomPolicyHelpers::MemberGetterFunctor<float, Source> getter(&source, &Source::Derive);
    DeferredFloatAttribute deferred;
    deferred.SetGetter(&getter);

    // Marked stale many times, derived once, when read.
    for (int i = 0; i < 3; ++i)
    {
        // The rounds set 2, 3 and 4, so the one derivation at the first read must give 4.
        source.value = static_cast<float>(i + 2);
        deferred.MarkStale();
    }
    EXPECT_EQ(source.derivations, 0);
    EXPECT_EQ(TextOf(deferred), "4");
    EXPECT_FLOAT_EQ(deferred.AsFloat(), 4.0f);
    // ToString derived the value and AsFloat reused it.
    EXPECT_EQ(source.derivations, 1);

    // An observer attaching to a stale value starts from the value derived then: setting that
    // same value tells it nothing, a new one tells it once.
    source.value = 7.0f;
    deferred.MarkStale();
    RecordingObserver observer;
    // Attaching is enough to derive the 7, which clears the stale mark without a read.
    observer.Watch(deferred.GetObservable());
    EXPECT_FALSE(deferred.IsStale());
    deferred.SetValue(7.0f);
    EXPECT_TRUE(observer.sources.empty());
    deferred.SetValue(8.0f);
    ASSERT_EQ(observer.sources.size(), 1u);
    EXPECT_FLOAT_EQ(deferred.AsFloat(), 8.0f);

    // Without a getter nothing can be derived, so the value is never stale.
    DeferredFloatAttribute orphan;
    orphan.MarkStale();
    EXPECT_FALSE(orphan.IsStale());
    EXPECT_FLOAT_EQ(orphan.AsFloat(), 0.0f);
}

TEST(SmartDataAttribute, NullAttributeIsInert)
{
    NullAttribute& null = NullAttribute::Get();
    EXPECT_EQ(Narrow(null.ToString()), "NULL ()");
    // A member lookup returns the null attribute itself, so chained lookups end here and never at
    // a null pointer.
    EXPECT_EQ(null.GetMember(5), &null);
    EXPECT_FALSE(null.HasMember(0));
    EXPECT_EQ(null.GetObservable(), nullptr);
    EXPECT_EQ(null.TypeId(), nullptr);
    EXPECT_EQ(null.CreateMemberIterator(), nullptr);
    EXPECT_EQ(null.AsSmartObject(), nullptr);
    // The instance is shared, so text written to it must leave no trace for other users.
    null.FromString(YDString(u"1"));
    EXPECT_EQ(Narrow(null.ToString()), "NULL ()");
}

TEST(SmartDataAttribute, LeafLookupHasNoMembersButStillNotifies)
{
    IntAttribute value(1);
    RecordingObserver observer;
    observer.Watch(value.GetObservable());
    IntAttribute member(2);
    // The leaf notifies once for this call and once for the removal, hence two in all.
    value.AddMember(7, &member);
    value.RemoveMember(7);
    EXPECT_EQ(observer.sources.size(), 2u);
    EXPECT_TRUE(IsNull(value.GetMember(7)));
    EXPECT_FALSE(value.HasMember(7));
    // An unknown name gives id 0, not an error.
    EXPECT_EQ(value.MemberIdFromName(YDString(u"7")), 0u);
    EXPECT_TRUE(value.GetMemberName(7).IsEmpty());
    EXPECT_EQ(value.MemberCount(), 0);
    // No iterator at all, not an empty one, so callers have to check for null before they loop.
    EXPECT_EQ(value.CreateMemberIterator(), nullptr);
    EXPECT_EQ(value.AsSmartObject(), nullptr);
}
