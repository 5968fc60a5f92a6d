// Reads the kit's project file (layout in ProjectFile.h) into an unregistered project record.

#include "platform/fmod/KitState.h"
#include "platform/fmod/ProjectFile.h"
#include "platform/fmod/WaveBank.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace FmodKit
{
namespace
{
// Hands out the text line by line as views into it, without copying, so the text must outlive the
// reader and whatever views are taken from it.
class ProjectLines
{
public:
    explicit ProjectLines(std::string_view text) : m_text(text) {}

    // The next line without its "\n"; false at the end or for a last line without one.
    bool Next(std::string_view& line)
    {
        // A trailing piece without "\n" is refused just like the end of the text, so a file cut
        // off in mid-line cannot pass as complete. A "\r" stays part of the line, so text with
        // "\r\n" endings already fails on the version line.
        if (m_at >= m_text.size())
            return false;
        const size_t end = m_text.find('\n', m_at);
        if (end == std::string_view::npos)
            return false;
        line = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        ++m_number;
        return true;
    }
    // Equality is enough because m_at moves at most to one past a "\n" that was found, which is
    // never beyond the size.
    bool AtEnd() const { return m_at == m_text.size(); }
    uint32_t Number() const { return m_number; }

private:
    std::string_view m_text;
    // Offset of the first unread character, between 0 and m_text.size().
    size_t m_at = 0;
    // How many lines have been handed out, which is also the 1-based number of the latest one.
    // Fail puts it into its message, so a failure at the end of the text names the last complete
    // line.
    uint32_t m_number = 0;
};

// Fields of one line, split by single blanks; Rest() takes what is left as text.
class ProjectFields
{
public:
    explicit ProjectFields(std::string_view line) : m_line(line) {}

    // Takes the text up to the next blank or the end of the line. An empty word is a failure,
    // which rules out leading, doubled and trailing blanks: in "a b " the third call finds nothing
    // between the last blank and the end.
    bool Word(std::string_view& word)
    {
        if (m_at > m_line.size())
            return false;
        size_t end = m_line.find(' ', m_at);
        if (end == std::string_view::npos)
            end = m_line.size();
        word = m_line.substr(m_at, end - m_at);
        // At the last word this becomes size + 1, not size. That keeps "nothing left" apart from
        // "a blank was read and an empty field follows", the difference Done and Rest rely on.
        m_at = end + 1;
        return !word.empty();
    }
    // Unlike Word this accepts empty text, provided the blank before it is there: "text " gives an
    // empty string, while "text" alone fails. It skips no blanks, so those inside and at the ends
    // of the text are kept.
    bool Rest(std::string_view& text)
    {
        if (m_at > m_line.size())
            return false;
        text = m_line.substr(m_at);
        m_at = m_line.size() + 1;
        return true;
    }
    bool Done() const { return m_at > m_line.size(); }

    bool Keyword(std::string_view expected)
    {
        std::string_view word;
        return Word(word) && word == expected;
    }
    // The whole word has to be the number: from_chars skips no blanks, takes no sign for an
    // unsigned type, and reports overflow as an error, so "-1", "+1", "12x" and "4294967296" all
    // fail. A number above the maximum is stored in value before false is returned, so callers
    // must not use value after a failure.
    bool Unsigned(uint32_t& value, uint32_t maximum)
    {
        std::string_view word;
        if (!Word(word))
            return false;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        return error == std::errc() && end == word.data() + word.size() && value <= maximum;
    }
    bool Integer(int32_t& value)
    {
        std::string_view word;
        if (!Word(word))
            return false;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        return error == std::errc() && end == word.data() + word.size();
    }
    bool Number(float& value)
    {
        std::string_view word;
        if (!Word(word))
            return false;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // from_chars also accepts "inf" and "nan". Refusing them here lets callers do range checks
        // with plain comparisons, which a NaN would slip through because each of them is false for
        // it.
        return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
    }

private:
    std::string_view m_line;
    // Start of the next field, or m_line.size() + 1 once the line is used up.
    size_t m_at = 0;
};

// One path component: 1 to kMaxNameLength printable ASCII characters without blank or "/". Blanks
// separate fields and "/" separates components, so a name holding either could not be read back
// from its line.
bool IsProjectName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F || c == '/')
            return false;
    return true;
}

