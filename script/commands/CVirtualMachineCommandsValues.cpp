// The engine commands on plain values: debug output, the clock and random numbers, scalar and
// vector math, conversions between the script types and string operations. Apart from the console,
// the shared random generator, the clock and the talk tables they touch no game service.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/console/Console.h"
#include "base/core/CoreServices.h"
#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "base/math/MathConstants.h"
#include "base/math/Truncate.h"
#include "base/random/Random.h"
#include "client/IScriptGameLayer.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The float generator's own state: zero at program start and never seeded, so every run of the
// program sees the same sequence. It is not saved.
uint32_t g_randomFloatState = 0;

constexpr float FeetToMeters = 0.3048f;
constexpr float YardsToMeters = 0.9144f;

// A float read as the C library reads one, from the first non-blank character; `end` is where
// the number stopped (the start when there was none).
float ScanFloat(const char16_t* text, const char16_t*& end)
{
    const char16_t* p = text;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))
        ++p;
    // A number is ASCII: the narrow copy stops at the first character that cannot be in one.
    char buffer[128];
    size_t n = 0;
    for (; n < sizeof(buffer) - 1 && p[n] > 0x20 && p[n] < 0x7F; ++n)
        buffer[n] = static_cast<char>(p[n]);
    buffer[n] = 0;
    char* stop = buffer;
    const double value = std::strtod(buffer, &stop);
    end = stop == buffer ? text : p + (stop - buffer);
    return static_cast<float>(value);
}
}

uint32_t CVirtualMachineCommands::GetRandomFloatState()
{
    return g_randomFloatState;
}

void CVirtualMachineCommands::SetRandomFloatState(uint32_t state)
{
    g_randomFloatState = state;
}

int32_t CVirtualMachineCommands::ExecuteCommandEmpty(int32_t, int32_t)
{
    return 0;
}

