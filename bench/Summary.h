/*
 * Sorts its own copy of the measurements and reads the median, smallest and largest from it; an
 * empty set gives count 0 and all three figures 0.
 */
#pragma once

#include <algorithm>
#include <vector>

// Median and range of a set of measurements.
struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
    int count = 0;

    static Summary of(std::vector<double> values)
    {
        Summary s;
        s.count = int(values.size());
        if (values.empty())
            return s;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        // An odd count takes the middle value; an even one averages the two middle values, so {1,
        // 4, 9, 10} gives (4 + 9) / 2 = 6.5.
        s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        s.min = values.front();
        s.max = values.back();
        return s;
    }
};
