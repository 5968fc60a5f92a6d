// The client commands on plain values: script output, the pacing of waiting scripts, numbers,
// vectors and strings. Those that behave as an engine command are the engine handler itself, bound
// in the client table; what is here differs from the engine side.

#include "script/commands/CClientVirtualMachineCommands.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "messages/game/LogWindowMessages.h"
#include "messages/smartdata/IAttribute.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/C2DASource.h"
#include "script/commands/RulesTableCells.h"
#include "script/commands/ScriptFloatText.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/CVirtualMachineScript.h"
#include "script/vm/CVirtualMachineStack.h"
#include "script/vm/ScriptCode.h"

#include <cmath>

namespace
{
// The client scripts' own float generator: 0 at program start and never reseeded, apart from the
// engine's.
uint32_t g_clientRandomState = 0;

// The scale of a draw: the double 32769 / 2^30, so that 32767 comes out as 1.0 once rounded.
constexpr double DrawScale = 3.0518509e-05;
// Degrees to radians as the inverse trigonometric commands have always scaled their argument.
constexpr float DegreesToRadians = 0.01745328f;

// Some commands have no constant because they are what remains after the tests: lower case in the
// string command, the arctangent in the float functions, and the string-only form of the consuming
// handler.
constexpr int32_t NoOpObject = 6;
constexpr int32_t NoOpStringFloat = 37;
constexpr int32_t StringUpperCase = 85;
constexpr int32_t Sqrt = 65;
constexpr int32_t Cos = 136;
constexpr int32_t Sin = 137;
constexpr int32_t Tan = 138;
constexpr int32_t Acos = 139;
constexpr int32_t Asin = 140;

// Two families read the same tables, 55 to 60 and 99 to 104. Number 56 has no constant here, as
// reading a plain string is the default of the table handler.
constexpr int32_t Get2DAResource = 55;
constexpr int32_t Get2DAInt = 57;
constexpr int32_t Get2DAFloat = 58;
constexpr int32_t Get2DARows = 59;
constexpr int32_t Get2DAColumns = 60;
constexpr int32_t GetM2DAString = 99;
constexpr int32_t GetM2DAResource = 100;
constexpr int32_t GetM2DAInt = 101;
constexpr int32_t GetM2DAFloat = 102;
constexpr int32_t GetM2DARows = 103;
constexpr int32_t GetM2DAColumns = 104;
}

uint32_t CClientVirtualMachineCommands::GetClientRandomState()
{
    return g_clientRandomState;
}

