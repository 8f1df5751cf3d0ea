// The context-help map: one row per identifier, registered once, with the
// topics the help book has.
#include "app/shell/HelpTopics.h"
#include "common/MorvenalHtmlHelp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::map<DWORD, DWORD> Registered(const CMorvenalHtmlHelp& help)
{
    std::map<DWORD, DWORD> topics;
    for (int i = 0; i < help.GetNumberOfMorvenalHtmlHelps(); ++i)
        topics[DWORD(help.GetMorvenalHtmlHelpControlID(i))] = DWORD(help.GetMorvenalHtmlHelpHelpID(i));
    return topics;
}

TEST(HelpTopics, EveryIdentifierIsRegisteredOnceInTheMapsOrder)
{
    CMorvenalHtmlHelp help("book.hhp", "");
    RegisterHelpTopics(help);
    ASSERT_EQ(help.GetNumberOfMorvenalHtmlHelps(), 327);
    for (int i = 0; i < 327; ++i) {
        EXPECT_EQ(DWORD(help.GetMorvenalHtmlHelpControlID(i)), kHelpTopics[size_t(i)].id) << i;
        EXPECT_EQ(help.GetMorvenalHtmlHelpString(i), "");
    }
    // The default (identifier 0) leads, the commands come before the dialogs.
    EXPECT_EQ(kHelpTopics[0].id, 0u);
    EXPECT_EQ(kHelpTopics[kCommandHelpTopicCount - 1].id, 33302u);
    EXPECT_EQ(kHelpTopics[kCommandHelpTopicCount].id, 231u);

    // A second registration keeps every first topic.
    CMorvenalHtmlHelp other("book.hhp", "");
    other.AddNewMorvenalHtmlHelp(33181, 0x20001, "");
    RegisterHelpTopics(other);
    RegisterHelpTopics(other);
    EXPECT_EQ(other.GetNumberOfMorvenalHtmlHelps(), 327);
    EXPECT_EQ(Registered(other).at(33181), 0x20001u);
}

TEST(HelpTopics, TopicsOfTheTellingRowsAndTheRange)
{
    CMorvenalHtmlHelp help("book.hhp", "");
    RegisterHelpTopics(help);
    const std::map<DWORD, DWORD> topics = Registered(help);
    const std::map<DWORD, DWORD> telling = {
        {0, 0x20068},     {57600, 0x20079}, {32809, 0x2003E}, {33155, 0x2003E}, {32928, 0x2003E},
        {132, 0x2003E},   {998, 0x2003E},   {33450, 0x20075}, {33448, 0x20075}, {33449, 0x20075},
        {33451, 0x20075}, {33455, 0x20075}, {33660, 0x20091}, {1000, 0x20091},  {33181, 0x200A1},
        {762, 0x20061},   {913, 0x20061},   {57664, 0x20088}, {100, 0x20088},   {586, 0},
        {627, 0},         {638, 0},
    };
    for (const auto& [id, context] : telling)
        EXPECT_EQ(topics.at(id), context) << id;

    size_t withoutTopic = 0;
    for (const auto& [id, context] : topics) {
        if (context == 0)
            ++withoutTopic;
        else
            EXPECT_TRUE(context >= 0x20001 && context <= 0x2013A) << id << " -> " << context;
    }
    EXPECT_EQ(withoutTopic, 119u);
    // Only dialogs and templates are without a topic: no menu command is.
    for (size_t i = 0; i < kCommandHelpTopicCount; ++i)
        EXPECT_NE(kHelpTopics[i].context, 0u) << kHelpTopics[i].id;
}

// The shipped book's contents (resources/help/ostrelva.hhc): its context
// numbers and the page each leads to.
std::map<DWORD, std::string> BookTopics(const std::filesystem::path& book)
{
    std::ifstream in(book / "ostrelva.hhc");
    std::stringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    const std::regex topic(R"re(<param name="ID" value="(\d+)">\s*<param name="Local" value="([^"]+)">)re");
    std::map<DWORD, std::string> topics;
    for (std::sregex_iterator m(contents.begin(), contents.end(), topic), end; m != end; ++m)
        topics[DWORD(std::stoul((*m)[1]))] = (*m)[2];
    return topics;
}

// Every topic the map names is a page of the shipped help book: F1 never
// opens a topic the book lacks.
TEST(HelpTopics, EveryTopicOfTheMapIsAPageOfTheShippedBook)
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    ASSERT_NE(resources, nullptr);
    const std::filesystem::path book = std::filesystem::path(resources) / "help";
    const std::map<DWORD, std::string> topics = BookTopics(book);
    ASSERT_GT(topics.size(), 20u) << book;
    std::set<DWORD> named;
    for (const SHelpTopic& row : kHelpTopics)
        if (row.context != 0)
            named.insert(row.context);
    for (DWORD context : named) {
        const auto page = topics.find(context);
        ASSERT_NE(page, topics.end()) << std::hex << context << " is no topic of " << book;
        EXPECT_TRUE(std::filesystem::exists(book / page->second)) << page->second;
    }
    // The manual's pages have topics of their own, which commands lead to.
    EXPECT_GE(named.size(), 20u);
}

} // namespace
