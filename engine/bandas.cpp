#include "engine/bandas.h"

#include <algorithm>
#include <cmath>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0; // Hz
    constexpr double kPi = 3.141592653589793;
    constexpr int kTerminosBessel = 39;       // enough for I0 of the window's beta in double precision

    // Modified Bessel function of the first kind, order 0, by its power series.
    double besselI0 (double x) noexcept
    {
        double suma = 1.0;
        double termino = 1.0; // (x/2)^k / k!
        for (int k = 1; k <= kTerminosBessel; ++k)
        {
            termino *= (x / 2.0) / k;
            suma += termino * termino;
        }
        return suma;
    }
} // namespace

void Bandas::prepara (double fsNueva)
{
    const double fs = (std::isfinite (fsNueva) && fsNueva > 0.0) ? fsNueva : kFsPorDefecto;
    mitad = std::max (1, static_cast<int> (std::floor (kMitadSeg * fs)));
    largo = 2 * mitad + 1;

    const double i0Beta = besselI0 (kBetaKaiser);
    for (int c = 0; c < 3; ++c)
    {
        const double wc = 2.0 * kPi * kCortes[c] / fs;
        std::vector<double>& h = coefs[c];
        h.assign (static_cast<size_t> (largo), 0.0);
        double suma = 0.0;
        for (int n = 0; n < largo; ++n)
        {
            const double d = n - mitad;
            const double sinc = d == 0.0 ? wc / kPi : std::sin (wc * d) / (kPi * d);
            const double r = d / mitad;
            const double ventana = besselI0 (kBetaKaiser * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
            h[static_cast<size_t> (n)] = sinc * ventana;
            suma += h[static_cast<size_t> (n)];
        }
        for (double& t : h)
            t /= suma;
    }

    historiaL.assign (static_cast<size_t> (2 * largo), 0.0);
    historiaR.assign (static_cast<size_t> (2 * largo), 0.0);
    limpia();
}

void Bandas::limpia() noexcept
{
    std::fill (historiaL.begin(), historiaL.end(), 0.0);
    std::fill (historiaR.begin(), historiaR.end(), 0.0);
    posL = posR = 0;
}

double Bandas::dot (const double* t, const double* v, int n) noexcept
{
    // Independent accumulators let the loop run in vector registers without reassociating the sum.
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        a0 += t[i] * v[i];
        a1 += t[i + 1] * v[i + 1];
        a2 += t[i + 2] * v[i + 2];
        a3 += t[i + 3] * v[i + 3];
        a4 += t[i + 4] * v[i + 4];
        a5 += t[i + 5] * v[i + 5];
        a6 += t[i + 6] * v[i + 6];
        a7 += t[i + 7] * v[i + 7];
    }
    for (; i < n; ++i)
        a0 += t[i] * v[i];
    return ((a0 + a4) + (a1 + a5)) + ((a2 + a6) + (a3 + a7));
}

double Bandas::procesa (int canal, double x, const double* g) noexcept
{
    double* h = canal == 0 ? historiaL.data() : historiaR.data();
    int& pos = canal == 0 ? posL : posR;

    // Writing each sample twice keeps the last `largo` samples contiguous, oldest first, from pos on.
    h[pos] = x;
    h[pos + largo] = x;
    pos = pos + 1 == largo ? 0 : pos + 1;
    const double* ventana = h + pos;

    double y = g[3] * ventana[mitad];
    const double d6000 = g[2] - g[3];
    const double d2000 = g[1] - g[2];
    const double d500 = g[0] - g[1];
    if (d6000 != 0.0)
        y += d6000 * dot (coefs[2].data(), ventana, largo);
    if (d2000 != 0.0)
        y += d2000 * dot (coefs[1].data(), ventana, largo);
    if (d500 != 0.0)
        y += d500 * dot (coefs[0].data(), ventana, largo);
    return y;
}
} // namespace ad
