// The description's edit box against the band the description is shown in.
#include "gui/editor_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorGeometry, DescriptionBoxNarrowedAndGrownAroundTheBand) {
    struct Case {
        TPanelRect band, box;
    };
    const Case cases[] = {
        {{100, 0, 440, 30}, {100, 0, 440, 30}},  // the window's band fits as it is
        {{20, 0, 600, 30}, {80, 0, 480, 30}},    // 20 pixels a step, centred
        {{0, 5, 491, 30}, {10, 5, 471, 30}},     // one pixel too wide: one step
        {{0, 5, 490, 30}, {0, 5, 490, 30}},
        {{100, 7, 400, 15}, {100, 4, 400, 21}},  // two pixels a step
        {{100, 7, 400, 20}, {100, 7, 400, 20}},
        {{0, 10, 600, 19}, {60, 9, 480, 21}},
    };
    for (const Case& c : cases) {
        const TPanelRect r = DescriptionEditBoxRect(c.band);
        EXPECT_EQ(r.m_nX, c.box.m_nX) << c.band.m_nWidth << "x" << c.band.m_nHeight;
        EXPECT_EQ(r.m_nY, c.box.m_nY) << c.band.m_nWidth << "x" << c.band.m_nHeight;
        EXPECT_EQ(r.m_nWidth, c.box.m_nWidth) << c.band.m_nWidth << "x" << c.band.m_nHeight;
        EXPECT_EQ(r.m_nHeight, c.box.m_nHeight) << c.band.m_nWidth << "x" << c.band.m_nHeight;
    }
}

}  // namespace
