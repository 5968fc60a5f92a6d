/*
 * Turns the attributes and text of one stream element into a block of packed vertex or index
 * bytes. Attributes arrive through the second constructor or SetAttributes and choose the stream's
 * kind, type and counts; the text is parsed only in Finish. Finish checks the counts, narrows the
 * types, allocates the block if none was handed in, and passes the text to one of three readers:
 * float lists, packed groups or indices. The readers walk UTF-16 text, stay within the room they
 * are given and return the bytes they produced.
 */
#include "graphics/models/StreamDataXMLBuilder.h"

#include "graphics/driver/DriverTables.h"

#include "base/globals/GraphicsNames.h"
#include "base/math/HalfFloat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace GraphicsStructures
{
namespace
{
// Narrow reads this on the thread that runs Finish, so the flag has to be set on that same thread
// to have an effect.
thread_local bool t_keepFullPrecision = false;

// The position in the table is the number returned, so the order matters: POSITION must stay first
// because Narrow tests for usage 0.
const char16_t* const kStreamUsageNames[] = {
    u"POSITION", u"BLENDWEIGHT", u"BLENDINDICES", u"NORMAL",   u"PSIZE", u"TEXCOORD", u"TANGENT",
    u"BINORMAL", u"TESSFACTOR",  u"POSITIONT",    u"COLOR",    u"FOG",   u"DEPTH",    u"SAMPLE",
};
// The order must follow StreamDataType, since the index found is used as the type: FLOAT1 gives 0
// and FLOAT16_4 gives 16. An entry put in the middle would shift the types after it.
const char16_t* const kStreamTypeNames[] = {
    u"FLOAT1",   u"FLOAT2",   u"FLOAT3", u"FLOAT4",  u"COLOR", u"UBYTE4",    u"SHORT2",    u"SHORT4",    u"UBYTE4N",
    u"SHORT2N", u"SHORT4N", u"USHORT2N", u"USHORT4N", u"UDEC3", u"DEC3N", u"FLOAT16_2", u"FLOAT16_4",
};

// Returns -1 when nothing matches, the same value m_usage and m_type start with, so an unknown
// name and an absent attribute look alike later.
int32_t StreamNameIndex(const YDBase::YDString& name, const char16_t* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (name.EqualsNoCase(names[i]))
            return static_cast<int32_t>(i);
    return -1;
}

const YDBase::YDString* FindStreamAttribute(const XMLParser2::AttributeMap& attributes, const char16_t* name)
{
    const auto found = attributes.find(YDBase::YDString(name));
    return found == attributes.end() ? nullptr : &found->second;
}

// Folds a missing attribute into an empty string, so the constructor needs only IsEmpty checks and
// cannot tell the two apart.
YDBase::YDString StreamAttributeOrEmpty(const XMLParser2::AttributeMap& attributes, const char16_t* name)
{
    const YDBase::YDString* value = FindStreamAttribute(attributes, name);
    return value ? *value : YDBase::YDString();
}

bool IsStreamSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool IsStreamDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The decimal numbers of the mesh XML reader's attributes: leading white space and a sign, then
// digits up to the first other character; nothing readable gives 0. Saturates at the int32 limits.
int32_t StreamDecimalValue(const YDBase::YDString& text)
{
    const char16_t* p = text.begin();
    const char16_t* const end = text.end();
    while (p != end && IsStreamSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    int64_t value = 0;
    // The cap is one above INT32_MAX so that -2147483648 can still be reached once the sign is
    // applied; the clamp below brings a positive 2147483648 down to 2147483647. Capping at each
    // digit keeps a long text from overflowing the int64.
    for (; p != end && IsStreamDigit(*p); ++p)
        value = std::min<int64_t>(value * 10 + (*p - u'0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Decides where a token ends, not whether it is a valid number: "1-2" is a single run, from which
// ParseStreamFloat reads only the 1.
bool IsFloatTokenCharacter(char16_t c)
{
    return IsStreamDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

// The longest prefix of [begin, end) that reads as a decimal floating-point number, as C's
// strtod reads it in the "C" locale (at most 127 characters looked at); `consumed` 0 when none.
float ParseStreamFloat(const char16_t* begin, const char16_t* end, size_t& consumed)
{
    char buffer[128];
    const size_t length = std::min<size_t>(static_cast<size_t>(end - begin), 127);
    // A character outside ASCII becomes '?', which ends the number; cut down to eight bits it
    // could have turned into a digit.
    for (size_t i = 0; i < length; ++i)
        buffer[i] = begin[i] < 0x80 ? static_cast<char>(begin[i]) : '?';
    const char* first = buffer;
    const char* const last = buffer + length;
    // from_chars accepts no leading plus, so the sign is taken off here and applied to the result
    // at the end.
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    consumed = 0;
    // from_chars takes a minus of its own, which a signed token must not get a second time.
    if (first == last || *first == '+' || *first == '-')
        return 0.0f;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    // from_chars leaves the value untouched on a range error, so it is chosen here: 1e60 gives
    // infinity and 1e-60 gives 0. With no exponent, find_if returns result.ptr and the bound test
    // keeps exponent[1] from being read.
    if (result.ec == std::errc::result_out_of_range)
    {
        // Out of range only through the exponent: a negative one is an underflow.
        const char* exponent = std::find_if(first, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool underflow = exponent + 1 < result.ptr && exponent[1] == '-';
        value = underflow ? 0.0f : std::numeric_limits<float>::infinity();
    }
    // Counted from the start of the buffer, so a sign taken off above is included.
    consumed = static_cast<size_t>(result.ptr - buffer);
    return negative ? -value : value;
}

// One number of a group, after white space: a float or a (saturated) integer. False, with the
// position unchanged, when no number begins there.
bool ScanStreamFloat(const char16_t*& p, const char16_t* end, float& value)
{
    const char16_t* q = p;
    while (q != end && IsStreamSpace(*q))
        ++q;
    const char16_t* tokenEnd = q;
    while (tokenEnd != end && IsFloatTokenCharacter(*tokenEnd))
        ++tokenEnd;
    size_t consumed = 0;
    value = ParseStreamFloat(q, tokenEnd, consumed);
    if (consumed == 0)
        return false;
    // Moves on by what was parsed, not to the end of the token, so "1-2" gives 1 and then -2 as
    // the next number of the group.
    p = q + consumed;
    return true;
}

// The integer counterpart of ScanStreamFloat: p moves only on success. Fractions are not read;
// "1.5" gives 1 and leaves p at the point, where the next scan fails.
bool ScanStreamInteger(const char16_t*& p, const char16_t* end, int64_t& value)
{
    const char16_t* q = p;
    while (q != end && IsStreamSpace(*q))
        ++q;
    bool negative = false;
    if (q != end && (*q == u'+' || *q == u'-'))
        negative = *q++ == u'-';
    if (q == end || !IsStreamDigit(*q))
        return false;
    uint64_t magnitude = 0;
    // The cap of 2^40 keeps the multiplication far below the uint64 limit however many digits
    // follow, and lets the magnitude be cast to a signed value.
    for (; q != end && IsStreamDigit(*q); ++q)
        magnitude = std::min<uint64_t>(magnitude * 10 + static_cast<uint64_t>(*q - u'0'), uint64_t(1) << 40);
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    p = q;
    return true;
}

// A colour channel: the float truncated towards zero, its low 8 bits.
uint32_t StreamColourChannel(float value)
{
    // Written as a negated comparison so that NaN also gives 0. The bound keeps the cast to int64
    // in range, as it would otherwise be undefined. Nothing is scaled or clamped: 300.7 becomes
    // 300 and then 44, and -1 becomes 255.
    if (!(std::fabs(value) < 1e18f))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu;
}

// How one group of a packed type is read and stored: the count of numbers taken from the text, the
// bytes they fill, and whether they are scanned as floats or as integers.
struct StreamGroupLayout
{
    int32_t numbers;
    size_t bytes;
    bool floats;
    // Whether a minus may begin a group.
    bool signedStart;
};

// The byte counts must equal what PackStreamGroup writes for the same type, because
// ReadStreamGroups uses them both for its room check and for its step. A type without a case
// returns false and leaves the layout unchanged.
bool StreamGroupLayoutOf(int32_t type, StreamGroupLayout& layout)
{
    switch (type)
    {
    case StreamTypeColor: layout = {4, 4, true, false}; return true;
    case StreamTypeUByte4:
    case StreamTypeUByte4N: layout = {4, 4, false, false}; return true;
    case StreamTypeShort2:
    case StreamTypeShort2N: layout = {2, 4, false, true}; return true;
    case StreamTypeShort4:
    case StreamTypeShort4N: layout = {4, 8, false, true}; return true;
    case StreamTypeUDec3:
    case StreamTypeDec3N: layout = {3, 4, false, false}; return true;
    case StreamTypeFloat16x2: layout = {2, 4, true, true}; return true;
    case StreamTypeFloat16x4: layout = {4, 8, true, true}; return true;
    default: return false;
    }
}

// Uses either the floats or the integers, matching the layout's choice for the type. The memcpy
// calls write in host byte order and ask nothing of the alignment of out.
void PackStreamGroup(int32_t type, const float* floats, const int64_t* integers, uint8_t* out)
{
    switch (type)
    {
    case StreamTypeColor:
    {
        // The fourth number goes into the top byte and the first three follow in order: "1 2 3 4"
        // packs to 0x04010203.
        const uint32_t word = StreamColourChannel(floats[3]) << 24 | StreamColourChannel(floats[0]) << 16 |
                              StreamColourChannel(floats[1]) << 8 | StreamColourChannel(floats[2]);
        std::memcpy(out, &word, 4);
        break;
    }
    case StreamTypeUByte4:
    case StreamTypeUByte4N:
        // Each read as an unsigned 16-bit number, the low byte kept.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(static_cast<uint16_t>(integers[i]) & 0xFFu);
        break;
    case StreamTypeShort2:
    case StreamTypeShort2N:
    case StreamTypeShort4:
    case StreamTypeShort4N:
    {
        const int count = (type == StreamTypeShort2 || type == StreamTypeShort2N) ? 2 : 4;
        for (int i = 0; i < count; ++i)
        {
            // Keeps the low 16 bits without clamping, so 65535 and -1 store the same pattern.
            const int16_t value = static_cast<int16_t>(static_cast<uint16_t>(integers[i]));
            std::memcpy(out + 2 * i, &value, 2);
        }
        break;
    }
    case StreamTypeUDec3:
    case StreamTypeDec3N:
    {
        // Ten bits for each number, the first one lowest, and the top two bits zero: "1 2 3" packs
        // to 0x00300801. A value of 1024 wraps to 0.
        const uint32_t word = (static_cast<uint32_t>(integers[0]) & 0x3FFu) |
                              (static_cast<uint32_t>(integers[1]) & 0x3FFu) << 10 |
                              (static_cast<uint32_t>(integers[2]) & 0x3FFu) << 20;
        std::memcpy(out, &word, 4);
        break;
    }
    case StreamTypeFloat16x2:
    case StreamTypeFloat16x4:
    {
        const int count = type == StreamTypeFloat16x2 ? 2 : 4;
        for (int i = 0; i < count; ++i)
        {
            const uint16_t half = Math::FloatToHalf(floats[i]);
            std::memcpy(out + 2 * i, &half, 2);
        }
        break;
    }
    default: break;
    }
}

// Float types: every maximal run of number characters is a value. Values past the room are not
// written; a last group that the values do not fill is dropped (and reported).
size_t ReadStreamFloats(const char16_t* p, const char16_t* end, int32_t perVertex, uint8_t* out, size_t room)
{
    const size_t capacity = room / sizeof(float);
    size_t tokens = 0;
    while (p != end)
    {
        while (p != end && !IsFloatTokenCharacter(*p))
            ++p;
        if (p == end)
            break;
        const char16_t* tokenEnd = p;
        while (tokenEnd != end && IsFloatTokenCharacter(*tokenEnd))
            ++tokenEnd;
        // Values beyond the capacity are still counted, so that the test for a part-filled last
        // group sees the whole text.
        if (tokens < capacity)
        {
            size_t consumed = 0;
            const float value = ParseStreamFloat(p, tokenEnd, consumed);
            std::memcpy(out + tokens * sizeof(float), &value, sizeof(float));
        }
        ++tokens;
        p = tokenEnd;
    }
    // With three floats per vertex, 7 values leave 1 over: 6 are kept, 24 bytes are returned, and
    // the seventh, if there was room to write it, is set back to zero below.
    const size_t incomplete = tokens % static_cast<size_t>(perVertex);
    if (incomplete != 0)
        WriteStreamDataMessage("Incorrect num of floats in input buffer!");
    const size_t kept = std::min(tokens - incomplete, capacity);
    // The dropped values leave the block as it was before: zero.
    const size_t touched = std::min(tokens, capacity);
    if (touched > kept)
        std::memset(out + kept * sizeof(float), 0, (touched - kept) * sizeof(float));
    return kept * sizeof(float);
}

// Packs one group at a time until the text or the room runs out. Within a group only white space
// may part the numbers, while other separators end it: "1 2, 3 4" as SHORT2 gives two groups.
size_t ReadStreamGroups(const char16_t* p, const char16_t* end, int32_t type, uint8_t* out, size_t room)
{
    StreamGroupLayout layout{};
    if (!StreamGroupLayoutOf(type, layout))
        return 0;
    size_t written = 0;
    while (written + layout.bytes <= room)
    {
        // Without signedStart a minus is passed over like a separator, so a group written as "-5"
        // starts at the 5.
        while (p != end && !(IsStreamDigit(*p) || *p == u'.' || (layout.signedStart && *p == u'-')))
            ++p;
        if (p == end)
            break;
        // Cleared for each group, so numbers that a short group lacks are packed as 0: a lone "7"
        // as SHORT2 stores 7 and 0.
        float floats[4] = {};
        int64_t integers[4] = {};
        int32_t read = 0;
        for (; read < layout.numbers; ++read)
        {
            const bool ok = layout.floats ? ScanStreamFloat(p, end, floats[read])
                                          : ScanStreamInteger(p, end, integers[read]);
            if (!ok)
                break;
        }
        if (read == 0)
        {
            // A lone "." or "-" begins no number: passed over, so the walk always moves on.
            ++p;
            continue;
        }
        PackStreamGroup(type, floats, integers, out + written);
        written += layout.bytes;
    }
    return written;
}

// Reads runs of digits; other characters, a minus included, only separate them. An index type that
// is neither of the two known ones produces no bytes.
size_t ReadStreamIndices(const char16_t* p, const char16_t* end, int32_t indexType, uint8_t* out, size_t room)
{
    const size_t width = indexType == StreamIndex16 ? 2 : (indexType == StreamIndex32 ? 4 : 0);
    if (width == 0)
        return 0;
    size_t written = 0;
    while (written + width <= room)
    {
        while (p != end && !IsStreamDigit(*p))
            ++p;
        if (p == end)
            break;
        uint64_t value = 0;
        for (; p != end && IsStreamDigit(*p); ++p)
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*p - u'0'), UINT32_MAX);
        if (width == 2)
        {
            // Cut to the low 16 bits, so 70000 would store 4464; Narrow therefore picks this width
            // only when the largest vertex count is below 65536.
            const uint16_t index = static_cast<uint16_t>(value);
            std::memcpy(out + written, &index, 2);
        }
        else
        {
            const uint32_t index = static_cast<uint32_t>(value);
            std::memcpy(out + written, &index, 4);
        }
        written += width;
    }
    return written;
}
}

int32_t StreamUsageFromName(const YDBase::YDString& name)
{
    return StreamNameIndex(name, kStreamUsageNames, std::size(kStreamUsageNames));
}

int32_t StreamTypeFromName(const YDBase::YDString& name)
{
    return StreamNameIndex(name, kStreamTypeNames, std::size(kStreamTypeNames));
}

int32_t StreamIndexTypeFromName(const YDBase::YDString& name)
{
    if (name.EqualsNoCase(u"Index32"))
        return StreamIndex32;
    if (name.EqualsNoCase(u"Index16"))
        return StreamIndex16;
    return -1;
}

int32_t StreamPrimitiveTypeFromName(const YDBase::YDString& name)
{
    return name.EqualsNoCase(u"TRIANGLES") ? 0 : -1;
}

void SetKeepFullPrecisionFlag()
{
    t_keepFullPrecision = true;
}

void ClearKeepFullPrecisionFlag()
{
    t_keepFullPrecision = false;
}

// Overwrites the flag either way, so a name without a match clears what an earlier call set. The
// name parts must be in lower case, since only the mesh name is converted.
void UpdateKeepFullPrecisionFlag(const YDBase::YDString& meshName)
{
    const YDBase::YDString lower = meshName.ToLower();
    const std::u16string_view text(lower.data(), lower.size());
    t_keepFullPrecision = std::any_of(std::begin(Globals::HeadMorphNameParts), std::end(Globals::HeadMorphNameParts),
                                      [&](const char16_t* part) { return text.find(part) != std::u16string_view::npos; });
}

bool GetKeepFullPrecisionFlag()
{
    return t_keepFullPrecision;
}

void WriteStreamDataMessage(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

StreamDataXMLBuilder::StreamDataXMLBuilder() : XMLBuilder(KindStreamData)
{
}

// Unlike SetAttributes, this gives m_primitiveType -1 when the attribute is absent. An absent Type
// or Frequency keeps the field's initial value in both.
StreamDataXMLBuilder::StreamDataXMLBuilder(const XMLParser2::AttributeMap& attributes) : XMLBuilder(KindStreamData)
{
    const YDBase::YDString semantic = StreamAttributeOrEmpty(attributes, u"Semantic");
    if (semantic == u"Indices")
    {
        MarkAsIndexStream();
    }
    else if (!semantic.IsEmpty())
    {
        m_usage = StreamUsageFromName(semantic);
        MarkAsVertexStream();
    }
    const YDBase::YDString type = StreamAttributeOrEmpty(attributes, u"Type");
    if (!type.IsEmpty())
        m_type = StreamTypeFromName(type);
    // Presence decides, not content: Looping="false" also turns it on. The same goes for Instance.
    m_looping = !StreamAttributeOrEmpty(attributes, u"Looping").IsEmpty();
    m_instance = !StreamAttributeOrEmpty(attributes, u"Instance").IsEmpty();
    m_elementCount = StreamAttributeOrEmpty(attributes, u"ElementCount").ToInt();
    m_indexCount = StreamAttributeOrEmpty(attributes, u"IndexCount").ToInt();
    m_primitiveType = StreamPrimitiveTypeFromName(StreamAttributeOrEmpty(attributes, u"PrimitiveType"));
    m_indexType = StreamIndexTypeFromName(StreamAttributeOrEmpty(attributes, u"IndexType"));
    const YDBase::YDString frequency = StreamAttributeOrEmpty(attributes, u"Frequency");
    if (!frequency.IsEmpty())
        m_frequency = frequency.ToInt();
}

StreamDataXMLBuilder::~StreamDataXMLBuilder() = default;

// Touches only the fields whose attributes are present, and skips names it does not know.
void StreamDataXMLBuilder::SetAttributes(const XMLParser2::AttributeMap& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        if (name.EqualsNoCase(u"Semantic"))
        {
            if (value.EqualsNoCase(u"Indices"))
            {
                MarkAsIndexStream();
            }
            else
            {
                m_usage = StreamUsageFromName(value);
                MarkAsVertexStream();
            }
        }
        else if (name.EqualsNoCase(u"Type"))
            m_type = StreamTypeFromName(value);
        else if (name.EqualsNoCase(u"ElementCount"))
            m_elementCount = StreamDecimalValue(value);
        else if (name.EqualsNoCase(u"IndexCount"))
            m_indexCount = StreamDecimalValue(value);
        else if (name.EqualsNoCase(u"Frequency"))
            m_frequency = StreamDecimalValue(value);
        else if (name.EqualsNoCase(u"IndexType"))
            m_indexType = StreamIndexTypeFromName(value);
        else if (name.EqualsNoCase(u"PrimitiveType"))
            m_primitiveType = StreamPrimitiveTypeFromName(value);
        else if (name.EqualsNoCase(u"Looping"))
            m_looping = true;
        else if (name.EqualsNoCase(u"Instance"))
            m_instance = true;
    }
}

// Replaces the declared type with the one to be stored, so GetType and GetIndexType report the
// narrowed type afterwards. Calling it again changes nothing more, and FLOAT1 and FLOAT3 have no
// narrower form here.
void StreamDataXMLBuilder::Narrow()
{
    if (m_keepDeclaredTypes)
        return;
    if (m_isVertexStream)
    {
        // FLOAT4 stays whole only when the usage is POSITION and the flag is set; FLOAT2 is
        // narrowed whatever the flag says.
        if (m_type == StreamTypeFloat4 && !(m_usage == 0 && GetKeepFullPrecisionFlag()))
            m_type = StreamTypeFloat16x4;
        else if (m_type == StreamTypeFloat2)
            m_type = StreamTypeFloat16x2;
    }
    // SetLargestVertexCount has to come before Finish, because the field starts at 0 and 0 passes
    // this test.
    if (m_isIndexStream && m_indexType == StreamIndex32 && m_largestVertexCount < 0x10000)
        m_indexType = StreamIndex16;
}

// Failure shows only in m_failed, so callers have to ask HasFailed. The node builder's own text
// takes precedence over the text from AppendStreamText.
void StreamDataXMLBuilder::Finish()
{
    const bool ownText = XMLNodeBuilder::GetTextLength() != 0;
    const char16_t* text = ownText ? XMLNodeBuilder::GetText() : m_streamText.data();
    const size_t length = ownText ? static_cast<size_t>(XMLNodeBuilder::GetTextLength()) : m_streamText.size();
    if (m_elementCount == 0 && m_indexCount == 0)
    {
        m_failed = true;
        return;
    }
    // A count from a damaged file must neither go negative nor ask for a block no mesh needs.
    if (m_elementCount < 0 || m_indexCount < 0)
    {
        m_failed = true;
        return;
    }
    // Must come before the sizing, which depends on the final type: 300 indices narrowed to 16
    // bits take 600 bytes instead of 1200.
    Narrow();
    // A block from SetData is used at the size it came with, and m_elementSize then keeps whatever
    // its setter gave it.
    if (!m_data)
    {
        int64_t bytes = 0;
        if (m_isVertexStream)
        {
            m_elementSize = m_type < 0 ? 0 : static_cast<int32_t>(Graphics::GetVertexElementSize(static_cast<uint32_t>(m_type)));
            // Computed in 64 bits, since a count near the int32 limit times the element size would
            // overflow 32 bits before the MaxDataBytes test could refuse it.
            bytes = int64_t(m_elementCount) * m_elementSize;
        }
        else
        {
            bytes = int64_t(m_indexCount) * (m_indexType == StreamIndex16 ? 2 : 4);
        }
        if (bytes > MaxDataBytes)
        {
            m_failed = true;
            return;
        }
        // Zeroed, so that a short text leaves zeros rather than whatever the memory held.
        m_data.reset(new uint8_t[static_cast<size_t>(bytes)]());
        m_dataSize = static_cast<size_t>(bytes);
    }
    // Clamped into the block, so a negative position starts at 0 and one past the end leaves no
    // room instead of making the subtraction below wrap around.
    const size_t from = std::min(static_cast<size_t>(std::max(m_bytesWritten, 0)), m_dataSize);
    const size_t produced = ReadText(text, length, m_data.get() + from, m_dataSize - from);
    m_bytesWritten += static_cast<int32_t>(produced);
}

size_t StreamDataXMLBuilder::ReadText(const char16_t* text, size_t length, uint8_t* out, size_t room) const
{
    const char16_t* const end = text + length;
    if (m_isVertexStream)
    {
        // The float types are numbered 0 to 3, so the type plus one is the number of floats per
        // vertex: FLOAT3 is 2 and gives 3.
        if (m_type >= StreamTypeFloat1 && m_type <= StreamTypeFloat4)
            return ReadStreamFloats(text, end, m_type + 1, out, room);
        return ReadStreamGroups(text, end, m_type, out, room);
    }
    return ReadStreamIndices(text, end, m_indexType, out, room);
}

// Takes ownership and frees any earlier block. A null pointer forces the size to 0, and Finish
// then allocates its own. The bytes-written position is not reset.
void StreamDataXMLBuilder::SetData(std::unique_ptr<uint8_t[]> data, size_t size)
{
    m_data = std::move(data);
    m_dataSize = m_data ? size : 0;
}

std::unique_ptr<uint8_t[]> StreamDataXMLBuilder::TakeData()
{
    m_dataSize = 0;
    return std::move(m_data);
}

// Pieces are joined without a separator, so a number split over two calls, "12" and "34", reads as
// 1234. Parsing each piece by itself would give two values.
void StreamDataXMLBuilder::AppendStreamText(const char16_t* characters, int32_t count)
{
    if (characters && count > 0)
        m_streamText.append(characters, static_cast<YDBase::YDString::size_type>(count));
}

void StreamDataXMLBuilder::Begin(const XMLParser2::AttributeMap&)
{
}

XMLParser3000::XMLNodeBuilder* StreamDataXMLBuilder::CreateChild(const YDBase::YDString&, const XMLParser2::AttributeMap&)
{
    return nullptr;
}

// Refuses the child and leaves its deletion to the caller, as nothing here keeps the pointer.
bool StreamDataXMLBuilder::AddChild(const YDBase::YDString&, XMLNodeBuilder*, bool& mayDelete)
{
    mayDelete = true;
    return false;
}

void StreamDataXMLBuilder::OnEnd(const YDBase::YDString& name)
{
    if (name.EqualsNoCase(u"Data"))
        Finish();
}
}