// The debug output and reporting commands write nothing in this build; they take their arguments
// off the stack exactly as a writing build would. So do the debug input, tutorial and cutscene
// requests that only a development build answers.
int32_t CVirtualMachineCommands::ExecuteCommandConsumeArguments(int32_t id, int32_t argumentCount)
{
    int32_t i = 0;
    float f = 0.0f;
    Math::Vector3f v;
    YDBase::YDString s;
    YDBase::YDString s2;
    ObjectArg o;
    ObjectArg o2;
    ResourceArg r;
    int32_t i2 = 0;
    int32_t i3 = 0;
    bool popped = false;
    switch (id)
    {
    case 310: popped = Pop(i); break;                            // tutorial
    case 338: popped = PopArguments(i, s); break;                // code, text
    case 339: popped = PopArguments(i, i2); break;               // x, y
    case 648: popped = Pop(o); break;                            // cutscene
    case 733: popped = PopArguments(r, i); break;                // resource, channel
    case 0: popped = PopArguments(i, i2); break;                 // value, channel
    case 1: popped = PopArguments(f, i, i2, i3); break;          // value, width, decimals, flag
    case 2: popped = PopArguments(s, i); break;                  // text, channel
    case 3: popped = PopArguments(o, i); break;                  // object, channel
    case 4: popped = PopArguments(v, i); break;                  // vector, channel
    case 81: popped = PopArguments(s, i, f); break;              // text, line, seconds
    case 82: popped = Pop(s) && (!Passed(argumentCount, 1) || Pop(s2)); break;  // text, [channel]
    case 175:                                                    // event, o1, o2, i1, i2, s1, s2, [s3]
        popped = PopArguments(i, o, o2, i2, i3, s, s2) && (!Passed(argumentCount, 7) || Pop(s));
        break;
    case 680: popped = PopArguments(s, f); break;                // name, value
    case 820: popped = PopArguments(s, s2) && (!Passed(argumentCount, 2) || Pop(i)); break;
    default: popped = Pop(s); break;                             // 130, 174, 361, 674: one text
    }
    return popped ? 0 : ErrorPop;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetLowResTimer(int32_t, int32_t)
{
    const uint32_t ticks =
        m_gameLayer ? m_gameLayer->GetTickCount() : static_cast<uint32_t>(YDBase::GetMicroseconds() / 1000);
    return Push(static_cast<int32_t>(ticks));
}

int32_t CVirtualMachineCommands::ExecuteCommandConsoleCommand(int32_t, int32_t)
{
    YDBase::YDString line;
    if (!Pop(line))
        return ErrorPop;
    // The console's result is overwritten by its next command: push it before anything else runs.
    return Push(Console::GetConsole().Execute(line, false));
}

int32_t CVirtualMachineCommands::ExecuteCommandRandom(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    if (n == 0)
        return Push(0);
    YDBase::Random* generator = YDBase::GetRandom();
    const uint32_t drawn = generator ? generator->Next() : 0;
    // The remainder is taken of n's bit pattern, so a negative n is a very large divisor.
    const uint32_t remainder = drawn % static_cast<uint32_t>(n);
    return Push(n < 0 ? static_cast<int32_t>(0u - remainder) : static_cast<int32_t>(remainder));
}

int32_t CVirtualMachineCommands::ExecuteCommandRandomFloat(int32_t, int32_t)
{
    const int32_t value = YDBase::CrtRandom::Step(g_randomFloatState);
    return Push(static_cast<float>(value) * (1.0f / 32767.0f));
}

int32_t CVirtualMachineCommands::ExecuteCommandAbs(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    // The most negative integer has no positive counterpart and comes back unchanged.
    return Push(n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n);
}

int32_t CVirtualMachineCommands::ExecuteCommandFloatFunction(int32_t id, int32_t)
{
    float x = 0.0f;
    if (!Pop(x))
        return ErrorPop;
    const double d = x;
    float result = 0.0f;
    switch (id)
    {
    case 27: result = std::fabs(x); break;
    case 28: result = static_cast<float>(std::cos(d)); break;
    case 29: result = static_cast<float>(std::sin(d)); break;
    case 30: result = static_cast<float>(std::tan(d)); break;
    case 31: result = static_cast<float>(std::acos(d)); break;
    // Scripts have always passed degrees to these two; the scaling stays for their sake.
    case 32: result = static_cast<float>(std::asin(static_cast<double>(x * Math::RadiansPerDegree))); break;
    case 33: result = static_cast<float>(std::atan(static_cast<double>(x * Math::RadiansPerDegree))); break;
    case 34: result = x > 0.0f ? static_cast<float>(std::log(d)) : 0.0f; break;
    case 36: result = x > 0.0f ? static_cast<float>(std::sqrt(d)) : 0.0f; break;
    case 61: result = x * FeetToMeters; break;
    case 62: result = x * YardsToMeters; break;
    default: break;
    }
    return Push(result);
}

int32_t CVirtualMachineCommands::ExecuteCommandPow(int32_t, int32_t)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!PopArguments(x, y))
        return ErrorPop;
    if (x == 0.0f && y < 0.0f)
        return Push(0.0f);
    return Push(static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))));
}

