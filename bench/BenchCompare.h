#pragma once
// Side-by-side timing for the benchmarks: the project's code and a bare baseline doing the same
// work run in alternating order (AB, BA, AB, ...) after an untimed warm-up of both, and the ratio
// is printed as the median of the per-round ratios with its spread.
//
// For profilers: VZ_BENCH_ONLY=<text> runs only the comparisons whose name contains the text, and
// VZ_BENCH_SIDE=project|bare times only that side of them (no ratio is printed).
// VZ_BENCH_CLOCK=cpu times the calling thread's CPU time instead of the wall clock.
#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace vzbench {

struct Side {
    std::function<void()> setup; // untimed, before every run (may be empty)
    std::function<void()> run;   // timed
};

struct Comparison {
    double project = 0; // median ms
    double bare = 0;    // median ms
    double ratio = 0;   // median of the per-round ratios
    double ratioMin = 0;
    double ratioMax = 0;
};

// The calling thread's CPU time in ns (VZ_BENCH_CLOCK=cpu: on a loaded machine it leaves out the
// time the thread waits for a processor; work of other threads is not counted).
inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline double timeOnce(const Side& s)
{
    static const bool cpu = qgetenv("VZ_BENCH_CLOCK") == "cpu";
    if (s.setup) s.setup();
    if (cpu) {
        const qint64 t0 = threadCpuNs();
        s.run();
        return double(threadCpuNs() - t0) / 1e6;
    }
    QElapsedTimer t;
    t.start();
    s.run();
    return double(t.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `project` against `bare` over `rounds` alternating rounds and prints one line.
inline Comparison compare(const QByteArray& what, const Side& project, const Side& bare, int rounds = 9,
                          int warmup = 1)
{
    const QByteArray only = qgetenv("VZ_BENCH_ONLY"), side = qgetenv("VZ_BENCH_SIDE");
    if (!only.isEmpty() && !what.contains(only)) return {};
    if (side == "project" || side == "bare") {
        const Side& s = side == "project" ? project : bare;
        std::vector<double> t;
        for (int i = 0; i < warmup + rounds; ++i) {
            const double ms = timeOnce(s);
            if (i >= warmup) t.push_back(ms);
        }
        std::printf("%-56s %s only %9.3f ms (median of %d)\n", what.constData(), side.constData(), median(t),
                    rounds);
        std::fflush(stdout);
        return {};
    }
    for (int i = 0; i < warmup; ++i) {
        timeOnce(project);
        timeOnce(bare);
    }
    std::vector<double> p, b, r;
    for (int i = 0; i < rounds; ++i) {
        double tp, tb;
        if (i % 2 == 0) {
            tp = timeOnce(project);
            tb = timeOnce(bare);
        } else {
            tb = timeOnce(bare);
            tp = timeOnce(project);
        }
        p.push_back(tp);
        b.push_back(tb);
        r.push_back(tb > 0 ? tp / tb : 0);
    }
    Comparison c;
    c.project = median(p);
    c.bare = median(b);
    c.ratio = median(r);
    c.ratioMin = *std::min_element(r.begin(), r.end());
    c.ratioMax = *std::max_element(r.begin(), r.end());
    std::printf("%-56s project %9.3f ms  bare %9.3f ms  ratio %5.2f (median of %d, spread %.2f-%.2f)\n",
                what.constData(), c.project, c.bare, c.ratio, rounds, c.ratioMin, c.ratioMax);
    std::fflush(stdout);
    return c;
}

// `calls` calls of each side per round through compare(), then the microseconds per call of each.
template <typename A, typename B>
Comparison compareCalls(const char* what, int calls, A&& project, B&& bare, int rounds = 9)
{
    const Comparison c = compare(what,
                                 {nullptr,
                                  [&] {
                                      for (int i = 0; i < calls; ++i) project(i);
                                  }},
                                 {nullptr,
                                  [&] {
                                      for (int i = 0; i < calls; ++i) bare(i);
                                  }},
                                 rounds);
    std::printf("%-56s project %9.2f us  bare %9.2f us per call\n", "", c.project * 1000 / calls,
                c.bare * 1000 / calls);
    return c;
}

// Microseconds per call of `f` over `calls` calls.
template <typename F>
double microsPerCall(int calls, F&& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i) f(i);
    return double(t.nsecsElapsed()) / 1e3 / calls;
}

} // namespace vzbench