// Applies IsProjectName to each component, so an empty path, "/a", "a/" and "a//b" fail on their
// empty part. The last component counts towards kMaxPathDepth as well: "a/b/c" has depth 3.
bool IsProjectPath(std::string_view path)
{
    uint32_t depth = 0;
    size_t at = 0;
    while (true)
    {
        const size_t end = path.find('/', at);
        const std::string_view part = path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!IsProjectName(part) || ++depth > kMaxPathDepth)
            return false;
        if (end == std::string_view::npos)
            return true;
        at = end + 1;
    }
}

// Gives "a/b" for "a/b/c" and an empty view for "a". No valid path is empty, so callers can take
// the empty result to mean top level.
std::string_view ParentOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view LeafOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Reads a type word and its value, and has to be the last reader on its line since each branch
// uses the line up. The type word picks both the stored type code and the member that is filled.
bool ReadTypedValue(ProjectFields& fields, UserProperty& property)
{
    std::string_view type;
    if (!fields.Word(type))
        return false;
    if (type == "int")
    {
        property.type = 0;
        return fields.Integer(property.integer) && fields.Done();
    }
    if (type == "float")
    {
        property.type = 1;
        return fields.Number(property.number) && fields.Done();
    }
    if (type == "text")
    {
        std::string_view text;
        property.type = 2;
        // No Done check is needed here, because Rest takes everything up to the end of the line,
        // blanks included.
        if (!fields.Rest(text) || text.size() > kMaxTextLength)
            return false;
        property.text.assign(text.data(), text.size());
        return true;
    }
    return false;
}

// Serves both "property" lines of groups and "user" lines of events; the keyword tells them apart.
// Names must be unique within the given list, and the property is added after its value has been
// read, so a bad line leaves the list unchanged.
bool ReadNamedProperty(std::string_view line, std::string_view keyword, Vector<UserProperty>& properties)
{
    ProjectFields fields(line);
    std::string_view name;
    if (!fields.Keyword(keyword) || !fields.Word(name) || !IsProjectName(name))
        return false;
    for (const UserProperty& other : properties)
        if (std::string_view(other.name) == name)
            return false;
    UserProperty property;
    property.name.assign(name.data(), name.size());
    if (!ReadTypedValue(fields, property))
        return false;
    properties.push_back(std::move(property));
    return true;
}

// Walks kOrder and sends each field to the next pointer of the matching array. The fields "1 2
// 3.5" at the start go to instance, environment and environmentSize. A field added to the layout
// needs its letter in kOrder and its pointer at the matching place in ints or floats, or later
// values land in the wrong members.
bool ReadReverb(ProjectFields& fields, FMOD::ReverbProperties& reverb)
{
    int32_t* ints[] = {&reverb.instance, &reverb.environment, &reverb.room, &reverb.roomHF, &reverb.roomLF,
                       &reverb.reflections, &reverb.reverb};
    float* floats[] = {&reverb.environmentSize, &reverb.environmentDiffusion, &reverb.decayTime, &reverb.decayHFRatio,
                       &reverb.decayLFRatio, &reverb.reflectionsDelay, &reverb.reverbDelay, &reverb.echoTime,
                       &reverb.echoDepth, &reverb.modulationTime, &reverb.modulationDepth, &reverb.airAbsorptionHF,
                       &reverb.hfReference, &reverb.lfReference, &reverb.roomRolloffFactor, &reverb.diffusion,
                       &reverb.density};
    // Field order of ReverbProperties: i = integer, f = float, u = flags.
    static constexpr char kOrder[] = "iiffiiifffififffffffffffu";
    size_t nextInt = 0;
    size_t nextFloat = 0;
    for (const char* kind = kOrder; *kind; ++kind)
    {
        // The index moves on just when the letter matches, since the && skips the read otherwise;
        // the two arrays therefore advance independently.
        if (*kind == 'i' && !fields.Integer(*ints[nextInt++]))
            return false;
        if (*kind == 'f' && !fields.Number(*floats[nextFloat++]))
            return false;
        if (*kind == 'u' && !fields.Unsigned(reverb.flags, UINT32_MAX))
            return false;
    }
    return fields.Done() && reverb.instance >= 0 && reverb.instance <= 3;
}

