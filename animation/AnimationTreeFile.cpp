/*
 * Turns an animation tree between three shapes: XML text, an in-memory list of node records, and a
 * binary GFF document. From XML, AnimationTreeBuilder collects open elements on stacks and moves
 * finished nodes to the list children first; ResolveParents then fills in the parent indices and
 * WriteAnimationTreeFile lays the list out. ReadAnimationTreeFile goes the other way and accepts a
 * list only when it passes IsAnimationTreeOrderValid. Both directions rest on one rule: a node's
 * children form one run of indices below its own, and the root comes last.
 */
#include "animation/AnimationTreeFile.h"

#include "animation/AnimationResourceData.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <charconv>
#include <memory>
#include <string>

namespace
{
// Seven fields of four bytes at offsets 0 to 24, so 7 × 4 = 28. It has to agree with the offsets
// given in WriteAnimationTreeFile.
constexpr uint32_t TreeNodeStructSize = 28;

// Like the C library's decimal reading in the "C" locale: leading blanks and a sign, then as much
// of a number as there is; 0 when there is none. Locale-independent, so a German desktop reads
// "0.5" as a half too.
float AnimationTreeReadFloat(const char16_t* text)
{
    std::string narrow;
    for (const char16_t* c = text; c && *c; ++c)
    {
        // A character beyond ASCII cannot belong to a number, so the text ends there and the cast
        // below loses nothing.
        if (*c > 0x7F)
            break;
        narrow.push_back(static_cast<char>(*c));
    }
    size_t start = narrow.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string::npos)
        return 0.0f;
    // from_chars takes a minus sign but neither leading blanks nor a plus sign, so both are
    // stepped over by hand: " +0.5x" reads as 0.5.
    if (narrow[start] == '+')
        ++start;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(narrow.data() + start, narrow.data() + narrow.size(), value);
    // A number too large for a float also reports an error and gives 0, not infinity.
    return error == std::errc() ? value : 0.0f;
}

// Exact, case-sensitive comparison; a null name matches nothing.
bool AnimationTreeNameIs(const char16_t* name, const char16_t* expected)
{
    return name && std::u16string_view(name) == std::u16string_view(expected);
}

// These values also go on m_openListed, one per open element of a known name; the top one tells
// ReadAttributes whose attributes it is looking at.
enum AnimationTreeReadState : int32_t
{
    TreeDone = 0,
    TreeBefore = 1,
    TreeDocument = 2,
    TreeRoot = 3,
    TreeNode = 4,
    // An AnimationNode outside every AnimationTree: no node of the tree.
    TreeStrayNode = 5,
};
}

