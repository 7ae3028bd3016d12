/*
 * Checks `fj::design`, which turns an EQ band (low cut, high cut or bell) into a `fj::Biquads` of
 * up to `kMaxSections` second-order sections. Unused sections stay at the identity. Each test
 * evaluates the cascade on the unit circle and compares it with an analogue reference: Butterworth
 * power responses for the cuts and the peaking prototype for bells. It also maps section poles
 * back to Q and frequency. Further tests cover exact inversion between opposite bells, the
 * rejection of flat or unknown bands, clamping of frequency and Q, and the number of sections for
 * each slope.
 */
#include "engine/design.h"

#include "bandas_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using bandasEq::campana;
using bandasEq::corte;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 48000.0; // Hz

using Complejo = std::complex<double>;

// The cascade of all four sections at one frequency; unused sections must be the identity for this to hold.
Complejo respuesta (const fj::Biquads& bq, double hz, double fs)
{
    // z1 is z^-1 at this frequency. Each section is read as (b0 + b1·z^-1 + b2·z^-2) / (1 +
    // a1·z^-1 + a2·z^-2) from coefficients {b0, b1, b2, a1, a2}, so an identity section {1, 0, 0,
    // 0, 0} multiplies the product by exactly 1.
    const Complejo z1 = std::polar (1.0, -2.0 * kPi * hz / fs);
    Complejo h = 1.0;
    for (const auto& c : bq.s)
        h *= (c[0] + c[1] * z1 + c[2] * z1 * z1) / (1.0 + c[3] * z1 + c[4] * z1 * z1);
    return h;
}

double respuestaDb (const fj::Biquads& bq, double hz, double fs = kFs)
{
    return 20.0 * std::log10 (std::abs (respuesta (bq, hz, fs)));
}

// Butterworth power responses of the given order.
double butterworthPasaAltosDb (double hz, double fc, int orden)
{
    // The power response is p / (1 + p) with p = (f/fc)^(2n). At fc, p = 1 and the result is -3.01
    // dB. For n = 4, one octave lower gives p = 1/256 and about -24.1 dB.
    const double p = std::pow (hz / fc, 2 * orden);
    return 10.0 * std::log10 (p / (1.0 + p));
}

double butterworthPasaBajosDb (double hz, double fc, int orden)
{
    return -10.0 * std::log10 (1.0 + std::pow (hz / fc, 2 * orden));
}

// The analogue peaking prototype (s² + s·√G/Q + 1) / (s² + s/(√G·Q) + 1) with G the linear gain.
double campanaAnalogicaDb (double hz, double fc, double db, double q)
{
    // 10^(db/40) is √G. At w = 1 the real parts vanish and the ratio becomes (√G)² / (1/√G)² = G²,
    // so the centre reads exactly `db`.
    const double raizG = std::pow (10.0, db / 40.0);
    const double w = hz / fc;
    const double real = (1.0 - w * w) * (1.0 - w * w);
    const double arriba = real + (w * raizG / q) * (w * raizG / q);
    const double abajo = real + (w / (raizG * q)) * (w / (raizG * q));
    return 10.0 * std::log10 (arriba / abajo);
}

struct Polo
{
    double q;
    double hz;
};

// Maps a section's complex pole pair back to the s-plane (z = e^(sT)).
Polo poloDe (const double* c, double fs)
{
    // With a complex pole pair r·e^(±jθ), a2 = r² and a1 = -2r·cosθ. The code recovers r and θ
    // from these and sets σ = -ln r. That gives the s-plane pole times T, so wn is in radians per
    // sample, Q = wn / 2σ and the frequency is wn·fs / 2π. This holds only for sections with
    // complex poles.
    const double radio = std::sqrt (c[4]);
    const double angulo = std::acos (-c[3] / (2.0 * radio));
    const double sigma = -std::log (radio);
    const double wn = std::hypot (sigma, angulo);
    return { wn / (2.0 * sigma), wn * fs / (2.0 * kPi) };
}