// The index decides how the value is parsed: an integer property refuses "1.5", a float property
// takes it. kPropName is refused because an event's name comes from its path. If an index occurs
// twice, the later line wins.
bool ReadEventProperty(std::string_view line, EventDef& event)
{
    ProjectFields fields(line);
    uint32_t index = 0;
    if (!fields.Keyword("property") || !fields.Unsigned(index, FMOD::kPropertyCount - 1) || index == FMOD::kPropName)
        return false;
    if (FMOD::IsIntegerProperty(int32_t(index)))
        return fields.Integer(event.properties[index].integer) && fields.Done();
    return fields.Number(event.properties[index].number) && fields.Done();
}

// A parameter's name may hold single blanks (sound designers' cue markers do): it is what comes
// before the five numbers that end the line.
bool SplitParameterLine(std::string_view line, std::string_view& name, std::string_view& numbers)
{
    constexpr std::string_view keyword = "parameter ";
    if (line.substr(0, keyword.size()) != keyword)
        return false;
    std::string_view rest = line.substr(keyword.size());
    size_t cut = rest.size();
    for (int32_t field = 0; field < 5; ++field)
    {
        // With cut at 0 the subtraction would wrap to the largest size_t and rfind would search
        // the whole text again, so that case is turned into "not found" first.
        cut = cut == 0 ? std::string_view::npos : rest.rfind(' ', cut - 1);
        if (cut == std::string_view::npos)
            return false;
    }
    name = rest.substr(0, cut);
    numbers = rest.substr(cut + 1);
    // A blank at either end or a doubled one is refused, which leaves each word in the loop below
    // with at least one character.
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string_view::npos)
        return false;
    size_t at = 0;
    for (;;)
    {
        // find gives npos for the last word, and min turns that into the end of the name. Each
        // word must pass IsProjectName; the length of the whole name is checked once the last word
        // is reached.
        const size_t end = std::min(name.find(' ', at), name.size());
        if (!IsProjectName(name.substr(at, end - at)))
            return false;
        if (end == name.size())
            return name.size() <= kMaxNameLength;
        at = end + 1;
    }
}

// The numbers are minimum, maximum, seek speed, velocity and value, in that order. Equal bounds
// are accepted and then force the value to be the same; velocity may have either sign.
bool ReadParameter(std::string_view line, EventDef& event)
{
    std::string_view name;
    std::string_view numbers;
    if (!SplitParameterLine(line, name, numbers))
        return false;
    ProjectFields fields(numbers);
    ParameterDef parameter;
    if (!fields.Number(parameter.minimum) || !fields.Number(parameter.maximum) || !fields.Number(parameter.seekSpeed) ||
        !fields.Number(parameter.velocity) || !fields.Number(parameter.value) || !fields.Done())
        return false;
    if (parameter.minimum > parameter.maximum || parameter.seekSpeed < 0.0f || parameter.value < parameter.minimum ||
        parameter.value > parameter.maximum)
        return false;
    for (const ParameterDef& other : event.parameters)
        if (std::string_view(other.name) == name)
            return false;
    parameter.name.assign(name.data(), name.size());
    event.parameters.push_back(std::move(parameter));
    return true;
}

