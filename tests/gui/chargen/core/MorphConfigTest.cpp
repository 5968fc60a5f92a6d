// The creator's lists read from "CharGenMorphCfg.xml": the reader's states (what is accepted
// where), hair cut codes, names compared without regard to case, and the padding that every read
// ends with, also for a missing or broken document.

#include "gui/chargen/core/MorphConfig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace MorphConfigTestLocal
{
using GUI::MorphConfig;
using GUI::MorphConfigList;

std::vector<std::string> Narrow(const MorphConfig::Names& names)
{
    std::vector<std::string> out;
    for (const YDBase::YDString& name : names)
        out.push_back(std::string(name.c_str(), name.c_str() + name.Length()));
    return out;
}

const std::vector<std::string> kOneEmpty{""};

// Every rule of the reader once: cut codes, a resource straight inside "hairs", capital names, a
// race-gender element inside "skins", an element not accepted where it stands hiding a "heads"
// inside it, a resource without a name, text and other attributes.
constexpr char kDocument[] = R"(<?xml version="1.0" encoding="utf-8"?>
<morph_config version="2">
  <heads>
    <human_male>
      <resource name="hm_head_01"/>
      <resource name="hm_head_02" extra="ignored">text is ignored</resource>
    </human_male>
    <ELF_FEMALE><Resource NAME="ef_head_01"/></ELF_FEMALE>
  </heads>
  <hairs>
    <resource name="outside_any_set"/>
    <human_male>
      <resource name="hm_hair_twice" cut="14"/>
      <resource name="hm_hair_none" cut="5x"/>
      <resource name="hm_hair_plain" cut=""/>
      <resource name="hm_hair_bare"/>
      <resource cut="2"/>
    </human_male>
  </hairs>
  <beards><dwarf_male><resource name="dm_beard_01"/></dwarf_male></beards>
  <Hair_Colors><resource name="hair_black"/><resource name="hair_red"/></Hair_Colors>
  <skins>
    <resource name="skin_01_d"/>
    <human_male><resource name="not_a_skin"/></human_male>
  </skins>
  <tattoos><resource name="tattoo_01"/></tattoos>
  <unknown_list>
    <heads><human_male><resource name="hidden_head"/></human_male></heads>
  </unknown_list>
  <resource name="stray"/>
</morph_config>
)";

MorphConfig ReadDocument(const std::string& text, bool& closed)
{
    MorphConfig config;
    closed = config.ReadBytes(text.data(), static_cast<uint32_t>(text.size()), YDBase::YDString(u"test.xml"));
    return config;
}
}

TEST(MorphConfig, EachEntryLandsWhereItsElementsPutItAndMisplacedOnesAreIgnored)
{
    using namespace MorphConfigTestLocal;
    bool closed = false;
    const MorphConfig config = ReadDocument(kDocument, closed);
    EXPECT_TRUE(closed);

    EXPECT_EQ(Narrow(config.GetHeads(0)), (std::vector<std::string>{"hm_head_01", "hm_head_02"}))
        << "the head nested in an element not accepted adds nothing";
    EXPECT_EQ(Narrow(config.GetHeads(5)), std::vector<std::string>{"ef_head_01"}) << "names match whatever their case";
    // A hair is listed once per cut digit; digits outside 0-4 list nothing; no cut lists it once with 0.
    EXPECT_EQ(Narrow(config.GetHairs(0)),
              (std::vector<std::string>{"hm_hair_twice", "hm_hair_twice", "hm_hair_plain", "hm_hair_bare"}));
    EXPECT_EQ(config.GetHairCuts(0), (std::vector<int32_t>{1, 4, 0, 0}));
    EXPECT_EQ(Narrow(config.GetBeards(2)), std::vector<std::string>{"dm_beard_01"});
    EXPECT_EQ(Narrow(config.GetList(MorphConfigList::HairColors)), (std::vector<std::string>{"hair_black", "hair_red"}));
    EXPECT_EQ(Narrow(config.GetList(MorphConfigList::Skins)), std::vector<std::string>{"skin_01_d"})
        << "a race-gender element inside a shared list holds nothing";
    EXPECT_EQ(Narrow(config.GetList(MorphConfigList::Tattoos)), std::vector<std::string>{"tattoo_01"});

    // The padding: one empty head and hair (cut 0) where none were given; beards stay empty.
    for (int32_t set : {1, 2, 3, 4})
    {
        EXPECT_EQ(Narrow(config.GetHeads(set)), kOneEmpty) << set;
        EXPECT_EQ(Narrow(config.GetHairs(set)), kOneEmpty) << set;
        EXPECT_EQ(config.GetHairCuts(set), std::vector<int32_t>{0}) << set;
    }
    EXPECT_TRUE(config.GetBeards(0).empty());
    EXPECT_EQ(Narrow(config.GetList(MorphConfigList::TattooColors)), kOneEmpty);
}

TEST(MorphConfig, AMissingOrBrokenDocumentGivesOnlyThePadding)
{
    using namespace MorphConfigTestLocal;
    const std::string whole = kDocument;
    const std::string cut = whole.substr(0, whole.find("<beards>"));
    for (const std::string& text : {cut, std::string("<morph_config><heads>"), std::string("not xml at all"), std::string()})
    {
        bool closed = true;
        const MorphConfig config = ReadDocument(text, closed);
        EXPECT_FALSE(closed) << text.size();
        for (int32_t set = 0; set < GUI::kRaceGenderSetCount; ++set)
        {
            EXPECT_EQ(Narrow(config.GetHeads(set)), kOneEmpty) << "half a document is not offered";
            EXPECT_EQ(Narrow(config.GetHairs(set)), kOneEmpty);
            EXPECT_EQ(config.GetHairCuts(set), std::vector<int32_t>{0});
            EXPECT_TRUE(config.GetBeards(set).empty());
        }
        for (int32_t list = 0; list < static_cast<int32_t>(MorphConfigList::Count); ++list)
            EXPECT_EQ(Narrow(config.GetList(static_cast<MorphConfigList>(list))), kOneEmpty) << list;
    }

    // Without a resource manager's source the resource is missing.
    MorphConfig missing;
    EXPECT_FALSE(missing.Read(YDBase::YDString(u"CharGenMorphCfg.xml")));
    EXPECT_EQ(Narrow(missing.GetHeads(0)), kOneEmpty);
    EXPECT_EQ(Narrow(missing.GetList(MorphConfigList::Skins)), kOneEmpty);

    // A later read replaces the earlier lists rather than adding to them.
    bool closed = false;
    MorphConfig twice = ReadDocument(kDocument, closed);
    EXPECT_TRUE(twice.ReadBytes(kDocument, sizeof kDocument - 1, YDBase::YDString(u"again.xml")));
    EXPECT_EQ(twice.GetHeads(0).size(), 2u);
}

TEST(MorphConfig, TheTestDocumentIsWellFormedXml)
{
    using namespace MorphConfigTestLocal;
    char path[] = "/tmp/morphcfgXXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << kDocument;
    }
    EXPECT_EQ(std::system(("xmllint --noout '" + std::string(path) + "'").c_str()), 0);
    ::unlink(path);
}