namespace Animation
{
// Checks that one forward pass meets every child before its parent. Two leaves and their root
// pass: the root at index 2 has firstChild 0 and childCount 2, and 0 + 2 does not exceed 2; the
// leaves' parents are 2 and the root's is -1. An empty list passes too.
bool IsAnimationTreeOrderValid(const std::vector<AnimationTreeRecord>& nodes)
{
    const uint64_t count = nodes.size();
    for (uint64_t i = 0; i < count; ++i)
    {
        const AnimationTreeRecord& node = nodes[static_cast<size_t>(i)];
        // The sum is taken in 64 bits; in 32 bits a damaged firstChild near the maximum would wrap
        // to a small number and pass.
        if (node.childCount != 0 && uint64_t(node.firstChild) + node.childCount > i)
            return false;
        // The last node must be the one without a parent; any other must name a later node that
        // exists, which also rules out cycles.
        if (i + 1 == count ? node.parent != -1 : (node.parent <= int64_t(i) || uint64_t(node.parent) >= count))
            return false;
    }
    return true;
}

// On failure `out` holds no nodes, though its name may already be set when the order test is what
// fails. A document with zero nodes succeeds.
bool ReadAnimationTreeFile(std::span<const uint8_t> bytes, AnimationTreeFile& out)
{
    out = AnimationTreeFile{};
    if (!IsAnimationData(bytes))
    {
        QM_LOG(Animation, u"Animation tree: the bytes are no GFF V4.0 document");
        return false;
    }
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    // These tests must stay ahead of the resize below, which takes its size from the file's own
    // count.
    if (root.IsEmpty() || GFF4StructView::IsRootCut(bytes.data(), bytes.size()) ||
        root.IsListPastEnd(AnimationTreeFields::Nodes) ||
        ListClaimsMore(bytes, root.GetListByLabel(AnimationTreeFields::Nodes)))
    {
        QM_LOG(Animation, u"Animation tree: the document is cut short");
        return false;
    }
    out.name = root.GetStringByLabel(AnimationTreeFields::TreeName, YDBase::YDString());
    const GFF4ListView list = root.GetListByLabel(AnimationTreeFields::Nodes);
    const uint32_t count = list.GetCount();
    out.nodes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView element = list.GetElement(i);
        AnimationTreeRecord& node = out.nodes[i];
        node.name = element.GetStringByLabel(AnimationTreeFields::NodeName, YDBase::YDString());
        node.animation = element.GetStringByLabel(AnimationTreeFields::NodeAnimation, YDBase::YDString());
        node.flags = element.GetUInt32ByLabel(AnimationTreeFields::Flags, 0);
        node.startWeight = element.GetFloatByLabel(AnimationTreeFields::StartWeight, 0.0f);
        node.firstChild = element.GetUInt32ByLabel(AnimationTreeFields::FirstChild, 0);
        node.childCount = element.GetUInt32ByLabel(AnimationTreeFields::ChildCount, 0);
        // The default of -1 marks a root, so the order test accepts it on the last node only.
        node.parent = element.GetInt32ByLabel(AnimationTreeFields::Parent, -1);
    }
    if (!IsAnimationTreeOrderValid(out.nodes))
    {
        QM_LOG(Animation, u"Animation tree \"%ls\": its %u nodes are not in tree order", out.name.c_str(), count);
        out.nodes.clear();
        return false;
    }
    return true;
}

