/*
 * Measures memory and judges timings for the benchmarks. Memory figures are read from the
 * process's own status file under /proc, and the peak is restarted by writing to a second file
 * there. Timings of a program and its baseline become ratios, and a text line says whether the
 * ratio meets its goal; Pairs collects runs through add, and line then sums them up by minimum and
 * median.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace nr4::bench {
namespace {

// The field is matched at the start of a line and includes its colon: from "VmRSS:   5120 kB" the
// rest is parsed and 5120 returned.
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            std::istringstream s(line.substr(std::string(field).size()));
            long kb = 0;
            s >> kb;
            return kb;
        }
    }
    return 0;
}

}  // namespace

long peakResidentKb() { return statusKb("VmHWM:"); }
long currentResidentKb() { return statusKb("VmRSS:"); }

bool resetPeakResident()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    // Pushes the buffered byte out now, so that a refused write shows in the stream state returned
    // below.
    out.flush();
    return static_cast<bool>(out);
}

std::string ratioLine(const std::string& what, double ours, double floor, double goal)
{
    char buffer[256];
    const double ratio = floor > 0 ? ours / floor : 0;
    std::snprintf(buffer, sizeof buffer, "%-28s ours %8.3f s   plain %8.3f s   ratio %5.2f (goal at most %.1f): %s",
                  what.c_str(), ours, floor, ratio, goal, ratio <= goal ? "met" : "NOT MET");
    return buffer;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Four values 1, 2, 3, 4 give mid 2 and the mean of 2 and 3, which is 2.5.
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void Pairs::add(double ours, double floor)
{
    m_ours.push_back(ours);
    m_floor.push_back(floor);
    m_ratios.push_back(floor > 0 ? ours / floor : 0);
}

std::string Pairs::line(const std::string& what, const std::string& baseline, double goal, bool micro) const
{
    if (m_ratios.empty())
        return what + ": no pairs";
    const double ratio = median(m_ratios);
    const double scale = micro ? 1e6 : 1;
    const char* unit = micro ? "us" : "s";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "%-30s ours min %9.3f med %9.3f %s   %s min %9.3f med %9.3f %s   ratio min %5.2f med %5.2f "
                  "(goal at most %.1f): %s",
                  what.c_str(), scale * *std::min_element(m_ours.begin(), m_ours.end()), scale * median(m_ours), unit,
                  baseline.c_str(), scale * *std::min_element(m_floor.begin(), m_floor.end()), scale * median(m_floor),
                  unit, *std::min_element(m_ratios.begin(), m_ratios.end()), ratio, goal,
                  ratio <= goal ? "met" : "NOT MET");
    return buffer;
}

}  // namespace nr4::bench
