/*
 * Runs the commands that interface movies send to the game. The constructor hashes each command
 * name to a CRC-32 key and files its handler in one of two maps, one for commands that carry a
 * single text and one for calls that carry an array of typed values. Running a command looks the
 * key up and calls the handler, which cuts its arguments out of the text or draws them in order
 * from a value stream, then acts on a game system or reads game data. Text queries mostly answer
 * through the movie's return value, call queries through its view's external-interface return
 * value. Data paths resolve to a shared null attribute instead of a null pointer, so handlers
 * compare against that object before they read or write.
 */
#include "gui/framework/MovieCommandTable.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "gui/framework/DesignerTags.h"
#include "gui/framework/GUIManager.h"
#include "gui/framework/LocaleFormats.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "input/ActionMap.h"
#include "input/NameRegistry.h"
#include "input/InputContextManager.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/MessageManager.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/IAttribute.h"
#include "messages/smartdata/MemberIterator.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/SmartObject.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/flash/GFx.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "resources/tlk/TlkString.h"
#include "world/objects/AbilitySet.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace Messages
{
// Keeps the caller's pointer and copies nothing, so the array must outlive every read. A null
// array counts as empty whatever count came with it, which lets the index check in Take stand as
// the only guard.
void GFxValueDataStream::Attach(const KitValue* values, uint32_t count)
{
    m_values = values;
    m_count = values ? count : 0;
    m_index = 0;
}

// Every reader goes through here and uses up exactly one value whatever its type, so a mistyped
// argument does not shift the ones after it. At the end it returns null and the index stays where
// it is.
const KitValue* GFxValueDataStream::Take()
{
    if (m_index >= m_count)
        return nullptr;
    return &m_values[m_index++];
}

// False means only that no value was left. A value of the wrong kind still succeeds with 0, and a
// boolean reads as 1 or 0. The integer readers therefore leave their target untouched when an
// argument is missing, but overwrite it with 0 when it is mistyped.
bool GFxValueDataStream::TakeNumber(double& number)
{
    const KitValue* value = Take();
    if (!value)
        return false;
    number = value->type == KitValue_Number    ? value->number
             : value->type == KitValue_Boolean ? (value->boolean ? 1.0 : 0.0)
                                               : 0.0;
    // Truncation of a value outside the 64-bit range (or NaN) is undefined: such a number reads 0.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        number = 0.0;
    return true;
}

// A narrow string is widened by KitTextToEngine and a wide one is taken as it is. Any other kind,
// or a string with a null pointer, clears the target, while a missing value leaves the caller's
// initial text in place.
void GFxValueDataStream::ReadString(YDBase::YDString& value)
{
    const KitValue* kit = Take();
    if (!kit)
        return;
    if (kit->type == KitValue_String && kit->string)
        value = GUI::KitTextToEngine(kit->string);
    else if (kit->type == KitValue_WideString && kit->wideString)
        value = YDBase::YDString(kit->wideString);
    else
        value = YDBase::YDString();
}

// Does the same type mapping as TakeNumber but without its range check, since no conversion to an
// integer follows.
void GFxValueDataStream::ReadFloat(float& value)
{
    const KitValue* kit = Take();
    if (kit)
        value = kit->type == KitValue_Number    ? float(kit->number)
                : kit->type == KitValue_Boolean ? (kit->boolean ? 1.0f : 0.0f)
                                                : 0.0f;
}

// The number is first cut towards zero into 64 signed bits and then reduced to the low 32, so
// out-of-range input wraps in a defined way: -1 reads 4294967295 and 4294967297 reads 1. The
// narrower readers use the same chain with fewer bits.
void GFxValueDataStream::ReadUnsignedInt(uint32_t& value)
{
    double number = 0;
    if (TakeNumber(number))
        value = uint32_t(uint64_t(int64_t(number)));
}

// Passing through the unsigned type keeps the low 32 bits before they are read as signed, so an id
// that was answered as 4294967295 comes back as -1.
void GFxValueDataStream::ReadInt(int32_t& value)
{
    double number = 0;
    if (TakeNumber(number))
        value = int32_t(uint32_t(uint64_t(int64_t(number))));
}

void GFxValueDataStream::ReadUnsignedShort(uint16_t& value)
{
    double number = 0;
    if (TakeNumber(number))
        value = uint16_t(uint64_t(int64_t(number)));
}

void GFxValueDataStream::ReadShort(int16_t& value)
{
    double number = 0;
    if (TakeNumber(number))
        value = int16_t(uint16_t(uint64_t(int64_t(number))));
}

// Keeps the low 8 bits: 256 reads 0 and 257 reads 1.
void GFxValueDataStream::ReadUnsignedChar(uint8_t& value)
{
    double number = 0;
    if (TakeNumber(number))
        value = uint8_t(uint64_t(int64_t(number)));
}

// Does not use TakeNumber, because a number counts as true when it is anything but zero: 0.5 reads
// true here, though it would be cut to 0 as an integer. Strings and other kinds read false.
void GFxValueDataStream::ReadBool(bool& value)
{
    const KitValue* kit = Take();
    if (kit)
        value = kit->type == KitValue_Boolean ? kit->boolean : kit->type == KitValue_Number ? kit->number != 0 : false;
}
}

