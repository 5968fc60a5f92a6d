#pragma once
// GraphicsStructures::PHYReader: reads a model's physics asset (".phy", GFF V4.0) and reports what
// it holds to a builder (physics/PHYBuilder.h): per named node of the model's hierarchy, its
// collision object with that object's shapes and joints. The reader knows the layout only: which
// struct stands where, which fields exist and their defaults, and the order of the calls. What
// the values mean is the builder's business.
//
// Assets come with add-in content, so the walk bounds itself: a struct met twice (a reference
// cycle, or a subtree shared to blow the walk up) or a node deeper than kMaxDepth is skipped with
// what hangs below it, and logged. Every value is read through the checked GFF views, so a field
// cut by the end of the bytes reads as its default. Past the header check a read answers true.
//
// One reader per read, on the thread that loads the model.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace GraphicsStructures
{
class ObjectBlueprint;
class PHYBuilder;

class PHYReader
{
public:
    static constexpr uint32_t kMaxDepth = 256;
    static constexpr uint32_t kLoadPriority = 3;
    // The shortest buffer read: a GFF header and one byte more.
    static constexpr size_t kMinimumSize = 29;
    // ReadFromMemory's modes.
    static constexpr int32_t kModeXML = 0;
    static constexpr int32_t kModeBlueprint = 1;

    explicit PHYReader(std::shared_ptr<ObjectBlueprint> blueprint);
    ~PHYReader();
    PHYReader(const PHYReader&) = delete;
    PHYReader& operator=(const PHYReader&) = delete;

    // Makes the builder of the mode (the previous one deleted), then walks the bytes into it.
    // False for a buffer that is no GFF V4.0 document or whose struct definitions are unsound (the
    // builder then got no call), and for a mode that has no builder.
    bool ReadFromMemory(const void* data, size_t size, int32_t mode);
    // The resource of that name, requested at kLoadPriority and waited for; false without one.
    bool ReadFromResource(const YDBase::YDString& name, int32_t mode);
    // The builder of the last read (owned by the reader); null before the first.
    PHYBuilder* GetBuilder() const { return m_builder.get(); }

    // The walk itself, into a builder of the caller's: what tools and tests use. `whole` tells
    // whether every part the file names lay inside its bytes (false for a cut or damaged file,
    // whose readable parts were still walked).
    static bool Walk(const void* data, size_t size, PHYBuilder& builder);
    static bool Walk(const void* data, size_t size, PHYBuilder& builder, bool& whole);
    // Whether the last read walked the whole file.
    bool WasWhole() const { return m_whole; }

private:
    std::shared_ptr<ObjectBlueprint> m_blueprint;
    std::unique_ptr<PHYBuilder> m_builder;
    bool m_whole = false;
};
}
