/*
 * Turns hand-built node trees into GFF bytes and supplies doubles that record what a layout does
 * to its scene, models and vegetation. A tree goes to GffBytes, whose writer walks it twice: once
 * to derive the struct definitions, then, after the schema is applied, to store the values by
 * label. The doubles keep raw pointers and counters that the test reads directly. Objects and
 * forests count themselves through a pointer into the double that made them, so that double has to
 * outlive them.
 */
#pragma once
// Layout and room description files for tests, written with the project's GFF V4.0 document: a
// file is a tree of nodes, each a list of (label, value) fields; a list's elements share the first
// element's fields. And the recording doubles of the scene, the graphics-structures manager and
// the vegetation that a layout puts its content into.

#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/IVegetation.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4Block.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace LayoutTest
{
// Declared ahead because the variant below names it. A vector or shared_ptr may refer to a type
// that is still incomplete, whereas a GffNode held directly as an alternative could not; hence a
// single nested node is held through shared_ptr.
struct GffNode;
using GffValue = std::variant<uint8_t, int32_t, float, Math::Vector3f, Math::Vector4f, Math::Quaternion, std::u16string,
                              std::vector<int32_t>, std::vector<GffNode>, std::shared_ptr<GffNode>>;
struct GffField
{
    uint32_t label;
    GffValue value;
};
struct GffNode
{
    std::vector<GffField> fields;
    // Returns the node itself so that calls can be chained. Labels may be added in any order,
    // since the writer sorts them before it defines the struct.
    GffNode& Add(uint32_t label, GffValue value)
    {
        fields.push_back({label, std::move(value)});
        return *this;
    }
};

class GffWriter
{
public:
    // The root is taken by value because Define sorts its fields in place. The steps depend on
    // each other: the definition must be set before the schema is applied, and the root struct is
    // fetched only after that, so that Fill finds the fields it writes to.
    std::string Write(GffNode root)
    {
        GFF4Document document;
        document.SetFileType(YDBase::FourCC("TEST"), YDBase::FourCC("V1.0"));
        const GFF4StructDefinition definition = Define(document, root);
        document.SetRootStructDefinition(definition);
        document.ApplySchema();
        GFF4Struct top = document.GetRootStruct();
        Fill(top, root);
        std::vector<uint8_t> bytes;
        document.Serialize(bytes);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    static void Sort(GffNode& node)
    {
        std::sort(node.fields.begin(), node.fields.end(),
                  [](const GffField& a, const GffField& b) { return a.label < b.label; });
    }

    // Builds the definition for one node and, by recursion, for the nodes below it. A nested
    // definition is added to the document while its parent is still being built, because the
    // parent's field type needs the index that AddStructDefinition returns.
    GFF4StructDefinition Define(GFF4Document& document, GffNode& node)
    {
        Sort(node);
        // Tags are handed out parent first: the root gets 1, the first nested struct met in label
        // order gets 2, and so on through the tree.
        GFF4StructDefinition definition(++m_tag);
        for (GffField& field : node.fields)
        {
            uint32_t type = 0;
            // The case numbers are positions in GffValue's list of alternatives, so reordering
            // that list or inserting into it means renumbering here. Fill is unaffected, as it
            // selects by type.
            switch (field.value.index())
            {
            case 0: type = GFF4::UInt8; break;
            case 1: type = GFF4::Int32; break;
            case 2: type = GFF4::Float; break;
            case 3: type = GFF4::Vector3; break;
            case 4: type = GFF4::Vector4; break;
            case 5: type = GFF4::Quaternion; break;
            case 6: type = GFF4::String; break;
            case 7: type = GFF4::ListFlag | GFF4::Int32; break;
            case 8:
            {
                // The first element supplies the definition for the whole list, so a list needs at
                // least one element; front() has no meaning on an empty vector.
                auto& elements = std::get<std::vector<GffNode>>(field.value);
                for (GffNode& element : elements)
                    Sort(element);
                const int32_t index = document.AddStructDefinition(Define(document, elements.front()));
                // The definition's index shares one word with the flags, which tell a list of
                // structs from the single struct in the default case, where ListFlag is absent.
                type = GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index);
                break;
            }
            // Reached by the shared_ptr alternative, whose pointer must not be null because it is
            // dereferenced here and again in Fill. An alternative added to the variant without a
            // case of its own would also land here, and std::get would throw
            // std::bad_variant_access.
            default:
            {
                auto& inner = std::get<std::shared_ptr<GffNode>>(field.value);
                const int32_t index = document.AddStructDefinition(Define(document, *inner));
                type = GFF4::StructFlag | static_cast<uint32_t>(index);
                break;
            }
            }
            definition.AddField(field.label, type);
        }
        return definition;
    }

    // Second pass over the tree: writes the values into structs whose layout Define has settled.
    // It recurses into lists and nested structs, and finds each field by label, not by position.
    static void Fill(GFF4Struct& target, const GffNode& node)
    {
        for (const GffField& field : node.fields)
        {
            const uint32_t label = field.label;
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    // T has lost its const and reference, without which none of the is_same tests
                    // would match. With if constexpr, just the branch for the actual type is
                    // compiled for each alternative, so a setter never sees a value of the wrong
                    // type.
                    if constexpr (std::is_same_v<T, uint8_t>)
                        target.SetByteField(label, value);
                    else if constexpr (std::is_same_v<T, int32_t>)
                        target.SetInt32Field(label, value);
                    else if constexpr (std::is_same_v<T, float>)
                        target.SetFloatField(label, value);
                    else if constexpr (std::is_same_v<T, Math::Vector3f>)
                        target.SetVector3Field(label, value);
                    else if constexpr (std::is_same_v<T, Math::Vector4f>)
                        target.SetVector4Field(label, value);
                    else if constexpr (std::is_same_v<T, Math::Quaternion>)
                        target.SetQuaternionField(label, value);
                    else if constexpr (std::is_same_v<T, std::u16string>)
                        target.SetStringField(label, value.c_str());
                    else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                    {
                        // The struct's own list handle serves lists of structs only.
                        GFF4List list(target.GetBlock(), target.GetOffset() + target.FindField(label)->offset,
                                      GFF4::Int32);
                        // The list is sized before its values are written. They start at offset 4
                        // and take 4 bytes each, so {7, 8, 9} goes to offsets 4, 8 and 12. The
                        // cast keeps the bits of negative numbers: -1 is written as 0xFFFFFFFF.
                        list.Resize(static_cast<uint32_t>(value.size()));
                        for (size_t i = 0; i < value.size(); ++i)
                            list.GetListBlock()->WriteDWord(4 + 4 * i, static_cast<uint32_t>(value[i]));
                    }
                    else if constexpr (std::is_same_v<T, std::vector<GffNode>>)
                    {
                        GFF4List list = target.GetList(label);
                        for (const GffNode& element : value)
                        {
                            // Fill takes its target by non-const reference, so the appended struct
                            // needs a name; a temporary would not bind.
                            GFF4Struct added = list.Append();
                            Fill(added, element);
                        }
                    }
                    else
                    {
                        GFF4Struct inner = target.GetStruct(label);
                        Fill(inner, *value);
                    }
                },
                field.value);
        }
    }

    // The last tag given out. It carries on over several Write calls on one writer; GffBytes uses
    // a new writer each time, so its tags start at 1 again.
    uint32_t m_tag = 0;
};