int32_t CVirtualMachineCommands::ExecuteCommandIsVectorEmpty(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    return Push(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandVector(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!PopArguments(v.x, v.y, v.z))
        return ErrorPop;
    return Push(v);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetVectorMagnitude(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    return Push(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetVectorNormalize(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return Push(v);
    return Push(Math::Vector3f::Normalize(v));
}

int32_t CVirtualMachineCommands::ExecuteCommandAngleToVector(int32_t, int32_t)
{
    float degrees = 0.0f;
    if (!Pop(degrees))
        return ErrorPop;
    return Push(Math::DirectionFromHeadingDegrees(degrees));
}

int32_t CVirtualMachineCommands::ExecuteCommandVectorToAngle(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    // The zero vector normalises to +x, whose heading is -90.
    return Push(Math::HeadingDegrees(Math::Vector3f::Normalize(v)));
}

int32_t CVirtualMachineCommands::ExecuteCommandIntToFloat(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    return Push(static_cast<float>(n));
}

int32_t CVirtualMachineCommands::ExecuteCommandFloatToInt(int32_t, int32_t)
{
    float x = 0.0f;
    if (!Pop(x))
        return ErrorPop;
    return Push(Math::TruncateToInt(x));
}

int32_t CVirtualMachineCommands::ExecuteCommandIntToString(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    return Push(YDBase::YDString::Formatted(u"%ld", n));
}

int32_t CVirtualMachineCommands::ExecuteCommandStringToInt(int32_t, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    return Push(s.ToInt());
}

int32_t CVirtualMachineCommands::ExecuteCommandStringToFloat(int32_t, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    return Push(s.ToFloat());
}

int32_t CVirtualMachineCommands::ExecuteCommandObjectToString(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    return Push(YDBase::YDString::Formatted(u"%d", o.id));
}

int32_t CVirtualMachineCommands::ExecuteCommandResourceToString(int32_t, int32_t)
{
    ResourceArg r;
    if (!Pop(r))
        return ErrorPop;
    return Push(r.name);
}

int32_t CVirtualMachineCommands::ExecuteCommandVectorToString(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    return Push(YDBase::YDString::Formatted(u"%f %f %f", static_cast<double>(v.x), static_cast<double>(v.y),
                                            static_cast<double>(v.z)));
}

int32_t CVirtualMachineCommands::ExecuteCommandStringToVector(int32_t, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    // Read as a scan of three floats: the first component that cannot be read ends it, and it
    // and the ones after it stay 0.
    float components[3] = {0.0f, 0.0f, 0.0f};
    const char16_t* p = s.c_str();
    for (float& c : components)
    {
        const char16_t* end = p;
        const float value = ScanFloat(p, end);
        if (end == p)
            break;
        c = value;
        p = end;
    }
    return Push(Math::Vector3f(components[0], components[1], components[2]));
}

int32_t CVirtualMachineCommands::ExecuteCommandIntToHexString(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    return Push(YDBase::YDString::Formatted(u"0x%08x", static_cast<uint32_t>(n)));
}

int32_t CVirtualMachineCommands::ExecuteCommandIntToChar(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    return Push(YDBase::YDString::Formatted(u"%ld", static_cast<int32_t>(static_cast<int8_t>(n & 0xFF))));
}

int32_t CVirtualMachineCommands::ExecuteCommandStringCase(int32_t id, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    // ASCII letters only: every other character stays as it is.
    return Push(id == 97 ? s.ToUpper() : s.ToLower());
}

// Counts and positions of the string commands are compared as unsigned numbers, so a negative one
// is larger than any string.
int32_t CVirtualMachineCommands::ExecuteCommandStringLeftRight(int32_t id, int32_t)
{
    YDBase::YDString s;
    int32_t count = 0;
    if (!PopArguments(s, count))
        return ErrorPop;
    const uint32_t n = std::min(static_cast<uint32_t>(count), s.Length());
    return Push(id == 100 ? s.Left(n) : s.Right(n));
}

int32_t CVirtualMachineCommands::ExecuteCommandInsertString(int32_t, int32_t)
{
    YDBase::YDString destination;
    YDBase::YDString text;
    int32_t position = 0;
    if (!PopArguments(destination, text, position))
        return ErrorPop;
    if (static_cast<uint32_t>(position) <= destination.Length())
        destination.Insert(static_cast<uint32_t>(position), text);
    return Push(destination);
}

int32_t CVirtualMachineCommands::ExecuteCommandSubString(int32_t, int32_t)
{
    YDBase::YDString s;
    int32_t start = 0;
    int32_t count = 0;
    if (!PopArguments(s, start, count))
        return ErrorPop;
    const uint32_t from = static_cast<uint32_t>(start);
    if (from > s.Length())
        return Push(YDBase::YDString());
    return Push(s.Mid(from, std::min(static_cast<uint32_t>(count), s.Length() - from)));
}

int32_t CVirtualMachineCommands::ExecuteCommandFindSubString(int32_t, int32_t)
{
    YDBase::YDString s;
    YDBase::YDString sub;
    int32_t start = 0;
    if (!PopArguments(s, sub, start))
        return ErrorPop;
    // The start is compared as a signed number, then searched from as an unsigned one: a negative
    // start finds nothing.
    if (start > static_cast<int32_t>(s.Length()) || start < 0)
        return Push(-1);
    return Push(s.Find(sub, static_cast<uint32_t>(start)));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetStringLength(int32_t, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    return Push(static_cast<int32_t>(s.Length()));
}

int32_t CVirtualMachineCommands::ExecuteCommandIsStringEmpty(int32_t, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    return Push(s.IsEmpty() ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetStringByStrId(int32_t, int32_t)
{
    int32_t stringId = 0;
    if (!Pop(stringId))
        return ErrorPop;
    return Push(TalkTableText(static_cast<uint32_t>(stringId)));
}
