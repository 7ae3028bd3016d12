#include "engine/design.h"

#include <algorithm>
#include <cmath>

namespace fj
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kSlopePerSection = 12; // dB/octave of one second-order section

    struct Polos
    {
        double a1, a2;
    };

    // The analogue prototype's poles mapped exactly (z = e^(sT)), so the resonance does not warp near Nyquist.
    Polos polos (double zeta, double w) noexcept
    {
        const double decae = std::exp (-zeta * w);
        const double a2 = decae * decae;
        if (zeta <= 1.0)
            return { -2.0 * decae * std::cos (std::sqrt (1.0 - zeta * zeta) * w), a2 };
        return { -2.0 * decae * std::cosh (std::sqrt (zeta * zeta - 1.0) * w), a2 };
    }

    // The squared magnitude of a section reads (B0·φ0 + B1·φ1 + B2·φ2) / (A0·φ0 + A1·φ1 + A2·φ2);
    // this holds the φ weights at the centre frequency and the A terms of the poles.
    struct Ajuste
    {
        double phi0, phi1, phi2;
        double A0, A1, A2;

        Ajuste (const Polos& p, double w) noexcept
        {
            const double s = std::sin (0.5 * w);
            phi1 = s * s;
            phi0 = 1.0 - phi1;
            phi2 = 4.0 * phi0 * phi1;
            A0 = (1.0 + p.a1 + p.a2) * (1.0 + p.a1 + p.a2);
            A1 = (1.0 - p.a1 + p.a2) * (1.0 - p.a1 + p.a2);
            A2 = -4.0 * p.a2;
        }

        // B2 that makes the section's power at the centre equal to the prototype's.
        double b2Centro (double B0, double B1, double potenciaCentro) const noexcept
        {
            return ((A0 * phi0 + A1 * phi1 + A2 * phi2) * potenciaCentro - B0 * phi0 - B1 * phi1) / phi2;
        }
    };

    // The minimum-phase numerator whose squared magnitude has the terms B0, B1, B2.
    void numerador (double B0, double B1, double B2, const Polos& p, double* c) noexcept
    {
        const double r0 = std::sqrt (B0);
        const double r1 = std::sqrt (B1);
        const double W = 0.5 * (r0 + r1);
        const double d = W * W + B2;
        const double b0 = 0.5 * (W + (d > 0.0 ? std::sqrt (d) : 0.0));
        c[0] = b0;
        c[1] = 0.5 * (r0 - r1);
        c[2] = -B2 / (4.0 * b0);
        c[3] = p.a1;
        c[4] = p.a2;
    }

    void identidad (double* c) noexcept
    {
        c[0] = 1.0;
        c[1] = c[2] = c[3] = c[4] = 0.0;
    }
} // namespace

double frecuenciaValida (double freq, double fs) noexcept
{
    if (!std::isfinite (freq))
        freq = Band{}.freq;
    return std::clamp (freq, kMinFreq, kMaxFreqRatio * fs);
}

double qValida (double q) noexcept
{
    if (!std::isfinite (q))
        q = Band{}.q;
    return std::clamp (q, kMinQ, kMaxQ);
}

Biquads design (const Band& band, double fs) noexcept
{
    Biquads r;
    for (auto& seccion : r.s)
        identidad (seccion);
    r.count = 0;

    const bool esCorte = band.type == kLowCut || band.type == kHighCut;
    const bool esCampana = band.type == kBell && band.gainDb != 0.0 && std::isfinite (band.gainDb);
    if (!(fs > 0.0) || !std::isfinite (fs) || !(esCorte || esCampana))
        return r;

    const double f = frecuenciaValida (band.freq, fs);
    const double w = 2.0 * kPi * f / fs;
    const double u = fs / (2.0 * f); // Nyquist over the centre frequency
    const double uu = u * u;
    const double resta = (1.0 - uu) * (1.0 - uu);

    if (esCorte)
    {
        const int n = std::clamp (band.slope / kSlopePerSection, 1, kMaxSections);
        for (int k = 0; k < n; ++k)
        {
            const double zeta = std::sin ((2 * k + 1) * kPi / (4.0 * n));
            const double q = 1.0 / (2.0 * zeta);
            const double nyquist = resta + (u / q) * (u / q); // denominator of the prototype's power at Nyquist
            const Polos p = polos (zeta, w);
            const Ajuste a (p, w);
            double* c = r.s[k];
            if (band.type == kLowCut)
            {
                // Zeros pinned at DC; only the level at Nyquist is fitted.
                const double b0 = std::sqrt (a.A1 * uu * uu / nyquist) / 4.0;
                c[0] = b0;
                c[1] = -2.0 * b0;
                c[2] = b0;
                c[3] = p.a1;
                c[4] = p.a2;
            }
            else
            {
                const double B0 = a.A0;
                const double B1 = a.A1 / nyquist;
                numerador (B0, B1, a.b2Centro (B0, B1, q * q), p, c);
            }
        }
        r.count = n;
        return r;
    }

    // Designed as a boost; a cut is its exact inverse, so equal and opposite bells cancel.
    const double h = std::pow (10.0, std::abs (band.gainDb) / 40.0);
    const double qc = qValida (band.q);
    const Polos p = polos (1.0 / (2.0 * h * qc), w);
    const Ajuste a (p, w);
    const double B0 = a.A0;
    const double B1 = a.A1 * (resta + (h * u / qc) * (h * u / qc)) / (resta + (u / (h * qc)) * (u / (h * qc)));
    double* c = r.s[0];
    numerador (B0, B1, a.b2Centro (B0, B1, h * h * h * h), p, c);
    if (band.gainDb < 0.0)
    {
        const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        c[0] = 1.0 / b0;
        c[1] = a1 / b0;
        c[2] = a2 / b0;
        c[3] = b1 / b0;
        c[4] = b2 / b0;
    }
    r.count = 1;
    return r;
}
} // namespace fj
