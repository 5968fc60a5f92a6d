// Animation tree files in both forms, the tree blueprint and its instance on a real object, the
// weight fades, and the animation manager's clock and caches.

#include "animation/AnimationManager.h"
#include "animation/AnimationTree.h"
#include "animation/AnimationTreeFile.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/scene/Object.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "world/objects/IAnimatedModel.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Animation::AnimationTreeFile;
using Animation::AnimationTreeRecord;
using QmTest::AsText;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Runs a text through both halves, XML to GFF bytes and then bytes to records, so false can come
// from either step. When the conversion fails, the reader is not called and out is left as the
// caller passed it.
bool Convert(const std::string& xml, AnimationTreeFile& out)
{
    std::vector<uint8_t> gff;
    if (!Animation::ConvertAnimationTreeXml(Bytes(xml), YDBase::YDString(u"test.anb"), gff, GFF4::PlatformPC))
        return false;
    return Animation::ReadAnimationTreeFile(gff, out);
}

// Joins the node names with single spaces in stored order, which lets a test check order and count
// in one comparison. No nodes give an empty string.
std::string Names(const AnimationTreeFile& file)
{
    std::string out;
    for (const AnimationTreeRecord& node : file.nodes)
        out += std::string(out.empty() ? "" : " ") + node.name.ToNarrow().c_str();
    return out;
}

// A and B name the same animation so that the sharing of stored texts can be checked. The NoLoop
// values separate "true" from "1" and "yes", and C's StartWeight has leading blanks, a sign, an
// exponent and a trailing letter around the value 2.25.
const char* const ThreeChildren = R"(<ModelAnimationTree Name="creature">
  <AnimationTree>
    <AnimationNode Name="root" StartWeight="0.5">
      <AnimationNode Name="A" Animation="walk.ani" NoLoop="true"/>
      <AnimationNode Name="B" Animation="walk.ani" NoLoop="1"/>
      <AnimationNode Name="C" Animation="run.ani" NoLoop="yes" StartWeight="  +2.25e0x"/>
    </AnimationNode>
  </AnimationTree>
</ModelAnimationTree>)";

TEST(AnimationTreeFile, XmlBecomesTheGffFieldTableWithChildrenInReverseOrder)
{
    std::vector<uint8_t> gff;
    ASSERT_TRUE(Animation::ConvertAnimationTreeXml(Bytes(ThreeChildren), {}, gff, GFF4::PlatformPC));
    // The header and the node struct, checked against the field table by hand.
    ASSERT_GT(gff.size(), 28u);
    // The two blanks after PC belong to the signature, so the first 12 bytes are compared with
    // them. The size assertion above keeps these iterator ranges inside the buffer.
    EXPECT_EQ(std::string(gff.begin(), gff.begin() + 12), std::string("GFF V4.0PC  "));
    EXPECT_EQ(std::string(gff.begin() + 12, gff.begin() + 20), std::string("ANBTV1.0"));
    const GFF4StructView root = GFF4StructView::GetRootStruct(gff.data(), gff.size());
    EXPECT_EQ(root.GetStructDef().GetStructType(), YDBase::FourCC("tree"));
    const GFF4ListView list = root.GetListByLabel(4021);
    ASSERT_EQ(list.GetCount(), 4u);
    const GFF4StructDef node = list.GetElementDef();
    EXPECT_EQ(node.GetStructType(), YDBase::FourCC("node"));
    // Seven fields of four bytes each, the last one at offset 24, give 28. The labels do not
    // follow the offsets: 4027 sits at 8, in front of 4026 at 12.
    EXPECT_EQ(list.GetElementSize(), 28u);
    const struct
    {
        uint32_t label;
        uint32_t type;
        uint32_t offset;
    } fields[] = {{4024, GFF4::String, 0}, {4025, GFF4::String, 4}, {4027, GFF4::UInt32, 8}, {4026, GFF4::Float, 12},
                  {4028, GFF4::UInt32, 16}, {4029, GFF4::UInt32, 20}, {4030, GFF4::Int32, 24}};
    for (const auto& field : fields)
    {
        // The lookup goes by label, so the order of rows in the table above does not matter. The
        // assertion stops the test before an entry that was not found is dereferenced.
        const GFF4FieldRef entry = node.FindField(field.label);
        ASSERT_TRUE(entry) << field.label;
        EXPECT_EQ(entry->typeAndFlags, field.type) << field.label;
        EXPECT_EQ(entry->offset, field.offset) << field.label;
    }
    // The two nodes naming "walk.ani" share one stored text; the root has none at all.
    const uint32_t a = list.GetElement(2).ReadValue<uint32_t>(4, 0);
    // Siblings are stored in reverse, so A is element 2 and B is element 1. Offset 4 is the
    // animation field 4025, read here as the raw 32-bit value, so equal values mean both nodes
    // point at one text and not at two equal copies.
    const uint32_t b = list.GetElement(1).ReadValue<uint32_t>(4, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(list.GetElement(3).ReadValue<uint32_t>(4, 0), GFF4::NoOffset);

    AnimationTreeFile file;
    ASSERT_TRUE(Animation::ReadAnimationTreeFile(gff, file));
    EXPECT_EQ(file.name, YDBase::YDString(u"creature"));
    // Children come before their parent and siblings run backwards, which puts C at 0, B at 1, A
    // at 2 and the root last at 3. The index checks below depend on this order.
    EXPECT_EQ(Names(file), "C B A root");
    const AnimationTreeRecord& rootNode = file.nodes[3];
    EXPECT_EQ(rootNode.parent, -1);
    // The children of a node form one unbroken range given by its start and count: 0 and 3 cover
    // the indices 0 to 2, just below the root's own index. The parent field links back with the
    // index 3, and -1 marks the root.
    EXPECT_EQ(rootNode.firstChild, 0u);
    EXPECT_EQ(rootNode.childCount, 3u);
    EXPECT_TRUE(rootNode.animation.IsEmpty());
    EXPECT_EQ(rootNode.startWeight, 0.5f);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(file.nodes[i].parent, 3) << i;
        EXPECT_EQ(file.nodes[i].firstChild, 0u) << "a leaf";
        EXPECT_EQ(file.nodes[i].childCount, 0u);
    }
    // Only a leading T or t means NoLoop.
    EXPECT_EQ(file.nodes[2].flags, 1u);
    EXPECT_EQ(file.nodes[1].flags, 0u);
    EXPECT_EQ(file.nodes[0].flags, 0u);
    // Node 0 is C. Its text "  +2.25e0x" is read past the blanks up to the letter x, which ends
    // the number without spoiling it.
    EXPECT_EQ(file.nodes[0].startWeight, 2.25f);

    // Written again from what was read, the bytes are the same.
    EXPECT_EQ(Animation::WriteAnimationTreeFile(file, GFF4::PlatformPC), gff);
}

