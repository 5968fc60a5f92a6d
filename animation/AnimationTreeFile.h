#pragma once
// Animation tree files (".anb"): the GFF V4.0 form (file type "ANBT", version "V1.0", a root
// struct "tree" with the name and the node list, one 28-byte "node" struct per node) that the tree
// blueprint reads, and the XML form (ModelAnimationTree / AnimationTree / AnimationNode) that
// AnimationTreeBuilder turns into exactly those GFF bytes.
//
// Node order in both: the children of a node are one contiguous range, every node comes after
// all of its descendants, and the root is the last node.

#include "base/text/YDString.h"
#include "resources/xml/XMLBuilderBase.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Animation
{
namespace AnimationTreeFields
{
constexpr uint32_t Nodes = 4021;
constexpr uint32_t TreeName = 4022;
constexpr uint32_t NodeName = 4024;
constexpr uint32_t NodeAnimation = 4025;
constexpr uint32_t StartWeight = 4026;
constexpr uint32_t Flags = 4027;
constexpr uint32_t FirstChild = 4028;
constexpr uint32_t ChildCount = 4029;
constexpr uint32_t Parent = 4030;
}

// The node's animation plays once and stops at its end.
constexpr uint32_t NoLoopFlag = 1;

struct AnimationTreeRecord
{
    YDBase::YDString name;
    // Empty for an inner node.
    YDBase::YDString animation;
    uint32_t flags = 0;
    // Kept in the files; nothing plays by it.
    float startWeight = 0.0f;
    uint32_t firstChild = 0;
    uint32_t childCount = 0;
    int32_t parent = -1;
};

struct AnimationTreeFile
{
    YDBase::YDString name;
    std::vector<AnimationTreeRecord> nodes;
};

// Whether the records keep the order the trees rely on: each child range inside [0, i), each
// parent in (i, count) and -1 only for the last record. A tree without nodes passes.
bool IsAnimationTreeOrderValid(const std::vector<AnimationTreeRecord>& nodes);

// Reads the GFF form. False (with the reason logged) when the bytes are no readable GFF V4.0
// document, the root or the node list lies past the end of the bytes, or the nodes break the order.
bool ReadAnimationTreeFile(std::span<const uint8_t> bytes, AnimationTreeFile& out);

// The GFF form for a platform tag ("PC  " for this program). Empty texts are absent strings and
// equal texts are stored once.
std::vector<uint8_t> WriteAnimationTreeFile(const AnimationTreeFile& tree, uint32_t platform);

// Reads the XML form as the parser feeds it. Element and attribute names compare exactly.
class AnimationTreeBuilder : public XMLParser2::XMLBuilderBase
{
public:
    explicit AnimationTreeBuilder(XMLParser2::IXMLParser* parser);

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    // Points every finished node's children at it.
    void ResolveParents();
    // The GFF bytes of what was read.
    bool WriteGFF(std::vector<uint8_t>& out, uint32_t platform) const;

    const AnimationTreeFile& GetTree() const { return m_tree; }
    int32_t GetState() const { return m_state; }

private:
    void ReadAttributes(const char16_t** attributes);

    // m_tree.nodes is the finished list.
    AnimationTreeFile m_tree;
    // Nodes open, and closed but not yet moved under their parent.
    std::vector<AnimationTreeRecord> m_nodeStack;
    // For each open AnimationNode, where it lies in the node stack.
    std::vector<size_t> m_openNodes;
    // 1 before the tree, 2 in ModelAnimationTree, 3 in AnimationTree, 4 in AnimationNode, 0 after.
    int32_t m_state = 1;
    // The listed elements open around the current one (ModelAnimationTree, AnimationTree,
    // AnimationNode by their states), which unlisted elements read their attributes for.
    std::vector<int32_t> m_openListed;
    // AnimationTree elements open; nodes outside all of them are dropped.
    int32_t m_rootsOpen = 0;
};

// The XML text as GFF bytes for the platform; false (logged, naming `fileName`) when the text does
// not parse.
bool ConvertAnimationTreeXml(std::span<const uint8_t> text, const YDBase::YDString& fileName,
                             std::vector<uint8_t>& out, uint32_t platform);
}
