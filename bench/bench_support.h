#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace nr4::bench {

// Peak resident memory of the process so far, in kilobytes (0 where unknown).
long peakResidentKb();
long currentResidentKb();
// Starts the peak anew from the memory resident now (Linux); false where it cannot.
bool resetPeakResident();

class Stopwatch {
public:
    Stopwatch()
        : m_start(std::chrono::steady_clock::now())
    {
    }
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

// "ratio 1.23 (goal at most 1.5): met"
std::string ratioLine(const std::string& what, double ours, double floor, double goal);

// Times of the program and of its baseline, taken in pairs whose order
// alternates; the ratios are of each pair, so a slow moment of the machine
// weighs on both sides of one ratio.
class Pairs {
public:
    void add(double ours, double floor);
    // "what: ours min/median, baseline min/median, ratio min/median (goal): met"
    // judged on the median ratio.
    // Times are shown in seconds, or in microseconds where `micro`.
    std::string line(const std::string& what, const std::string& baseline, double goal, bool micro = false) const;

private:
    std::vector<double> m_ours, m_floor, m_ratios;
};

double median(std::vector<double> values);

}  // namespace nr4::bench