void CClientVirtualMachineCommands::SetClientRandomState(uint32_t state)
{
    // Writing back a state read earlier makes ExecuteClientRandomFloat repeat the draws that
    // followed it. ExecuteClientRandom is not affected, since it draws from CrtRandom's own
    // sequence.
    g_clientRandomState = state;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPrint(int32_t, int32_t)
{
    YDBase::YDString text;
    int32_t channel = 0;
    if (!PopArguments(text, channel))
        return ErrorPop;
    // The channel has to be popped but does not change where the line goes. The finished line is
    // passed as an argument to a fixed format, so a percent sign in the script's text is printed
    // and not read as a conversion.
    const YDBase::YDString line = YDBase::YDString(u"Client Script Output \t") + text;
    YDBase::LogMessage("cvirtualmachinecommands", __LINE__, YDBase::LogKind::SniffTest, u"%ls", line);
    return 0;
}

// The condition is never looked at and nothing is shown: client asserts are a development aid
// whose output was never kept.
int32_t CClientVirtualMachineCommands::ExecuteClientAssert(int32_t, int32_t)
{
    int32_t condition = 0;
    YDBase::YDString message;
    return PopArguments(condition, message) ? 0 : ErrorPop;
}

// These commands have no effect, but the script has already pushed their arguments, and those must
// come off the stack or the next command would pop them as its own. Id 6 takes an object, id 37 a
// string and then a float, and the rest a string alone.
int32_t CClientVirtualMachineCommands::ExecuteClientConsume(int32_t id, int32_t)
{
    if (id == NoOpObject)
    {
        ObjectArg o;
        return Pop(o) ? 0 : ErrorPop;
    }
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    float f = 0.0f;
    return id != NoOpStringFloat || Pop(f) ? 0 : ErrorPop;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetSituationStepLimit(int32_t, int32_t)
{
    float seconds = 0.0f;
    if (!Pop(seconds))
        return ErrorPop;
    // Scripts give seconds and the limit is kept in whole milliseconds, cut off and not rounded:
    // 0.25 becomes 250 and 0.0015 becomes 1.
    SetSituationStepLimit(Math::TruncateToInt(static_cast<double>(seconds) * 1000.0));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsSituationStepAllowed(int32_t, int32_t)
{
    // The script asks the opposite question, so the answer is turned round. Only a result of
    // exactly 1 counts as reached; any other value allows the step.
    return Push(IsSituationStepLimitReached() != 1 ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetScriptName(int32_t, int32_t)
{
    const CVirtualMachine& machine = GetMachine();
    // A negative level means that no script is running, and it must not be used to look up a
    // level; the name is then empty.
    const int32_t level = machine.GetCurrentLevel();
    return Push(level >= 0 ? machine.GetLevel(level).name : YDBase::YDString());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetTickCount(int32_t, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // The world timer is only checked for being there. The number itself comes from
    // Client::GetTickCount, and without a timer the script gets 0.
    const bool clock = app && app->GetWorldTimer();
    return Push(clock ? static_cast<int32_t>(Client::GetTickCount()) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientVectorToString(int32_t, int32_t)
{
    Math::Vector3f v;
    if (!Pop(v))
        return ErrorPop;
    // Each component is written with six decimals, so (1, 2.5, 0) becomes "1.000000, 2.500000,
    // 0.000000".
    return Push(YDBase::YDString::Formatted(u"%f, %f, %f", static_cast<double>(v.x), static_cast<double>(v.y),
                                            static_cast<double>(v.z)));
}

int32_t CClientVirtualMachineCommands::ExecuteClientFloatToString(int32_t, int32_t)
{
    float x = 0.0f;
    int32_t width = 0;
    int32_t decimals = 0;
    if (!PopArguments(x, width, decimals))
        return ErrorPop;
    return Push(ScriptCommands::FormatScriptFloat(x, width, decimals));
}

int32_t CClientVirtualMachineCommands::ExecuteClientObjectToString(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    // The id is written as lower-case hexadecimal without a prefix: 255 gives "ff", and -1, the id
    // for no object, gives "ffffffff".
    return Push(YDBase::YDString::Formatted(u"%x", static_cast<uint32_t>(o.id)));
}

int32_t CClientVirtualMachineCommands::ExecuteClientStringCase(int32_t id, int32_t)
{
    YDBase::YDString s;
    if (!Pop(s))
        return ErrorPop;
    return Push(id == StringUpperCase ? s.ToUpper() : s.ToLower());
}

int32_t CClientVirtualMachineCommands::ExecuteClientRandom(int32_t, int32_t)
{
    int32_t n = 0;
    if (!Pop(n))
        return ErrorPop;
    // A remainder by zero is undefined, so zero is answered first. It also returns before the draw
    // and so leaves the generator where it was.
    if (n == 0)
        return Push(0);
    // The C remainder keeps the sign of the draw, which is never negative.
    const int32_t remainder = YDBase::CrtRandom::Next() % n;
    // The limit's sign is put back here. With a draw of 20, a limit of 6 gives 2 and a limit of -6
    // gives -2, so the results run from 0 to 5 and from -5 to 0.
    return Push(n < 0 ? -remainder : remainder);
}

int32_t CClientVirtualMachineCommands::ExecuteClientRandomFloat(int32_t, int32_t)
{
    // Step advances the client state that it is given. Both ends of the range can come out: a draw
    // of 0 gives 0.0 and a draw of 32767 gives 1.0. The product is formed as a double and rounded
    // to float last.
    const int32_t draw = YDBase::CrtRandom::Step(g_clientRandomState);
    return Push(static_cast<float>(draw * DrawScale));
}

int32_t CClientVirtualMachineCommands::ExecuteClientFloatFunction(int32_t id, int32_t)
{
    float x = 0.0f;
    if (!Pop(x))
        return ErrorPop;
    switch (id)
    {
    // The test answers zero, negative numbers and NaN with 0, so a script never gets a NaN from
    // this command.
    case Sqrt: return Push(x > 0.0f ? std::sqrt(x) : 0.0f);
    case Cos: return Push(std::cos(x));
    case Sin: return Push(std::sin(x));
    case Tan: return Push(std::tan(x));
    case Acos: return Push(std::acos(x));
    case Asin: return Push(std::asin(x * DegreesToRadians));
    default: return Push(std::atan(x * DegreesToRadians));
    }
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetArraySize(int32_t, int32_t)
{
    CVirtualMachineValue value;
    // The value is popped untyped because the command takes an array of whatever element type; its
    // type is sorted out afterwards.
    if (!GetMachine().StackPopValue(value))
        return ErrorPop;
    // The array types lie in two separate ranges of codes, one for plain elements and one for
    // engine structures. The array member of the value may be read only when the type is in one of
    // them; for anything else the size is 0.
    const int32_t type = value.GetType();
    const bool array = (type >= ScriptCode::TypeArrayInt && type <= ScriptCode::TypeArrayResource) ||
                       (type >= ScriptCode::TypeArrayEngineStructure0 && type <= ScriptCode::TypeArrayLast);
    const auto* elements = array ? value.GetValue().a : nullptr;
    // The size is copied out before the value is released, since the elements must not be touched
    // after that. Every path past the pop reaches the release.
    const int32_t size = elements ? static_cast<int32_t>(elements->elements.size()) : 0;
    value.Release();
    return Push(size);
}

// The cell commands read one typed cell; the count commands a table's size. The commands from 99
// on may name their table, and then find it by name when the id is -1.
int32_t CClientVirtualMachineCommands::ExecuteClientRulesTable(int32_t id, int32_t argumentCount)
{
    // Count commands pass the table alone, while cell commands add a column and a row. This flag
    // therefore decides both what is popped and which kind of answer is pushed.
    const bool counts = id == Get2DARows || id == Get2DAColumns || id == GetM2DARows || id == GetM2DAColumns;
    const bool named = id >= GetM2DAString && id <= GetM2DARows;
    int32_t table = 0;
    YDBase::YDString column;
    int32_t row = 0;
    YDBase::YDString name;
    if (!Pop(table) || (!counts && !PopArguments(column, row)))
        return ErrorPop;
    // This is the name's place among the arguments, counted from zero: after table, column and row
    // it is number 3, after the table alone it is number 1.
    const int32_t namePosition = counts ? 1 : 3;
    if (named && Passed(argumentCount, namePosition) && !Pop(name))
        return ErrorPop;
    const C2DASource* found = ScriptCommands::FindRulesTable(table, named ? &name : nullptr);

    // The count commands leave here, before the column is hashed, because they have none. A table
    // that is not found counts as having no rows and no columns.
    if (counts)
    {
        if (!found)
            return Push(0);
        const bool rows = id == Get2DARows || id == GetM2DARows;
        return Push(rows ? found->GetRowCount() : found->GetColumnCount());
    }
    // The table's getters look a column up by hash and not by its text, so the name is hashed once
    // for all the cell types.
    const uint32_t hash = ScriptCommands::RulesColumnHash(column);
    switch (id)
    {
    case Get2DAInt:
    case GetM2DAInt:
    {
        // The starting value is what the script gets when there is no table. The getter's own
        // result is not looked at.
        int32_t value = 0;
        if (found)
            found->GetInt(row, hash, value);
        return Push(value);
    }
    case Get2DAFloat:
    case GetM2DAFloat:
    {
        float value = 0.0f;
        if (found)
            found->GetFloat(row, hash, value);
        return Push(value);
    }
    default:
        break;
    }
    // Strings and resources are read the same way and differ only in the push: the resource
    // commands push a value of the resource type, the others a string.
    YDBase::YDString text;
    if (found)
        found->GetString(row, hash, text);
    if (id == Get2DAResource || id == GetM2DAResource)
        return GetMachine().StackPushResource(text) ? 0 : ErrorPush;
    return Push(text);
}

namespace
{
// Setting a string has no constant; it is the last branch of ExecuteClientToken.
constexpr int32_t GetTokenInt = 29;
constexpr int32_t GetTokenFloat = 30;
constexpr int32_t GetTokenString = 31;
constexpr int32_t SetTokenInt = 32;
constexpr int32_t SetTokenFloat = 33;

// The attribute a data-binding path names, or null when it names none.
SmartData::IAttribute* ResolveToken(const YDBase::YDString& token)
{
    // An unknown path resolves to the shared NullAttribute object, so comparing addresses is
    // enough to spot it. If it were handed on as it is, setting an unknown token would push 1 as
    // though it had been found.
    SmartData::IAttribute* attribute = SmartData::TokenManager::GetInstance().Resolve(token);
    return attribute == &SmartData::NullAttribute::Get() ? nullptr : attribute;
}
}

// Token values cross as text: the attribute parses what it is given as its own type.
int32_t CClientVirtualMachineCommands::ExecuteClientToken(int32_t id, int32_t)
{
    YDBase::YDString token;
    if (!Pop(token))
        return ErrorPop;
    if (id == GetTokenInt || id == GetTokenFloat || id == GetTokenString)
    {
        SmartData::IAttribute* attribute = ResolveToken(token);
        // With no attribute the int and float commands push -1 and the string command an empty
        // text. A script cannot tell that from a token that really holds such a value.
        const YDBase::YDString text = attribute ? attribute->ToString() : YDBase::YDString();
        if (id == GetTokenInt)
            return Push(attribute ? text.ToInt() : -1);
        if (id == GetTokenFloat)
            return Push(attribute ? text.ToFloat() : -1.0f);
        return Push(text);
    }
    // The value is popped before the token is resolved, so an unknown token still leaves the stack
    // in order.
    YDBase::YDString text;
    if (id == SetTokenInt)
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        text = YDBase::YDString::Formatted(u"%d", value);
    }
    else if (id == SetTokenFloat)
    {
        float value = 0.0f;
        if (!Pop(value))
            return ErrorPop;
        // Six decimals are kept on the way through text: 0.1 crosses as "0.100000", and 0.0000001
        // crosses as "0.000000" and is lost.
        text = YDBase::YDString::Formatted(u"%f", static_cast<double>(value));
    }
    else if (!Pop(text))
        return ErrorPop;
    SmartData::IAttribute* attribute = ResolveToken(token);
    if (attribute)
        attribute->FromString(text);
    // A 1 means that the token was found. It does not tell whether the attribute could make sense
    // of the text.
    return Push(attribute ? 1 : 0);
}

// --- the log window, animation data and interface movies ---------------------------------------

namespace
{
constexpr int32_t AnimationLengthCommand = 45;
constexpr int32_t MovieHierarchyCommand = 78;
constexpr int32_t MovieOnStageCommand = 79;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPrintToLogWindow(int32_t, int32_t argumentCount)
{
    YDBase::YDString text;
    YDBase::YDString channel;
    if (!Pop(text) || (Passed(argumentCount, 1) && !Pop(channel)))
        return ErrorPop;
    // Without an interface the text is dropped and the command still succeeds. A channel that was
    // not passed goes out as an empty string.
    if (IGUISystem* gui = GetGameLayer() ? GetGameLayer()->GetGUISystem() : nullptr)
        gui->OfferMessage(GUI::PrintToLogWindowMessage(text, channel, true));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientAnimationData(int32_t id, int32_t)
{
    YDBase::YDString animation;
    if (!Pop(animation))
        return ErrorPop;
    Ydrin::IAnimationManager& manager = Ydrin::GetAnimation();
    if (id == AnimationLengthCommand)
        return Push(manager.GetAnimationLength(animation));
    // Only the event command passes an event id, so it is popped after the length command has
    // returned.
    int32_t eventId = 0;
    if (!Pop(eventId))
        return ErrorPop;
    return Push(manager.GetAnimationEventTime(animation, eventId));
}

int32_t CClientVirtualMachineCommands::ExecuteClientMovie(int32_t id, int32_t)
{
    YDBase::YDString movie;
    YDBase::YDString a;
    YDBase::YDString b;
    // The hierarchy takes the movie alone, the stage test a target, the call two texts.
    const bool target = id != MovieHierarchyCommand;
    // A second text implies a target, so b is never popped without a before it.
    const bool second = target && id != MovieOnStageCommand;
    if (!Pop(movie) || (target && !Pop(a)) || (second && !Pop(b)))
        return ErrorPop;
    IGUISystem* gui = GetGameLayer() ? GetGameLayer()->GetGUISystem() : nullptr;
    // The stage test is the only one of the three that pushes an answer. It is handled before the
    // others so that it pushes 0 even when there is no interface; the other two then simply do
    // nothing.
    if (id == MovieOnStageCommand)
        return Push(gui && gui->IsMovieOnStage(movie, a) ? 1 : 0);
    if (gui && id == MovieHierarchyCommand)
        gui->PrintMovieHierarchy(movie);
    else if (gui)
        gui->CallFunctionOnMovie(movie, a, b);
    return 0;
}
