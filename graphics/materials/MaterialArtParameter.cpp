/*
 * Turns the text of a material library into typed defaults and limits. ReadMaterialFloats splits
 * and scans the text, and each SetDefault for numbers shapes the resulting list into a float,
 * groups of four or a matrix. Parameter and texture names are kept as registry numbers rather than
 * text. Validate belongs after the setters, since it judges the values stored by then.
 */
#include "graphics/materials/MaterialArtParameter.h"

#include "base/text/NumberScanner.h"
#include "graphics/materials/MaterialParameterNames.h"

namespace Graphics
{
namespace
{
bool IsArtTextSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
}

std::vector<float> ReadMaterialFloats(const YDBase::YDString& text)
{
    std::vector<float> values;
    const char16_t* at = text.c_str();
    const char16_t* end = at + text.Length();
    while (at < end)
    {
        while (at < end && IsArtTextSpace(*at))
            ++at;
        // Trailing whitespace ends here, so it adds no empty word.
        if (at == end)
            break;
        const char16_t* word = at;
        while (at < end && !IsArtTextSpace(*at))
            ++at;
        float value = 0.0f;
        // An unreadable word still takes its place in the list, so the numbers after it keep their
        // positions: "1 abc 2.5" gives 1, 0, 2.5.
        if (YDBase::ScanDecimal(word, static_cast<size_t>(at - word), value).result != YDBase::NumberScanResult::Ok)
            value = 0.0f;
        values.push_back(value);
    }
    return values;
}

namespace
{
float ReadArtFloat(const YDBase::YDString& text, float fallback)
{
    const std::vector<float> values = ReadMaterialFloats(text);
    // The fallback serves only text without any word; an unreadable word has already become 0.
    // Numbers after the first are ignored.
    return values.empty() ? fallback : values.front();
}
}

void MaterialArtParameter::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = ObjectSize();
    videoBytes = 0;
}

bool MaterialArtParameter::Validate()
{
    if (GetName().IsEmpty())
        m_valid = false;
    return m_valid;
}

void MaterialArtParameter::SetName(const YDBase::YDString& name)
{
    m_nameId = MaterialParameterNames::GetInstance().GetId(name);
}

YDBase::YDString MaterialArtParameter::GetName() const
{
    return MaterialParameterNames::GetInstance().GetName(m_nameId);
}

void MaterialArtFloat::SetDefault(const YDBase::YDString& text)
{
    m_default = ReadArtFloat(text, 0.0f);
    // Set even for empty text, which stores 0 and counts as a value.
    m_hasValue = 1;
}

void MaterialArtFloat::SetMin(const YDBase::YDString& text)
{
    m_minimum = ReadArtFloat(text, 0.0f);
}

void MaterialArtFloat::SetMax(const YDBase::YDString& text)
{
    m_maximum = ReadArtFloat(text, 0.0f);
}

bool MaterialArtFloat::Validate()
{
    // The result can be dropped because a failure stays in m_valid.
    MaterialArtParameter::Validate();
    // Written as a negation so that a NaN, which fails every comparison, makes the parameter
    // invalid too. A default of 2 with limits 0 and 1 fails at the second test.
    if (!(m_minimum <= m_default && m_default <= m_maximum))
        m_valid = false;
    return m_valid;
}

void MaterialArtVector4f::SetDefault(const YDBase::YDString& text)
{
    m_elements.clear();
    const std::vector<float> values = ReadMaterialFloats(text);
    // Six numbers, 1 to 6, give two elements: (1, 2, 3, 4) and (5, 6, 0, 0). The declared element
    // count, which decides the kind, isn't changed here.
    for (size_t i = 0; i < values.size(); i += 4)
    {
        float group[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < 4 && i + k < values.size(); ++k)
            group[k] = values[i + k];
        m_elements.emplace_back(group[0], group[1], group[2], group[3]);
    }
    m_hasValue = 1;
}

void MaterialArtMatrix4x4f::SetDefault(const YDBase::YDString& text)
{
    // Unlike the other kinds, empty text leaves the matrix without a value, so HasValue stays as
    // it was.
    if (text.IsEmpty())
        return;
    const std::vector<float> values = ReadMaterialFloats(text);
    // Numbers past the sixteenth are ignored.
    for (size_t i = 0; i < values.size() && i < 16; ++i)
        m_matrix.m[i] = values[i];
    m_hasValue = 1;
}

void MaterialArtTexture::SetSamplerName(const YDBase::YDString& name)
{
    // The assignment copies the characters into the std::string before the narrow temporary is
    // destroyed.
    m_samplerName = name.ToNarrow().c_str();
}

void MaterialArtTexture::SetDefault(const YDBase::YDString& text)
{
    // -1 means no texture has been named yet.
    if (m_textureNameId != -1)
        return;
    m_textureNameId = MaterialParameterNames::GetInstance().GetId(text);
    m_hasValue = 1;
}
}