// The line holds a length, "once" or "loop", a count of sync points, the points, and optionally
// "wave" with an index. "entry 2000 loop 2 500 1500 wave 3" loops over 2000 ms with points at 500
// and 1500 and uses wave 3.
bool ReadEntry(std::string_view line, EventDef& event)
{
    ProjectFields fields(line);
    EntryDef entry;
    std::string_view kind;
    uint32_t syncCount = 0;
    if (!fields.Keyword("entry") || !fields.Unsigned(entry.lengthMs, kMaxEntryLengthMs) || !fields.Word(kind) ||
        !fields.Unsigned(syncCount, kMaxSyncPoints))
        return false;
    if (kind != "once" && kind != "loop")
        return false;
    entry.loop = kind == "loop";
    for (uint32_t i = 0; i < syncCount; ++i)
    {
        uint32_t at = 0;
        // Points must rise strictly and may lie exactly on the entry's end. With points 500 and
        // 500 the second fails, as it is not above the last one kept.
        if (!fields.Unsigned(at, entry.lengthMs) || (!entry.syncPoints.empty() && at <= entry.syncPoints.back()))
            return false;
        entry.syncPoints.push_back(at);
    }
    // Anything left after the sync points has to be the wave part. Without it entry.wave keeps its
    // initial value, and Events takes a wave of 0 or more to mean that one was named.
    if (!fields.Done())
    {
        uint32_t wave = 0;
        if (!fields.Keyword("wave") || !fields.Unsigned(wave, kMaxBankWaves - 1) || !fields.Done())
            return false;
        entry.wave = int32_t(wave);
    }
    event.entries.push_back(std::move(entry));
    return true;
}

// Must run before the event's property lines are read, because those overwrite single slots and
// the others keep what is set here. Every slot first gets a zero of its own type, then the ones
// whose neutral value is not zero are set.
void DefaultEventProperties(EventDef& event)
{
    for (int32_t i = 0; i < FMOD::kPropertyCount; ++i)
    {
        if (FMOD::IsIntegerProperty(i))
            event.properties[i].integer = 0;
        else
            event.properties[i].number = 0.0f;
    }
    event.properties[FMOD::kPropVolume].number = 1.0f;
    event.properties[FMOD::kPropPriority].integer = 128;
    event.properties[FMOD::kPropMaxPlaybacks].integer = 1;
    event.properties[FMOD::kPropMode].integer = FMOD::kMode2D;
    event.properties[FMOD::kPropRolloff].integer = FMOD::kRolloffInverse;
    event.properties[FMOD::kPropMinDistance].number = 1.0f;
    event.properties[FMOD::kPropMaxDistance].number = 10000.0f;
    event.properties[FMOD::kPropPositionMode].integer = FMOD::kPositionWorldRelative;
    event.properties[FMOD::kPropConeInsideAngle].number = 360.0f;
    event.properties[FMOD::kPropConeOutsideAngle].number = 360.0f;
    event.properties[FMOD::kPropConeOutsideVolume].number = 1.0f;
    event.properties[FMOD::kPropPanLevel].number = 1.0f;
}

template <class T>
T* FindByPath(const Vector<T*>& records, std::string_view path, String T::* field)
{
    for (T* record : records)
        if (std::string_view(record->*field) == path)
            return record;
    return nullptr;
}

// The parts of a project that are read: each step consumes its lines or fails.
class ProjectParser
{
public:
    ProjectParser(std::string_view text, ProjectRec& project, std::string& reason)
        : m_lines(text), m_project(project), m_reason(reason)
    {
    }