namespace GUI
{
namespace
{
using YDBase::YDString;

// --- argument texts

uint32_t MovieArgumentUnsigned(const YDString& text)
{
    // The range copy widens each 16-bit unit by itself, so it works whatever size wchar_t has, and
    // it gives wcstoul a terminated string. Parsing stops at the first character that is no digit:
    // "12 abc" gives 12, and text without leading digits gives 0.
    const std::wstring wide(text.c_str(), text.c_str() + text.Length());
    return uint32_t(std::wcstoul(wide.c_str(), nullptr, 10));
}

// Parses the leading number like its unsigned neighbour; text that does not start with a number
// gives 0. wcstod takes its decimal separator from the C runtime's current locale.
float MovieArgumentFloat(const YDString& text)
{
    const std::wstring wide(text.c_str(), text.c_str() + text.Length());
    return float(std::wcstod(wide.c_str(), nullptr));
}

// Never returns null: a missing token manager and an unknown path both give the shared null
// attribute. Callers have to test with IsNullAttribute, as a pointer check would always pass.
SmartData::IAttribute* ResolveMoviePath(const YDString& path)
{
    SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
    SmartData::IAttribute* attribute = tokens ? tokens->Resolve(path) : nullptr;
    return attribute ? attribute : &SmartData::NullAttribute::Get();
}

// The attribute at a path in the kit's text, widened as KitTextToEngine widens it; a path that
// fits is widened on the stack, so a command that only reads a token allocates nothing.
SmartData::IAttribute* ResolveMovieText(const char* text)
{
    char16_t local[128];
    // A null text has length 0 and so resolves as an empty path.
    const size_t length = text ? std::strlen(text) : 0;
    // A path of exactly 128 characters still fits, because Resolve is given the length and the
    // buffer needs no terminator.
    if (length > std::size(local))
        return ResolveMoviePath(KitTextToEngine(text));
    SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
    if (!tokens)
        return &SmartData::NullAttribute::Get();
    for (size_t i = 0; i < length; ++i)
        local[i] = char16_t(static_cast<unsigned char>(text[i]));
    SmartData::IAttribute* attribute = tokens->Resolve(local, uint32_t(length));
    return attribute ? attribute : &SmartData::NullAttribute::Get();
}

// Compares identity, which works because both resolvers return the one object that Get hands out.
bool IsNullAttribute(const SmartData::IAttribute* attribute)
{
    return attribute == &SmartData::NullAttribute::Get();
}

void AnswerText(ScaleformMovie* movie, const YDString& text)
{
    if (movie)
        movie->SetReturnValue(KitValue::Wide(text.c_str()));
}

void AnswerNumber(ScaleformMovie* movie, double number)
{
    if (movie)
        movie->SetReturnValue(KitValue::Number(number));
}


// A one-string call's path, or false when the call has another count or kind.
// One string value, the path the call reads.
bool SingleStringArgument(const KitValue* values, uint32_t count)
{
    return count == 1 && values && values[0].type == KitValue_String && values[0].string;
}

// --- text commands

void MovieWarning(ScaleformMovie*, const char*) {}

// Send is given a reference, so the message stays owned by the target and is freed when this
// function returns. Nothing is sent unless both a receiver and a message came out of the text.
void MovieSendMessage(ScaleformMovie*, const char* argument)
{
    MessageTarget target = MessageTargetFromText(KitTextToEngine(argument));
    if (target.receiver && target.message)
        Messages::Send(*target.message, target.receiver);
}

void MoviePostMessage(ScaleformMovie*, const char* argument)
{
    MessageTarget target = MessageTargetFromText(KitTextToEngine(argument));
    // Ownership leaves the target here: Post receives the released pointer, so the message must
    // not be touched or freed afterwards. The receiver is tested first, so nothing is released
    // when there is nobody to post to.
    if (target.receiver && target.message)
        Messages::Post(target.message.release(), target.receiver);
}

void MovieLoadMovie(ScaleformMovie*, const char* argument)
{
    if (ScaleformManager* manager = ScaleformManager::GetInstance())
        manager->PreloadMovie(KitTextToEngine(argument));
}

void MovieQuitGame(ScaleformMovie*, const char*)
{
    if (YDWinApp* app = YDWinApp::Get())
        app->RequestQuit();
}

// A path that resolves to nothing answers a null value rather than empty text, so the movie can
// tell an absent attribute from an empty one.
void MovieGetValue(ScaleformMovie* movie, const char* argument)
{
    SmartData::IAttribute* attribute = ResolveMovieText(argument);
    if (!movie)
        return;
    if (IsNullAttribute(attribute))
        movie->SetReturnValue(KitValue::Null());
    else
        AnswerText(movie, attribute->ToString());
}

// Word 1, word 2 and the rest, as "AddTokenObserver" takes them: with one space the rest is the whole
// text, with none all three are.
struct MovieCommandWords
{
    YDString first;
    YDString second;
    YDString rest;
};

// Only the first two spaces split, so later ones stay in the rest: "a b c d" gives "a", "b" and "c
// d".
MovieCommandWords SplitMovieArgumentAtTwoSpaces(const YDString& text)
{
    const int32_t blank = text.Find(u' ');
    // Find returns a negative position when there is no space, so this test must come before the
    // position is made unsigned.
    if (blank < 0)
        return {text, text, text};
    const YDString after = text.Mid(uint32_t(blank) + 1);
    const int32_t second = after.Find(u' ');
    if (second < 0)
        return {text.Left(uint32_t(blank)), after, text};
    return {text.Left(uint32_t(blank)), after.Left(uint32_t(second)), after.Mid(uint32_t(second) + 1)};
}

void MovieAddTokenObserver(ScaleformMovie* movie, const char* argument)
{
    if (!movie)
        return;
    const MovieCommandWords words = SplitMovieArgumentAtTwoSpaces(KitTextToEngine(argument));
    // The rest, not the second word, is passed as the token, which lets it contain spaces; the
    // second word goes last.
    const int32_t id = movie->AddTokenObserver(words.first, words.rest, words.second);
    // The id is answered as an unsigned number, so -1 reaches the movie as 4294967295. A double
    // holds every 32-bit value exactly.
    AnswerNumber(movie, double(uint32_t(id)));
}

void MovieRemoveTokenObserver(ScaleformMovie* movie, const char* argument)
{
    if (movie)
        movie->RemoveTokenObserver(KitTextToEngine(argument));
}

void MovieRemoveTokenObserverByID(ScaleformMovie* movie, const char* argument)
{
    // Undoes the unsigned form in which the id was answered: the text "4294967295" parses as
    // unsigned and is cast back to -1.
    if (movie)
        movie->RemoveTokenObserverByID(int32_t(MovieArgumentUnsigned(KitTextToEngine(argument))));
}

void MoviePlayMovie(ScaleformMovie*, const char* argument)
{
    // The request goes to the manager as a posted message instead of being carried out inside the
    // movie's own command.
    if (ScaleformManager* manager = ScaleformManager::GetInstance())
        Messages::Post(new PlayMovieMessage(KitTextToEngine(argument)), manager);
}

void MovieStopMovie(ScaleformMovie* movie, const char* argument)
{
    YDString name = KitTextToEngine(argument);
    // An empty argument means the movie that asks, so its own name is put in before the message is
    // built. Without a movie the name stays empty and is posted like that.
    if (name.IsEmpty() && movie)
        name = movie->GetName();
    if (ScaleformManager* manager = ScaleformManager::GetInstance())
        Messages::Post(new StopMovieMessage(name), manager);
}

void MovieHideGuiScene(ScaleformMovie*, const char* argument)
{
    if (GUISystem* gui = GUISystem::GetInstance())
        gui->HideScreenMovie(KitTextToEngine(argument));
}

void MoviePlaySound(ScaleformMovie*, const char* argument)
{
    GUIManager::GetInstance().PlaySoundEvent(KitTextToEngine(argument));
}

void MoviePlayGUISound(ScaleformMovie*, const char* argument)
{
    // The number comes first and the text is everything after the first space: "12 click" gives 12
    // and "click". With no space both halves are the whole text, so "12" gives 12 and "12".
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    GUIManager::GetInstance().PlaySound(MovieArgumentSigned(parts.first), parts.second);
}

void MovieStopGUISound(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    GUIManager::GetInstance().StopSound(MovieArgumentSigned(parts.first), parts.second);
}

// Lowers only A to Z and widens each byte before hashing, which is what MovieColumnHash does with
// engine text. For plain ASCII names the answer can therefore be passed on as the column hash that
// the cell commands expect.
void MovieGet2DAHash(ScaleformMovie* movie, const char* argument)
{
    std::u16string name;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(argument); c && *c; ++c)
        name.push_back(*c >= 'A' && *c <= 'Z' ? char16_t(*c + 32) : char16_t(*c));
    AnswerNumber(movie, double(Crc32Wide(name.data(), name.size())));
}

// Splits at the first space only, so the value may contain spaces: "a.b 5 6" writes "5 6" to
// "a.b". Without a space the path itself is also the value. An unresolved path is ignored.
void MovieSetValue(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    SmartData::IAttribute* attribute = ResolveMoviePath(parts.first);
    if (!IsNullAttribute(attribute))
        attribute->FromString(parts.second);
}

void MovieSetValueUnicode(ScaleformMovie*, const char* argument)
{
    const char* text = argument ? argument : "";
    // The split is made on the raw bytes, before anything is decoded. That works because every
    // byte of a multi-byte UTF-8 sequence is 0x80 or above, so a space byte is always a real
    // space. The path is then widened byte by byte and only the value is decoded as UTF-8.
    const char* blank = std::strchr(text, ' ');
    const YDString path = KitTextToEngine(blank ? std::string(text, blank).c_str() : text);
    SmartData::IAttribute* attribute = ResolveMoviePath(path);
    if (!IsNullAttribute(attribute))
        attribute->FromString(DecodeMovieUtf8(blank ? blank + 1 : text));
}

// An unresolved path answers 0, the same as an attribute without members.
void MovieGetNumMembers(ScaleformMovie* movie, const char* argument)
{
    SmartData::IAttribute* attribute = ResolveMoviePath(KitTextToEngine(argument));
    AnswerNumber(movie, IsNullAttribute(attribute) ? 0.0 : double(attribute->MemberCount()));
}

void MovieSetTimeScale(ScaleformMovie* movie, const char* argument)
{
    if (movie)
        movie->SetTimeScale(MovieArgumentFloat(KitTextToEngine(argument)));
}

void MovieAdvanceFrame(ScaleformMovie* movie, const char*)
{
    // At most two extra zero-time advances a frame: a movie that asks from every frame it is
    // advanced by would otherwise never give the thread back.
    if (!movie || movie->GetForcedAdvances() >= 2)
        return;
    // Counted before the advance, because advancing can make the movie run this command again; the
    // nested call must already see the higher count or the limit would not hold.
    movie->CountForcedAdvance();
    // An advance by zero seconds runs the movie's pending work without moving its time forward.
    if (GFxMovieView* view = movie->View())
        view->Advance(0.0f, 0);
}

void MovieCreateContext(ScaleformMovie*, const char* argument)
{
    YDInput::InputContextManager::Get().CreateContext(KitTextToEngine(argument));
}

void MoviePushContext(ScaleformMovie*, const char* argument)
{
    InterfaceContextStack::Get().Push(KitTextToEngine(argument));
}

void MoviePopContext(ScaleformMovie*, const char* argument)
{
    InterfaceContextStack::Get().Pop(KitTextToEngine(argument));
}

void MovieActivateContext(ScaleformMovie*, const char* argument)
{
    YDInput::InputContextManager::Get().ActivateContext(KitTextToEngine(argument));
}

void MovieDeactivateContext(ScaleformMovie*, const char* argument)
{
    YDInput::InputContextManager::Get().DeactivateContext(KitTextToEngine(argument));
}

// The context the text names, made empty when there is none yet, so a movie may set a context's
// rules before the context is built.
YDInput::InputContext& MovieContext(const YDString& name)
{
    return YDInput::InputContextManager::Get().GetContext(name);
}

int32_t MovieActionId(const YDString& name)
{
    // Turns the action's name into the number that the contexts and the action map are keyed by.
    return int32_t(YDInput::GetActionNameRegistry().NumberOf(name));
}

// The argument is the context's name, a space and the action's name. The context is fetched
// through MovieContext, so the order in which a movie sets rules and creates the context does not
// matter.
void MovieEnableGameState(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    MovieContext(parts.first).EnableGameState(MovieActionId(parts.second));
}

void MovieBlockGameState(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    MovieContext(parts.first).BlockGameState(MovieActionId(parts.second));
}

void MovieBlockGameStatesByDefault(ScaleformMovie*, const char* argument)
{
    // The command takes only a context name and can only switch the rule on; no command in the
    // table sets it back to false.
    MovieContext(KitTextToEngine(argument)).blockGameStatesByDefault = true;
}

// Game messages are kept by their text, unlike game states, which are first turned into action
// numbers.
void MovieEnableGameMessage(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    MovieContext(parts.first).EnableGameMessage(parts.second);
}

void MovieBlockGameMessage(ScaleformMovie*, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    MovieContext(parts.first).BlockGameMessage(parts.second);
}

void MovieBlockGameMessagesByDefault(ScaleformMovie*, const char* argument)
{
    MovieContext(KitTextToEngine(argument)).blockGameMessagesByDefault = true;
}

void MovieGetGameStateValueFloat(ScaleformMovie* movie, const char* argument)
{
    const int32_t action = MovieActionId(KitTextToEngine(argument));
    AnswerNumber(movie, double(YDInput::ActionMap::Get().GetActionValue(action)));
}

// The argument is the digit count, a space and the number, so "2 3.14159" asks for two fraction
// digits. A negative count wraps to a huge unsigned value and is caught by the upper limit. A
// refused count or a failed format answers empty text, so the movie always gets an answer.
void MovieFormatFloat(ScaleformMovie* movie, const char* argument)
{
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    const uint32_t digits = MovieArgumentUnsigned(parts.first);
    YDString result;
    // More fraction digits than a float holds would only print noise.
    if (digits > 9 || !FormatLocaleNumber(parts.second, result, digits))
        result = YDString();
    AnswerText(movie, result);
}

void MovieSetCursor(ScaleformMovie* movie, const char* argument)
{
    if (movie)
        movie->SetCursorName(KitTextToEngine(argument));
}

// --- the start menu, members, rules tables and talk-table texts

// The campaign add-in whose own new-game screen replaces the core campaign's start.
constexpr const char16_t* kMovieCampaignAddIn = u"QMK_PRC_EP_1";
// The talk-table text that MovieCallGetMainModuleName answers for module number 0.
constexpr uint32_t kMovieMainModuleText = 407432;

// Starts a module, with two detours that depend on which movie asks: the start menu may open
// another screen instead, and both known menus report the choice first. Any other movie, or none,
// goes straight to the start.
void MovieLoadModule(ScaleformMovie* movie, const char* argument)
{
    const YDString module = KitTextToEngine(argument);
    if (movie)
    {
        bool telemetry = false;
        if (movie->GetName().EqualsNoCase(u"startmenu2"))
        {
            // Taken only when the start menu asks for "single player" and the add-in is enabled.
            // It returns before the telemetry and the module start; with the add-in disabled the
            // same request falls through to both.
            if (module.EqualsNoCase(u"single player") && Ydrin::GetAddIns().IsAddInEnabled(YDString(kMovieCampaignAddIn)))
            {
                // The add-in's new-game screen offers both campaigns; no module starts from here.
                if (GUISystem* gui = GUISystem::GetInstance())
                    Messages::Send(PushGUIScreenMessage(YDString(u"NewGame")), gui);
                return;
            }
            telemetry = true;
        }
        else if (movie->GetName().EqualsNoCase(u"ep1_NewGame"))
            telemetry = true;
        if (telemetry)
            Ydrin::GetOnline().SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("MCOP"),
                                             module, 0);
    }
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->StartModule(module, false);
}

