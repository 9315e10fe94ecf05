// References and web links in descriptions, the About text's links, and the
// server message channel (its page format, and a fetch from a local server).
#include <gtest/gtest.h>

#include "gui/description_links.h"
#include "gui/server_messages.h"
#include "platform/test_http_server.h"

namespace {

// The members are filled by position, so their order must match the struct. The last three are
// left empty to cover services without a host.
const TLinkHosts kHosts{"https://yacpdb.test", "https://pdb.test", "https://meson.test", "", "", ""};

TEST(DescriptionLinks, ReferencesBecomeSegmentsWithTheirAddresses) {
    std::vector<TDescriptionSegment> s;
    // Splits into "Source: ", "P1234567", ", " and "Y345". Text between references keeps its own
    // segment with an empty address, so nothing of the description is lost.
    ASSERT_TRUE(ParseSourceReferences(L"Source: P1234567, Y345", s, kHosts));
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].m_wsText, L"Source: ");
    EXPECT_EQ(s[1].m_wsText, L"P1234567");
    EXPECT_EQ(s[1].m_sUrl, "https://pdb.test/search.jsp?expression=PROBID=%27P1234567%27");
    EXPECT_EQ(s[2].m_wsText, L", ");
    EXPECT_TRUE(s[2].m_sUrl.empty());
    EXPECT_EQ(s[3].m_sUrl, "https://yacpdb.test/?id=345");

    // The vector still holds four segments here, so a size of one also shows that the parser
    // replaces old contents.
    ASSERT_TRUE(ParseSourceReferences(L"yacpdb=77", s, kHosts));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].m_sUrl, "https://yacpdb.test/?id=77");
    EXPECT_FALSE(ParseSourceReferences(L"y77 and XP12", s, kHosts)) << "lower case, or glued to a letter";
    EXPECT_TRUE(s.empty());
    ASSERT_TRUE(ParseSourceReferences(L"M12 A5", s, kHosts));
    // The space between the references is segment 1, so segment 2 is "A5".
    EXPECT_EQ(s[0].m_sUrl, "https://meson.test/meson/pidsearch.pl?pid=12&type=search");
    EXPECT_TRUE(s[2].m_sUrl.empty()) << "a service without a host gives no address";
}

TEST(DescriptionLinks, WebLinksOfTheText) {
    std::vector<TDescriptionSegment> s;
    ASSERT_FALSE(ParseSourceReferences(L"see here", s, kHosts));
    // The space ends the link, while the query characters ? and = stay in it.
    ASSERT_TRUE(SplitAtFirstWebLink(L"see https://x.test/a?b=1 for more", s));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].m_wsText, L"https://x.test/a?b=1");
    EXPECT_EQ(s[1].m_sUrl, "https://x.test/a?b=1");
    EXPECT_EQ(s[2].m_wsText, L" for more");
    EXPECT_FALSE(SplitAtFirstWebLink(L"plain words", s));
    EXPECT_TRUE(s.empty());
    // In a reference search a link stops at a character links do not carry.
    ASSERT_TRUE(ParseSourceReferences(L"HTTP://a.test/x,y", s, kHosts));
    // The scheme matches in upper case and is kept as written; the comma ends the link.
    EXPECT_EQ(s[0].m_sUrl, "HTTP://a.test/x");
}

TEST(AboutLinks, SegmentsAtTheLinks) {
    const std::vector<std::wstring> s = SplitAtLinks(L"Ver. 1\nhttps://a.test/b\nsee http://c.test");
    // Text, link, text, link: the line break ends the first link without becoming part of it.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1], L"https://a.test/b");
    EXPECT_TRUE(IsLinkSegment(s[1]));
    EXPECT_EQ(s[3], L"http://c.test") << "a link at the very end is a link too";
    EXPECT_FALSE(IsLinkSegment(s[2]));
}

TEST(ServerMessages, OneNewMessagePerStart) {
    std::vector<std::string> shown;
    auto show = [&](const std::string& t) { shown.push_back(t); };
    const std::string page = "// comment\n\n3;*;x;Hello\n4;*;x;World\n";
    // The second argument is the last id already seen. With 2, message 3 is shown and returned and
    // reading stops, so 4 waits until 3 is passed in; 0 means nothing new.
    EXPECT_EQ(ReadServerMessages(page, 2, show), 3u);
    EXPECT_EQ(ReadServerMessages(page, 3, show), 4u);
    EXPECT_EQ(ReadServerMessages(page, 4, show), 0u);
    EXPECT_EQ(shown, (std::vector<std::string>{"Hello", "World"}));
}

TEST(ServerMessages, FiltersAndMalformedLines) {
    struct Row {
        const char* line;
        // The id returned for an accepted line, or 0 for a rejected one. A fifth field rejects the
        // line even when blank, but an empty text is accepted.
        uint32_t id;
    } rows[] = {
        {"5; 7.7 ;x;text", 0},        {"5;8;x;text", 0},    {"5;7.7.1;x;text", 5}, {"5;8.0;x;text", 5},
        {"5;any;x;text", 5},          {"5;ALL;x;text", 5},  {"5;*;x;text;more", 0}, {"5;*;x", 0},
        {"1;*;x;already seen", 0},    {"5;7.7.0.1;x;t", 0}, {"5;*;x;\xff\xfe", 5},
        {"5;*;x;text;", 0},           {"5;*;x;text ; ", 0}, {"5;*;x;", 5},
    };
    // The empty callback shows that an accepted line returns its id even with no one to show it
    // to.
    for (const Row& r : rows) EXPECT_EQ(ProcessServerMessages(r.line, 2, {}), r.id) << r.line;
    EXPECT_EQ(ReadServerMessages("//5;*;x;never\n", 2, {}), 0u);
}

// The text comes in the page's code page, Windows-1250, or in UTF-8.
TEST(ServerMessages, TextIsReadInItsCodePage) {
    // The literals are split before "d" because it is a hex digit and would otherwise be read as
    // part of the preceding \x escape.
    struct Row {
        const char* line;
        const char* shown;
    } rows[] = {{"5;*;x;  \xb3\xf3" "d\xbf  ", "\xc5\x82\xc3\xb3" "d\xc5\xbc"},
                {"5;*;x;\xc5\x82\xc3\xb3" "d\xc5\xbc", "\xc5\x82\xc3\xb3" "d\xc5\xbc"},
                {"5;*;x;plain", "plain"}};
    for (const Row& r : rows) {
        std::string shown;
        EXPECT_EQ(ProcessServerMessages(r.line, 2, [&](const std::string& t) { shown = t; }), 5u) << r.line;
        EXPECT_EQ(shown, r.shown) << r.line;
    }
}

TEST(ServerMessages, FetchedFromALocalServerWithATimeout) {
    platform_test::TestHttpServer server([](const std::string& target) {
        platform_test::TTestReply reply;
        // Every other path gets a 404, so the fetch passes only if it appends this path to the
        // base address.
        if (target == "/cfg/config.cfg") reply.m_sBody = "7;*;x;From the test server\n";
        else reply.m_nStatus = 404;
        return reply;
    });
    EXPECT_EQ(FetchServerMessagePage(server.BaseUrl(), 5000), "7;*;x;From the test server\n");
    EXPECT_EQ(FetchServerMessagePage("ftp://127.0.0.1/", 5000), "") << "web addresses only";
    // Nothing listens on this port, so a failed connection must give an empty page.
    const std::string nothing = "http://127.0.0.1:" + std::to_string(platform_test::UnusedLocalPort()) + "/";
    EXPECT_EQ(FetchServerMessagePage(nothing, 2000), "");
}

}  // namespace