    bool Parse()
    {
        std::string_view line;
        if (!m_lines.Next(line) || line != "YFEV 1")
            return Fail("not a project file of version 1");
        if (!m_lines.Next(line))
            return Fail("no project line");
        ProjectFields fields(line);
        std::string_view name;
        if (!fields.Keyword("project") || !fields.Word(name) || !IsProjectName(name) || !fields.Done())
            return Fail("bad project line");
        m_project.name.assign(name.data(), name.size());
        // The order is that of the file, and Events also needs the paths Groups collected. Each
        // step has already set the reason when it returns false.
        if (!Categories() || !Reverbs() || !Groups() || !Events())
            return false;
        // "end" must have its line break and be the very last thing in the text; even an empty
        // line after it is refused.
        if (!m_lines.Next(line) || line != "end" || !m_lines.AtEnd())
            return Fail("no end line, or bytes after it");
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement.
    bool Fail(const char* why)
    {
        m_reason = "line " + std::to_string(m_lines.Number()) + ": " + why;
        return false;
    }

    // Reads "keyword count" and refuses counts above the limit, so the loops and the reservation
    // that follow are bounded before they start.
    bool Count(const char* keyword, uint32_t limit, uint32_t& count)
    {
        std::string_view line;
        if (!m_lines.Next(line))
            return Fail("file ends before a count");
        ProjectFields fields(line);
        if (!fields.Keyword(keyword) || !fields.Unsigned(count, limit) || !fields.Done())
            return Fail("bad count line");
        return true;
    }

    bool Categories()
    {
        uint32_t count = 0;
        if (!Count("categories", kMaxCategories, count))
            return false;
        // Full paths by position: paths[i] belongs to m_project.categories[i]. The records
        // themselves keep just the leaf name, so this list is what parents and duplicates are
        // looked up in.
        Vector<String> paths;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string_view line;
            std::string_view path;
            if (!m_lines.Next(line))
                return Fail("file ends inside the categories");
            ProjectFields fields(line);
            // Listed before it is made, so that a refused allocation leaks nothing.
            m_project.categories.push_back(nullptr);
            auto* category = m_project.categories.back() = New<CategoryRec>();
            if (!fields.Word(path) || !IsProjectPath(path) || !fields.Number(category->volume) || !fields.Done() ||
                category->volume < 0.0f || category->volume > 1.0f)
                return Fail("bad category");
            for (const String& other : paths)
                if (std::string_view(other) == path)
                    return Fail("duplicate category");
            const std::string_view parentPath = ParentOf(path);
            if (!parentPath.empty())
            {
                size_t parent = 0;
                // Searches earlier categories alone, so a parent must be listed before its
                // children and no cycle can arise. For "music/boss" this looks for "music".
                while (parent < paths.size() && std::string_view(paths[parent]) != parentPath)
                    ++parent;
                if (parent == paths.size())
                    return Fail("category before its parent");
                category->parent = m_project.categories[parent];
                category->parent->children.push_back(category);
            }
            else
                m_project.topCategories.push_back(category);
            const std::string_view leaf = LeafOf(path);
            category->name.assign(leaf.data(), leaf.size());
            // Added once the category is accepted. Until then paths is one shorter than
            // categories, which does not disturb the indices of the earlier ones.
            paths.emplace_back(path.data(), path.size());
        }
        return true;
    }

    bool Reverbs()
    {
        uint32_t count = 0;
        if (!Count("reverbs", kMaxReverbs, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string_view line;
            std::string_view name;
            if (!m_lines.Next(line))
                return Fail("file ends inside the reverbs");
            ProjectFields fields(line);
            // Presets are held by value and added when complete, so a refused line leaves no
            // partial preset in the project.
            ReverbPreset preset;
            if (!fields.Word(name) || !IsProjectName(name) || !ReadReverb(fields, preset.properties))
                return Fail("bad reverb preset");
            for (const ReverbPreset& other : m_project.reverbs)
                if (std::string_view(other.name) == name)
                    return Fail("duplicate reverb preset");
            preset.name.assign(name.data(), name.size());
            m_project.reverbs.push_back(std::move(preset));
        }
        return true;
    }

    bool Groups()
    {
        uint32_t count = 0;
        if (!Count("groups", kMaxGroups, count))
            return false;
        m_groupPaths.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string_view line;
            std::string_view path;
            uint32_t properties = 0;
            if (!m_lines.Next(line))
                return Fail("file ends inside the groups");
            ProjectFields fields(line);
            m_project.groups.push_back(nullptr);
            auto* group = m_project.groups.back() = New<GroupRec>();
            group->project = &m_project;
            if (!fields.Word(path) || !IsProjectPath(path) || !fields.Unsigned(properties, kMaxUserProperties) ||
                !fields.Done())
                return Fail("bad group");
            for (const String& other : m_groupPaths)
                if (std::string_view(other) == path)
                    return Fail("duplicate group");
            const std::string_view parentPath = ParentOf(path);
            if (!parentPath.empty())
            {
                GroupRec* parent = GroupAt(parentPath);
                if (!parent)
                    return Fail("group before its parent");
                group->parent = parent;
                // The index is the position among the siblings, so it has to be taken before the
                // group is added to that list.
                group->index = int32_t(parent->children.size());
                parent->children.push_back(group);
            }
            else
            {
                group->index = int32_t(m_project.topGroups.size());
                m_project.topGroups.push_back(group);
            }
            const std::string_view leaf = LeafOf(path);
            group->name.assign(leaf.data(), leaf.size());
            // Has to be added for every accepted group, in step with m_project.groups, because
            // GroupAt uses the position in one list to index the other.
            m_groupPaths.emplace_back(path.data(), path.size());
            for (uint32_t p = 0; p < properties; ++p)
            {
                if (!m_lines.Next(line))
                    return Fail("file ends inside a group's properties");
                if (!ReadNamedProperty(line, "property", group->properties))
                    return Fail("bad group property");
            }
        }
        return true;
    }