// Writes the nodes in the order given and does not test it, so the parents must be resolved before
// the call; ReadAnimationTreeFile would refuse a list out of order.
std::vector<uint8_t> WriteAnimationTreeFile(const AnimationTreeFile& tree, uint32_t platform)
{
    namespace F = AnimationTreeFields;
    GFF4DocumentForBuild builder(YDBase::FourCC("ANBT"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition node(YDBase::FourCC("node"));
    node.AppendFieldAt(F::NodeName, GFF4::String, 0);
    node.AppendFieldAt(F::NodeAnimation, GFF4::String, 4);
    node.AppendFieldAt(F::Flags, GFF4::UInt32, 8);
    node.AppendFieldAt(F::StartWeight, GFF4::Float, 12);
    node.AppendFieldAt(F::FirstChild, GFF4::UInt32, 16);
    node.AppendFieldAt(F::ChildCount, GFF4::UInt32, 20);
    node.AppendFieldAt(F::Parent, GFF4::Int32, 24);
    node.SetStructSize(TreeNodeStructSize);
    const int32_t nodeIndex = builder.AddLaidOutStructDefinition(node);
    GFF4StructDefinition root(YDBase::FourCC("tree"));
    root.AddField(F::TreeName, GFF4::String);
    // The node definition has to be added first: its index is packed into this field's type beside
    // the list and struct flags.
    root.AddField(F::Nodes, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(nodeIndex));
    builder.SetRootStructDefinition(root);

    const uint32_t count = static_cast<uint32_t>(tree.nodes.size());
    const uint32_t list = builder.AllocateStructList(static_cast<uint32_t>(nodeIndex), count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationTreeRecord& record = tree.nodes[i];
        // Strings first: an allocation may move the data under a cursor's address, never its offset.
        const uint32_t name = builder.AllocateString(record.name);
        const uint32_t animation = builder.AllocateString(record.animation);
        GFF4BuildCursor element = builder.ListAt(list).GetElement(i);
        element.SetOffsetField(element.FindField(F::NodeName), name);
        element.SetOffsetField(element.FindField(F::NodeAnimation), animation);
        element.WriteValueByLabel<uint32_t>(F::Flags, record.flags);
        element.WriteValueByLabel<float>(F::StartWeight, record.startWeight);
        element.WriteValueByLabel<uint32_t>(F::FirstChild, record.firstChild);
        element.WriteValueByLabel<uint32_t>(F::ChildCount, record.childCount);
        element.WriteValueByLabel<int32_t>(F::Parent, record.parent);
    }
    const uint32_t treeName = builder.AllocateString(tree.name);
    GFF4BuildCursor cursor = builder.GetRootCursor();
    cursor.SetOffsetField(cursor.FindField(F::TreeName), treeName);
    cursor.SetOffsetField(cursor.FindField(F::Nodes), list);
    const std::span<const uint8_t> file = builder.Write(platform);
    // Copied out, so the result outlives the builder that is destroyed on return.
    return {file.begin(), file.end()};
}

AnimationTreeBuilder::AnimationTreeBuilder(XMLParser2::IXMLParser* parser) : XMLBuilderBase(parser) {}

void AnimationTreeBuilder::ReadAttributes(const char16_t** attributes)
{
    if (!attributes || m_openListed.empty())
        return;
    const int32_t owner = m_openListed.back();
    for (const char16_t** a = attributes; a[0] && a[1]; a += 2)
    {
        const char16_t* name = a[0];
        const char16_t* value = a[1];
        if (owner == TreeDocument)
        {
            if (AnimationTreeNameIs(name, u"Name"))
                m_tree.name = value;
            continue;
        }
        // The index test matters when a nested AnimationTree has ended inside the open node: it
        // empties the node stack while m_openNodes still holds the old index.
        if (owner != TreeNode || m_openNodes.empty() || m_openNodes.back() >= m_nodeStack.size())
            continue;
        AnimationTreeRecord& node = m_nodeStack[m_openNodes.back()];
        if (AnimationTreeNameIs(name, u"Name"))
            node.name = value;
        else if (AnimationTreeNameIs(name, u"Animation"))
            node.animation = value;
        else if (AnimationTreeNameIs(name, u"StartWeight"))
            node.startWeight = AnimationTreeReadFloat(value);
        else if (AnimationTreeNameIs(name, u"NoLoop"))
        {
            // Only a leading T or t means yes; "1" and "yes" have always meant no.
            if (value[0] == u'T' || value[0] == u't')
                node.flags |= NoLoopFlag;
            else
                node.flags &= ~NoLoopFlag;
        }
    }
}

void AnimationTreeBuilder::StartElement(const char16_t* name, const char16_t** attributes)
{
    if (AnimationTreeNameIs(name, u"ModelAnimationTree"))
    {
        m_state = TreeDocument;
        m_openListed.push_back(TreeDocument);
        ReadAttributes(attributes);
    }
    else if (AnimationTreeNameIs(name, u"AnimationTree"))
    {
        m_state = TreeRoot;
        m_openListed.push_back(TreeRoot);
        // Counted, not flagged, so that nodes still belong to a tree after a nested AnimationTree
        // closes. The element's own attributes are not read.
        ++m_rootsOpen;
    }
    else if (AnimationTreeNameIs(name, u"AnimationNode"))
    {
        if (m_rootsOpen == 0)
        {
            // Pushed although ignored, so that its end tag pops its own entry and attributes
            // inside it do not reach an outer element.
            m_openListed.push_back(TreeStrayNode);
            return;
        }
        m_state = TreeNode;
        m_openListed.push_back(TreeNode);
        // An index, not a pointer, because growing m_nodeStack may move the records.
        m_openNodes.push_back(m_nodeStack.size());
        m_nodeStack.emplace_back();
        ReadAttributes(attributes);
    }
    else
    {
        // An element of any other name gets no entry of its own; its attributes count for the
        // innermost open listed element. A child element carrying StartWeight="0.5" therefore sets
        // the weight of the node around it.
        ReadAttributes(attributes);
    }
}

void AnimationTreeBuilder::EndElement(const char16_t* name)
{
    if (AnimationTreeNameIs(name, u"AnimationNode"))
    {
        const int32_t kind = m_openListed.empty() ? TreeStrayNode : m_openListed.back();
        if (!m_openListed.empty())
            m_openListed.pop_back();
        if (kind != TreeNode || m_openNodes.empty())
            return;
        const size_t d = m_openNodes.back();
        m_openNodes.pop_back();
        // An AnimationTree that ended inside this node took the stack with it.
        if (d >= m_nodeStack.size())
            return;
        AnimationTreeRecord& node = m_nodeStack[d];
        // The children's run starts at the present end of the list. Their own descendants were
        // moved when each child closed, so nothing comes between the siblings. For a root R with
        // children A and B, closing R appends B then A at 0 and 1, giving R firstChild 0 and
        // childCount 2; R itself follows at 2 when the AnimationTree ends.
        node.firstChild = static_cast<uint32_t>(m_tree.nodes.size());
        node.childCount = 0;
        // The top is the last child: children reach the finished list last first.
        while (m_nodeStack.size() > d + 1)
        {
            m_tree.nodes.push_back(std::move(m_nodeStack.back()));
            m_nodeStack.pop_back();
            ++m_nodeStack[d].childCount;
        }
        if (m_nodeStack[d].childCount == 0)
            m_nodeStack[d].firstChild = 0;
    }
    else if (AnimationTreeNameIs(name, u"AnimationTree"))
    {
        if (!m_openListed.empty())
            m_openListed.pop_back();
        if (m_rootsOpen > 0)
            --m_rootsOpen;
        // Only the last top-level node and what lies under it stay; a tree of no node adds none.
        if (!m_nodeStack.empty())
            m_tree.nodes.push_back(std::move(m_nodeStack.back()));
        m_nodeStack.clear();
    }
    else if (AnimationTreeNameIs(name, u"ModelAnimationTree"))
    {
        if (!m_openListed.empty())
            m_openListed.pop_back();
        m_state = TreeDone;
    }
}

// Runs once parsing is over: a child enters the list while its parent is still on the stack, so
// the parent's index is not known until then. A node in no child range, such as the root, keeps
// the parent value it had.
void AnimationTreeBuilder::ResolveParents()
{
    const size_t count = m_tree.nodes.size();
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationTreeRecord& node = m_tree.nodes[i];
        for (uint64_t c = node.firstChild; c < uint64_t(node.firstChild) + node.childCount && c < count; ++c)
            m_tree.nodes[static_cast<size_t>(c)].parent = static_cast<int32_t>(i);
    }
}

bool AnimationTreeBuilder::WriteGFF(std::vector<uint8_t>& out, uint32_t platform) const
{
    out = WriteAnimationTreeFile(m_tree, platform);
    return true;
}

// `out` is emptied first and stays empty on failure, which means that no parser could be made or
// the text did not parse.
bool ConvertAnimationTreeXml(std::span<const uint8_t> text, const YDBase::YDString& fileName,
                             std::vector<uint8_t>& out, uint32_t platform)
{
    out.clear();
    std::unique_ptr<XMLParser2::XMLParser, void (*)(XMLParser2::IXMLParser*)> parser(
        XMLParser2::CreateParser(text.data(), static_cast<uint32_t>(text.size())), &XMLParser2::DestroyParser);
    if (!parser)
        return false;
    if (!fileName.IsEmpty())
        parser->SetFileName(fileName);
    // Declared after the parser so that it is destroyed first, as it was given the parser's
    // pointer. It must exist before Parse, which fills it.
    AnimationTreeBuilder builder(parser.get());
    if (!parser->Parse())
    {
        QM_LOG(Animation, u"Animation tree \"%ls\": the XML text does not parse", fileName.c_str());
        return false;
    }
    builder.ResolveParents();
    return builder.WriteGFF(out, platform);
}
}
