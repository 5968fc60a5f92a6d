// The submission program reader over files written by the fixture writer: the statement table,
// line limits, comments, continuation statements, misplaced elements, and the default program
// after any failure.

#include "graphics/renderer/SQProgramBuilderXML2.h"

#include "graphics/materials/MaterialClassMask.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "tools/fixtures/SubmissionProgramWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace SubmissionProgramReaderTestLocal
{
using namespace Renderer;
using Fixtures::SubmissionProgramFile;

// Clears the program before parsing, so a program loaded twice shows nothing of the first text.
// LineLimitsCommentsAndEntities relies on this when it loads a file with no groups after one with
// 18 instructions.
bool Load(SubmissionQueueProgram& program, const std::string& xml)
{
    program.Clear(true);
    return program.LoadProgramData(xml.data(), static_cast<uint32_t>(xml.size()));
}

// True for one group holding one instruction that includes every node and draws in normal mode.
// The sizes are tested before anything is indexed, so a program with no groups gives false and is
// never read out of range. Names are not compared.
bool IsDefault(const SubmissionQueueProgram& program)
{
    if (program.GetGroups().size() != 1 || program.GetGroups()[0]->GetInstructions().size() != 1)
        return false;
    const SQInstruction& only = *program.GetGroups()[0]->GetInstructions()[0];
    return only.GetIncludeDirectives().size() == 1 &&
           only.GetIncludeDirectives()[0]->GetType() == IAffinityDirective::kAlways &&
           only.renderMode == SQInstruction::kNormal;
}

// Reduces one phase's operations to their type numbers in stored order, so a test can compare kind
// and order with a plain list of integers.
std::vector<int32_t> OperationTypes(const SQInstruction& instruction, int32_t phase)
{
    std::vector<int32_t> types;
    for (const auto& operation : instruction.GetOperations(phase))
        types.push_back(operation->GetType());
    return types;
}

TEST(SubmissionProgramReader, FailuresOfEveryKindLeaveTheDefaultProgram)
{
    // "include all #" is 13 characters, so the line has 269. The statement is valid and the excess
    // is comment text: the line fails by length alone, which shows that comments count towards the
    // limit.
    const std::string longLine = "include all #" + std::string(256, 'x');
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"malformed", "<SubmissionInstruction><SubmissionGroup>include all"},
        {"group outside the root", "<SubmissionGroup>include all</SubmissionGroup>"},
        {"nested groups", SubmissionProgramFile{}.Group("a", {"include all", "<SubmissionGroup/>"}).Xml()},
        {"unknown word", SubmissionProgramFile{}.Group("a", {"include all", "frobnicate"}).Xml()},
        {"unknown class", SubmissionProgramFile{}.Group("a", {"include class NoSuchClassAtAll"}).Xml()},
        {"select without a name", SubmissionProgramFile{}.Group("a", {"select"}).Xml()},
        {"bad shadows word", SubmissionProgramFile{}.Group("a", {"shadows sideways"}).Xml()},
        {"partitiongroup without a number", SubmissionProgramFile{}.Group("a", {"shadows partitiongroup"}).Xml()},
        {"render pass without an index", SubmissionProgramFile{}.Group("a", {"include all, render pass"}).Xml()},
        {"effect without a point", SubmissionProgramFile{}.Group("a", {"effect Bloom"}).Xml()},
        {"trigger of no event", SubmissionProgramFile{}.Group("a", {"trigger sometime"}).Xml()},
        {"in without a name", SubmissionProgramFile{}.Group("a", {"include all in"}).Xml()},
        {"256 characters", SubmissionProgramFile{}.Group("a", {longLine}).Xml()},
    };
    // The first member of each pair only labels a failed expectation; the second is the text to
    // load.
    for (const auto& [what, xml] : cases)
    {
        // A new program for each case, so the default left by one failure cannot pass for the
        // result of the next.
        SubmissionQueueProgram program;
        EXPECT_FALSE(Load(program, xml)) << what;
        EXPECT_TRUE(IsDefault(program)) << what;
    }
    SubmissionQueueProgram program;
    // The same end is expected when loading by name finds no file: the call returns false and the
    // program is still usable as the default.
    EXPECT_FALSE(program.Load(u"NoSuchProgramAnywhere", true));
    EXPECT_TRUE(IsDefault(program));
}

