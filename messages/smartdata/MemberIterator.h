#pragma once
// SmartData::MemberIterator: the handle through which callers walk the members of any attribute,
// whatever its lookup:
//
//     for (MemberIterator it(attribute); it.IsValid(); it.Next())
//         use(it.CurrentName(), it.Current());
//
// A null attribute, or one without members, gives a walk that is never valid.

#include "messages/smartdata/IAttribute.h"

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace SmartData
{
class MemberIterator
{
public:
    explicit MemberIterator(IAttribute* attribute);
    ~MemberIterator();
    MemberIterator(const MemberIterator&) = delete;
    MemberIterator& operator=(const MemberIterator&) = delete;

    void Next();
    bool IsValid() const;
    uint32_t CurrentId() const;
    // The NullAttribute when there is no member here, and for an empty element of a pointer array.
    IAttribute* Current() const;
    // The current member's name, as its own copy.
    YDBase::YDString CurrentName() const;

private:
    IAttribute* m_attribute;
    MemberIteratorImpl* m_impl;
};
}