    // Exact match on the full path; null if there is none. An empty path finds nothing, since
    // Groups accepts no empty one.
    GroupRec* GroupAt(std::string_view path) const
    {
        for (size_t i = 0; i < m_groupPaths.size(); ++i)
            if (std::string_view(m_groupPaths[i]) == path)
                return m_project.groups[i];
        return nullptr;
    }

    // An event line gives path, category, kind, bank and four counts; the property, user,
    // parameter and entry lines follow in that order. "-" stands for no category or no bank.
    bool Events()
    {
        uint32_t count = 0;
        if (!Count("events", kMaxEvents, count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string_view line;
            if (!m_lines.Next(line))
                return Fail("file ends inside the events");
            m_project.events.push_back(nullptr);
            auto* event = m_project.events.back() = New<EventDef>();
            DefaultEventProperties(*event);
            ProjectFields fields(line);
            std::string_view path;
            std::string_view category;
            std::string_view kind;
            std::string_view bank;
            uint32_t properties = 0;
            uint32_t users = 0;
            uint32_t parameters = 0;
            uint32_t entries = 0;
            if (!fields.Word(path) || !IsProjectPath(path) || !fields.Word(category) || !fields.Word(kind) ||
                !fields.Word(bank) || !fields.Unsigned(properties, FMOD::kPropertyCount - 1) ||
                !fields.Unsigned(users, kMaxUserProperties) || !fields.Unsigned(parameters, kMaxParameters) ||
                !fields.Unsigned(entries, kMaxEntries) || !fields.Done())
                return Fail("bad event");
            if (category != "-" && !IsProjectPath(category))
                return Fail("bad event category");
            if (kind != "sample" && kind != "stream")
                return Fail("event neither sample nor stream");
            if (bank != "-" && !IsBankName(bank))
                return Fail("bank name is no plain file name");
            // An event without "/" in its path has an empty parent path, so it fails here: events
            // cannot sit at the top level.
            GroupRec* group = GroupAt(ParentOf(path));
            if (!group)
                return Fail("event outside a known group");
            const std::string_view leaf = LeafOf(path);
            // Comparing leaf names within the group is enough, as events with the same full path
            // share the same parent group.
            for (const EventDef* other : group->events)
                if (std::string_view(other->name) == leaf)
                    return Fail("duplicate event");
            event->name.assign(leaf.data(), leaf.size());
            // The stored path starts with the project name: event "ui/click" in project "game"
            // becomes "game/ui/click".
            event->path = m_project.name;
            event->path += '/';
            event->path.append(path.data(), path.size());
            event->group = group;
            event->index = int32_t(group->events.size());
            group->events.push_back(event);
            if (category != "-")
                event->categoryPath.assign(category.data(), category.size());
            if (bank != "-")
                event->bank = BankOf(bank, kind == "stream");
            // BankOf gives null if the name is already taken by a bank of the other kind. An event
            // that asked for no bank must not be caught by this.
            if (!event->bank && bank != "-")
                return Fail("bank used both as stream and sample bank");
            for (uint32_t p = 0; p < properties; ++p)
                if (!m_lines.Next(line) || !ReadEventProperty(line, *event))
                    return Fail("bad event property");
            for (uint32_t p = 0; p < users; ++p)
                if (!m_lines.Next(line) || !ReadNamedProperty(line, "user", event->userProperties))
                    return Fail("bad event user property");
            for (uint32_t p = 0; p < parameters; ++p)
                if (!m_lines.Next(line) || !ReadParameter(line, *event))
                    return Fail("bad event parameter");
            for (uint32_t p = 0; p < entries; ++p)
            {
                if (!m_lines.Next(line) || !ReadEntry(line, *event))
                    return Fail("bad event entry");
                // A wave index has no meaning without a bank to look it up in. That the bank
                // really holds such a wave is not checked here.
                if (event->entries.back().wave >= 0 && !event->bank)
                    return Fail("entry names a wave of an event without bank");
            }
            // Gives an event without entry lines one default entry, so every event that is read
            // has at least one.
            if (event->entries.empty())
                event->entries.emplace_back();
        }
        return true;
    }

    // One record per name, shared by all events that use it. The first event to name a bank fixes
    // whether it is a stream bank; later ones must agree or get null.
    BankRec* BankOf(std::string_view name, bool stream)
    {
        for (BankRec* bank : m_project.banks)
            if (std::string_view(bank->name) == name)
                return bank->stream == stream ? bank : nullptr;
        m_project.banks.push_back(nullptr);
        auto* bank = m_project.banks.back() = New<BankRec>();
        bank->name.assign(name.data(), name.size());
        bank->stream = stream;
        return bank;
    }

    ProjectLines m_lines;
    ProjectRec& m_project;
    std::string& m_reason;
    Vector<String> m_groupPaths;
};
}