// The names are set from element 0 of "_root.fsc_retval"; an empty list sets nothing. The array is
// sized to the list first, so a longer earlier answer leaves no tail behind.
void MovieAnswerNames(ScaleformMovie* movie, const YDBase::YDDynArray<YDString>& names)
{
    if (!movie || names.Size() == 0)
        return;
    // Holds pointers into the strings of the list, not copies, so the list must stay unchanged
    // until the array has been written to the movie.
    std::vector<const char16_t*> texts;
    texts.reserve(names.Size());
    for (const YDString& name : names)
        texts.push_back(name.c_str());
    // GetMovieView hands out a counted reference, which the Release at the end of this block gives
    // back. AnswerMovieCall uses View instead and so has nothing to release.
    if (GFxMovieView* view = movie->GetMovieView())
    {
        view->SetVariableArraySize("_root.fsc_retval", int32_t(texts.size()), KitSetVar_Sticky);
        view->SetVariableArray(KitArray_WideString, "_root.fsc_retval", 0, texts.data(), int32_t(texts.size()),
                               KitSetVar_Sticky);
        view->Release();
    }
}

void MovieListMemberNames(ScaleformMovie* movie, const char* argument)
{
    YDBase::YDDynArray<YDString> names;
    const YDString path = KitTextToEngine(argument);
    // An empty path cannot be resolved to an attribute, so it is taken to mean the root and the
    // names come from the token manager itself. An unresolved path leaves the list empty.
    if (path.IsEmpty())
    {
        if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
            tokens->ListRootMemberNames(names);
    }
    else
    {
        SmartData::IAttribute* attribute = ResolveMoviePath(path);
        if (!IsNullAttribute(attribute))
        {
            for (SmartData::MemberIterator it(attribute); it.IsValid(); it.Next())
                names.Add(it.CurrentName());
        }
    }
    MovieAnswerNames(movie, names);
}