TEST(AnimationTreeFile, MalformedTextsKeepWhatTheTreeElementHolds)
{
    struct Row
    {
        const char* xml;
        bool parses;
        const char* nodes;
        const char* treeName;
    };
    // Only nodes inside an AnimationTree element count, so "stray", "out" and "in" leave no
    // record. The two rows that fail are a text with open elements and an empty text. The row with
    // "late" is used again by its index after the loop, so rows have to be added behind it.
    const Row rows[] = {
        {"<ModelAnimationTree Name=\"t\"><AnimationTree/></ModelAnimationTree>", true, "", "t"},
        {"<ModelAnimationTree Name=\"t\"><AnimationNode Name=\"stray\"/></ModelAnimationTree>", true, "", "t"},
        {"<ModelAnimationTree><AnimationNode Name=\"out\"><AnimationNode Name=\"in\"/></AnimationNode>"
         "<AnimationTree><AnimationNode Name=\"r\"/></AnimationTree></ModelAnimationTree>",
         true, "r", ""},
        // Unlisted elements set the fields of the innermost open listed element.
        {"<ModelAnimationTree><Extra Name=\"late\"/><AnimationTree><AnimationNode Name=\"r\">"
         "<Info Animation=\"x.ani\"/></AnimationNode><After Name=\"ignored\"/></AnimationTree></ModelAnimationTree>",
         true, "r", "late"},
        {"<Other><Info Name=\"nothing open\"/></Other>", true, "", ""},
        {"<ModelAnimationTree><AnimationTree>", false, "", ""},
        {"", false, "", ""},
    };
    for (const Row& row : rows)
    {
        AnimationTreeFile file;
        EXPECT_EQ(Convert(row.xml, file), row.parses) << row.xml;
        // A refused text makes no promise about what file holds, so its contents are compared only
        // for rows that parse.
        if (!row.parses)
            continue;
        EXPECT_EQ(Names(file), row.nodes) << row.xml;
        EXPECT_EQ(std::string(file.name.ToNarrow().c_str()), row.treeName) << row.xml;
    }
    AnimationTreeFile file;
    // In row 3 the Info element lies inside node "r" and therefore gives that node its animation.
    // After comes when "r" is closed and changes neither the node nor the tree's name, which stays
    // "late" from the Extra element.
    ASSERT_TRUE(Convert(rows[3].xml, file));
    EXPECT_EQ(file.nodes[0].animation, YDBase::YDString(u"x.ani"));
}