inline std::string GffBytes(GffNode root)
{
    return GffWriter().Write(std::move(root));
}

// A row of a layout's room table: id, name and two corners.
inline GffNode Row(int32_t id, const char16_t* name, Math::Vector3f a, Math::Vector3f b)
{
    GffNode row;
    // The name is read up to its terminator, so it must not be null.
    row.Add(3031, id).Add(3033, std::u16string(name)).Add(3140, a).Add(3141, b);
    return row;
}

// A room or chunk description (".rml") with one model entry per name, at `position`; a tile
// radius, when given, is written with the entry's own level-of-detail centre at `position`.
inline std::string ModelEntriesFile(const std::vector<std::u16string>& models, Math::Vector3f position,
                                    float tileRadius = 0.0f)
{
    std::vector<GffNode> entries;
    for (const std::u16string& model : models)
    {
        GffNode entry;
        entry.Add(4, position).Add(3063, model);
        // A radius of zero or less leaves both labels out of the entry instead of writing a zero.
        // The radius is the same for the whole call, so the entries all get the same fields, as
        // the shared element definition requires.
        if (tileRadius > 0.0f)
            entry.Add(3321, position).Add(3322, tileRadius);
        entries.push_back(std::move(entry));
    }
    GffNode root;
    // The entries become one struct list under the root, so `models` has to name at least one
    // model.
    root.Add(3050, std::move(entries));
    return GffBytes(std::move(root));
}

