#pragma once
// The shape-change and summon forms: each form's id, the module archive that holds its
// resources, the creature template it summons (empty for shape changes), and whether that
// archive's resources are present. The game-mode controller refreshes the flags; the creature and
// action code looks forms up, and only forms whose resources are present answer.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Globals
{
struct FormRow
{
    int32_t id;
    const char16_t* moduleArchive;
    const char16_t* creatureTemplate;
    bool present;
};

inline constexpr int32_t FormCount = 9;

// The table as the program starts: no form's resources known to be present.
inline constexpr FormRow InitialForms[FormCount] = {
    {100080, u"GolemForm.rim", u"", false},
    {100081, u"MouseForm.rim", u"", false},
    {100083, u"BurningForm.rim", u"", false},
    {100084, u"SpiritForm.rim", u"", false},
    {17008, u"SpiderForm.rim", u"", false},
    {17010, u"BearForm.rim", u"", false},
    {91, u"SummonBear.rim", u"bear_black.utc", false},
    {93, u"SummonSpider.rim", u"spider_poisonous.utc", false},
    {1004, u"SummonWolf.rim", u"wolf.utc", false},
};

class FormsTable
{
public:
    FormsTable();

    // The form with the id, when its resources are present; null otherwise.
    const FormRow* FindById(int32_t id) const;
    // The form that summons the creature template (compared without letter case), when its
    // resources are present; null otherwise. An empty name matches nothing.
    const FormRow* FindByTemplate(const YDBase::YDString& creatureTemplate) const;
    // False when no form has the id.
    bool SetPresent(int32_t id, bool present);

    const FormRow& GetRow(int32_t index) const { return m_rows[index]; }

private:
    FormRow m_rows[FormCount];
};

// The process's table, made on first use.
FormsTable& GetFormsTable();
}