// The order rule has three parts: a child range ends below the index of its own node, a parent
// index is higher than the child's and inside the list, and the last node, and no other, has the
// parent -1.
TEST(AnimationTreeFile, NodeRecordsOutOfTreeOrderAreRefused)
{
    // The arguments are the first child, the child count and the parent index, so node(0, 2, -1)
    // is a root whose children are the records 0 and 1.
    const auto node = [](uint32_t first, uint32_t count, int32_t parent) {
        AnimationTreeRecord r;
        r.name = u"n";
        r.firstChild = first;
        r.childCount = count;
        r.parent = parent;
        return r;
    };
    struct Row
    {
        std::vector<AnimationTreeRecord> nodes;
        bool valid;
        const char* what;
    };
    // In the overflow row, 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so an end computed that way would
    // look as if it lay below the node's index. In the row before it, the range 0 to 1 includes
    // index 1, the node itself.
    const Row rows[] = {
        {{}, true, "no nodes"},
        {{node(0, 0, -1)}, true, "one root"},
        {{node(0, 0, 2), node(0, 0, 2), node(0, 2, -1)}, true, "two children"},
        {{node(0, 0, 1), node(0, 2, -1)}, false, "children reaching the node itself"},
        {{node(0, 0, 1), node(1, 0xFFFFFFFFu, -1)}, false, "a count that overflows"},
        {{node(0, 0, 0), node(0, 1, -1)}, false, "a parent before its child"},
        {{node(0, 0, 5), node(0, 1, -1)}, false, "a parent past the end"},
        {{node(0, 0, -1), node(0, 1, -1)}, false, "-1 before the last"},
        {{node(0, 0, 1), node(0, 1, 0)}, false, "a last node with a parent"},
    };
    // Each set of records is judged twice, directly and after a trip through the writer and the
    // reader, so the reader has to apply the same rule to stored bytes.
    for (const Row& row : rows)
    {
        EXPECT_EQ(Animation::IsAnimationTreeOrderValid(row.nodes), row.valid) << row.what;
        AnimationTreeFile file;
        file.nodes = row.nodes;
        AnimationTreeFile read;
        EXPECT_EQ(Animation::ReadAnimationTreeFile(Animation::WriteAnimationTreeFile(file, GFF4::PlatformPC), read),
                  row.valid)
            << row.what;
    }
    AnimationTreeFile read;
    std::vector<uint8_t> cut = Animation::WriteAnimationTreeFile({u"t", {node(0, 0, -1)}}, GFF4::PlatformPC);
    // One node takes 28 bytes and the two signatures 20, so the full file is longer than 40 bytes.
    // The cut keeps both signatures whole, and the refusal has to come from the data that is gone.
    cut.resize(40);
    EXPECT_FALSE(Animation::ReadAnimationTreeFile(cut, read));
    // The reader takes only the GFF form. This text is longer than the 20 signature bytes, so it
    // is refused for its content and not just for being too short.
    EXPECT_FALSE(Animation::ReadAnimationTreeFile(Bytes("<ModelAnimationTree/> and more bytes"), read));
}

// ---- Weight fades

// An independent answer: y at the parameter that bisection finds for x, to 1e-7.
float BisectedCurveWeight(const Animation::WeightCurve& c, double x)
{
    // The cubic Bernstein form with v = 1 - u. It serves for both coordinates: first to find the
    // parameter u that belongs to x, then to evaluate y at that parameter.
    const auto bez = [](double p0, double p1, double p2, double p3, double u) {
        const double v = 1.0 - u;
        return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
    };
    double lo = 0.0;
    double hi = 1.0;
    // Sixty halvings shrink the interval to about 2^-60, finer than a double resolves near 1. The
    // search needs x to rise with the parameter, so it suits the ease curve below but not the
    // backward-running ones.
    for (int i = 0; i < 60; ++i)
    {
        // The conditional in the next statement yields lo or hi itself, not a copy, so the
        // assignment moves that bound to mid.
        const double mid = 0.5 * (lo + hi);
        (bez(c.x0, c.x1, c.x2, c.x3, mid) < x ? lo : hi) = mid;
    }
    return static_cast<float>(bez(c.y0, c.y1, c.y2, c.y3, 0.5 * (lo + hi)));
}

