// Reads a tree file through the tree kit as the tree library does: load, compute, and walk the
// geometry, levels of detail, collision objects and map bank it hands out.
#include "platform/speedtree/SpeedTreeRT.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Each stage gates the next: a tree that fails to load or compute ends the run early, so the
// queries below only ever see a computed one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSpeedTreeRT tree;
    if (!tree.LoadTree(data, static_cast<uint32_t>(size)))
        return 0;
    if (!tree.Compute(nullptr, 1, true))
        return 0;
    CSpeedTreeRT::SGeometry geometry;
    tree.GetGeometry(geometry, 15);
    uint64_t sum = 0;
    // Every index up to the claimed counts is read, so a strip shorter than its stripLengths entry
    // shows up as an overrun.
    for (const CSpeedTreeRT::SIndexed* kind : {&geometry.branches, &geometry.fronds})
        for (int32_t level = 0; level < kind->lodCount; ++level)
            for (int32_t k = 0; k < kind->stripLengths[level]; ++k)
                sum += static_cast<uint32_t>(kind->strips[level][k]);
    for (int32_t level = 0; level < geometry.leafLodCount; ++level)
    {
        const CSpeedTreeRT::SLeaf& leaf = geometry.leaves[level];
        for (int32_t t = 0; t < leaf.meshIndexCount; ++t)
            sum += static_cast<uint32_t>(leaf.meshIndices[t]);
    }
    CSpeedTreeRT::SLodValues values;
    // Both ends of the range and its middle; the values are not read afterwards.
    for (float value : {1.0f, 0.5f, 0.0f})
        tree.GetLodValues(values, value);
    uint32_t type = 0;
    float position[3], dimensions[3], euler[3];
    for (int32_t i = 0; i < tree.GetNumCollisionObjects(); ++i)
        tree.GetCollisionObject(i, type, position, dimensions, euler);
    CSpeedTreeRT::SMapBank bank;
    tree.GetMapBank(bank);
    // strlen relies on each map name being terminated.
    for (int32_t i = 0; i < bank.branchMapCount; ++i)
        sum += std::strlen(bank.branchMaps[i]);
    // Comes after the last read through geometry and bank; sum holds plain numbers and needs
    // neither.
    tree.DeleteTransientData();
    // Depending on sum keeps the reads above from being dropped as unused.
    return sum == 1 ? 1 : 0;
}
