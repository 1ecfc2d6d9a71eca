#pragma once

#include <QRect>

// The windows' layouts are given in twips: 15 to a pixel, rounded.
inline QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return (t + 7) / 15; };
    return {px(left), px(top), px(width), px(height)};
}