TEST(WeightController, LinearAndSmoothFadesLastTheirDistanceOverTheirSpeed)
{
    Animation::WeightController linear;
    // From weight 0 to 1 at speed 2 the fade takes 0.5 s: 0.125 s gives 0.25, another 0.25 s gives
    // 0.75, and the last 0.125 s lands on 1 exactly and ends the fade.
    linear.StartLinearFade(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(linear.Update(0.125f), 0.25f);
    EXPECT_FLOAT_EQ(linear.Update(0.25f), 0.75f);
    EXPECT_EQ(linear.Update(0.125f), 1.0f);
    EXPECT_EQ(linear.GetMode(), Animation::WeightController::Steady) << "0.5 s at speed 2";

    Animation::WeightController smooth;
    smooth.StartSmoothFade(1.0f, 1.0f);
    // The smooth fade follows 3t² - 2t³ with t the share of the duration that has passed. Here t =
    // 0.25 gives 0.1875 - 0.03125 = 0.15625, and t = 0.5 gives 0.5.
    EXPECT_FLOAT_EQ(smooth.Update(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(smooth.Update(0.25f), 0.5f);
    // A smooth fade to the weight it has leaves the running fade alone.
    smooth.StartSmoothFade(0.5f, 9.0f);
    EXPECT_EQ(smooth.GetMode(), Animation::WeightController::Smooth);
    // This is the first fade's value at t = 0.75: 1.6875 - 0.84375 = 0.84375. Had the call with
    // target 0.5 restarted the fade, the weight would have stayed at 0.5.
    EXPECT_FLOAT_EQ(smooth.Update(0.25f), 0.84375f);
    // A linear fade to its own weight holds it steady.
    smooth.StartLinearFade(smooth.GetWeight(), 9.0f);
    EXPECT_EQ(smooth.GetMode(), Animation::WeightController::Steady);
    // No speed: the weight waits.
    Animation::WeightController still;
    still.StartLinearFade(1.0f, 0.0f);
    EXPECT_EQ(still.Update(1.0f), 0.0f);
}

TEST(WeightController, TheCurveFadeFollowsItsBezierAndNeverHangs)
{
    // The values are x and y pairs, with x in seconds and y the weight. The x values are evenly
    // spaced, so x = 1.5u: at 0.75 s the parameter is 0.5 and the weight is 0.075 + 0.3 + 0.125 =
    // 0.5.
    const Animation::WeightCurve ease{0.0f, 0.0f, 0.5f, 0.2f, 1.0f, 0.8f, 1.5f, 1.0f};
    Animation::WeightController curve;
    curve.StartCurveFade(ease, false);
    // Frame 44 is at about 1.467 s, just short of the curve's end at 1.5 s. The loop therefore
    // compares only a running fade, and the update of a whole second after it checks the exact end
    // weight and the change to Steady.
    for (int frame = 1; frame < 45; ++frame)
    {
        const float x = frame / 30.0f;
        const float w = curve.Update(1.0f / 30.0f);
        // Within 1/30 s of x on a curve whose weight changes by about 0.7 per second.
        EXPECT_NEAR(w, BisectedCurveWeight(ease, x), 0.05f) << "frame " << frame;
    }
    EXPECT_EQ(curve.Update(1.0f), 1.0f);
    EXPECT_EQ(curve.GetMode(), Animation::WeightController::Steady);

    // Inverted, the weight runs 1 - y; a curve of no duration ends at once.
    Animation::WeightController inverted;
    inverted.StartCurveFade(ease, true);
    EXPECT_NEAR(inverted.Update(0.75f), 1.0f - BisectedCurveWeight(ease, 0.75), 0.05f);
    Animation::WeightController instant;
    instant.StartCurveFade({0, 0, 0, 0, 0, 0, 0.0f, 0.4f}, false);
    // No time has to pass: an update of 0 s already returns the last y of a curve whose x values
    // are all 0.
    EXPECT_FLOAT_EQ(instant.Update(0.0f), 0.4f);

    // Flat and backward-running curves end their search within its step bound.
    for (const Animation::WeightCurve& odd : {Animation::WeightCurve{0, 0, 0, 1, 0, 0, 2.0f, 1.0f},
                                              Animation::WeightCurve{0, 0, 5, 1, -4, 0, 1.0f, 1.0f},
                                              Animation::WeightCurve{0.5f, 0, 0.5f, 1, 0.5f, 0, 1.0f, 1.0f}})
    {
        // Forty frames cover about 1.33 s. That passes the end of the two curves that finish at x
        // = 1 but not of the one that finishes at 2, so both the search and the finished state are
        // exercised. isfinite also fails for NaN, as a division by a slope of 0 could give.
        Animation::WeightController c;
        c.StartCurveFade(odd, false);
        for (int frame = 0; frame < 40; ++frame)
            EXPECT_TRUE(std::isfinite(c.Update(1.0f / 30.0f)));
    }
}

// ---- Trees on a real object

class AnimationTrees : public ::testing::Test
{
protected:
    // Sets up one resource folder and one object for the tests. The binding has the name of the
    // animation's track, "alpha", and points at the fixture's own value array, which is how a
    // playing node finds something to drive.
    AnimationTrees()
    {
        QmTest::AnimationFile step;
        step.length = 2.0f;
        step.name = u"step";
        // Key positions use the full 16-bit range for the length of the animation, so 0 is the
        // start and 65535 is 2 s. The node positions checked in the tests below use the same
        // scale.
        step.tracks = {{u"alpha", 2, QmTest::KeyBlock({{0, QmTest::FloatBytes({1.0f})}, {65535, QmTest::FloatBytes({3.0f})}})}};
        folder.Add("step.ani", AsText(QmTest::MakeAnimation(step)));
        folder.Add("step.evt", AsText(QmTest::MakeEventTable({{0.5, 4, 1, u"foot"}}, true, true)));
        // Stored in reverse, the nodes are empty at 0, once at 1, loop at 2 and root at 3. No file
        // is added for missing.ani, so "empty" names an animation that cannot be loaded.
        folder.Add("tree.anb", R"(<ModelAnimationTree Name="body"><AnimationTree>
            <AnimationNode Name="root">
              <AnimationNode Name="loop" Animation="step.ani"/>
              <AnimationNode Name="once" Animation="step.ani" NoLoop="True"/>
              <AnimationNode Name="empty" Animation="missing.ani"/>
            </AnimationNode></AnimationTree></ModelAnimationTree>)");
        GraphicsStructures::ParameterBinding alpha;
        alpha.name = u"alpha";
        alpha.kind = 0;
        alpha.target = &value;
        object.AddBinding(alpha);
    }
    // The manager and the release queue outlive the fixture, so events left here would reach the
    // next test that counts them. The flush comes before the purge because a tree that was let go
    // is deleted only at a flush, and its cache entry becomes a miss only then.
    ~AnimationTrees() override
    {
        Animation::GetAnimationManager().ClearEvents(1);
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        Animation::GetAnimationManager().PurgeCaches();
    }

    // Creates an instance of tree.anb and hands its ownership to the object. The plain pointer
    // returned is valid only while the object keeps the tree, so it must not be used after
    // RemoveAnimationTree. A blueprint that cannot be loaded gives null.
    Animation::ModelAnimationTree* Instance()
    {
        Animation::AnimationManager::TreePointer tree = manager.GetAnimationTree(u"tree.anb");
        if (!tree.Get())
            return nullptr;
        auto made = tree->CreateInstance();
        // The address is taken before the move, since made no longer holds the instance
        // afterwards.
        Animation::ModelAnimationTree* instance = made.get();
        object.AddAnimationTree(std::move(made));
        return instance;
    }

    QmTest::ScriptFolder folder;
    Animation::AnimationManager& manager = Animation::GetAnimationManager();
    GraphicsStructures::Object object{u"test", 7, 0, 0, true};
    float value[4] = {};
};

TEST_F(AnimationTrees, InstancesStartWithInnerNodesPlayingAndLeavesWaiting)
{
    Animation::ModelAnimationTree* tree = Instance();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetName(), YDBase::YDString(u"body"));
    // The same tree in the GFF form is the same blueprint.
    {
        const std::string xml = R"(<ModelAnimationTree Name="body"><AnimationTree><AnimationNode Name="root">
            <AnimationNode Name="loop" Animation="step.ani"/><AnimationNode Name="once" Animation="step.ani" NoLoop="True"/>
            <AnimationNode Name="empty" Animation="missing.ani"/></AnimationNode></AnimationTree></ModelAnimationTree>)";
        std::vector<uint8_t> gff;
        ASSERT_TRUE(Animation::ConvertAnimationTreeXml(Bytes(xml), {}, gff, GFF4::PlatformPC));
        folder.Add("tree_gff.anb", AsText(gff));
        Animation::AnimationManager::TreePointer fromGff = manager.GetAnimationTree(u"tree_gff.anb");
        ASSERT_NE(fromGff.Get(), nullptr);
        const std::vector<AnimationTreeRecord>& a = fromGff->GetRecords();
        const std::vector<AnimationTreeRecord>& b = tree->GetBlueprint()->GetRecords();
        // The sizes are asserted first because the loop indexes both lists by the length of one.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].animation, b[i].animation);
            EXPECT_EQ(a[i].flags, b[i].flags);
            EXPECT_EQ(a[i].parent, b[i].parent);
            EXPECT_EQ(fromGff->GetAnimation(static_cast<uint32_t>(i)), tree->GetBlueprint()->GetAnimation(static_cast<uint32_t>(i)))
                << "one cached animation for both";
        }
    }
    EXPECT_EQ(object.FindAnimationTree(u"body"), tree);
    EXPECT_EQ(tree->GetNodeCount(), 4u);
    EXPECT_TRUE(tree->IsNodeActiveAt(tree->FindNodeIndex(u"root")));
    EXPECT_EQ(tree->GetNodeWeight(u"root"), 1.0f);
    EXPECT_FALSE(tree->IsNodeActiveAt(tree->FindNodeIndex(u"loop")));
    // Index -1 and an unknown name are valid arguments. They answer inactive and weight -1, which
    // a caller can tell from a real node that weighs 0.
    EXPECT_FALSE(tree->IsNodeActiveAt(-1));
    EXPECT_EQ(tree->GetNodeWeightAt(-1), -1.0f);
    EXPECT_EQ(tree->GetNodeWeight(u"nobody"), -1.0f);
    EXPECT_EQ(tree->CountAnimatedNodes(), 2u) << "the missing animation leaves its node without one";
    EXPECT_EQ(tree->GetNodeLength(u"loop"), 2.0f);
    EXPECT_EQ(tree->GetNodeLength(u"empty"), -1.0f);
    // Starts as true so that the false below proves the call wrote its result.
    bool looping = true;
    EXPECT_TRUE(tree->IsNodeLooping(u"once", looping));
    EXPECT_FALSE(looping);
    EXPECT_TRUE(tree->GetFlag(2, u"loop"));
    // The name is wrapped in a string to compare characters and not addresses. A node that names
    // no animation returns null, so the root is compared as a pointer.
    EXPECT_EQ(std::u16string(tree->GetResourceName(u"once")), u"step.ani");
    EXPECT_EQ(tree->GetResourceName(u"root"), nullptr);

    // A node without animation plays with the rate and positions of the length -1.
    EXPECT_TRUE(tree->PlayNode(u"empty", 1.0f, 0.5f));
    const Animation::ModelAnimationTreeNode& empty = tree->GetNodeAt(static_cast<uint32_t>(tree->FindNodeIndex(u"empty")));
    // The rate is 65535 position units divided by the length: 65535 / -1 = -65535. The start of
    // 0.5 s becomes 0.5 * 65535 / -1 = -32767.5, cut to -32767 and stored in 16 bits as 32769.
    EXPECT_EQ(empty.rate, -65535.0f);
    EXPECT_EQ(empty.position, static_cast<uint16_t>(-32767));
    EXPECT_FALSE(tree->SetNodeMarker(u"empty", 0.2f));

    // The weighted nodes without animation head the dump; a playing node has a line.
    tree->SetNodeWeight(u"empty", 1.0f, -1.0f);
    tree->PlayNode(u"loop", 1.0f, 1.0f);
    std::vector<YDBase::YDString> dump;
    // The weight of "empty" appears without any update in between, because a fade speed of -1 sets
    // it at once. "loop" started at 1 s of 2 s, so its position prints as the fraction 0.50, and
    // it weighs 0 because no weight was set. "once" is not playing and has no line.
    tree->DumpState(dump);
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_EQ(dump[0], YDBase::YDString(u"     Nodes: | empty 1.0000 | root 1.0000 | "));
    EXPECT_EQ(dump[1], YDBase::YDString(u"     loop   \tPos: 0.50   \tWt: 0.0000"));
}

