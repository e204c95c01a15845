/*
 * Reduces benchmark samples to single figures, sorting only a copy so the caller's order survives.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace QelvanBench {

// The p-th percentile (0..100) by the nearest rank; 0 for no samples.
inline double percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(p / 100.0 * samples.size()));
    // For p = 0 the rank is 0; the clamp lifts it to 1 so the subtraction cannot wrap.
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

// An even count gives the lower middle sample, not an average: of 4, the second.
inline double median(const std::vector<double> &samples) {
    return percentile(samples, 50);
}

inline double mean(const std::vector<double> &samples) {
    if (samples.empty())
        return 0;
    return std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
}

} // namespace QelvanBench