// Renderable objects that count how many are alive.
struct CountedObject final : Graphics::IBaseObject
{
    CountedObject(const YDBase::YDString& model, int32_t* live) : modelName(model), liveCount(live)
    {
        ++*liveCount;
        // Fixed, differing sizes make totals easy to check: three live objects account for 300
        // geometry bytes and 21 texture bytes.
        m_geometryBytes = 100;
        m_textureBytes = 7;
    }
    ~CountedObject() override { --*liveCount; }
    YDBase::YDString modelName;
    int32_t* liveCount;
};

struct RecordingModels final : Graphics::IGraphicsStructuresManager
{
    std::unique_ptr<Graphics::IBaseObject> CreateObject(const YDBase::YDString& model,
                                                        const YDBase::YDString& object) override
    {
        // Noted before the name is checked, so a refused creation, with an empty model name and a
        // null result, still leaves its object name here.
        objectNames.push_back(object);
        if (model.IsEmpty())
            return nullptr;
        return std::make_unique<CountedObject>(model, &live);
    }
    std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(
        const GraphicsStructures::ObjectConstructionRequest& request) override
    {
        requests.push_back(request);
        // A request is therefore seen in both lists, while a direct CreateObject call adds to
        // objectNames alone.
        return CreateObject(request.modelName, request.objectName);
    }
    int32_t live = 0;
    std::vector<YDBase::YDString> objectNames;
    std::vector<GraphicsStructures::ObjectConstructionRequest> requests;
};

struct RecordingForest final : GraphicsStructures::ITreeForest
{
    // Placements go to a vector owned by the creator, so they can still be read after the forest
    // is destroyed. The flag and the two counters belong to the forest and go with it.
    RecordingForest(int32_t* live, std::vector<GraphicsStructures::TreePlacement>* planted)
        : liveCount(live), instances(planted)
    {
        ++*liveCount;
    }
    ~RecordingForest() override { --*liveCount; }
    void AddInstance(int32_t, const GraphicsStructures::TreePlacement& instance) override
    {
        instances->push_back(instance);
    }
    void SetFlag(bool on) override { flag = on; }
    void RecomputeBounds() override { ++boundsRecomputed; }
    void MarkForRefresh() override { ++refreshes; }
    int32_t* liveCount;
    std::vector<GraphicsStructures::TreePlacement>* instances;
    bool flag = false;
    int32_t boundsRecomputed = 0;
    int32_t refreshes = 0;
};

// Tree model 0 has collision objects, model 1 has none; there are no others.
struct RecordingLibrary final : GraphicsStructures::ITreeLibrary
{
    RecordingLibrary()
    {
        models[0].hasCollisionObjects = true;
        models[1].hasCollisionObjects = false;
    }
    bool AcceptsTrees() const override { return true; }
    void Advance(float) override {}
    void SetWindTime(double) override {}
    void SetDefaultWind(const Math::Vector3f&, float) override {}
    // Only the name is kept. Adding models does not change what GetTreeModel answers, which stays
    // limited to indices 0 and 1; -1 or 2 gives null.
    void AddTreeModel(const YDBase::YDString& name, float, float) override { added.push_back(name); }
    void Finish() override { finished = true; }
    const GraphicsStructures::TreeModelInfo* GetTreeModel(int32_t index) const override
    {
        return index >= 0 && index < 2 ? &models[index] : nullptr;
    }
    void SetLight(const Math::Vector3f& direction, float weight, const Math::Vector4f&) override
    {
        lightDirection = direction;
        lightWeight = weight;
    }
    GraphicsStructures::TreeModelInfo models[2];
    std::vector<YDBase::YDString> added;
    bool finished = false;
    Math::Vector3f lightDirection{0, 0, 0};
    // Stays at -1 until SetLight is called.
    float lightWeight = -1.0f;
};

// A wind that loads only from "windy".
struct RecordingWind final : GraphicsStructures::SpeedTreeWind
{
    bool Load(const YDBase::YDString& name) override { return name == YDBase::YDString(u"windy"); }
    // Direction and strength are fixed and do not depend on whether Load succeeded.
    Math::Vector3f GetDirection() const override { return {1, 0, 0}; }
    float GetStrength() const override { return 2.0f; }
};

