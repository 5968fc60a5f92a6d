/*
 * Runs text lines as calls to registered functions and keeps the short-lived texts they print.
 * Characters enter through OnChar, which edits the prompt, completes a word or hands the finished
 * line to Execute. Execute has Expand run the bracketed groups first, then looks up the first word
 * and invokes that function on the rest. Replies travel in m_result, which the next run
 * overwrites, and reach the board through PrintAtLine. Render draws the board and then ages it.
 * The lock has to be recursive, because OnChar and Render hold it while calling PrintAtLine, which
 * takes it again.
 */
#include "base/console/Console.h"

#include "base/console/ConsoleString.h"
#include "base/console/IConsoleFont.h"
#include "base/threads/ScopedLock.h"

#include <atomic>
#include <istream>
#include <sstream>
#include <string>

namespace Console
{
namespace
{
constexpr char16_t Backspace = 8;
constexpr char16_t Tab = 9;
constexpr char16_t LineFeed = 10;
constexpr char16_t CarriageReturn = 13;
constexpr char16_t Backquote = 96;

// Word separators of a line. Carriage return is not one: a line's expansion removes the one a
// console file leaves at the end of each line.
constexpr char16_t Blanks[] = u" \t\n";
// What ends the word that completion works on.
constexpr char16_t CompletionBreaks[] = u" \t\n[]";

// How many candidate names one tab lists.
constexpr uint32_t CandidatesPerPage = 5;

// ASCII case-blind "name begins with word".
bool BeginsWithNoCase(const YDBase::YDString& name, const YDBase::YDString& word)
{
    // An empty word passes this test and the loop below, so it matches every name.
    if (word.Length() > name.Length())
        return false;
    for (uint32_t i = 0; i < word.Length(); ++i)
    {
        char16_t a = name[i];
        char16_t b = word[i];
        // Only A to Z are folded, by adding 32: 'Q' (81) becomes 'q' (113). Other letters must
        // match exactly.
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

// Lines of a wide stream are wchar_t (UTF-32 here); anything beyond 16 bits is re-encoded.
YDBase::YDString FromWide(const std::wstring& text)
{
    YDBase::YDString out;
    // One unit per character is a lower bound, since a character beyond 16 bits takes two.
    out.reserve(static_cast<uint32_t>(text.size()));
    for (wchar_t wc : text)
    {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0xFFFF && c <= 0x10FFFF)
        {
            // Builds a surrogate pair from the 20 bits left after subtracting 0x10000. For U+1F600
            // the rest is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
            // give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
        {
            // Values above the Unicode range become the replacement character U+FFFD instead of
            // being cut to 16 bits.
            out.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
        }
    }
    return out;
}

// Null until a reader is installed. The release store and the acquire load pair up, so whatever
// the installing thread wrote before the store is visible to the thread that then calls the
// reader.
std::atomic<ConsoleFileReader> s_fileReader{nullptr};
}

Console::Console(YD::MicrosecondClock clock, void* clockContext) : m_clock(clock), m_clockContext(clockContext)
{
}

// Defined here, where ConsoleString is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete their texts.
Console::~Console() = default;

// --- Registry ------------------------------------------------------------------------------------

bool Console::Register(ConsoleFunc* function, const YDBase::YDString& name)
{
    if (!function)
        return false;
    // Keys are held in lower case, so "Fog" and "fog" are the same entry. Find lowers its argument
    // in the same way.
    YDBase::YDString key = name.ToLower();
    if (m_registry.find(key) != m_registry.end())
        return false;
    // The unique_ptr is made only after both refusals above, so a false return never deletes the
    // caller's function.
    m_registry.emplace(std::move(key), std::unique_ptr<ConsoleFunc>(function));
    return true;
}

ConsoleFunc* Console::Find(const YDBase::YDString& name) const
{
    const auto it = m_registry.find(name.ToLower());
    return it == m_registry.end() ? nullptr : it->second.get();
}

ConsoleFunc* Console::LookUpFirstWord(const YDBase::YDString& line, YDBase::YDString* arguments) const
{
    // For "  set x 5" the word starts at 2 and ends at 5, and the arguments start at 6, giving the
    // name "set" and the arguments "x 5". Blanks inside and after the arguments are kept as typed.
    const int start = line.FindFirstNotOf(Blanks);
    YDBase::YDString name;
    int argStart = -1;
    if (start >= 0)
    {
        int end = line.FindFirstOf(Blanks, static_cast<uint32_t>(start));
        if (end < 0)
            end = static_cast<int>(line.Length());
        name = line.Mid(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
        argStart = line.FindFirstNotOf(Blanks, static_cast<uint32_t>(end));
    }
    if (arguments)
    {
        // The output is written in both cases, so text the caller left in it never passes for
        // arguments.
        if (argStart >= 0)
            *arguments = line.Mid(static_cast<uint32_t>(argStart));
        else
            arguments->clear();
    }
    return Find(name);
}

const YDBase::YDDynArray<YDBase::YDString>& Console::GetCompletions(const YDBase::YDString& word)
{
    // The returned list is a member that each call refills; a caller that needs the names longer
    // has to copy them. They come in the order of the lower-cased keys but in the case they were
    // registered with.
    m_completionNames.Clear();
    for (const auto& [key, function] : m_registry)
    {
        if (BeginsWithNoCase(key, word))
            m_completionNames.Add(function->GetName());
    }
    return m_completionNames;
}

// --- Running lines -------------------------------------------------------------------------------

YDBase::YDString Console::Expand(const YDBase::YDString& line)
{
    // Trace lines carry their brackets to the function untouched.
    const int first = line.FindFirstNotOf(Blanks);
    // Returns before the end of the line is trimmed, so such a line comes back exactly as it was
    // given.
    if (first >= 0 && line.Mid(static_cast<uint32_t>(first), 5) == u"trace")
        return line;

    YDBase::YDString out;
    uint32_t position = 0;
    for (;;)
    {
        // With "set x [get y]" and a reply of "5", the text before the bracket, a blank, the reply
        // and another blank are joined to "set x  5 ". The added blanks keep a reply from merging
        // with its neighbours, so "a[]b" becomes "a b", two words.
        const int open = line.Find(u'[', position);
        if (open < 0)
            break;
        // An opening bracket without a closing one ends the search, and the rest of the line is
        // copied as it stands.
        const int close = line.Find(u']', static_cast<uint32_t>(open) + 1);
        if (close < 0)
            break;
        out += line.Mid(position, static_cast<uint32_t>(open) - position);
        out += u' ';
        // Groups do not nest: the text holds no "]", so an inner "[" is only text.
        const YDBase::YDString inner =
            Expand(line.Mid(static_cast<uint32_t>(open) + 1, static_cast<uint32_t>(close - open - 1)));
        if (!inner.IsEmpty())
        {
            // Run quietly, so an unknown function inside brackets contributes nothing instead of
            // putting an error message into the outer line.
            out += Execute(inner, true);
            out += u' ';
        }
        // The search goes on behind the closing bracket in the source line, so brackets within a
        // reply are not expanded by this loop.
        position = static_cast<uint32_t>(close) + 1;
    }
    out += line.Mid(position);

    if (!out.IsEmpty())
    {
        // Removes a single trailing character, which is enough for the carriage return that
        // getline leaves on a line ending in both.
        const char16_t last = out[out.Length() - 1];
        if (last == CarriageReturn || last == LineFeed)
            out.SetLength(out.Length() - 1);
    }
    return out;
}

const YDBase::YDString& Console::Execute(const YDBase::YDString& line, bool quiet)
{
    if (line.IsEmpty())
    {
        // The returned reference is to m_result, here and on every other path, so it holds only
        // until the next run. A caller that goes on using the console has to copy it first.
        m_result.clear();
        return m_result;
    }
    // The line may be our own result string, which the bracket groups overwrite.
    const YDBase::YDString original(line);
    const YDBase::YDString expanded = Expand(original);

    YDBase::YDString arguments;
    ConsoleFunc* function = LookUpFirstWord(expanded, &arguments);
    if (function)
    {
        // Assigned at once, because the wrappers share one reply string that the next Invoke
        // overwrites.
        m_result = function->Invoke(arguments);
        if (!quiet)
            PrintAtLine(m_result, 1, false, DefaultSeconds);
        return m_result;
    }

    if (quiet)
    {
        m_result.clear();
        return m_result;
    }
    m_result = u"ERROR: Cannot execute function \"";
    // The message quotes the line as it was passed in, before the bracket groups were replaced.
    m_result += original;
    m_result += u'"';
    PrintAtLine(m_result, 1, false, DefaultSeconds);
    return m_result;
}

const YDBase::YDString& Console::ExecuteStream(std::wistream& stream, bool quiet)
{
    if (stream.good())
    {
        uint16_t screenLine = 3;
        std::wstring text;
        // The body runs before the state is tested again, so a text ending in a line feed yields
        // one last empty line, which Execute answers with an empty result.
        do
        {
            std::getline(stream, text, L'\n');
            const YDBase::YDString line = FromWide(text);
            YDBase::YDString shown = line;
            shown += u": ";
            // The reply is appended to a local copy first, since Execute returns m_result itself
            // and the next statement assigns to it.
            shown += Execute(line, quiet);
            m_result = shown;
            if (!quiet)
                PrintAtLine(shown, static_cast<int16_t>(screenLine), false, DefaultSeconds);
            ++screenLine;
        } while (stream.good());
    }
    m_result = u"Executed stream";
    return m_result;
}

// --- Keys, completion and history ----------------------------------------------------------------

bool Console::BindKey(char16_t character, const YDBase::YDString& command)
{
    if (command.IsEmpty())
        return false;
    // The lookup creates an empty entry for a new character. An empty command therefore means "not
    // bound", which is why empty commands are refused above and UnbindKey only clears the text.
    YDBase::YDString& binding = m_keyBindings[character];
    // A key that is bound already keeps its command; it has to be unbound before it can take
    // another.
    if (!binding.IsEmpty())
        return false;
    binding = command;
    return true;
}

bool Console::UnbindKey(char16_t character)
{
    const auto it = m_keyBindings.find(character);
    if (it == m_keyBindings.end() || it->second.IsEmpty())
        return false;
    it->second.clear();
    return true;
}

void Console::Open()
{
    m_isOpen = true;
    m_input.clear();
    m_historyIndex = m_history.Size();
}

void Console::Close()
{
    m_isOpen = false;
    // An empty prompt closes the console without adding a line to the history.
    if (m_input.IsEmpty())
        return;
    // Taken before the input is overwritten below, as it is built from that text.
    const YDBase::YDString kept = HistoryLine(m_input);
    // A different length means HistoryLine rebuilt the line, leaving out secrets or surplus
    // blanks. Without a secret argument the line comes back unchanged and the input stays until
    // the next Open.
    if (kept.Length() != m_input.Length())
    {
        // The typed secret does not linger in the input's memory either.
        for (uint32_t i = 0; i < m_input.Length(); ++i)
            m_input[i] = u' ';
        m_input.clear();
    }
    m_history.Add(kept);
}

YDBase::YDString Console::HistoryLine(const YDBase::YDString& line) const
{
    const ConsoleFunc* function = LookUpFirstWord(line, nullptr);
    // An unknown function counts as having no secrets, so a mistyped line is kept whole.
    const int32_t firstSecret = function ? function->GetFirstSecretArgument() : -1;
    if (firstSecret < 0)
        return line;
    // The name and the arguments before the first secret one, a blank between words.
    YDBase::YDString kept;
    uint32_t position = 0;
    // Counting from -1 takes the function name as well. With a first secret argument of 1, "login
    // bob pw" passes through words -1 and 0 and is kept as "login bob"; with 0 only the name
    // remains.
    for (int32_t word = -1; word < firstSecret; ++word)
    {
        const int start = line.FindFirstNotOf(Blanks, position);
        if (start < 0)
            break;
        int end = line.FindFirstOf(Blanks, static_cast<uint32_t>(start));
        if (end < 0)
            end = static_cast<int>(line.Length());
        if (!kept.IsEmpty())
            kept += u' ';
        kept += line.Mid(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
        position = static_cast<uint32_t>(end);
    }
    return kept;
}

const YDBase::YDString& Console::OnChar(char16_t character)
{
    // Held for the whole keystroke, including the function that a line or a key binding runs, so
    // other threads wait to print until it returns.
    Multithreading::ScopedLock lock(m_lock);

    if (!m_isOpen)
    {
        // Tested before the bindings, so a command bound to the backquote is not run from here.
        // Once the console is open, the same key is ordinary text.
        if (character == Backquote)
        {
            Open();
            m_result.clear();
            return m_result;
        }
        const auto it = m_keyBindings.find(character);
        // An unbound key gives an empty command; Execute and PrintAtLine both do nothing visible
        // with empty text.
        const YDBase::YDString command = it == m_keyBindings.end() ? YDBase::YDString() : it->second;
        // Copied out of m_result, so the text printed and returned does not depend on a string
        // that console calls overwrite.
        const YDBase::YDString result = Execute(command, false);
        PrintAtLine(result, 1, false, DefaultSeconds);
        m_result = result;
        return m_result;
    }

    // Any key but tab ends the current completion, so the next tab gathers candidates afresh from
    // the edited input.
    if (character != Tab)
        m_completionStarted = false;
    switch (character)
    {
    case Backspace:
        if (!m_input.IsEmpty())
            m_input.SetLength(m_input.Length() - 1);
        break;
    case Tab:
        Complete();
        break;
    case LineFeed:
    case CarriageReturn:
    {
        const YDBase::YDString line = m_input;
        // The function runs while the console still counts as open and the input still holds the
        // line; Close then moves that input into the history.
        Execute(line, false);
        Close();
        break;
    }
    default:
        m_input += character;
        break;
    }
    // While the console is open the caller gets an empty string: replies show on the board only.
    m_result.clear();
    return m_result;
}

void Console::Complete()
{
    if (!m_completionStarted)
    {
        m_candidateIndex = 0;
        // Only the last word is completed, and a bracket starts a new one: in "echo [ge" the break
        // is at 5, so the word is "ge" from position 6.
        const int lastBreak = m_input.FindLastOf(CompletionBreaks);
        const uint32_t wordStart = lastBreak < 0 ? 0 : static_cast<uint32_t>(lastBreak) + 1;
        const YDBase::YDString word = m_input.Mid(wordStart);
        // Leaves m_completionStarted false, so a tab after a blank lists nothing and the next tab
        // looks for a word again.
        if (word.IsEmpty())
            return;

        m_matches.clear();
        for (const auto& [key, function] : m_registry)
        {
            // The stored pointers are borrowed; the registry owns the functions.
            if (BeginsWithNoCase(key, word))
                m_matches.push_back(function.get());
        }

        if (m_matches.size() == 1)
        {
            // The typed word is replaced, not extended, so the name takes the case it was
            // registered with.
            m_input = m_input.Left(wordStart) + m_matches.front()->GetName();
            m_input += u' ';
        }
        else if (m_matches.size() > 1)
        {
            // Extend the word while every candidate agrees on the next character.
            for (uint32_t at = word.Length();; ++at)
            {
                const YDBase::YDString& firstName = m_matches.front()->GetName();
                if (at >= firstName.Length())
                    break;
                const char16_t c = firstName[at];
                bool same = true;
                for (const ConsoleFunc* match : m_matches)
                {
                    const YDBase::YDString& name = match->GetName();
                    if (at >= name.Length() || name[at] != c)
                    {
                        same = false;
                        break;
                    }
                }
                if (!same)
                    break;
                m_input += c;
            }
        }
        // Set even when nothing matched. Further tabs skip the search and only repeat the help or
        // show the next names.
        m_completionStarted = true;
    }

    if (m_matches.size() == 1)
    {
        // The help belongs to the first word of the expanded line, which need not be the name just
        // completed. Expanding runs the closed bracket groups in the input.
        const YDBase::YDString expanded = Expand(m_input);
        if (ConsoleFunc* function = LookUpFirstWord(expanded, nullptr))
            PrintAtLine(function->GetHelp(), 1, false, DefaultSeconds);
    }
    else if (m_matches.size() >= CandidatesPerPage)
    {
        // Each tab pages on by five names, wrapping round to the start of the list.
        const uint32_t count = static_cast<uint32_t>(m_matches.size());
        for (uint32_t shown = 0; shown < CandidatesPerPage; ++shown)
        {
            m_candidateIndex %= count;
            PrintAtLine(m_matches[m_candidateIndex]->GetName(), static_cast<int32_t>(2 + shown), false,
                        DefaultSeconds);
            ++m_candidateIndex;
        }
        m_candidateIndex %= count;
    }
    else if (m_matches.size() > 1)
    {
        // Two to four names fit on one page, so every tab shows them all and the page index stays
        // at 0.
        for (size_t i = 0; i < m_matches.size(); ++i)
            PrintAtLine(m_matches[i]->GetName(), static_cast<int32_t>(2 + i), false, DefaultSeconds);
        m_candidateIndex = 0;
    }
}

void Console::StepHistory(bool backwards)
{
    if (m_history.IsEmpty() || !m_isOpen)
        return;
    if (backwards)
    {
        // Stops at the oldest line, which further steps back show again.
        if (m_historyIndex > 0)
            --m_historyIndex;
        m_input = m_history[m_historyIndex];
        return;
    }
    ++m_historyIndex;
    if (m_historyIndex >= m_history.Size())
    {
        // Stepping past the newest line empties the prompt and holds the cursor there, so one step
        // back returns to the newest.
        m_historyIndex = m_history.Size();
        m_input.clear();
    }
    else
    {
        m_input = m_history[m_historyIndex];
    }
}

// --- The board -----------------------------------------------------------------------------------

int32_t Console::PrintAtLine(const YDBase::YDString& text, int32_t line, bool fromBottom, float seconds)
{
    if (text.IsEmpty())
        return 0;
    Multithreading::ScopedLock lock(m_lock);

    // Each segment keeps its line feed; the piece after the last one counts even when empty.
    YDBase::YDDynArray<YDBase::YDString> segments;
    uint32_t start = 0;
    for (;;)
    {
        const int feed = text.Find(LineFeed, start);
        if (feed < 0)
        {
            segments.Add(text.Mid(start));
            break;
        }
        segments.Add(text.Mid(start, static_cast<uint32_t>(feed) + 1 - start));
        start = static_cast<uint32_t>(feed) + 1;
    }

    LineMap& lines = fromBottom ? m_bottomLines : m_topLines;
    const int32_t count = segments.Size();
    for (int32_t k = 0; k < count; ++k)
    {
        // From the bottom the last segment lands on the given line and the text grows upwards.
        const int32_t number = fromBottom ? line + count - 1 - k : line + k;
        // The slot is null for a number not used before and for one whose text expired; both get a
        // new ConsoleString. A live text is reused and its time starts again.
        std::unique_ptr<ConsoleString>& slot = lines[number];
        if (slot)
        {
            slot->SetText(segments[k]);
            slot->SetTimeLeft(seconds);
        }
        else
        {
            slot = std::make_unique<ConsoleString>(segments[k], seconds);
        }
    }
    return count;
}

int32_t Console::AddTimedText(const YDBase::YDString& text, int32_t x, int32_t y, float seconds)
{
    if (text.IsEmpty())
        return -1;
    Multithreading::ScopedLock lock(m_lock);
    m_timedTexts.push_back(std::make_unique<ConsoleString>(text, seconds));
    // Texts and positions are parallel vectors matched by index, so whatever adds to or erases
    // from one must do the same to the other.
    m_timedPositions.emplace_back(x, y);
    return m_timedTexts.back()->GetId();
}

void Console::RemoveTimedText(int32_t id)
{
    Multithreading::ScopedLock lock(m_lock);
    for (size_t i = 0; i < m_timedTexts.size(); ++i)
    {
        if (m_timedTexts[i]->GetId() == id)
        {
            m_timedTexts.erase(m_timedTexts.begin() + static_cast<ptrdiff_t>(i));
            m_timedPositions.erase(m_timedPositions.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

const ConsoleString* Console::GetLineText(int32_t line, bool fromBottom) const
{
    const LineMap& lines = fromBottom ? m_bottomLines : m_topLines;
    const auto it = lines.find(line);
    // The board keeps ownership; the pointer is valid only until AgeBoard drops the expired text.
    return it == lines.end() ? nullptr : it->second.get();
}

int32_t Console::GetLineHeight() const
{
    // Without a font the height is 0, which callers have to allow for before dividing by it.
    return m_font ? static_cast<int32_t>(m_font->GetLineHeight()) : 0;
}

bool Console::SetScreenHeight(int32_t pixels)
{
    return m_font && m_font->SetScreenHeight(pixels);
}

void Console::Render()
{
    Multithreading::ScopedLock lock(m_lock);
    // A hidden board is neither drawn nor aged.
    if (m_isHidden)
        return;
    // Expired line texts keep their line numbers, so once a line was used this renders and ages
    // every frame; only a board that never held a text is skipped.
    if (m_topLines.empty() && m_bottomLines.empty() && m_timedTexts.empty() && !m_isOpen)
        return;

    if (m_isOpen)
    {
        YDBase::YDString prompt(u">");
        prompt += m_input;
        PrintAtLine(prompt, 0, false, DefaultSeconds);
    }
    DrawBoard();
    AgeBoard();
}

void Console::DrawBoard()
{
    // Only the drawing needs a font; Render still ages the texts without one.
    if (!m_font)
        return;
    const float lineHeight = static_cast<float>(m_font->GetLineHeight());
    const float screenHeight = static_cast<float>(m_font->GetScreenHeight());

    m_font->Begin();
    for (const auto& [number, text] : m_topLines)
    {
        if (text)
            m_font->AddText(text->GetText(), TextLeft, static_cast<int32_t>(static_cast<float>(number) * lineHeight),
                            text->GetColour());
    }
    for (const auto& [number, text] : m_bottomLines)
    {
        if (text)
        {
            const float y = screenHeight - static_cast<float>(number + 1) * lineHeight;
            m_font->AddText(text->GetText(), TextLeft, static_cast<int32_t>(y), text->GetColour());
        }
    }
    for (size_t i = 0; i < m_timedTexts.size(); ++i)
    {
        m_font->AddText(m_timedTexts[i]->GetText(), m_timedPositions[i].first, m_timedPositions[i].second,
                        m_timedTexts[i]->GetColour());
    }
    m_font->Draw(m_renderContext);
}

void Console::AgeBoard()
{
    if (!m_timer)
    {
        // Made on the first frame that gets this far, from the clock given to the constructor, and
        // updated twice in that frame before the delta is read.
        m_timer = std::make_unique<YD::ITimer>(m_clock, m_clockContext);
        m_timer->Update(0.0f);
    }
    m_timer->Update(0.0f);
    const float elapsed = m_timer->GetDelta();

    for (LineMap* lines : {&m_topLines, &m_bottomLines})
    {
        for (auto& [number, text] : *lines)
        {
            // An expired text leaves its line number behind with no text in it.
            if (text && !text->Update(elapsed))
                text.reset();
        }
    }
    // The index moves on only when a text survives, because erasing shifts the next one into the
    // same place.
    for (size_t i = 0; i < m_timedTexts.size();)
    {
        if (m_timedTexts[i]->Update(elapsed))
        {
            ++i;
            continue;
        }
        m_timedTexts.erase(m_timedTexts.begin() + static_cast<ptrdiff_t>(i));
        m_timedPositions.erase(m_timedPositions.begin() + static_cast<ptrdiff_t>(i));
    }
}

// --- Free functions ------------------------------------------------------------------------------

Console& GetConsole()
{
    static Console console;
    return console;
}

bool RegisterFunction(ConsoleHandler function, const YDBase::YDString& name, int32_t firstSecretArgument)
{
    auto* wrapper = new TemplateConsoleFunc<ConsoleHandler>(function, name);
    // Set before registering, so the function is never in the registry without its secret index.
    wrapper->SetFirstSecretArgument(firstSecretArgument);
    if (GetConsole().Register(wrapper, name))
        return true;
    // A refused wrapper still belongs to this function, as Register takes ownership only when it
    // returns true.
    delete wrapper;
    return false;
}

void Print(const YDBase::YDString& text, int32_t line, float seconds)
{
    GetConsole().PrintAtLine(text, line, false, seconds);
}

void SetConsoleFileReader(ConsoleFileReader reader)
{
    s_fileReader.store(reader, std::memory_order_release);
}

const char16_t* ExecuteFile(const char16_t* arguments)
{
    // Static, because the pointer is returned and the reply is copied only after this handler has
    // ended.
    static constexpr char16_t CannotLoad[] = u"Couldn't load console file.";

    YDBase::YDDynArray<YDBase::YDString> words;
    YDBase::YDString(arguments).Split(u" ", words);
    if (words.IsEmpty())
        return CannotLoad;

    // "Startup -q" reads the resource "Startup.cns" quietly; the flag counts only as the second
    // word and exactly in this spelling.
    YDBase::YDString name = words[0];
    name += u".cns";
    const bool quiet = words.Size() > 1 && words[1] == u"-q";

    const ConsoleFileReader reader = s_fileReader.load(std::memory_order_acquire);
    YDBase::YDDynArray<uint8_t> data;
    // No reader, a failed read and an empty resource all give the same reply, and no line is run.
    if (!reader || !reader(name, data) || data.IsEmpty())
        return CannotLoad;

    // A console file is outside data: its text ends at its size, or at a zero byte before that.
    std::wstring text;
    text.reserve(static_cast<size_t>(data.Size()));
    for (uint8_t byte : data)
    {
        if (byte == 0)
            break;
        // Each byte becomes the character of the same number, so 0xE9 is read as U+00E9 and
        // multi-byte encodings are not decoded.
        text.push_back(static_cast<wchar_t>(byte));
    }
    std::wistringstream stream(text);
    GetConsole().ExecuteStream(stream, quiet);
    // The reply is the same whether or not the lines succeeded; errors of single lines show on the
    // board, and only when the file is not run quietly.
    return u"Attempted to execute file";
}
}
