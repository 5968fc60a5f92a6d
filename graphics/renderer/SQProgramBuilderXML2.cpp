/*
 * Turns the parser's element and text callbacks into groups and instructions of a program. Text
 * inside a group gathers in m_pending until a line break or a tag; FlushLine then gives it to
 * RunLine, which cuts off a # comment, splits at commas and passes one statement at a time to
 * RunStatement, the dispatcher to a handler per keyword. Handlers fill the group or its current
 * instruction, and m_lastKeyword lets a later statement of bare arguments continue an earlier
 * keyword. A failure pushes kFailed, which stays on top of the stack, so later callbacks have no
 * effect.
 */
#include "graphics/renderer/SQProgramBuilderXML2.h"

#include "graphics/materials/MaterialClassMask.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/renderer/SubmissionQueue.h"

#include <string>

namespace Renderer
{
namespace
{
using YDBase::YDString;

bool Is(const YDString& word, const char16_t* text)
{
    return word.EqualsNoCase(text);
}

bool IsGroupElement(const char16_t* name)
{
    return YDString(name).EqualsNoCase(u"SubmissionGroup") || YDString(name).EqualsNoCase(u"SubmissionClass");
}

// The value of the element's first attribute when it is "id".
bool FirstId(const char16_t** attributes, YDString& id)
{
    // Expat hands attributes over as name and value pairs ended by a null, so both entries are
    // tested before use. An id in second place is not found: with order="1" id="a" the first name
    // is order and the element stays unnamed.
    if (!attributes || !attributes[0] || !attributes[1] || !YDString(attributes[0]).EqualsNoCase(u"id"))
        return false;
    id = YDString(attributes[1]);
    return true;
}

struct NamedValue
{
    const char16_t* name;
    uint32_t value;
};

// Every value is a single bit, so one word selects one flag. A word outside the table gives no
// directive, and the statement that used it fails.
constexpr NamedValue kAttributes[] = {
    {u"occluder", 0x1},          {u"cutout", 0x2},           {u"toolswireframe", 0x4},
    {u"fadeoutobject", 0x10},    {u"LODFade", 0x20},         {u"transparent", 0x40},
    {u"noDepthTest", 0x80},      {u"hidden", 0x400},         {u"sorted_emitter", 0x8000},
    {u"invisiblecaster", 0x10000}, {u"unsupportedcaster", 0x20000}, {u"ignore_distortion", 0x40000},
    {u"fadeoutpreemitter", 0x80000},
};

struct EventWord
{
    const char16_t* name;
    int32_t event;
    int32_t phase;
};

// The phase cannot be worked out from the name: endframe runs at kAfter, but stop and
// distortionmaskend run at kBefore. The static geometry events have two spellings each, with and
// without the underscore, that give the same number.
constexpr EventWord kEvents[] = {
    {u"start", 0, ISubmissionOperation::kBefore},
    {u"stop", 1, ISubmissionOperation::kBefore},
    {u"beginframe", 2, ISubmissionOperation::kBefore},
    {u"endframe", 3, ISubmissionOperation::kAfter},
    {u"staticgeomstart", 5, ISubmissionOperation::kBefore},
    {u"staticgeom_start", 5, ISubmissionOperation::kBefore},
    {u"staticgeomend", 6, ISubmissionOperation::kAfter},
    {u"staticgeom_end", 6, ISubmissionOperation::kAfter},
    {u"motiongeometrystart", 7, ISubmissionOperation::kBefore},
    {u"motiongeometryend", 8, ISubmissionOperation::kAfter},
    {u"distortionmaskend", 9, ISubmissionOperation::kBefore},
    {u"userdefined", 10, ISubmissionOperation::kBefore},
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// A run of spaces and tabs counts as one separator, so a statement of blanks alone gives no words,
// which RunLine tests before it runs one.
std::vector<YDString> SplitWords(const std::u16string& statement)
{
    std::vector<YDString> words;
    size_t at = 0;
    while (at < statement.size())
    {
        while (at < statement.size() && IsBlank(statement[at]))
            ++at;
        size_t end = at;
        while (end < statement.size() && !IsBlank(statement[end]))
            ++end;
        if (end > at)
            words.emplace_back(statement.substr(at, end - at).c_str());
        at = end;
    }
    return words;
}

// Splits "A.B" at its first point; false without a point.
bool SplitAtPoint(const YDString& word, YDString& before, YDString& after)
{
    // Later points stay in the second part: "a.b.c" gives "a" and "b.c". "a." gives an empty
    // second part and still returns true, so a handler that needs a name there has to test for it,
    // as Force does.
    const std::u16string text(word.c_str(), word.size());
    const size_t point = text.find(u'.');
    if (point == std::u16string::npos)
        return false;
    before = YDString(text.substr(0, point).c_str());
    after = YDString(text.substr(point + 1).c_str());
    return true;
}

// A selector and its value as a directive; none (and `known` false) for a selector not in the
// table, none with `known` set for a value that names nothing.
IAffinityDirective* MakeDirective(const std::vector<YDString>& words, size_t at, size_t& used)
{
    // Tells the caller where the words after the directive begin: 1 after "all", 2 after a
    // selector with its value. Include looks there for "in".
    used = 0;
    if (at >= words.size())
        return nullptr;
    const YDString& selector = words[at];
    if (Is(selector, u"all"))
    {
        // Directives are made with new and returned raw. The caller has to pass them on to an
        // instruction or a group, or delete them.
        used = 1;
        return new ADAlways();
    }
    if (at + 1 >= words.size())
        return nullptr;
    const YDString& value = words[at + 1];
    used = 2;
    if (Is(selector, u"class"))
    {
        // A mask of zero counts as an unknown class: the statement fails instead of adding a
        // directive that carries no class bit.
        const uint64_t mask = Graphics::GetMaterialClassMask(value);
        return mask ? new ADClassAffinity(mask) : nullptr;
    }
    if (Is(selector, u"attribute"))
    {
        for (const NamedValue& attribute : kAttributes)
            if (Is(value, attribute.name))
                return new ADAttributeAffinity(attribute.value);
        return nullptr;
    }
    if (Is(selector, u"material"))
        return new ADMaterialNameAffinity(value);
    if (Is(selector, u"semantic"))
        return CreateAffinityDirective(IAffinityDirective::kSemanticName, {0, 0, value});
    if (Is(selector, u"shadowcaster"))
        return new ADNodeShadowCasterAffinity(value.ToInt());
    if (Is(selector, u"invisibleshadowcaster"))
        return new ADNodeInvisibleShadowCasterAffinity(value.ToInt());
    if (Is(selector, u"supportsmultipass"))
        return new ADMultiPassAffinity(Is(value, u"true"));
    return nullptr;
}
}

SQProgramBuilderXML2::SQProgramBuilderXML2(XMLParser2::IXMLParser* parser, SubmissionQueueProgram& program)
    : m_program(program)
{
    // Without a parser nothing is attached and the callbacks have to be called directly. The
    // parser is given this object itself, so the builder has to live as long as the parse.
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
    m_states.push_back(kOutside);
}

void SQProgramBuilderXML2::Fail(int32_t error)
{
    // The last error wins, not the first: the other statements of a line still run after one fails
    // and may set another number.
    m_error = error;
    m_states.push_back(kFailed);
}

void SQProgramBuilderXML2::StartElement(const char16_t* name, const char16_t** attributes)
{
    // Pending text belongs to the element that was open before this tag, so it has to run while
    // the old state and group still stand.
    FlushLine();
    if (Top() == kFailed)
        return;
    YDString id;
    if (YDString(name).EqualsNoCase(u"SubmissionInstruction"))
    {
        // The root is accepted on the bottom state alone and a group only directly in the root.
        // Elements of other names push no state, so text inside them counts as text of the group
        // around them.
        if (Top() != kOutside)
            return Fail(kErrorMisplacedElement);
        m_states.push_back(kInRoot);
        if (FirstId(attributes, id))
            m_program.name = id;
    }
    else if (IsGroupElement(name))
    {
        if (Top() != kInRoot || m_group)
            return Fail(kErrorMisplacedElement);
        m_states.push_back(kInGroup);
        m_group = m_program.AddGroup();
        // A new group starts without an instruction, so a statement here cannot reach the last one
        // of the group before. Current makes one when a handler first asks for it.
        m_instruction = nullptr;
        if (FirstId(attributes, id))
            m_group->name = id;
    }
}

void SQProgramBuilderXML2::EndElement(const char16_t* name)
{
    // The last line of a group may have no line break before the end tag. It runs here, while
    // m_group is still set; after the pop it would be dropped.
    FlushLine();
    if (Top() == kFailed)
        return;
    const bool group = IsGroupElement(name);
    // Other elements pushed no state when they began, so their end must not pop one.
    if (!group && !YDString(name).EqualsNoCase(u"SubmissionInstruction"))
        return;
    if (!m_states.empty())
        m_states.pop_back();
    if (group)
    {
        m_group = nullptr;
        m_instruction = nullptr;
    }
}

void SQProgramBuilderXML2::CharacterData(const char16_t* characters, int count)
{
    // Text outside a group, such as the indentation between groups, is dropped. One line may
    // arrive in several calls, which is why it gathers in a member and not in a local.
    if (Top() != kInGroup || !characters || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (characters[i] == u'\n')
        {
            FlushLine();
            // The line just run may have failed; the rest of the text is then left unread.
            if (Top() != kInGroup)
                return;
        }
        else
            m_pending.push_back(characters[i]);
    }
}

void SQProgramBuilderXML2::FlushLine()
{
    if (m_pending.empty())
        return;
    std::u16string line;
    // Empties m_pending before anything runs, and also when the state is no longer kInGroup, so
    // that old text cannot join the next line.
    line.swap(m_pending);
    if (Top() == kInGroup)
        RunLine(YDString(line.c_str()));
}

void SQProgramBuilderXML2::RunLine(YDString text)
{
    std::u16string line(text.c_str(), text.size());
    size_t start = 0;
    while (start < line.size() && (IsBlank(line[start]) || line[start] == u'\n' || line[start] == u'\r'))
        ++start;
    line.erase(0, start);
    while (!line.empty() && line.back() == u'\r')
        line.pop_back();
    if (line.empty())
        return;
    // The length is taken after the leading blanks are gone but before the comment is cut, so a
    // comment counts: 10 characters of statement and 250 of comment make 260, over the limit of
    // 255, and the load fails.
    if (line.size() > kMaxLine)
    {
        line.resize(kMaxLine);
        Fail(kErrorLineOrShadows);
    }
    const size_t comment = line.find(u'#');
    if (comment != std::u16string::npos)
        line.resize(comment);
    std::vector<std::u16string> statements;
    size_t at = 0;
    // "a,,b" gives two statements, as empty ones are not stored and do not count towards
    // kMaxStatements. When no comma is left, comma is the line's size and at passes it, which ends
    // the loop. Statements beyond the sixteenth are not read.
    while (at <= line.size() && statements.size() < kMaxStatements)
    {
        size_t comma = line.find(u',', at);
        if (comma == std::u16string::npos)
            comma = line.size();
        std::u16string statement = line.substr(at, comma - at);
        size_t lead = 0;
        while (lead < statement.size() && IsBlank(statement[lead]))
            ++lead;
        statement.erase(0, lead);
        if (!statement.empty())
            statements.push_back(statement);
        at = comma + 1;
    }
    // Statements already split from this line still run after an error: the program is thrown
    // away anyway.
    for (const std::u16string& statement : statements)
    {
        const Words words = SplitWords(statement);
        if (!words.empty())
            RunStatement(words);
    }
}

SQInstruction* SQProgramBuilderXML2::Current()
{
    // Made on demand, so a group holding only exclusions gets no instruction from here.
    // RunStatement has checked m_group before any handler calls this.
    if (!m_instruction && m_group)
        m_instruction = m_group->AddInstruction();
    return m_instruction;
}

SQInstruction* SQProgramBuilderXML2::Named(const YDString& name)
{
    // The instruction found or made also becomes the current one, so statements after "select a"
    // or "include all in a" go to it as well. Naming it again leads back to it and makes no second
    // one.
    SQInstruction* found = m_group->FindInstruction(name);
    if (!found)
    {
        found = m_group->AddInstruction();
        found->name = name;
    }
    m_instruction = found;
    return found;
}

void SQProgramBuilderXML2::RunStatement(const Words& words)
{
    if (!m_group)
        return;
    // Keywords are tested before continuation. After "requires fbeffects" a statement "shadows
    // enabled" is therefore read as a shadows statement, not as a further requirement.
    const YDString& keyword = words[0];
    const Words rest(words.begin() + 1, words.end());
    if (Is(keyword, u"include"))
        return Include(rest);
    if (Is(keyword, u"exclude") || Is(keyword, u"except"))
        return Exclude(rest);
    if (Is(keyword, u"force"))
        return Force(rest);
    if (Is(keyword, u"forcedraw"))
    {
        Current()->flags |= SQInstruction::kForceDraw;
        // Bare arguments after this statement have nothing to continue and end in kErrorStatement.
        m_lastKeyword = YDString();
        return;
    }
    if (Is(keyword, u"select"))
    {
        m_lastKeyword = YDString();
        if (rest.empty())
            return Fail(kErrorSelectWithoutName);
        Named(rest[0]);
        return;
    }
    if (Is(keyword, u"trigger"))
        return Trigger(rest);
    if (Is(keyword, u"sort"))
        return Sort(rest);
    if (Is(keyword, u"depth"))
        return;
    if (Is(keyword, u"keep"))
        return Keep(rest);
    if (Is(keyword, u"render"))
        return Render(rest);
    if (Is(keyword, u"effect"))
        return Effect(rest);
    if (Is(keyword, u"requires"))
        return Requires(rest);
    if (Is(keyword, u"shadows"))
        return Shadows(rest);
    if (Is(keyword, u"speedtree"))
        return SpeedTree(rest);
    // A statement of arguments only continues the last keyword.
    if (Is(m_lastKeyword, u"include"))
        return Include(words);
    if (Is(m_lastKeyword, u"exclude"))
        return Exclude(words);
    if (Is(m_lastKeyword, u"effect"))
        return Effect(words);
    if (Is(m_lastKeyword, u"requires"))
        return Requires(words);
    if (Is(m_lastKeyword, u"force") || Is(m_lastKeyword, u"trigger"))
        return;
    Fail(kErrorStatement);
}

void SQProgramBuilderXML2::Include(const Words& words)
{
    m_lastKeyword = YDString(u"include");
    size_t used = 0;
    IAffinityDirective* directive = MakeDirective(words, 0, used);
    if (!directive)
        return Fail(kErrorStatement);
    SQInstruction* target = nullptr;
    // For "include all in a" used is 1, words[1] is "in" and words[2] names the target. Without
    // "in" the directive goes to the current instruction; any other word there fails the load.
    if (used < words.size())
    {
        if (!Is(words[used], u"in") || used + 1 >= words.size())
        {
            // Nothing owns the directive yet, so it has to be freed before the failure is
            // reported.
            delete directive;
            return Fail(kErrorStatement);
        }
        target = Named(words[used + 1]);
    }
    else
        target = Current();
    target->AddIncludeDirective(directive);
}

void SQProgramBuilderXML2::Exclude(const Words& words)
{
    // "except" is stored as "exclude" too, so one test in RunStatement continues both.
    m_lastKeyword = YDString(u"exclude");
    size_t used = 0;
    IAffinityDirective* directive = MakeDirective(words, 0, used);
    if (!directive)
        return Fail(kErrorStatement);
    // An exclusion belongs to the whole group, so no instruction is made or selected for it.
    m_group->AddExcludeDirective(directive);
}

void SQProgramBuilderXML2::Force(const Words& words)
{
    m_lastKeyword = YDString(u"force");
    if (words.size() < 2)
        return Fail(kErrorStatement);
    if (Is(words[0], u"semantic"))
        return Current()->AddOperation(new SOSemanticOverride(words[1]));
    YDString object, second;
    if (!Is(words[0], u"material") || !SplitAtPoint(words[1], object, second) || second.IsEmpty())
        return Fail(kErrorStatement);
    Current()->AddOperation(new SOMaterialObjectInstanceOverride(object, second, YDString()));
}

void SQProgramBuilderXML2::Trigger(const Words& words)
{
    m_lastKeyword = YDString(u"trigger");
    if (!words.empty())
        for (const EventWord& event : kEvents)
            if (Is(words[0], event.name))
                return Current()->AddOperation(new SOFBEffectEventTrigger(event.phase, event.event));
    Fail(kErrorStatement);
}

// The first word after "sort" is skipped whatever it is; the sort then follows the first
// "distance" or "material" word, by distance nearest first when there is neither.
void SQProgramBuilderXML2::Sort(const Words& words)
{
    int32_t type = 0;
    for (size_t i = 1; i < words.size(); ++i)
    {
        if (Is(words[i], u"material"))
        {
            type = 2;
            break;
        }
        if (Is(words[i], u"distance"))
        {
            // "farthest" counts only directly after "distance": "sort by distance farthest" gives
            // 1, "sort by distance" 0 and "sort by material" 2.
            type = i + 1 < words.size() && Is(words[i + 1], u"farthest") ? 1 : 0;
            break;
        }
    }
    Current()->AddOperation(CreateSubmissionOperation(type));
}

void SQProgramBuilderXML2::Keep(const Words& words)
{
    if (words.empty())
        return;
    if (Is(words[0], u"copy"))
        Current()->flags |= SQInstruction::kKeepCopy;
    else if (Is(words[0], u"original"))
        Current()->flags &= ~static_cast<uint32_t>(SQInstruction::kKeepCopy);
}

void SQProgramBuilderXML2::Render(const Words& words)
{
    // "render with pass 2" and "render pass 2" mean the same. A mode word that is not known
    // chooses kNormal and does not fail.
    size_t at = !words.empty() && Is(words[0], u"with") ? 1 : 0;
    if (at >= words.size())
        return Fail(kErrorStatement);
    SQInstruction* instruction = Current();
    const YDString& mode = words[at];
    if (Is(mode, u"multipass"))
        instruction->renderMode = SQInstruction::kMultipass;
    else if (Is(mode, u"disabled"))
        instruction->renderMode = SQInstruction::kDisabled;
    else if (Is(mode, u"batched"))
        instruction->renderMode = SQInstruction::kBatched;
    else if (Is(mode, u"pass"))
    {
        instruction->renderMode = SQInstruction::kPass;
        if (at + 1 >= words.size())
            return Fail(kErrorStatement);
        // A negative index is kept as written; the pass mode skips what it cannot draw.
        instruction->passIndex = words[at + 1].ToInt();
    }
    else
        instruction->renderMode = SQInstruction::kNormal;
}

void SQProgramBuilderXML2::Effect(const Words& words)
{
    m_lastKeyword = YDString(u"effect");
    YDString effect, stage;
    if (words.empty() || !SplitAtPoint(words[0], effect, stage))
        return Fail(kErrorStatement);
    Current()->AddOperation(new SOFBEffectStage(effect, stage));
}

void SQProgramBuilderXML2::Requires(const Words& words)
{
    m_lastKeyword = YDString(u"requires");
    if (!words.empty() && Is(words[0], u"fbeffects"))
        return Current()->SetSwitch(new SSFBEffectsEnabled());
    if (words.size() >= 2 && Is(words[0], u"shadows") && Is(words[1], u"enabled"))
        return Current()->SetSwitch(new SSShadowsEnabled());
    Fail(kErrorStatement);
}

void SQProgramBuilderXML2::Shadows(const Words& words)
{
    if (words.empty())
        return Fail(kErrorStatement);
    SQInstruction* instruction = Current();
    if (Is(words[0], u"partitiongroup"))
    {
        if (words.size() < 2)
            return Fail(kErrorLineOrShadows);
        // Start and stop are added as a pair and in this order; only the start carries the
        // partition's number.
        instruction->AddOperation(new SOSMStartPartition(words[1].ToInt()));
        instruction->AddOperation(new SOSMStopPartition());
    }
    else if (Is(words[0], u"blurpartition"))
        instruction->AddOperation(new SOSMBlurPartition(words.size() >= 2 ? words[1].ToInt() : 0));
    else if (Is(words[0], u"bindbackbuffer"))
        instruction->AddOperation(new SOSMBindBackbuffer());
    else if (Is(words[0], u"resetinvisiblecasters"))
        instruction->AddOperation(new SOSMResetInvisibles());
    else
        Fail(kErrorLineOrShadows);
}

void SQProgramBuilderXML2::SpeedTree(const Words& words)
{
    if (words.empty())
        return Fail(kErrorStatement);
    if (Is(words[0], u"renderAllFadedTrees"))
        Current()->AddOperation(new SOSMRenderFadedSpeedTrees());
}
}
