#include "bench_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace nr4::bench {
namespace {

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

std::string ratioLine(const std::string& what, double ours, double floor, double goal)
{
    char buffer[256];
    const double ratio = floor > 0 ? ours / floor : 0;
    std::snprintf(buffer, sizeof buffer, "%-28s ours %8.3f s   plain %8.3f s   ratio %5.2f (goal at most %.1f): %s",
                  what.c_str(), ours, floor, ratio, goal, ratio <= goal ? "met" : "NOT MET");
    return buffer;
}

}  // namespace nr4::bench
