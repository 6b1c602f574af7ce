/*
 * Turns a width into a column count, then derives each column's width and left edge from it.
 */
#include "ui/AdaptiveColumns.h"

#include <algorithm>
#include <cmath>

int AdaptiveColumns::count(double width) const
{
    // n columns need n × minimum + (n − 1) × spacing.
    const double fits = std::floor((width + spacing) / (minimum + spacing));
    // At the defaults, 800 gives floor(816 / 266) = 3 columns, each 256 wide.
    return std::max(1, int(fits));
}

double AdaptiveColumns::columnWidth(double width) const
{
    const int n = count(width);
    return std::max(0.0, (width - spacing * (n - 1)) / n);
}

double AdaptiveColumns::x(int column, double width) const
{
    return column * (columnWidth(width) + spacing);
}
