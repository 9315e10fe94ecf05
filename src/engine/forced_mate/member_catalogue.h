#pragma once
// The catalogue of the forced-mate node's members: every grid cell is one
// member, named by its settings, and has one split copy (the split run with
// those settings, which writes them into its worker records). The members
// fall into three families per level: the 12 main nodes of the first-move
// loops, the 24 other register members and the 36 register-free members;
// the split copies of the 60 non-main members are listed with them.
#include <array>
#include <cstdint>

#include "engine/forced_mate/settings.h"

namespace ffm {

enum class Family : uint8_t { Main, Register, NoRegister };

constexpr Family FamilyOf(const NodeSettings& s) {
    if (IsMainNode(s)) return Family::Main;
    return s.reg == Reg::On ? Family::Register : Family::NoRegister;
}

struct TMemberCounts {
    int main = 0, reg = 0, noReg = 0, splitCopies = 0;
    constexpr bool operator==(const TMemberCounts&) const = default;
};

// Per level: the members of each family, and the split copies of the
// non-main ones.
constexpr std::array<TMemberCounts, kLevels> CountMembersPerLevel() {
    std::array<TMemberCounts, kLevels> counts{};
    for (int i = 0; i < kGridSize; ++i) {
        const NodeSettings s = GridSettings(i);
        TMemberCounts& c = counts[size_t(s.level)];
        switch (FamilyOf(s)) {
        case Family::Main: ++c.main; break;
        case Family::Register: ++c.reg; break;
        case Family::NoRegister: ++c.noReg; break;
        }
        if (FamilyOf(s) != Family::Main) ++c.splitCopies;
    }
    return counts;
}

}  // namespace ffm
