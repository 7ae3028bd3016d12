/*
 * Checks ad::decibeliosTrozo against ad::decibelios one value at a time, with values at or under
 * kMinimo reading as the kSuelo floor. It then checks that any split of the array into pieces, run
 * in place, gives the same values bit for bit.
 */
#include "engine/logaritmo.h"

#include "engine/ajustes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kMinimo = 1e-6;
constexpr double kSuelo = -120.0;
} // namespace

TEST (Logaritmo, ArraysReadAsDecibeliosWhateverTheirLengthAndCut)
{
    // Fixed seed; exponents from −8 to 1 spread the values from 1e-8 to 10, on both sides of the
    // floor.
    std::mt19937 gen (5);
    std::uniform_real_distribution<double> exponente (-8.0, 1.0);
    std::vector<double> x (40);
    for (double& v : x)
        v = std::pow (10.0, exponente (gen));
    // The floor and its edge, and what lies under it.
    x[3] = kMinimo;
    // The smallest double above kMinimo, the first value that gets a real logarithm.
    x[4] = std::nextafter (kMinimo, 1.0);
    x[9] = 0.0;
    x[10] = std::numeric_limits<double>::denorm_min();
    x[17] = 1.0;

    std::vector<double> unoAUno (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        ad::decibeliosTrozo (&x[i], &unoAUno[i], 1, kMinimo, kSuelo);
        // Only values strictly above kMinimo get a logarithm, so kMinimo itself reads as kSuelo.
        const double esperado = x[i] > kMinimo ? ad::decibelios (x[i]) : kSuelo;
        EXPECT_NEAR (unoAUno[i], esperado, 1e-12) << x[i];
    }
    EXPECT_EQ (unoAUno[3], kSuelo);
    EXPECT_EQ (unoAUno[9], kSuelo);
    EXPECT_EQ (unoAUno[17], 0.0);

    // Any cut, and in place, gives the same values bit for bit.
    for (int corte : { 1, 2, 3, 4, 5, 7, 8, 13, 40 })
    {
        std::vector<double> y = x;
        for (int i = 0; i < (int)x.size(); i += corte)
            ad::decibeliosTrozo (&y[(size_t)i], &y[(size_t)i], std::min (corte, (int)x.size() - i), kMinimo, kSuelo);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (y[i], unoAUno[i]) << "cut " << corte << " at " << i;
    }
}
