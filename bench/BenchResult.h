#pragma once

#include <cstdio>

// One row of the table that bench/run-all prints, on a line of its own: what was
// measured, its figure, the peer measured in the same run (empty when the goal is an
// absolute one), their ratio (0 for none) and the goal.
inline void PrintResult(const char* measure, double figure, const char* unit, const char* peer, double peerFigure,
                        const char* goal)
{
    if (*peer)
        std::printf("result\t%s\t%.1f %s\t%s: %.1f %s\t%.2f\t%s\n", measure, figure, unit, peer, peerFigure, unit,
                    figure / peerFigure, goal);
    else
        std::printf("result\t%s\t%.2f %s\t\t\t%s\n", measure, figure, unit, goal);
}
