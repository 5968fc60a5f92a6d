#pragma once
// Reads a submission program: a "SubmissionInstruction" root holding "SubmissionGroup" (or
// "SubmissionClass") elements, whose text lines are comma-separated statements that fill the
// group. Any error marks the load failed; the caller then runs the default program. Text is
// collected up to each line break, so an entity reference inside a line does not split it.

#include "resources/xml/XMLParser.h"

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace Renderer
{
class SQGroup;
class SQInstruction;
class SubmissionQueueProgram;

class SQProgramBuilderXML2 final : public XMLParser2::IBuilder
{
public:
    enum State : int32_t
    {
        kOutside = 0,
        kInRoot = 1,
        kInGroup = 2,
        kFailed = 3,
    };
    enum Error : int32_t
    {
        kErrorNone = 0,
        kErrorSelectWithoutName = 1,
        kErrorMisplacedElement = 2,
        kErrorLineOrShadows = 3,
        kErrorStatement = 4,
    };
    static constexpr size_t kMaxLine = 255;
    static constexpr size_t kMaxStatements = 16;

    SQProgramBuilderXML2(XMLParser2::IXMLParser* parser, SubmissionQueueProgram& program);
    SQProgramBuilderXML2(const SQProgramBuilderXML2&) = delete;
    SQProgramBuilderXML2& operator=(const SQProgramBuilderXML2&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    int32_t GetError() const { return m_error; }

private:
    using Words = std::vector<YDBase::YDString>;

    int32_t Top() const { return m_states.empty() ? kOutside : m_states.back(); }
    void Fail(int32_t error);
    void FlushLine();
    void RunLine(YDBase::YDString line);
    void RunStatement(const Words& words);
    SQInstruction* Current();
    SQInstruction* Named(const YDBase::YDString& name);

    void Include(const Words& words);
    void Exclude(const Words& words);
    void Force(const Words& words);
    void Trigger(const Words& words);
    void Sort(const Words& words);
    void Keep(const Words& words);
    void Render(const Words& words);
    void Effect(const Words& words);
    void Requires(const Words& words);
    void Shadows(const Words& words);
    void SpeedTree(const Words& words);

    SubmissionQueueProgram& m_program;
    std::vector<int32_t> m_states;
    SQGroup* m_group = nullptr;
    SQInstruction* m_instruction = nullptr;
    YDBase::YDString m_lastKeyword;
    std::u16string m_pending;
    int32_t m_error = kErrorNone;
};
}
