// The generator on the four-man endings of the minor pieces: the longest
// stored mates and sampled positions checked by the mate search.
#include <gtest/gtest.h>

#include <algorithm>

#include "generator_test_support.h"

using namespace register_test;

namespace {

class GeneratorFourMen : public GeneratorFiles {};

TEST_F(GeneratorFourMen, TwoBishopsAndBishopKnightReachTheirLongestMates) {
    struct Case {
        const char* type;
        int longest;
    };
    for (const Case& c : {Case{"BB", 19}, Case{"BN", 33}}) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Generate(c.type), GENERATION_DONE);
        const std::string D = std::string(c.type) + ".precalc";
        const std::vector<uint8_t> data = ReadBytes(Precalc(D));
        ASSERT_EQ(data.size(), 2621440u);
        EXPECT_EQ(*std::max_element(data.begin() + 1, data.end()), c.longest);
        EXPECT_TRUE(std::filesystem::exists(Precalc(D + ".lz4")));
        ExpectSampledMatesFromSearch(c.type, data, 5, 3, 7);
    }

    // The status-map form of the large types gives the same lengths.
    const std::vector<uint8_t> oneByte = ReadBytes(Precalc("BN.precalc"));
    for (const auto& e : std::filesystem::directory_iterator(m_dir / "Precalc"))
        if (e.path().filename().string().rfind("BN.", 0) == 0) std::filesystem::remove(e.path());
    GetGlobalRegisterTestHooks().m_bForceStatusMapForm = true;
    ASSERT_EQ(Generate("BN"), GENERATION_DONE);
    EXPECT_EQ(ReadBytes(Precalc("BN.precalc")), oneByte);
}

}  // namespace