void MovieReplaceDesignerTags(ScaleformMovie* movie, const char* argument)
{
    // Decoded as UTF-8, not widened byte by byte, so accented text survives; the tags are then
    // replaced in the same string.
    YDString text = DecodeMovieUtf8(argument);
    ReplaceDesignerTags(text);
    AnswerText(movie, text);
}

// The argument text read as whitespace-separated items in the "C" locale: an item that is missing
// or no number reads 0 (a word: empty), and so does every item after it.
class MovieArgumentStream
{
public:
    // The classic locale is set before the first read, so digits and the decimal point parse the
    // same on every system.
    explicit MovieArgumentStream(const char* text) : m_in(text ? text : "") { m_in.imbue(std::locale::classic()); }
    // Each call uses up the next item, so the order of calls is the order of the arguments.
    // Handlers read each item in its own statement, because C++ does not fix the order in which
    // two arguments of one call are evaluated.
    template <class T>
    T Next()
    {
        T value{};
        if (!m_failed && !(m_in >> value))
        {
            m_failed = true;
            // A failed extraction can still store something: on overflow the stream writes the
            // type's largest value. Resetting makes "99999999999" read as 0 for a 32-bit integer
            // and not as 2147483647.
            value = T{};
        }
        return value;
    }
    YDString NextWord() { return KitTextToEngine(Next<std::string>().c_str()); }

private:
    std::istringstream m_in;
    bool m_failed = false;
};

// Gives null when the rules, their manager or the table is missing; the cell readers accept a null
// table and report that nothing was read.
const M2DA* MovieTable(int32_t tableId)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    return manager ? manager->GetTable(tableId) : nullptr;
}

// Lowers only A to Z, so the hash does not depend on a locale. It must fold exactly as
// MovieGet2DAHash does, or hashes given to movies would stop matching the names they pass.
uint32_t MovieColumnHash(const YDString& name)
{
    std::u16string lowered(name.c_str(), name.Length());
    for (char16_t& c : lowered)
        c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return Crc32Wide(lowered.data(), lowered.size());
}

// One cell by its column type; kind is -1 when nothing was read.
struct MovieCell
{
    // Says which of the fields below holds the value: 0 the text, 1 the integer, 2 the number, 3
    // the flag. The others keep their defaults.
    int32_t kind = -1;
    YDString text;
    int32_t integer = 0;
    float number = 0;
    bool flag = false;
};