TEST_F(AnimationTrees, ALoopingNodeWrapsAndFiresItsEventsThroughTheObjectsFrames)
{
    Animation::ModelAnimationTree* tree = Instance();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->PlayNode(u"loop", 1.0f, 0.0f));
    ASSERT_TRUE(tree->SetNodeWeight(u"loop", 1.0f, 2.0f));
    const int32_t loop = tree->FindNodeIndex(u"loop");
    const Animation::ModelAnimationTreeNode& node = tree->GetNodeAt(static_cast<uint32_t>(loop));

    // The weight fades in by the clock's step; once it weighs the object binds the node.
    manager.AdvanceClock(manager.GetTotalTime(false) + 1.0);
    manager.SetTimeScale(1.0);
    double now = 100.0;
    // The clock is shared with other tests and may stand anywhere. This first step takes up the
    // jump to 100, so the next one measures exactly 0.05 s.
    manager.AdvanceClock(now);
    manager.AdvanceClock(now += 0.05);
    EXPECT_NEAR(manager.GetFrameDelta(true), 0.05, 1e-12);
    object.Update(0.0, 0);
    object.Update(0.05, 0x100);
    // 0.05 s at speed 2 makes 0.1. Over the two object updates the clock's step is applied just
    // once, as a second time would give 0.2.
    EXPECT_FLOAT_EQ(tree->GetNodeWeight(u"loop"), 0.1f);
    EXPECT_EQ(node.blockStart, 0);
    ASSERT_EQ(object.GetTrackTable().size(), 1u);
    EXPECT_NE(object.GetTrackTable()[0].track, nullptr);

    // 65000 + 1000 wraps to 464; the step passes the event at 0.5 s only once.
    tree->SetNodePosition(u"loop", 65000.0f * 2.0f / 65535.0f, false);
    // 65535 units span 2 s, so 1000 units take about 0.0305 s. The added nanosecond keeps rounding
    // from cutting the step to 999 units. 65000 + 1000 = 66000, less 65536, is the 464 expected
    // below.
    const double stepFor1000 = 1000.0 / 65535.0 * 2.0 + 1e-9;
    tree->AdvanceTime(stepFor1000, true);
    EXPECT_EQ(node.position, 464);
    tree->SetNodePosition(u"loop", 0.4f, false);
    // This step runs from 0.4 s to 0.6 s, over the event at 0.5 s. The wrapping step before it
    // went from about 1.98 s to 0.014 s and did not reach the event, so a single event is due.
    tree->AdvanceTime(0.2, true);
    std::vector<std::unique_ptr<AnimationEvent>> events;
    // The 7 is the number the fixture's object was created with, and it selects that object's
    // events.
    manager.TakeEvents(7, events, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->type, 4);
    EXPECT_EQ(events[0]->nodeName, YDBase::YDString(u"loop"));

    EXPECT_TRUE(tree->StopNode(u"loop"));
    EXPECT_EQ(node.blockStart, -1);
    EXPECT_EQ(object.GetBlockMarks()[0], 0u) << "the block went back to the object";

    // A tree taken off the object gives back the blocks its playing nodes held.
    tree->PlayNode(u"loop", 1.0f, 0.0f);
    object.Update(0.0, 0);
    object.Update(0.05, 0x100);
    ASSERT_EQ(object.GetBlockMarks()[0], 1u);
    // The object owned the instance, so from here on the test reads only the object and no longer
    // uses tree or node.
    EXPECT_TRUE(object.RemoveAnimationTree(u"body"));
    EXPECT_EQ(object.GetBlockMarks()[0], 0u);
}

