#pragma once
// GraphicsStructures::ModelHierarchyBuilderGFF: reads a model hierarchy's GFF V4.0 form (".mmh",
// root struct "mdlh") into an ObjectBlueprint: the model-wide settings, the meshes it names, its
// exports and its tree of node blueprints, each made by the reader its struct type is filed under.
// Once the tree is read the model is resolved: every named mesh got through the manager, the mesh
// nodes given their chunks, the facial-animation actor looked up, the rest transforms computed.
//
// Model files come from add-in content, so the walk refuses what would make it run away or read
// past the bytes: a struct met twice (a cycle, or a subtree shared to blow the tree up), a tree
// deeper than kMaxDepth, counts past the bytes present or the project's table limits. Absent or
// cut fields take their defaults; struct types no reader is filed for are skipped with what hangs
// below them. Nothing is logged.
//
// One reader per read, on the thread that loads the model.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GFF4StructView;

namespace Graphics
{
class GraphicsDriver;
}

namespace GraphicsStructures
{
class GraphicsStructuresManager;
class ObjectBlueprint;
class ObjectNodeBlueprint;
class ObjectNodeClothBlueprint;
class ObjectNodeEmitterBlueprint;
struct AgeMapKey;

class ModelHierarchyBuilderGFF
{
public:
    // Deeper node trees are refused.
    static constexpr uint32_t kMaxDepth = 256;
    static constexpr uint32_t kLoadPriority = 3;

    // Reads the node struct's own fields into a new blueprint of its kind; null when none is made.
    using NodeReader = std::unique_ptr<ObjectNodeBlueprint> (*)(ModelHierarchyBuilderGFF& builder,
                                                                const GFF4StructView& view);
    struct NodeType
    {
        uint32_t type;
        NodeReader read;
        // Whether the struct may be the model's top-level node.
        bool atRoot;
    };
    // The node struct types read now, by their four characters; types not listed are skipped.
    static const NodeType* FindNodeType(uint32_t structType);

    // Meshes come through the given manager, else the installed one; without either no mesh
    // loads.
    explicit ModelHierarchyBuilderGFF(Graphics::GraphicsDriver* driver, GraphicsStructuresManager* meshes = nullptr);
    ~ModelHierarchyBuilderGFF();
    ModelHierarchyBuilderGFF(const ModelHierarchyBuilderGFF&) = delete;
    ModelHierarchyBuilderGFF& operator=(const ModelHierarchyBuilderGFF&) = delete;

    // True when a blueprint was made; it is then resolved. The bytes are only read during the call.
    bool ReadFromMemory(const uint8_t* bytes, size_t size);
    // The resource of that name (with its ".mmh"), requested at kLoadPriority and waited for.
    bool ReadByName(const YDBase::YDString& resourceName);
    // The blueprint of the last successful read; null before and after a failed one.
    std::shared_ptr<ObjectBlueprint> GetBlueprint() const { return m_blueprint; }

    // For the node readers: the position of a referenced mesh name (A to Z compared without case),
    // or -1.
    int32_t FindReferencedMesh(const YDBase::YDString& meshName) const;
    // For the node readers: what they read cannot be trusted (a count or text past the bytes), so
    // the whole document is refused.
    void RefuseDocument();

private:
    struct Walk;

    // Visits each struct the children list (6999) references, in order, with its type; null
    // references and references to no definition are passed over. False when the list or a
    // struct lies outside the bytes, the list was walked before, or a visit said false.
    bool ForEachChild(const GFF4StructView& view, Walk& walk,
                      const std::function<bool(const GFF4StructView&, uint32_t)>& visit);

    bool ReadModel(const GFF4StructView& root, Walk& walk);
    // The node blueprint of a node struct with its subtree; null when it makes none. Sets the
    // walk's refusal when the document must be refused.
    std::unique_ptr<ObjectNodeBlueprint> ReadNode(const GFF4StructView& view, const NodeType& type, Walk& walk,
                                                  uint32_t depth);
    void ReadExport(const GFF4StructView& view, ObjectNodeBlueprint* node);
    // An emitter's own child structs: spawn volume, splat, age map and attachments. False refuses
    // the document.
    bool ReadClothPart(const GFF4StructView& view, uint32_t type, ObjectNodeClothBlueprint& cloth, Walk& walk);
    bool ReadEmitterPart(const GFF4StructView& view, uint32_t type, ObjectNodeEmitterBlueprint& emitter, Walk& walk);
    bool ReadSpawnVolume(const GFF4StructView& view, ObjectNodeEmitterBlueprint& emitter, Walk& walk);
    bool ReadAgeMap(const GFF4StructView& view, std::vector<AgeMapKey>& map, Walk& walk);
    // The emitter's mesh-particle model, made through the manager.
    void MakeMeshParticleModel(ObjectNodeEmitterBlueprint& emitter);
    void Resolve();
    void ResolveNode(ObjectNodeBlueprint& node);

    Graphics::GraphicsDriver* m_driver;
    GraphicsStructuresManager* m_meshes;
    std::vector<YDBase::YDString> m_referencedMeshNames;
    std::shared_ptr<ObjectBlueprint> m_blueprint;
    Walk* m_walk = nullptr;
};
}
