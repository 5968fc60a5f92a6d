/*
 * Keeps one process-wide, changeable copy of the constant form list: SetPresent switches rows on
 * and off by id, and both lookups skip rows that are off, so they return null until a flag has
 * been set.
 */
#include "base/globals/ShapeChangeForms.h"

#include "base/text/YDString.h"

namespace Globals
{
FormsTable::FormsTable()
{
    for (int32_t i = 0; i < FormCount; ++i)
        m_rows[i] = InitialForms[i];
}

const FormRow* FormsTable::FindById(int32_t id) const
{
    for (const FormRow& row : m_rows)
    {
        if (row.present && row.id == id)
            return &row;
    }
    return nullptr;
}

const FormRow* FormsTable::FindByTemplate(const YDBase::YDString& creatureTemplate) const
{
    if (creatureTemplate.IsEmpty())
        return nullptr;
    for (const FormRow& row : m_rows)
    {
        if (row.present && creatureTemplate.EqualsNoCase(row.creatureTemplate))
            return &row;
    }
    return nullptr;
}

// Matches a row whatever its flag, unlike FindById; otherwise a form that starts absent could
// never be switched on.
bool FormsTable::SetPresent(int32_t id, bool present)
{
    for (FormRow& row : m_rows)
    {
        if (row.id == id)
        {
            row.present = present;
            return true;
        }
    }
    return false;
}

FormsTable& GetFormsTable()
{
    static FormsTable table;
    return table;
}
}
