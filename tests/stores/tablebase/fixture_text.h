#pragma once
// The recorded answers of the tablebase service (tests/stores/tablebase/fixtures).
#include <fstream>
#include <sstream>
#include <string>

namespace tablebase_test {

inline std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/stores/tablebase/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tablebase_test
