// The head composer's built-in tables against a transcription kept beside this test
// (head_morph_tables.py), which parses the tables from their written text and states the tattoo
// rules again: every slider row in order, the extents, both shape tables with their counts, the
// beard list and the tattoo lists over racial types and origins.

#include "gui/chargen/core/HeadMorphTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace HeadMorphTablesTestLocal
{
// A null pointer gives an empty string. Each UTF-16 unit is cut to its low byte, so only ASCII
// names come through unchanged.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (const char16_t* c = text; c && *c; ++c)
        out += static_cast<char>(*c);
    return out;
}

// Six significant digits with trailing zeros dropped: 0.5f gives "0.5" and 1.0f gives "1". The
// script has to print numbers the same way, because lines are compared as text, and a difference
// beyond the sixth digit goes unseen.
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    return buffer;
}

// Flattens the tables into text lines, each opening with a word for its table. The order of the
// sections and of the loops inside them is part of the comparison, so a change here needs the same
// change in the script's output.
std::vector<std::string> ProgramTables()
{
    std::vector<std::string> out;
    for (const GUI::MorphSliderTarget& row : GUI::HeadMorphSliderTargets())
        out.push_back("target " + std::to_string(row.slider) + (row.positive ? " + " : " - ") +
                      std::to_string(row.baseType) + " " + Narrow(row.name));
    for (int32_t type = 0; type < GUI::kHeadBaseTypeCount; ++type)
        out.push_back("base " + std::to_string(type) + " " + Narrow(GUI::HeadMorphBaseHead(type)));
    // Probes every pair of slider 0 to 39 and set 0 to 5; a pair without extents adds no line, so
    // an entry too many or too few also shows up in the line count.
    for (int32_t slider = 0; slider < 40; ++slider)
        for (int32_t set = 0; set < 6; ++set)
            if (GUI::MorphSliderExtents e{}; GUI::FindHeadMorphSliderExtents(slider, set, e))
                out.push_back("extents " + std::to_string(slider) + " " + std::to_string(set) + " " +
                              Number(e.negative) + " " + Number(e.positive));
    for (int32_t set = 0; set < 6; ++set)
        for (int32_t choice = 1; choice <= GUI::kShapeChoice10Count; ++choice)
        {
            const GUI::ShapeChoice10* c = GUI::FindShapeChoice10(set, choice);
            out.push_back("shape10 " + std::to_string(set) + " " + std::to_string(choice) + " " +
                          Narrow(c->baseType0) + " " + Narrow(c->baseType2) + " " + Number(c->weight));
        }
    // Sets -1 and 6 lie just outside the 0 to 5 used below, so the count given for an unknown set
    // is compared too.
    for (int32_t set = -1; set < 7; ++set)
        out.push_back("shape30count " + std::to_string(set) + " " + std::to_string(GUI::ShapeChoice30Count(set)));
    for (int32_t set = 0; set < 6; ++set)
        for (int32_t choice = 1; choice <= GUI::ShapeChoice30Count(set); ++choice)
        {
            const GUI::ShapeChoice30* c = GUI::FindShapeChoice30(set, choice);
            out.push_back("shape30 " + std::to_string(set) + " " + std::to_string(choice) + " " + Narrow(c->name) +
                          " " + Number(c->weight));
        }
    for (const GUI::BeardNeutralisedTarget& beard : GUI::BeardNeutralisedTargets())
        out.push_back("beard " + Narrow(beard.name) + " " + std::to_string(beard.baseType));
    // Two different names, so that both the place and the order of configured textures in a list
    // can be told apart.
    const std::vector<YDBase::YDString> configured{YDBase::YDString(u"cfg_a"), YDBase::YDString(u"cfg_b")};
    for (const bool creature : {false, true})
        for (int32_t racial = 0; racial < 5; ++racial)
            for (int32_t origin = 0; origin < 8; ++origin)
            {
                std::string line = "tattoo " + std::to_string(creature ? 1 : 0) + " " + std::to_string(racial) + " " +
                                   std::to_string(origin);
                for (const GUI::TattooChoice& choice : GUI::BuildTattooChoices(creature, racial, origin, configured))
                {
                    const std::string texture = Narrow(choice.texture.c_str());
                    // An empty texture is written as "-", which keeps the entry visible: with
                    // channel 0 it reads "-/0".
                    line += " " + (texture.empty() ? std::string("-") : texture) + "/" + std::to_string(choice.channel);
                }
                // Added even when no choice was found, so this section always has 2 * 5 * 8 = 80
                // lines.
                out.push_back(line);
            }
    return out;
}

std::vector<std::string> Transcription()
{
    // QM_SOURCE_DIR must be a string literal, since it is joined to its neighbours at compile
    // time. The single quotes keep a path with spaces in one shell argument.
    const std::string command = "python3 '" QM_SOURCE_DIR "/tests/gui/chargen/core/head_morph_tables.py'";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // No lines at all still fails the test, because the program's side is never empty.
    if (!pipe)
        return lines;
    std::string text;
    char buffer[4096];
    // The buffer is not null-terminated, so exactly the n bytes read are appended.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
}

TEST(HeadMorphTables, EqualTheirTranscriptionRowForRow)
{
    using namespace HeadMorphTablesTestLocal;
    const std::vector<std::string> expected = Transcription();
    const std::vector<std::string> actual = ProgramTables();
    // Stops the test on unequal counts, which keeps actual[i] in range below; the loop then
    // reports every differing line.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i;
}

TEST(HeadMorphTables, LookupsOutsideTheirRangesFindNothing)
{
    GUI::MorphSliderExtents extents{};
    EXPECT_FALSE(GUI::FindHeadMorphSliderExtents(7, 0, extents)) << "slider 7 is no face slider";
    EXPECT_FALSE(GUI::FindHeadMorphSliderExtents(0, 6, extents));
    EXPECT_FALSE(GUI::FindHeadMorphSliderExtents(1, -1, extents));
    EXPECT_EQ(GUI::FindShapeChoice10(0, 0), nullptr) << "0 is no shape";
    // ProgramTables dereferences each choice up to kShapeChoice10Count, so with nothing at 5 that
    // count can be at most 4.
    EXPECT_EQ(GUI::FindShapeChoice10(0, 5), nullptr);
    EXPECT_EQ(GUI::FindShapeChoice10(-1, 1), nullptr);
    EXPECT_EQ(GUI::FindShapeChoice30(1, 5), nullptr) << "the human female's slots 5 and 6 are never reached";
    EXPECT_EQ(GUI::FindShapeChoice30(4, 6), nullptr);
    EXPECT_EQ(GUI::FindShapeChoice30(9, 1), nullptr);
    EXPECT_EQ(GUI::HeadMorphBaseHead(3), nullptr);
    EXPECT_EQ(GUI::BuildTattooChoices(true, 0, 0, {}).size(), 1u) << "only the empty choice";
}