// Asks for the column's type first and then calls the matching getter. The column parameter has
// two meanings: an index when byIndex is set, otherwise the bits of a name hash carried in a
// signed integer.
MovieCell MovieReadCell(const C2DASource* table, int32_t row, int32_t column, bool byIndex)
{
    MovieCell cell;
    int32_t type = -1;
    // Restores the hash that the caller squeezed into a signed parameter; the round trip keeps all
    // 32 bits. Used only when byIndex is false.
    const uint32_t hash = uint32_t(column);
    if (!table || !(byIndex ? table->GetColumnTypeByIndex(row, column, type) : table->GetColumnType(row, hash, type)))
        return cell;
    bool read = false;
    switch (type)
    {
    case 0:
    case 4:
        read = byIndex ? table->GetStringByIndex(row, column, cell.text) : table->GetString(row, hash, cell.text);
        // Column types 0 and 4 are both read as strings and reported as one kind, so the functions
        // that consume a cell need only one text case.
        type = 0;
        break;
    case 1:
        read = byIndex ? table->GetIntByIndex(row, column, cell.integer) : table->GetInt(row, hash, cell.integer);
        break;
    case 2:
        read = byIndex ? table->GetFloatByIndex(row, column, cell.number) : table->GetFloat(row, hash, cell.number);
        break;
    case 3:
        read = byIndex ? table->GetBoolByIndex(row, column, cell.flag) : table->GetBool(row, hash, cell.flag);
        break;
    default:
        break;
    }
    // The kind is set only after the getter succeeded, so a failed read and an unknown column type
    // both stay at -1.
    if (read)
        cell.kind = type;
    return cell;
}

// Gives every kind as text: a flag becomes "1" or "0", and a float is printed with six decimals,
// so 1.5 becomes "1.500000". A cell that was not read gives empty text, which looks the same to
// the movie as an empty string cell.
YDString MovieCellText(const MovieCell& cell)
{
    switch (cell.kind)
    {
    case 0:
        return cell.text;
    case 1:
        return YDString::Formatted(u"%d", cell.integer);
    case 2:
        return YDString::Formatted(u"%f", double(cell.number));
    case 3:
        return YDString(cell.flag ? u"1" : u"0");
    default:
        return YDString();
    }
}

// Keeps the cell's type in the answer, unlike MovieCellText, and answers null when nothing was
// read, so a movie can tell a missing cell from an empty or zero one.
void MovieAnswerCellTyped(ScaleformMovie* movie, const MovieCell& cell)
{
    if (!movie)
        return;
    switch (cell.kind)
    {
    case 0:
        movie->SetReturnValue(KitValue::Wide(cell.text.c_str()));
        break;
    case 1:
        movie->SetReturnValue(KitValue::Number(double(cell.integer)));
        break;
    case 2:
        movie->SetReturnValue(KitValue::Number(double(cell.number)));
        break;
    case 3:
        movie->SetReturnValue(KitValue::Bool(cell.flag));
        break;
    default:
        movie->SetReturnValue(KitValue::Null());
        break;
    }
}

// A row index and the column index of a hash; -1 when the table has no such column.
int32_t MovieColumnIndex(const C2DASource* table, uint32_t hash)
{
    return table ? table->GetColumnIndex(hash) : -1;
}

// The whole argument is the table's number. A missing table answers 0 rows, so a movie that loops
// over the count does nothing.
void MovieGetNum2DARows(ScaleformMovie* movie, const char* argument)
{
    const M2DA* table = MovieTable(MovieArgumentSigned(KitTextToEngine(argument)));
    AnswerNumber(movie, table ? double(table->GetRowCount()) : 0.0);
}

// The argument is the table, the row and the column's hash: "12 3 999" reads table 12, row 3, hash
// 999. The hash is read as unsigned because half of all hashes would not fit a signed integer, and
// a failed read would give 0.
void MovieGet2DAValue(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    AnswerText(movie, MovieCellText(MovieReadCell(table, row, int32_t(in.Next<uint32_t>()), false)));
}

// Takes the column as a name and hashes it here. Items are split at whitespace, so a column name
// with a space in it would be cut at the space.
void MovieGet2DAValueByColumnName(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    AnswerText(movie, MovieCellText(MovieReadCell(table, row, int32_t(MovieColumnHash(in.NextWord())), false)));
}

// The last argument true makes the third number a column position instead of a hash.
void MovieGet2DAValueByIndex(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    AnswerText(movie, MovieCellText(MovieReadCell(table, row, int32_t(in.Next<uint32_t>()), true)));
}

void MovieGet2DAValueByRowIndexColumnHash(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    // The hash is turned into a column position first, so that the cell can be read with the
    // by-index getters. A missing table or column gives -1 and is answered as empty text without a
    // read.
    const int32_t column = MovieColumnIndex(table, in.Next<uint32_t>());
    AnswerText(movie, column < 0 ? YDString() : MovieCellText(MovieReadCell(table, row, column, true)));
}

void MovieGet2DAValueByRowIndexColumnName(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    const int32_t column = MovieColumnIndex(table, MovieColumnHash(in.NextWord()));
    AnswerText(movie, column < 0 ? YDString() : MovieCellText(MovieReadCell(table, row, column, true)));
}

void MovieGetM2DAValue(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    MovieAnswerCellTyped(movie, MovieReadCell(table, row, int32_t(in.Next<uint32_t>()), false));
}

// Reads the cell by position like MovieGet2DAValueByIndex, but the answer keeps the column's own
// type.
void MovieGetM2DAValueByIndex(ScaleformMovie* movie, const char* argument)
{
    MovieArgumentStream in(argument);
    const M2DA* table = MovieTable(in.Next<int32_t>());
    const int32_t row = in.Next<int32_t>();
    MovieAnswerCellTyped(movie, MovieReadCell(table, row, int32_t(in.Next<uint32_t>()), true));
}

void MovieGetTlkString(ScaleformMovie* movie, const char* argument)
{
    // Only the number before the first space is used; anything after it is ignored.
    const MovieArgumentHalves parts = SplitMovieArgumentAtSpace(KitTextToEngine(argument));
    AnswerText(movie, TlkString(MovieArgumentUnsigned(parts.first)).GetText());
}

void MovieEmptyCommand(ScaleformMovie*, const char*) {}

// --- call commands