TEST(SubmissionProgramReader, StatementsBuildGroupsInstructionsAndOperations)
{
    SubmissionProgramFile file{"Main", {}};
    // Neither line starts a second instruction: the statements of the second line continue
    // Casters, which "in Casters" opened on the first.
    file.Group("Shadows", {"include shadowcaster -1 in Casters, keep copy, shadows partitiongroup 2",
                           "requires shadows enabled, render with pass 1"});
    // Seven lines give three instructions: the unnamed first one, Late and Sorted. The exclude and
    // except lines create none.
    file.Group("Scene", {"exclude attribute hidden", "except attribute cutout",
                         "include class opaque, class additive  # the second merges into the first",
                         "trigger beginframe, trigger endframe, sort x distance farthest",
                         "include all in Late, include all in Late",
                         "select Sorted, sort material, sort x material, force semantic Glow",
                         "forcedraw, depth anything, keep sideways, render batched"});
    SubmissionQueueProgram program;
    ASSERT_TRUE(Load(program, file.Xml()));
    EXPECT_EQ(program.name, u"Main");
    ASSERT_EQ(program.GetGroups().size(), 2u);

    const SQGroup& shadows = *program.GetGroups()[0];
    EXPECT_EQ(shadows.name, u"Shadows");
    // One instruction from two lines: the end of a line does not end an instruction.
    ASSERT_EQ(shadows.GetInstructions().size(), 1u);
    const SQInstruction& casters = *shadows.GetInstructions()[0];
    EXPECT_EQ(casters.name, u"Casters");
    EXPECT_TRUE(casters.flags & SQInstruction::kKeepCopy);
    // The single statement "shadows partitiongroup 2" yields a pair, type 7 before the draws and
    // type 8 after them. The other statements of Casters set a flag, a switch and the render mode,
    // and add no operation.
    EXPECT_EQ(OperationTypes(casters, ISubmissionOperation::kBefore), std::vector<int32_t>{7});
    EXPECT_EQ(OperationTypes(casters, ISubmissionOperation::kAfter), std::vector<int32_t>{8});
    ASSERT_NE(casters.GetSwitch(), nullptr);
    EXPECT_EQ(casters.GetSwitch()->GetKind(), 0);
    EXPECT_EQ(casters.renderMode, SQInstruction::kPass);
    EXPECT_EQ(casters.passIndex, 1);
    // The cast holds because the shadowcaster directive is the only include written for Casters.
    // Partition -1 stands for all partitions, hence a mask with all 32 bits set.
    EXPECT_EQ(static_cast<const ADNodeShadowCasterAffinity&>(*casters.GetIncludeDirectives()[0]).GetMask(),
              0xFFFFFFFFu);

    const SQGroup& scene = *program.GetGroups()[1];
    const auto& instructions = scene.GetInstructions();
    // A fatal check, since the three instructions are indexed below.
    ASSERT_EQ(instructions.size(), 3u);
    const SQInstruction& first = *instructions[0];
    ASSERT_EQ(first.GetIncludeDirectives().size(), 1u);
    // Both class directives end in one mask. Had the second been kept apart, the size check above
    // would see 2.
    EXPECT_EQ(static_cast<const ADClassAffinity&>(*first.GetIncludeDirectives()[0]).GetMask(),
              Graphics::GetMaterialClassMask(u"opaque") | Graphics::GetMaterialClassMask(u"additive"));
    // Events before and after, the sort before: in the order written within each phase.
    EXPECT_EQ(OperationTypes(first, ISubmissionOperation::kBefore), (std::vector<int32_t>{5, 1}));
    // "trigger endframe" is written before the sort but lands in the after phase, so it does not
    // appear between the two operations of the before phase.
    EXPECT_EQ(OperationTypes(first, ISubmissionOperation::kAfter), std::vector<int32_t>{5});
    // Type 5 heads both lists, which makes these casts valid. The event tells the two triggers
    // apart: 2 for beginframe, 3 for endframe.
    EXPECT_EQ(static_cast<const SOFBEffectEventTrigger&>(*first.GetOperations(0)[0]).GetEvent(), 2);
    EXPECT_EQ(static_cast<const SOFBEffectEventTrigger&>(*first.GetOperations(2)[0]).GetEvent(), 3);

    const SQInstruction& late = *instructions[1];
    EXPECT_EQ(late.name, u"Late");
    // The second "include all in Late" finds the instruction of that name and its directive merges
    // into the equal one, leaving one instruction with one directive.
    EXPECT_EQ(late.GetIncludeDirectives().size(), 1u);

    const SQInstruction& sorted = *instructions[2];
    EXPECT_EQ(sorted.name, u"Sorted");
    // "sort material" skips "material" as its first word: by distance, nearest first.
    EXPECT_EQ(OperationTypes(sorted, ISubmissionOperation::kBefore), (std::vector<int32_t>{0, 2}));
    // "force semantic Glow" becomes a per-node operation, so it is kept apart from the two sorts.
    EXPECT_EQ(OperationTypes(sorted, ISubmissionOperation::kPerNode), std::vector<int32_t>{3});
    EXPECT_TRUE(sorted.flags & SQInstruction::kForceDraw);
    // "keep sideways" is accepted without effect: the load succeeds and the flag stays clear.
    // Compare "shadows sideways", which fails the load in the test above.
    EXPECT_FALSE(sorted.flags & SQInstruction::kKeepCopy);
    EXPECT_EQ(sorted.renderMode, SQInstruction::kBatched);
}

