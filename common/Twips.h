#pragma once

#include <QRect>

// The windows' layouts are given in twips: 15 to a pixel, rounded.
inline QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return (t + 7) / 15; };
    return {px(left), px(top), px(width), px(height)};
}

// A place grown about its middle to at least `height` pixels: many of the
// designed boxes are lower than a CJK font's line (12-pixel text in a box of
// 11 or 12), and a box lower than the glyphs cuts them.
inline QRect grownToHeight(QRect place, int height)
{
    const int grow = height - place.height();
    if (grow > 0)
        place.adjust(0, -grow / 2, 0, grow - grow / 2);
    return place;
}