// The call forms read only the values that are there: a missing or mistyped value is the empty
// text or 0, as the argument stream gives it.
void MovieCallAddTokenObserver(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (!movie)
        return;
    YDString name, second, token;
    // The values arrive in the same order as the words of the text command, name first and token
    // last, and must be read in that order although AddTokenObserver takes the token second.
    Messages::GFxValueDataStream stream(values, count);
    stream.ReadString(name);
    stream.ReadString(second);
    stream.ReadString(token);
    AnswerMovieCall(movie, KitValue::Number(double(uint32_t(movie->AddTokenObserver(name, token, second)))));
}

void MovieCallAddTokenObserverWithID(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    if (!movie)
        return;
    int32_t id = 0;
    YDString token;
    // Stays 0 when the movie leaves the third value out, because the stream does not touch its
    // target once the values have run out.
    float interval = 0;
    Messages::GFxValueDataStream stream(values, count);
    stream.ReadInt(id);
    stream.ReadString(token);
    stream.ReadFloat(interval);
    AnswerMovieCall(movie, KitValue::Number(double(uint32_t(movie->AddTokenObserverWithID(id, token, interval)))));
}

// Accepts exactly one narrow string. A wide string, a further argument or an unresolved path all
// answer null. The table registers this handler as both GetValue and GetString.
void MovieCallGetValue(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    SmartData::IAttribute* attribute = SingleStringArgument(values, count) ? ResolveMovieText(values[0].string)
                                                                           : &SmartData::NullAttribute::Get();
    if (IsNullAttribute(attribute))
    {
        AnswerMovieCall(movie, KitValue::Null());
        return;
    }
    // Kept in a local so that the characters the answer points to are still there while it is
    // handed over.
    const YDString text = attribute->ToString();
    AnswerMovieCall(movie, KitValue::Wide(text.c_str()));
}

void MovieCallGetNumber(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    SmartData::IAttribute* attribute = SingleStringArgument(values, count) ? ResolveMovieText(values[0].string)
                                                                           : &SmartData::NullAttribute::Get();
    // An unresolved path answers null and not 0, so the movie can tell a missing attribute from
    // one whose value is zero.
    AnswerMovieCall(movie, IsNullAttribute(attribute) ? KitValue::Null() : KitValue::Number(attribute->AsFloat()));
}

void MovieCallSendMessage(ScaleformMovie*, const KitValue* values, uint32_t count)
{
    // Differs from the text command in that the message's arguments arrive as typed values and are
    // not parsed out of one string.
    MessageTarget target = MessageTargetFromMovieArguments(values, count);
    if (target.receiver && target.message)
        Messages::Send(*target.message, target.receiver);
}

// Needs exactly one value and a running application. A value that is no string reads as empty
// text, and that empty text is still passed on as the filter.
void MovieCallFilterKeyboardInput(ScaleformMovie*, const KitValue* values, uint32_t count)
{
    if (count != 1 || !values || !YDWinApp::Get())
        return;
    YDString text;
    Messages::GFxValueDataStream stream(values, count);
    stream.ReadString(text);
    if (ScaleformManager* manager = ScaleformManager::GetInstance())
        manager->SetKeyboardFilter(text);
}

// Checks the value's type by hand instead of using the stream, because the stream widens narrow
// strings byte by byte while this text is UTF-8. With no usable value it still answers, with
// whatever the replacement makes of an empty text.
void MovieCallReplaceDesignerTags(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    YDString text;
    if (count >= 1 && values && values[0].type == KitValue_String)
        text = DecodeMovieUtf8(values[0].string);
    else if (count >= 1 && values && values[0].type == KitValue_WideString && values[0].wideString)
        text = YDString(values[0].wideString);
    ReplaceDesignerTags(text);
    AnswerMovieCall(movie, KitValue::Wide(text.c_str()));
}

// A four-character code from the text's first bytes, the first byte the most significant; missing
// bytes are zero.
uint32_t MovieTelemetryCode(const char* text)
{
    uint32_t code = 0;
    bool ended = !text;
    for (int32_t i = 0; i < 4; ++i)
    {
        const uint8_t byte = ended ? 0 : uint8_t(text[i]);
        // Once the terminator has been met this stays set, so later rounds add zero bytes instead
        // of reading past the string: "AB" gives 0x41420000 and "GAME" gives 0x47414D45.
        ended = ended || byte == 0;
        code = (code << 8) | byte;
    }
    return code;
}

void MovieCallSendTelemetryInfo(ScaleformMovie*, const KitValue* values, uint32_t count)
{
    if (count != 3 || !values || !YDWinApp::Get())
        return;
    // All three values are checked before anything is sent, so one wrong type drops the whole
    // report. Wide strings are refused too, since the codes are built from single bytes.
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (values[i].type != KitValue_String || !values[i].string)
            return;
    }
    Ydrin::GetOnline().SendTelemetry(MovieTelemetryCode(values[0].string), MovieTelemetryCode(values[1].string),
                                     KitTextToEngine(values[2].string), 0);
}

// Answers null when there is no application or no module loaded.
void MovieCallGetCurrentModuleName(ScaleformMovie* movie, const KitValue*, uint32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    AnswerMovieCall(movie, module ? KitValue::Wide(module->GetModuleName().c_str()) : KitValue::Null());
}

void MovieCallGetMainModuleName(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    // Starts at -1, which matches neither known number, so a missing or non-numeric value ends in
    // empty text.
    double which = -1;
    if (count >= 1 && values && values[0].type == KitValue_Number)
        which = values[0].number;
    YDString name;
    if (which == 0)
        name = TlkString(kMovieMainModuleText).GetText();
    else if (which == 1 && Ydrin::GetAddIns().IsAddInEnabled(YDString(kMovieCampaignAddIn)))
        name = Ydrin::GetAddIns().GetLocalizedTitle(YDString(kMovieCampaignAddIn));
    AnswerMovieCall(movie, KitValue::Wide(name.c_str()));
}

void MovieCallAbilityExists(ScaleformMovie* movie, const KitValue* values, uint32_t count)
{
    // Only a number names an ability: any other first value asks for none.
    bool exists = false;
    if (count >= 1 && values && values[0].type == KitValue_Number)
    {
        int32_t ability = 0;
        // The stream is limited to the first value. Reading it as an integer cuts fractions, so
        // 2.7 asks for ability 2.
        Messages::GFxValueDataStream stream(values, 1);
        stream.ReadInt(ability);
        exists = GetAbilityRecord(uint32_t(ability)) != nullptr;
    }
    AnswerMovieCall(movie, KitValue::Number(exists ? 1.0 : 0.0));
}
}

// --- the table