TEST_F(AnimationTrees, ANoLoopNodeStopsAtItsEndOnceItWeighsNothing)
{
    Animation::ModelAnimationTree* tree = Instance();
    ASSERT_NE(tree, nullptr);
    const Animation::ModelAnimationTreeNode& once =
        tree->GetNodeAt(static_cast<uint32_t>(tree->FindNodeIndex(u"once")));
    ASSERT_TRUE(tree->PlayNode(u"once", 1.0f, 1.5f));
    tree->SetNodeWeight(u"once", 1.0f, -1.0f);
    // The weight is already 1 here, so two updates of no duration are enough to give the node its
    // block while its position stays at 1.5 s.
    object.Update(0.0, 0);
    object.Update(0.0, 0x100);
    EXPECT_EQ(once.blockStart, 0);
    // 1.5 s + 1 s passes the 2 s length, so the position is held at 65535 where a looping node
    // would wrap. Reaching the end also queues an end event.
    tree->AdvanceTime(1.0, true);
    EXPECT_EQ(once.position, 65535) << "it stays at its end";
    std::vector<std::unique_ptr<AnimationEvent>> events;
    manager.TakeEvents(7, events, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()->type, Animation::EndEventType);
    tree->AdvanceTime(1.0, false);
    EXPECT_TRUE(once.active) << "still weighing, it keeps playing";
    tree->SetNodeWeight(u"once", 0.0f, -1.0f);
    // Being at the end and weighing nothing are both needed to stop. At weight 1 the node stayed
    // active through a further second, and with weight 0 this advance leaves it inactive with its
    // block returned.
    tree->AdvanceTime(0.1, false);
    EXPECT_FALSE(once.active);
    EXPECT_EQ(once.blockStart, -1);
    EXPECT_EQ(object.GetBlockMarks()[0], 0u);

    // Backwards it stops at the start.
    ASSERT_TRUE(tree->PlayNode(u"once", -1.0f, 0.5f));
    // From 0.5 s, one second backwards would lead to -0.5 s, so the position is held at 0.
    tree->AdvanceTime(1.0, false);
    EXPECT_EQ(once.position, 0);
}

