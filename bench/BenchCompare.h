#pragma once
// Side-by-side timing for the benchmarks: two sides doing the same work run in alternating order
// after an untimed warm-up; the ratio of each round is kept, so the median and the spread (lowest
// and highest round) of the ratio are printed, not a ratio of medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vzbench {

struct Stats {
    double median = 0, min = 0, max = 0;
};

inline Stats stats(std::vector<double> v)
{
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Microseconds per call of `f` over `calls` calls.
template <typename F>
double microsPerCall(int calls, F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f(i);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
}

struct Comparison {
    Stats a, b, ratio; // microseconds per call of each side, and a / b per round
};

// `rounds` rounds of `calls` calls of each side, the side that goes first changing every round,
// after one untimed round of each.
template <typename A, typename B>
Comparison compare(int rounds, int calls, A&& a, B&& b)
{
    microsPerCall(calls, a);
    microsPerCall(calls, b);
    std::vector<double> ta, tb, r;
    for (int i = 0; i < rounds; ++i) {
        double x, y;
        if (i % 2 == 0) {
            x = microsPerCall(calls, a);
            y = microsPerCall(calls, b);
        } else {
            y = microsPerCall(calls, b);
            x = microsPerCall(calls, a);
        }
        ta.push_back(x);
        tb.push_back(y);
        r.push_back(x / y);
    }
    return {stats(ta), stats(tb), stats(r)};
}

// "label  a us  b us  ratio median [min-max]"
inline void print(const char* label, const Comparison& c)
{
    std::printf("%-34s %9.2f us %9.2f us   ratio %5.2f [%5.2f-%5.2f]\n", label, c.a.median, c.b.median,
                c.ratio.median, c.ratio.min, c.ratio.max);
}

} // namespace vzbench