TEST(SubmissionProgramReader, LineLimitsCommentsAndEntities)
{
    // 255 characters after the indentation are read; the 17th statement of a line is dropped.
    std::string line = "include all in A";
    // "include all in A" has 16 characters; 238 spaces and the "#" bring the line to exactly 255.
    // The lookup of "A" below also shows that the padding does not become part of the name.
    line += std::string(255 - line.size() - 1, ' ') + "#";
    ASSERT_EQ(line.size(), 255u);
    // Seventeen selects joined by commas take 177 characters, so only the limit on statements can
    // drop the last one, not the limit on length.
    std::string seventeen;
    for (int i = 1; i <= 17; ++i)
        seventeen += (i > 1 ? "," : "") + std::string("select N") + std::to_string(i);
    // An entity inside a line keeps it one line: the material name reads "a&b".
    SubmissionProgramFile file;
    file.Group("g", {line, seventeen, "include material a&amp;b in M # include all in Never"});
    SubmissionQueueProgram program;
    ASSERT_TRUE(Load(program, file.Xml()));
    // This refers into the program and is used only before the program is loaded again below.
    const SQGroup& group = *program.GetGroups()[0];
    EXPECT_NE(group.FindInstruction(u"A"), nullptr);
    EXPECT_NE(group.FindInstruction(u"N16"), nullptr);
    EXPECT_EQ(group.FindInstruction(u"N17"), nullptr);
    EXPECT_NE(group.FindInstruction(u"M"), nullptr);
    // The include after "#" is comment text and must create no instruction.
    EXPECT_EQ(group.FindInstruction(u"Never"), nullptr);
    // One from the padded line, 16 from the selects and one from the material line make 18.
    EXPECT_EQ(group.GetInstructions().size(), 18u);

    // A root of another name with no group reads as an empty program.
    SubmissionProgramFile other;
    // Any root name will do here, but "SubmissionGroup" as the root fails, as the first test
    // shows.
    other.root = "Something";
    ASSERT_TRUE(Load(program, other.Xml()));
    EXPECT_TRUE(program.GetGroups().empty());
}

// The fuzz corpus of the program reader: a program using every keyword and selector (which must
// load), and the failures, written when QM_SUBMISSIONPROGRAM_SEEDS names a folder.
TEST(SubmissionProgramReader, FuzzSeedsWhenAsked)
{
    // Seeds are gathered first and written last, so the full program is checked even when no
    // folder is named.
    std::vector<std::pair<std::string, std::string>> seeds;
    const auto write = [&](const std::string& name, const std::string& text) { seeds.emplace_back(name, text); };
    SubmissionProgramFile full{"QMDefaultSub", {}};
    full.Group("Shadows", {"include shadowcaster -1 in Casters, keep copy, shadows partitiongroup 0",
                           "requires shadows enabled, render with pass 0", "shadows blurpartition 0, shadows bindbackbuffer",
                           "select Reset, include invisibleshadowcaster 2, shadows resetinvisiblecasters"});
    full.Group("Scene", {"exclude attribute hidden, except attribute fadeoutobject",
                         "include class opaque, class additive # merged", "trigger beginframe, sort x distance nearest",
                         "select Alpha, include class transparent, sort by distance farthest, trigger endframe",
                         "select Glow, include semantic Glow, force semantic Glow, render batched",
                         "select Override, include material Rock, force material Black.unused, render multipass",
                         "select Effects, include supportsmultipass true, effect Bloom.Apply, requires fbeffects",
                         "include all in Trees, speedtree renderAllFadedTrees, forcedraw, depth any, keep original"});
    write("full", full.Xml());
    write("empty", "");
    write("default_only", SubmissionProgramFile{"Only", {}}.Group("g", {"include all"}).Xml());
    SubmissionProgramFile misplaced;
    // With this root the inner group sits inside another group rather than inside a program.
    misplaced.root = "SubmissionGroup";
    misplaced.Group("inner", {"include all"});
    write("misplaced", misplaced.Xml());
    write("bad_statement", SubmissionProgramFile{}.Group("g", {"include all, frobnicate", "select"}).Xml());
    const std::string xml = full.Xml();
    // Half of the text ends before the root is closed, which makes the XML malformed.
    write("truncated", xml.substr(0, xml.size() / 2));
    SubmissionQueueProgram program;
    // Must come before the skip below, which returns from the test body.
    EXPECT_TRUE(Load(program, full.Xml()));
    EXPECT_EQ(program.GetGroups().size(), 2u);
    const char* folder = std::getenv("QM_SUBMISSIONPROGRAM_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_SUBMISSIONPROGRAM_SEEDS not set";
    // The folder must exist already, because opening a file stream creates no directories. Each
    // temporary stream closes at the end of its statement, and binary mode keeps the bytes
    // unchanged.
    for (const auto& [name, text] : seeds)
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << text;
}
}