bool esIdentidad (const double* c) { return c[0] == 1.0 && c[1] == 0.0 && c[2] == 0.0 && c[3] == 0.0 && c[4] == 0.0; }
} // namespace

TEST (Design, LowCutAt24DbPerOctaveIsAFourthOrderButterworth)
{
    const fj::Biquads bq = fj::design (corte (fj::kLowCut, 80.0, 24), kFs);
    ASSERT_EQ (bq.count, 2);

    // -3.01 dB at 80 Hz, about -24.1 dB at 40 Hz and -48.2 dB at 20 Hz.
    for (double hz : { 80.0, 40.0, 20.0, 160.0, 1000.0 })
        EXPECT_NEAR (respuestaDb (bq, hz), butterworthPasaAltosDb (hz, 80.0, 4), 0.01) << hz << " Hz";

    // These are the two Q values of a fourth-order Butterworth, 1/(2cos(3π/8)) and 1/(2cos(π/8)).
    // The higher-Q pair is expected in section 0.
    const double qs[] = { 1.3066, 0.5412 };
    for (int k = 0; k < 2; ++k)
    {
        const Polo p = poloDe (bq.s[k], kFs);
        EXPECT_NEAR (p.q, qs[k], 1e-4);
        EXPECT_NEAR (p.hz, 80.0, 1e-6);
    }
    EXPECT_TRUE (esIdentidad (bq.s[2]));
    EXPECT_TRUE (esIdentidad (bq.s[3]));
}

TEST (Design, HighCutReadsMinus3DbAtItsFrequencyAndMatchesTheButterworthAtNyquist)
{
    const fj::Biquads bq = fj::design (corte (fj::kHighCut, 12000.0, 24), kFs);
    ASSERT_EQ (bq.count, 2);

    // -10·log10 2 is the -3.01 dB point. At Nyquist (24 kHz), (24000/12000)^8 = 256, so the
    // cascade must read -10·log10 257, about -24.1 dB, like the analogue filter.
    EXPECT_NEAR (respuestaDb (bq, 12000.0), -10.0 * std::log10 (2.0), 0.01);
    EXPECT_NEAR (respuestaDb (bq, 0.5 * kFs), butterworthPasaBajosDb (0.5 * kFs, 12000.0, 4), 0.01);
    EXPECT_NEAR (respuestaDb (bq, 100.0), 0.0, 0.01);

    const double qs[] = { 1.3066, 0.5412 };
    for (int k = 0; k < 2; ++k)
    {
        const Polo p = poloDe (bq.s[k], kFs);
        EXPECT_NEAR (p.q, qs[k], 1e-4);
        EXPECT_NEAR (p.hz, 12000.0, 1e-6);
    }
}

TEST (Design, BellReachesItsGainAtTheCentreAndFollowsThePrototypeAnOctaveAway)
{
    for (double db : { 6.0, -6.0 })
    {
        const fj::Biquads bq = fj::design (campana (1000.0, db, 1.0), kFs);
        ASSERT_EQ (bq.count, 1);
        EXPECT_NEAR (respuestaDb (bq, 1000.0), db, 1e-6);
        // About +-1.9 dB an octave either side.
        for (double hz : { 500.0, 2000.0 })
            EXPECT_NEAR (respuestaDb (bq, hz), campanaAnalogicaDb (hz, 1000.0, db, 1.0), 0.02) << db << " dB, " << hz;
    }
}

// A cut by the same dB, frequency and Q must invert the boost. The product of the two is compared
// with 1 in 5 % steps from 10 Hz to Nyquist, including extreme Q (0.3 and 40) and bands near both
// ends of the spectrum.
TEST (Design, OppositeBellsMultiplyToUnityAtEveryFrequency)
{
    const struct
    {
        double hz, db, q;
    } casos[] = { { 1000.0, 6.0, 1.0 }, { 40.0, 12.0, 0.3 }, { 15000.0, 3.0, 8.0 }, { 5000.0, 18.0, 40.0 } };

    for (const auto& c : casos)
    {
        const fj::Biquads sube = fj::design (campana (c.hz, c.db, c.q), kFs);
        const fj::Biquads baja = fj::design (campana (c.hz, -c.db, c.q), kFs);
        double peor = 0.0;
        for (double hz = 10.0; hz < 0.5 * kFs; hz *= 1.05)
            peor = std::max (peor, std::abs (respuesta (sube, hz, kFs) * respuesta (baja, hz, kFs) - 1.0));
        EXPECT_LT (peor, 1e-9) << c.hz << " Hz " << c.db << " dB";
    }
}

