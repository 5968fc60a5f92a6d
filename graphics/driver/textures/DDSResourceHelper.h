#pragma once
// TexManager::DDSResourceHelper: the resource manager's handler of ".dds" resources. The bytes
// read are decoded at once into a texture (the default pool when the front end asks for it, else
// the managed one); the resource then keeps a heap-allocated safe pointer to that texture instead
// of the bytes, so that every caller shares one texture object per resource. Data that cannot be
// decoded fails the resource's load.

#include "resources/manager/PureResourceHelper.h"

namespace TexManager
{
class DDSResourceHelper : public YD::PureResourceHelper
{
public:
    bool Process(uint8_t* data, uint32_t size, YDResMan::Resource* entry, uint8_t** outData,
                 uint32_t* outSize) override;
    void Release(uint8_t* data, uint32_t size, YDResMan::Resource* entry) override;
    bool KeepsSource() const override { return false; }
};
}
