#pragma once

#include <vector>

namespace ad
{
// Linear-phase four-band splitter: gives every band its own gain and sums them back, each band delayed by
// exactly firMitad() samples. Two histories (left, right) share one set of taps. Audio thread only,
// except prepara().
//
// The taps are symmetric, so each product folds the window onto itself first (half the multiplications),
// and the three products share one pass over the folded window.
class Bandas
{
public:
    static constexpr double kCortes[3] = { 500.0, 2000.0, 6000.0 }; // Hz
    static constexpr double kMitadSeg = 0.0032;                     // s, half length of the filters
    static constexpr double kBetaKaiser = 5.0;

    // Designs the taps and sizes the histories (the only allocation), then clears them.
    void prepara (double fs);

    void limpia() noexcept;

    // canal 0 runs the left history, 1 the right; g holds the four band gains, lows to highs.
    double procesa (int canal, double x, const double* g) noexcept;

    int firMitad() const noexcept { return mitad; }
    int firLargo() const noexcept { return largo; }

    // Low-pass taps at kCortes[corte], firLargo() of them.
    const double* taps (int corte) const noexcept { return coefs[corte].data(); }

    // Four-lane registers where the processor has them (the results are the same); false forces two lanes.
    void usaRegistrosAnchos (bool si) noexcept { anchos = si && hayAvx(); }
    static bool hayAvx() noexcept;

    // Plain dot product of n taps with a contiguous window.
    static double dot (const double* taps, const double* ventana, int n) noexcept;

private:
    bool anchos = hayAvx();
    int mitad = 1;
    int largo = 3;
    std::vector<double> coefs[3];             // taps500, taps2000, taps6000
    std::vector<double> historiaL, historiaR; // 2 * largo each: every sample written twice, oldest first
    std::vector<double> inversaL, inversaR;   // the same samples newest first, for the symmetric fold
    int posL = 0, posR = 0;                   // write positions of the histories
    int invL = 0, invR = 0;                   // write positions of the reversed histories
};
} // namespace ad
