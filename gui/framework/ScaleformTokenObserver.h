#pragma once
// GUI::ScaleformTokenObserver: one token observer of an interface movie. It watches its token path
// like every token replacer and hands each text it produces to its movie's queue under its
// callback id. An observer added by id is named "_cb" and the id, and carries that name twice.

#include "messages/smartdata/TokenStringObserver.h"

#include <cstdint>

namespace GUI
{
class ScaleformMovie;

class ScaleformTokenObserver final : public SmartData::TokenStringReplacer
{
public:
    ScaleformTokenObserver(ScaleformMovie& movie, const YDBase::YDString& name, int32_t id,
                           const YDBase::YDString& tokenText, const YDBase::YDString& secondName, float interval);

    void OnTextChanged(const YDBase::YDString& text) override;

    const YDBase::YDString& GetName() const { return m_name; }
    const YDBase::YDString& GetSecondName() const { return m_secondName; }
    void SetSecondName(const YDBase::YDString& name) { m_secondName = name; }
    int32_t GetId() const { return m_id; }

private:
    ScaleformMovie& m_movie;
    YDBase::YDString m_name;
    YDBase::YDString m_secondName;
    int32_t m_id;
};
}
