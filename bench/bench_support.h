#pragma once

#include <chrono>
#include <string>

namespace nr4::bench {

// Peak resident memory of the process so far, in kilobytes (0 where unknown).
long peakResidentKb();
long currentResidentKb();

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

}  // namespace nr4::bench