uint32_t MovieCommandTable::KeyOf(std::string_view name)
{
    // The name is hashed exactly as given, with no case folding here, unlike the column names
    // above.
    return Crc32(name.data(), name.size());
}

// Converts to the narrow text first, so a name registered in 16-bit characters gets the same key
// as the byte string a movie sends. Hashing the wide characters directly would give a different
// key.
uint32_t MovieCommandTable::KeyOf(const YDBase::YDString& name)
{
    return KeyOf(std::string_view(EngineTextToKit(name)));
}

// Only the first space counts: "12 click loud" gives "12" and "click loud". With no space both
// halves are the whole text, and a leading space makes the first half empty.
MovieArgumentHalves SplitMovieArgumentAtSpace(const YDBase::YDString& text)
{
    const int32_t blank = text.Find(u' ');
    if (blank < 0)
        return {text, text};
    return {text.Left(uint32_t(blank)), text.Mid(uint32_t(blank) + 1)};
}

// Reads an optional sign and the leading digits, so "-3 x" gives -3; text that does not start with
// a number gives 0.
int32_t MovieArgumentSigned(const YDBase::YDString& text)
{
    const std::wstring wide(text.c_str(), text.c_str() + text.Length());
    return int32_t(std::wcstol(wide.c_str(), nullptr, 10));
}

void AnswerMovieCall(ScaleformMovie* movie, const KitValue& value)
{
    // The movie holds its view through the call it answers: no reference of our own is needed.
    if (GFxMovieView* view = movie ? movie->View() : nullptr)
        view->SetExternalInterfaceRetVal(value);
}

// Fills both maps. A name may stand in both lists with different handlers, as AddTokenObserver
// does, because text and call commands are looked up separately. Some names share a handler, and
// those bound to MovieEmptyCommand are known to the table but do nothing.
MovieCommandTable::MovieCommandTable()
{
    static constexpr struct
    {
        const char16_t* name;
        TextHandler handler;
    } kTextCommands[] = {
        {u"Warning", &MovieWarning},
        {u"AddTokenObserver", &MovieAddTokenObserver},
        {u"RemoveTokenObserver", &MovieRemoveTokenObserver},
        {u"RemoveTokenObserverByID", &MovieRemoveTokenObserverByID},
        {u"SendMessage", &MovieSendMessage},
        {u"PostMessage", &MoviePostMessage},
        {u"LoadMovie", &MovieLoadMovie},
        {u"PlayMovie", &MoviePlayMovie},
        {u"StopMovie", &MovieStopMovie},
        {u"HideGuiScene", &MovieHideGuiScene},
        {u"LoadModule", &MovieLoadModule},
        {u"QuitGame", &MovieQuitGame},
        {u"PlaySound", &MoviePlaySound},
        {u"GetValue", &MovieGetValue},
        {u"SetValue", &MovieSetValue},
        {u"SetValueUnicode", &MovieSetValueUnicode},
        {u"GetNumMembers", &MovieGetNumMembers},
        {u"ListMemberNames", &MovieListMemberNames},
        {u"SetTimeScale", &MovieSetTimeScale},
        {u"ReplaceDesignerTags", &MovieReplaceDesignerTags},
        {u"Get2DAHash", &MovieGet2DAHash},
        {u"GetNum2DARows", &MovieGetNum2DARows},
        {u"Get2DAValue", &MovieGet2DAValue},
        {u"Get2DAValueByColumnName", &MovieGet2DAValueByColumnName},
        {u"Get2DAValueByIndex", &MovieGet2DAValueByIndex},
        {u"Get2DAValueByRowIndexColumnHash", &MovieGet2DAValueByRowIndexColumnHash},
        {u"Get2DAValueByRowIndexColumnName", &MovieGet2DAValueByRowIndexColumnName},
        {u"GetNumM2DARows", &MovieGetNum2DARows},
        {u"GetM2DAValue", &MovieGetM2DAValue},
        {u"GetM2DAValueByIndex", &MovieGetM2DAValueByIndex},
        {u"GetTlkString", &MovieGetTlkString},
        {u"PlayGUISound", &MoviePlayGUISound},
        {u"StopGUISound", &MovieStopGUISound},
        {u"AdvanceFrame", &MovieAdvanceFrame},
        {u"CreateContext", &MovieCreateContext},
        {u"PushContext", &MoviePushContext},
        {u"PopContext", &MoviePopContext},
        {u"ActivateContext", &MovieActivateContext},
        {u"DeactivateContext", &MovieDeactivateContext},
        {u"EnableGameState", &MovieEnableGameState},
        {u"BlockGameState", &MovieBlockGameState},
        {u"BlockGameStatesByDefault", &MovieBlockGameStatesByDefault},
        {u"EnableGameMessage", &MovieEnableGameMessage},
        {u"BlockGameMessage", &MovieBlockGameMessage},
        {u"BlockGameMessagesByDefault", &MovieBlockGameMessagesByDefault},
        {u"GetGameStateValue_Bool", &MovieEmptyCommand},
        {u"GetGameStateValue_Int", &MovieEmptyCommand},
        {u"GetGameStateValue_Float", &MovieGetGameStateValueFloat},
        {u"GetGameStateValue_Point", &MovieEmptyCommand},
        {u"FormatFloat", &MovieFormatFloat},
        {u"SetCursor", &MovieSetCursor},
    };
    static constexpr struct
    {
        const char16_t* name;
        CallHandler handler;
    } kCallCommands[] = {
        {u"AddTokenObserver", &MovieCallAddTokenObserver},
        {u"AddTokenObserverWithID", &MovieCallAddTokenObserverWithID},
        {u"GetValue", &MovieCallGetValue},
        {u"GetNumber", &MovieCallGetNumber},
        {u"GetString", &MovieCallGetValue},
        {u"ReplaceDesignerTags", &MovieCallReplaceDesignerTags},
        {u"SendTelemetryInfo", &MovieCallSendTelemetryInfo},
        {u"SendMessage", &MovieCallSendMessage},
        {u"FilterKeyboardInput", &MovieCallFilterKeyboardInput},
        {u"GetCurrentModuleName", &MovieCallGetCurrentModuleName},
        {u"GetMainModuleName", &MovieCallGetMainModuleName},
        {u"AbilityExists", &MovieCallAbilityExists},
    };
    for (const auto& command : kTextCommands)
        AddTextCommand(command.name, command.handler);
    for (const auto& command : kCallCommands)
        AddCallCommand(command.name, command.handler);
}