struct RecordingVegetation final : GraphicsStructures::VegetationServices
{
    std::unique_ptr<GraphicsStructures::ITreeLibrary> CreateTreeLibrary() override
    {
        auto made = std::make_unique<RecordingLibrary>();
        // The caller owns the library; this pointer is a view for the test, usable only as long as
        // the caller keeps the library. A second call makes it point to the newer one.
        library = made.get();
        return made;
    }
    std::unique_ptr<GraphicsStructures::ITreeForest> CreateForest(const YDBase::YDString& name, int32_t) override
    {
        forestNames.push_back(name);
        // The forests share one counter and one list, so `planted` mixes the placements of all of
        // them in the order they were added.
        return std::make_unique<RecordingForest>(&liveForests, &planted);
    }
    std::unique_ptr<GraphicsStructures::SpeedTreeWind> CreateWind(int32_t kind) override
    {
        windKinds.push_back(kind);
        return std::make_unique<RecordingWind>();
    }
    RecordingLibrary* library = nullptr;
    int32_t liveForests = 0;
    std::vector<GraphicsStructures::TreePlacement> planted;
    std::vector<YDBase::YDString> forestNames;
    std::vector<int32_t> windKinds;
};

// A scene that records what is in it, so that every add can be seen undone.
struct RecordingScene final : Graphics::ISceneInstance
{
    Physics::IPhysicsScene* GetPhysicsScene() override { return physics; }
    // Counts the calls that switch physics on. Switching it off adds nothing, so this is not the
    // current state: on, off, on gives 2.
    void SetPhysicsEnabled(bool on) override { physicsEnabled += on ? 1 : 0; }
    void SetLayout(IAreaLayout* l) override { layout = l; }
    IAreaLayout* GetLayout() const override { return layout; }
    void SetCurrentRoom(IRoomLayout* room) override { currentRoom = room; }
    IRoomLayout* GetCurrentRoom() const override { return currentRoom; }
    void AddObject(Graphics::IBaseObject* object, bool) override { objects.insert(object); }
    void RemoveObject(Graphics::IBaseObject* object, bool) override
    {
        // Drops the object from both containers, so one call also undoes a placement. Erasing a
        // pointer that is not there changes nothing.
        objects.erase(object);
        roomObjects.erase(object);
    }
    void PlaceLayoutObject(Graphics::IBaseObject* object, IAreaRoom* room, const Graphics::RoomPlacementRecord& at) override
    {
        // Placing an object again moves it to the new room, as the map has one entry per object,
        // but adds another record to `placements`, which no removal shortens.
        roomObjects[object] = room;
        placements.push_back(at);
    }
    void RemoveRoomObjects(IAreaRoom* room) override
    {
        // Affects only the objects placed in this room; those entered through AddObject stay until
        // RemoveObject.
        std::erase_if(roomObjects, [room](const auto& entry) { return entry.second == room; });
    }
    void SetTreeWindEnabled(bool on) override
    {
        windWorld = on;
        // Switching the wind off also forgets the wind object, which IsEmpty would otherwise still
        // report as present.
        if (!on)
            wind = nullptr;
    }
    bool IsTreeWindEnabled() const override { return windWorld; }
    void SetWorldWind(GraphicsStructures::SpeedTreeWind* w) override { wind = w; }
    void SetOcclusionDetailFlag(bool on) override { detailFlag = on; }
    float GetOcclusionDetailScale() const override { return detailScale; }
    void RegisterForest(GraphicsStructures::ITreeForest* forest) override { forests.insert(forest); }
    void UnregisterForest(GraphicsStructures::ITreeForest* forest) override { forests.erase(forest); }
    bool GetMainLight(Graphics::MainLight&) const override { return false; }

    // Looks only at what has to be taken out again. The current room, the wind switch and the
    // histories `placements` and `physicsEnabled` are left out, so a scene that was used and then
    // cleared counts as empty.
    bool IsEmpty() const { return objects.empty() && roomObjects.empty() && forests.empty() && !wind && !layout; }

    Physics::IPhysicsScene* physics = nullptr;
    int32_t physicsEnabled = 0;
    IAreaLayout* layout = nullptr;
    IRoomLayout* currentRoom = nullptr;
    std::set<Graphics::IBaseObject*> objects;
    std::map<Graphics::IBaseObject*, IAreaRoom*> roomObjects;
    std::vector<Graphics::RoomPlacementRecord> placements;
    std::set<GraphicsStructures::ITreeForest*> forests;
    bool windWorld = false;
    GraphicsStructures::SpeedTreeWind* wind = nullptr;
    bool detailFlag = false;
    float detailScale = 1.0f;
};
}