// A 0 dB bell, a NaN gain and out-of-range types (3 and -1) must each give zero sections, with
// every slot left at the identity.
TEST (Design, FlatBellsAndUnknownTypesDesignToNothing)
{
    fj::Band desconocido = corte (3, 1000.0, 24);
    fj::Band negativo = corte (-1, 1000.0, 24);
    const fj::Band casos[] = { campana (1000.0, 0.0, 1.0),
                               campana (1000.0, std::numeric_limits<double>::quiet_NaN(), 1.0), desconocido, negativo };

    for (const auto& b : casos)
    {
        const fj::Biquads bq = fj::design (b, kFs);
        EXPECT_EQ (bq.count, 0) << "type " << b.type;
        for (const auto& s : bq.s)
            EXPECT_TRUE (esIdentidad (s));
    }
}

// Each requested band must design to exactly the coefficients of its clamped equivalent. At 32
// kHz, 20 kHz clamps to 15680 Hz (0.49·fs). A 0.2 Hz cut rises to 1 Hz, and Q is held within [0.1,
// 40].
TEST (Design, ClampsFrequencyAndQIntoTheDesignableRange)
{
    const struct
    {
        fj::Band pedida;
        fj::Band equivalente;
        double fs;
    } casos[] = {
        { corte (fj::kLowCut, 20000.0, 24), corte (fj::kLowCut, 15680.0, 24), 32000.0 },
        { corte (fj::kHighCut, 20000.0, 48), corte (fj::kHighCut, 15680.0, 48), 32000.0 },
        { campana (20000.0, 6.0, 1.0), campana (15680.0, 6.0, 1.0), 32000.0 },
        { corte (fj::kLowCut, 0.2, 12), corte (fj::kLowCut, 1.0, 12), kFs },
        { campana (1000.0, 6.0, 100.0), campana (1000.0, 6.0, 40.0), kFs },
        { campana (1000.0, -6.0, 0.01), campana (1000.0, -6.0, 0.1), kFs },
    };

    for (const auto& c : casos)
    {
        const fj::Biquads a = fj::design (c.pedida, c.fs);
        const fj::Biquads b = fj::design (c.equivalente, c.fs);
        ASSERT_EQ (a.count, b.count);
        for (int k = 0; k < fj::kMaxSections; ++k)
            for (int j = 0; j < 5; ++j)
                EXPECT_DOUBLE_EQ (a.s[k][j], b.s[k][j]) << c.pedida.freq << " Hz, Q " << c.pedida.q;
    }
}

// Each 12 dB/oct adds one section and 6 dB/oct still takes one. The count is capped at 4, so 96
// dB/oct gives the same count as 48. The slots past `count` must stay at the identity.
TEST (Design, SectionCountFollowsTheSlope)
{
    const struct
    {
        int slope;
        int secciones;
    } casos[] = { { 6, 1 }, { 12, 1 }, { 24, 2 }, { 36, 3 }, { 48, 4 }, { 96, 4 } };

    for (int type : { fj::kLowCut, fj::kHighCut })
        for (const auto& c : casos)
        {
            const fj::Biquads bq = fj::design (corte (type, 1000.0, c.slope), kFs);
            EXPECT_EQ (bq.count, c.secciones) << "type " << type << ", " << c.slope << " dB/oct";
            for (int k = bq.count; k < fj::kMaxSections; ++k)
                EXPECT_TRUE (esIdentidad (bq.s[k]));
        }
}