// Registering a name again replaces its handler, so commands added after construction can override
// the built-in ones.
void MovieCommandTable::AddTextCommand(const YDBase::YDString& name, TextHandler handler)
{
    m_text[KeyOf(name)] = handler;
}

void MovieCommandTable::AddCallCommand(const YDBase::YDString& name, CallHandler handler)
{
    m_call[KeyOf(name)] = handler;
}

// Unknown names are ignored without a sign to the caller. A null argument is replaced by empty
// text, so handlers run from here never receive a null pointer.
void MovieCommandTable::RunTextCommand(ScaleformMovie* movie, const char* name, const char* argument) const
{
    if (!name)
        return;
    const auto found = m_text.find(KeyOf(std::string_view(name)));
    if (found != m_text.end() && found->second)
        found->second(movie, argument ? argument : "");
}

// A null array is passed on with a count of 0, so a handler that trusts the count does not read
// from it.
void MovieCommandTable::RunCallCommand(ScaleformMovie* movie, const char* name, const KitValue* values,
                                       uint32_t count) const
{
    if (!name)
        return;
    const auto found = m_call.find(KeyOf(std::string_view(name)));
    if (found != m_call.end() && found->second)
        found->second(movie, values, values ? count : 0);
}

bool MovieCommandTable::HasTextCommand(std::string_view name) const
{
    return m_text.count(KeyOf(name)) != 0;
}

bool MovieCommandTable::HasCallCommand(std::string_view name) const
{
    return m_call.count(KeyOf(name)) != 0;
}

// --- contexts

InterfaceContextStack& InterfaceContextStack::Get()
{
    // Built on first use and shared from then on, so pushes and pops from different movies act on
    // one stack.
    static InterfaceContextStack stack;
    return stack;
}

// The new name becomes the active interface context at once, and the names below it are kept so
// that Pop can bring them back. Pushing a name that is already there adds a second entry.
void InterfaceContextStack::Push(const YDBase::YDString& name)
{
    m_names.push_back(name);
    YDInput::InputContextManager::Get().SetActiveContext(YDInput::InterfaceSlot, name);
}

// Removes the lowest entry with this name and everything above it, so a movie can close contexts
// opened after its own. With A, B, C on the stack, popping B leaves A and makes it active; with A,
// B, A, popping A empties the stack. A name that is not there changes nothing.
void InterfaceContextStack::Pop(const YDBase::YDString& name)
{
    auto first = m_names.begin();
    while (first != m_names.end() && *first != name)
        ++first;
    if (first == m_names.end())
        return;
    m_names.erase(first, m_names.end());
    if (!m_names.empty())
        YDInput::InputContextManager::Get().SetActiveContext(YDInput::InterfaceSlot, m_names.back());
    else
        YDInput::InputContextManager::Get().ClearActiveContext(YDInput::InterfaceSlot, name);
}

// --- texts and messages from movies

YDBase::YDString DecodeMovieUtf8(const char* text)
{
    YDBase::YDString out;
    if (!text)
        return out;
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    auto append = [&out](uint32_t code) {
        if (code < 0x10000)
            out += char16_t(code);
        else
        {
            // Code points above 0xFFFF need two units, with the upper ten bits in the first and
            // the lower ten in the second: U+1F600 leaves 0xF600 here and becomes 0xD83D, 0xDE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        }
    };
    while (*c)
    {
        const unsigned char lead = *c;
        // The lead byte tells how many continuation bytes follow. A stray continuation byte, or
        // 0xF8 and above, gives -1 and is replaced on its own.
        int32_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0)
        {
            append(0xFFFD);
            ++c;
            continue;
        }
        // The shift leaves just the payload bits of the lead: 5 for one extra byte, 4 for two, 3
        // for three. For C3 A9 the lead gives 3 and the next byte makes it (3 << 6) | 0x29, which
        // is 0xE9.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        int32_t taken = 1;
        for (; taken <= extra; ++taken)
        {
            // The terminating zero fails this test too, so a sequence cut off by the end of the
            // text stops here and nothing beyond it is read.
            if ((c[taken] & 0xC0) != 0x80)
                break;
            code = (code << 6) | (c[taken] & 0x3F);
        }
        // The smallest code point that needs each length. A lower value was written with too many
        // bytes, as in C0 80, which decodes to 0 and is replaced.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Truncated, overlong, surrogate or out-of-range forms are one replacement each.
        if (taken <= extra || code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            append(0xFFFD);
            // Skips only the lead and the continuation bytes that were accepted. The byte that
            // broke the sequence is looked at again as a new lead, so E2 82 41 gives one
            // replacement and then "A".
            c += taken;
            continue;
        }
        append(code);
        c += taken;
    }
    return out;
}

// The first value names the receiver and the message class in one string; the rest are the
// message's arguments. The result has both parts or neither, so callers never see a receiver
// without its message.
MessageTarget MessageTargetFromMovieArguments(const KitValue* values, uint32_t count)
{
    MessageTarget target;
    if (!values || count == 0 || values[0].type != KitValue_String || !values[0].string)
        return target;
    const YDBase::YDString head = KitTextToEngine(values[0].string);
    uint32_t classStart = 0;
    // Also sets classStart to where the class name begins in the text, so this must run before the
    // name is cut out below.
    SmartData::SmartObject* receiver = MessageReceiverOf(head, classStart);
    if (!receiver)
        return target;
    // The count is at least 1 here, so the subtraction cannot wrap; with a lone first value the
    // message simply gets no arguments.
    std::unique_ptr<Messages::Message> message = MessageFromMovieArguments(head.Mid(classStart), values + 1, count - 1);
    if (!message)
        return target;
    target.receiver = receiver;
    target.message = std::move(message);
    return target;
}

// Creates the message by the hash of its class name and lets it read its own arguments. An unknown
// class returns null and no argument is read.
std::unique_ptr<Messages::Message> MessageFromMovieArguments(const YDBase::YDString& className, const KitValue* values,
                                                             uint32_t count)
{
    const YDBase::YDString name = MessageCatalogue::ClassNameFromToken(className);
    std::unique_ptr<Messages::Message> message(
        MessageCatalogue::GetInterfaceCatalogue().CreateMessage(Crc32Wide(name.c_str(), name.Length())));
    if (!message)
        return message;
    Messages::GFxValueDataStream stream(values, values ? count : 0);
    // The message takes the values in the order of its own reads. Reads past the end leave their
    // targets as they were.
    message->ReadArguments(stream);
    return message;
}
}