TEST_F(AnimationTrees, ALengthOfZeroGivesNoRateNoPositionAndNoEvents)
{
    QmTest::AnimationFile flat;
    flat.length = 0.0f;
    folder.Add("flat.ani", AsText(QmTest::MakeAnimation(flat)));
    folder.Add("flat.evt", AsText(QmTest::MakeEventTable({{0.0, 4}})));
    // The model element has no Name, which makes the tree take the resource's name without its
    // extension.
    folder.Add("flat.anb", R"(<ModelAnimationTree><AnimationTree><AnimationNode Name="f" Animation="flat.ani"/>
        </AnimationTree></ModelAnimationTree>)");
    Animation::AnimationManager::TreePointer blueprint = manager.GetAnimationTree(u"flat.anb");
    ASSERT_NE(blueprint.Get(), nullptr);
    EXPECT_EQ(blueprint->GetName(), YDBase::YDString(u"flat")) << "named after its resource";
    auto tree = blueprint->CreateInstance();
    ASSERT_TRUE(tree->PlayNode(u"f", 1e30f, 1e30f));
    tree->SetNodeWeight(u"f", 1.0f, -1.0f);
    const Animation::ModelAnimationTreeNode& f = tree->GetNodeAt(0);
    // With a length of 0 the usual 65535 / length has no finite value, so rate and position stay 0
    // even for a speed and start of 1e30. The event at 0.0 s does not fire either, since the
    // position never moves.
    EXPECT_EQ(f.rate, 0.0f);
    EXPECT_EQ(f.position, 0);
    tree->AdvanceTime(5.0, true);
    EXPECT_EQ(f.position, 0);
    // The count covers the shared manager's queue, so it is 0 only because the fixture clears
    // events after each test.
    EXPECT_EQ(manager.GetQueuedEventCount(1), 0u);
    // Huge rates and positions on a real length clamp instead of overflowing.
    auto other = manager.GetAnimationTree(u"tree.anb")->CreateInstance();
    ASSERT_TRUE(other->PlayNode(u"loop", 1e30f, 1e30f));
    EXPECT_EQ(other->GetNodeAt(static_cast<uint32_t>(other->FindNodeIndex(u"loop"))).position, 0xFFFF);
    // There is no value to compare here. The step has to get through a rate that came from a speed
    // of 1e30.
    other->AdvanceTime(1.0, false);
}

// ---- The manager

TEST(AnimationClock, StepsClampPauseAndScale)
{
    // A manager of its own, not the shared one, so the clock and both totals start from nothing.
    Animation::AnimationManager clock;
    struct Row
    {
        double now;
        double scale;
        bool paused;
        double unpaused;
        double game;
    };
    // The limit applies before the scale, so 5 s at scale 2 gives 0.1 * 2 = 0.2 and not 0.1. Steps
    // back have no such limit in this table: -0.05 * 2 = -0.1. Over all rows the unpaused total
    // comes to 0.285 s and the game total to 0.255 s, the 0.03 s of the paused row less.
    const Row rows[] = {
        {1000.0, 1.0, false, 0.1, 0.1},   // the first step is at most 0.1 s
        {1000.05, 1.0, false, 0.05, 0.05},
        {1005.05, 2.0, false, 0.2, 0.2},  // 5 s later: 0.1 s times the scale
        {1005.0, 2.0, false, -0.1, -0.1}, // a step back passes, scaled
        {1005.03, 1.0, true, 0.03, 0.0},  // paused: game time stands still
        {1005.04, 0.5, false, 0.005, 0.005},
    };
    double unpausedTotal = 0.0;
    double gameTotal = 0.0;
    for (const Row& row : rows)
    {
        // Scale and pause are set before the time because they apply to the step that SetTotalTime
        // makes.
        clock.SetTimeScale(row.scale);
        clock.SetPaused(row.paused);
        clock.SetTotalTime(row.now);
        unpausedTotal += row.unpaused;
        gameTotal += row.game;
        EXPECT_NEAR(clock.GetFrameDelta(false), row.unpaused, 1e-9) << row.now;
        EXPECT_NEAR(clock.GetFrameDelta(true), row.game, 1e-9) << row.now;
        EXPECT_NEAR(clock.GetTotalTime(false), unpausedTotal, 1e-9) << row.now;
        EXPECT_NEAR(clock.GetTotalTime(true), gameTotal, 1e-9) << row.now;
    }
}

TEST(AnimationClock, WorkersReadWholeStepsWhileTheUpdateThreadAdvances)
{
    Animation::AnimationManager clock;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            while (!done.load())
            {
                const double d = clock.GetFrameDelta(true);
                // Steps are 0, 0.01 or 0.02 s, so a value outside this range would be a
                // half-written one. Written as a negated condition, the check counts NaN as bad
                // too.
                if (!(d >= 0.0 && d < 0.0201))
                    ++bad;
            }
        });
    double now = 0.0;
    clock.AdvanceClock(now);
    // Time only moves forward here, in steps of 0.02 and 0.01 s by turns, so a negative delta can
    // never be right.
    for (int i = 0; i < 20000; ++i)
        clock.AdvanceClock(now += (i % 2 ? 0.01 : 0.02));
    done = true;
    // The threads use clock, done and bad by reference, so they have to be joined before the count
    // is read and before those locals go out of scope.
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