// Stricter than IsProjectName: backslash, ":", "." alone and ".." anywhere are refused too, so the
// name can hold no directory or drive part. "sfx.v2" passes, "a..b" does not.
bool IsBankName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F || c == '/' || c == '\\' ||
            c == ':')
            return false;
    return true;
}

// On success the caller owns the record and releases it with DestroyProject. A malformed text
// gives kErrFileBad, a null *project and, if reason is not null, the line and cause; reason is
// left alone otherwise.
FMOD::Result ParseProject(std::string_view text, ProjectRec** project, std::string* reason)
{
    *project = nullptr;
    auto* parsed = New<ProjectRec>();
    std::string why;
    bool ok = false;
    try
    {
        ok = ProjectParser(text, *parsed, why).Parse();
    }
    catch (...)
    {
        // The parser can throw halfway, for example when a string cannot grow. The partial record
        // is freed first, then the exception goes on to the caller.
        DestroyProject(parsed);
        throw;
    }
    if (!ok)
    {
        DestroyProject(parsed);
        if (reason)
            *reason = why;
        return FMOD::kErrFileBad;
    }
    parsed->fileBytes = static_cast<uint32_t>(text.size());
    *project = parsed;
    return FMOD::kOk;
}

// Deletes through the project's flat lists, which hold each record once. The children, topGroups,
// topCategories and per-group event lists point to the same records, so deleting through them as
// well would free twice. It also has to cope with half-built projects, whose lists can end in a
// null slot.
void DestroyProject(ProjectRec* project) noexcept
{
    if (!project)
        return;
    for (EventDef* event : project->events)
        Delete(event);
    for (GroupRec* group : project->groups)
        Delete(group);
    for (CategoryRec* category : project->categories)
        Delete(category);
    for (BankRec* bank : project->banks)
        Delete(bank);
    // Comes last because the lists walked above are members of the project.
    Delete(project);
}
}
