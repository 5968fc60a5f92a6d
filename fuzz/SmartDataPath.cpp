// Resolves arbitrary path text against a small published tree and writes the text through the
// attribute it reaches, as the interface's value commands do. The input is "path=value"; without
// '=' the whole input is the path and also the value. Bytes are widened one to one.
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberIterator.h"
#include "messages/smartdata/TokenManager.h"

#include <cstddef>
#include <cstdint>

namespace
{
class Leaf : public SmartData::SmartObject
{
public:
    Leaf()
    {
        DeclareAttribute(u"Name", name);
        DeclareAttribute(u"Value", value);
        DeclareAttribute(u"Scale", scale);
        DeclareAttribute(u"Flags", flags);
    }
    SmartData::StringAttribute name;
    SmartData::IntAttribute value{0};
    SmartData::FloatAttribute scale{1.0f};
    SmartData::BoolArrayAttribute flags;
};

class Tree : public SmartData::SmartObject
{
public:
    Tree()
    {
        DeclareAttribute(u"Leaves", leaves);
        DeclareAttribute(u"Ids", ids);
        DeclareAttribute(u"Self", self);
        DeclareAttribute(u"Text", text);
        leaves.MutableValue().Add(&first);
        leaves.MutableValue().Add(nullptr);
        leaves.MutableValue().Add(&second);
        first.flags.MutableValue().Resize(3);
        self.SetValue(this);
        SmartData::TokenManager::GetInstance().RegisterRoot(u"Tree", this);
    }
    Leaf first, second;
    SmartData::SmartObjectArrayAttribute leaves;
    SmartData::ObjectIdArrayAttribute ids{YDBase::YDDynArray<uint32_t>{1, 2}};
    SmartData::SmartObjectAttribute self{nullptr};
    SmartData::TlkStringAttribute text;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree tree;
    size_t split = size;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '=')
        {
            split = i;
            break;
        }
    YDBase::YDString path, value;
    for (size_t i = 0; i < split; ++i)
        path += static_cast<char16_t>(data[i]);
    for (size_t i = split < size ? split + 1 : 0; i < size; ++i)
        value += static_cast<char16_t>(data[i]);

    YDBase::YDDynArray<SmartData::IAttribute*> chain;
    SmartData::IAttribute* found = SmartData::TokenManager::GetInstance().Resolve(path, &chain);
    if (found)
    {
        YDBase::YDString text;
        found->ToString(text);
        found->AsFloat();
        for (SmartData::MemberIterator it(found); it.IsValid(); it.Next())
            it.CurrentName();
        found->FromString(value);
    }
    return 0;
}