class AnimationCaches : public AnimationTrees
{
};

TEST_F(AnimationCaches, NamesDifferingInCaseShareAnEntryUntilTheLastHolderLetsGo)
{
    // The cache belongs to the shared manager and may already hold entries, so the test counts
    // from this value and not from 0.
    const size_t before = manager.GetCachedTreeCount();
    Animation::AnimationManager::TreePointer first = manager.GetAnimationTree(u"tree.anb");
    Animation::AnimationManager::TreePointer second = manager.GetAnimationTree(u"TREE.anb");
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(manager.GetCachedTreeCount(), before + 1);
    EXPECT_EQ(manager.FindCachedAnimationTree(u"Tree.ANB").Get(), first.Get());
    EXPECT_EQ(manager.GetAnimationLength(u"STEP.ani"), 2.0f) << "the tree's animation, through the cache";

    // Let go, then taken again before the safe point: the deferred deletion is cancelled.
    second.Reset();
    first.Reset();
    // FindCachedAnimationTree only looks in the cache and does not read the resource, so a result
    // here is the tree that was just let go.
    Animation::AnimationManager::TreePointer again = manager.FindCachedAnimationTree(u"tree.anb");
    ASSERT_NE(again.Get(), nullptr);
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_NE(again.Get(), nullptr);
    // A non-null pointer alone would not show that the tree survived the flush. Reading its name
    // does.
    EXPECT_EQ(again->GetName(), YDBase::YDString(u"body"));

    // Let go past the safe point: the tree is gone, the entry a miss, and the next request reads
    // the resource again.
    again.Reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_EQ(manager.FindCachedAnimationTree(u"tree.anb").Get(), nullptr);
    // The same resource gets a new text, so the name tells a fresh read from a cached tree.
    folder.Add("tree.anb", R"(<ModelAnimationTree Name="reloaded"><AnimationTree><AnimationNode Name="r"/>
        </AnimationTree></ModelAnimationTree>)");
    Animation::AnimationManager::TreePointer reloaded = manager.GetAnimationTree(u"tree.anb");
    ASSERT_NE(reloaded.Get(), nullptr);
    EXPECT_EQ(reloaded->GetName(), YDBase::YDString(u"reloaded"));
    EXPECT_EQ(manager.GetCachedTreeCount(), before + 1) << "the entry was replaced";

    // The seam's handle holds a counted reference of its own.
    std::shared_ptr<const Animation::AnimationTree> handle = manager.FindAnimationTree(u"tree.anb");
    // The shared handle is now the only holder, and the tree has to live through the flush on that
    // alone. Only after the handle is reset does the next flush let it go.
    reloaded.Reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_TRUE(manager.IsAnimationTreeReady(handle.get()));
    EXPECT_EQ(handle->GetName(), YDBase::YDString(u"reloaded"));
    handle.reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    manager.PurgeCaches();
    EXPECT_EQ(manager.FindCachedAnimationTree(u"tree.anb").Get(), nullptr);
}

TEST_F(AnimationCaches, RefusedAndMissingTreesAreNotCached)
{
    const size_t before = manager.GetCachedTreeCount();
    folder.Add("broken.anb", "<ModelAnimationTree><AnimationTree>");
    AnimationTreeFile bad;
    AnimationTreeRecord orphan;
    // Parent 5 points past the end of a list with one node, so the file has valid bytes but is
    // refused for its node order, while broken.anb fails already as XML.
    orphan.parent = 5;
    bad.nodes = {orphan};
    folder.Add("orphan.anb", AsText(Animation::WriteAnimationTreeFile(bad, GFF4::PlatformPC)));
    EXPECT_EQ(manager.GetAnimationTree(u"broken.anb").Get(), nullptr);
    EXPECT_EQ(manager.GetAnimationTree(u"orphan.anb").Get(), nullptr);
    EXPECT_EQ(manager.GetAnimationTree(u"missing.anb").Get(), nullptr);
    EXPECT_EQ(manager.FindAnimationTree(u"missing.anb"), nullptr);
    EXPECT_EQ(manager.GetCachedTreeCount(), before);
    EXPECT_EQ(manager.CreateAnimationTreeFromXML(nullptr, 0).Get(), nullptr);

    const std::string text = ThreeChildren;
    Animation::AnimationManager::TreePointer made =
        manager.CreateAnimationTreeFromXML(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetNodeCount(), 4u);
    EXPECT_EQ(manager.GetCachedTreeCount(), before) << "a tree from a text is not cached";

    std::vector<YDBase::YDString> nodes;
    std::vector<YDBase::YDString> animations;
    // The two lists run in parallel and in stored order. The root names no animation and is
    // absent, while "empty" appears with missing.ani although that resource does not exist, so the
    // names come from the tree and not from loaded animations.
    EXPECT_TRUE(manager.GetAnimationTreeNodeNames(u"tree.anb", nodes, animations));
    EXPECT_EQ(nodes, (std::vector<YDBase::YDString>{u"empty", u"once", u"loop"}));
    EXPECT_EQ(animations, (std::vector<YDBase::YDString>{u"missing.ani", u"step.ani", u"step.ani"}));
    EXPECT_FALSE(manager.GetAnimationTreeNodeNames(u"missing.anb", nodes, animations));
    EXPECT_FALSE(manager.GetAnimationTreeNodeNames(u"broken.anb", nodes, animations));
}
}
