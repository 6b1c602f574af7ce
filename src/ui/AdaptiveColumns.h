#pragma once

// Columns of at least a minimum width with fixed gaps between them: as many
// as the width allows, sharing the width equally. At least one column, however
// narrow the width.
struct AdaptiveColumns {
    double minimum = 250;
    double spacing = 16;

    int count(double width) const;
    double columnWidth(double width) const;
    // The left edge of a column, counting from 0.
    double x(int column, double width) const;

    bool operator==(const AdaptiveColumns&) const = default;
};
