#pragma once
// Where the in-place editors of the problem panel open, relative to what
// the panel shows (pixels of the window's client area).
#include "gui/side_panel.h"

// The description's edit box on the rectangle the description is shown in:
// narrowed by 10 pixels a side while wider than 490, and grown by a pixel
// above and below while lower than 20, so that a long description gets a
// box of a readable width and a thin band a box a line fits in.
inline TPanelRect DescriptionEditBoxRect(TPanelRect r) {
    while (r.m_nWidth > 490) {
        r.m_nX += 10;
        r.m_nWidth -= 20;
    }
    while (r.m_nHeight < 20) {
        r.m_nY -= 1;
        r.m_nHeight += 2;
    }
    return r;
}
