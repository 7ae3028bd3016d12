#pragma once

#include <cmath>
#include <vector>

// Signal pieces shared by the engine tests.
namespace senales
{
inline std::vector<double> silencio (double segundos, double fs = 48000.0)
{
    return std::vector<double> (static_cast<size_t> (std::lround (segundos * fs)), 0.0);
}

// One signal after the other.
inline std::vector<double> operator+ (std::vector<double> a, const std::vector<double>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace senales
