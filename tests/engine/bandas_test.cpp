/*
 * Tests ad::Bandas, which splits a signal into four bands with three linear-phase FIR low-passes
 * at the kCortes frequencies and mixes them with four gains, as g3 times the input delayed by the
 * half length plus the sum over c of (g[c] − g[c+1]) times low-pass c. The tests check the tap
 * design against a Kaiser-windowed sinc, exactness and linearity of the mix, band selectivity, and
 * that skipped products, register widths, the two channels, limpia and piece-wise processing
 * (carga, mezcla, mezclaTrozo) all give the plain sums. Each Bandas must be prepared with prepara
 * before use, and tests call limpia between runs because the history carries over.
 */
#include "engine/bandas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// n uniform samples in [-1, 1), the same for the same seed.
std::vector<double> ruido (int n, unsigned semilla)
{
    std::mt19937 gen (semilla);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> x (static_cast<size_t> (n));
    for (double& v : x)
        v = u (gen);
    return x;
}

std::vector<double> tono (double fs, double hz, int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = std::sin (2.0 * kPi * hz * i / fs);
    return x;
}

// Runs each sample through procesa with fixed gains; the filter history persists between calls.
std::vector<double> pasa (ad::Bandas& b, const std::vector<double>& x, const double* g, int canal = 0)
{
    std::vector<double> y;
    y.reserve (x.size());
    for (double v : x)
        y.push_back (b.procesa (canal, v, g));
    return y;
}

// RMS from desde to the end, so the start, where the history is still filling, can be left out.
double rms (const std::vector<double>& x, size_t desde)
{
    double s = 0.0;
    for (size_t i = desde; i < x.size(); ++i)
        s += x[i] * x[i];
    return std::sqrt (s / static_cast<double> (x.size() - desde));
}

// Zero-phase response at hz of a symmetric filter of 2m + 1 taps.
double respuesta (const double* h, int m, double hz, double fs)
{
    double a = 0.0;
    for (int n = 0; n <= 2 * m; ++n)
        a += h[n] * std::cos (2.0 * kPi * hz / fs * (n - m));
    return a;
}

// All gains 1: every band passes.
const double kUno[4] = { 1.0, 1.0, 1.0, 1.0 };
// Each row passes one band only.
const double kUnaBanda[4][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
} // namespace

TEST (Bandas, HalfLengthIs3Point2MsRoundedDown)
{
    const struct
    {
        double fs;
        int mitad;
    } casos[] = { { 44100.0, 141 }, { 48000.0, 153 }, { 96000.0, 307 }, { 100.0, 1 } };
    for (const auto& c : casos)
    {
        ad::Bandas b;
        b.prepara (c.fs);
        EXPECT_EQ (b.firMitad(), c.mitad) << c.fs;
        EXPECT_EQ (b.firLargo(), 2 * c.mitad + 1) << c.fs;
    }
}

TEST (Bandas, TapsAreAKaiserWindowedSincWithUnitDcGain)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        ad::Bandas b;
        b.prepara (fs);
        const int m = b.firMitad();
        for (int c = 0; c < 3; ++c)
        {
            const double* h = b.taps (c);
            const double wc = 2.0 * kPi * ad::Bandas::kCortes[c] / fs;
            std::vector<double> esperado (static_cast<size_t> (2 * m + 1));
            double suma = 0.0, sumaTaps = 0.0;
            for (int n = 0; n <= 2 * m; ++n)
            {
                const double d = n - m;
                // At the centre the sinc takes its limit, wc/π.
                const double sinc = n == m ? wc / kPi : std::sin (wc * d) / (kPi * d);
                const double w =
                    std::cyl_bessel_i (0.0, 5.0 * std::sqrt (1.0 - (d / m) * (d / m))) / std::cyl_bessel_i (0.0, 5.0);
                esperado[static_cast<size_t> (n)] = sinc * w;
                suma += sinc * w;
                sumaTaps += h[n];
            }
            // Dividing by the sum makes the DC gain exactly 1.
            EXPECT_NEAR (sumaTaps, 1.0, 1e-13) << fs << " " << c;
            for (int n = 0; n <= 2 * m; ++n)
            {
                EXPECT_NEAR (h[n], esperado[static_cast<size_t> (n)] / suma, 1e-14) << fs << " " << c << " " << n;
                EXPECT_EQ (h[n], h[2 * m - n]) << "linear phase needs symmetric taps";
            }
        }
    }
}

TEST (Bandas, EqualGainsReturnTheInputDelayedExactly)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        ad::Bandas b;
        b.prepara (fs);
        const int m = b.firMitad();
        // With equal gains every difference term is zero, leaving c times the input delayed m
        // samples, exact to the bit, with zeros for the first m outputs; c = 0 gives silence.
        for (double c : { 1.0, 0.25, 0.0 })
        {
            b.limpia();
            const double g[4] = { c, c, c, c };
            const std::vector<double> x = ruido (2000, 3);
            const std::vector<double> y = pasa (b, x, g);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (y[i], i < static_cast<size_t> (m) ? 0.0 : c * x[i - static_cast<size_t> (m)])
                    << fs << " " << c << " " << i;
        }
    }
}

TEST (Bandas, TheFourBandsSumBackToTheDelayedInput)
{
    ad::Bandas b;
    b.prepara (48000.0);
    const std::vector<double> x = ruido (3000, 5);
    const std::vector<double> todo = pasa (b, x, kUno);

    std::vector<std::vector<double>> banda;
    for (const auto& g : kUnaBanda)
    {
        b.limpia();
        banda.push_back (pasa (b, x, g));
    }

    // Any gains weigh the same four bands: the output is linear in the gains.
    const double g[4] = { 1.3, 0.7, 0.25, 0.05 };
    b.limpia();
    const std::vector<double> mezcla = pasa (b, x, g);

    for (size_t i = 0; i < x.size(); ++i)
    {
        double suma = 0.0, pesada = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            suma += banda[static_cast<size_t> (k)][i];
            pesada += g[k] * banda[static_cast<size_t> (k)][i];
        }
        // The four single-band outputs add up to the all-ones output, and any gains weigh them
        // linearly.
        ASSERT_NEAR (suma, todo[i], 1e-13) << i;
        ASSERT_NEAR (mezcla[i], pesada, 1e-13) << i;
    }
}

TEST (Bandas, EachBandPassesItsOwnRangeAndRejectsTheOthers)
{
    const double fs = 48000.0;
    const struct
    {
        double hz;
        int banda;
    } casos[] = { { 100.0, 0 }, { 1000.0, 1 }, { 4000.0, 2 }, { 10000.0, 3 } };

    // 19200 samples after the settling are whole periods of every tone.
    const size_t desde = 4800;
    ad::Bandas b;
    b.prepara (fs);
    const int m = b.firMitad();
    for (const auto& c : casos)
    {
        const std::vector<double> x = tono (fs, c.hz, 24000);
        const double entrada = rms (x, 0);
        for (int k = 0; k < 4; ++k)
        {
            b.limpia();
            const double ganancia = rms (pasa (b, x, kUnaBanda[k]), desde) / entrada;

            // The band responses are differences of the low-passes around it.
            const double alta = k == 0 ? 0.0 : respuesta (b.taps (k - 1), m, c.hz, fs);
            const double baja = k == 3 ? 1.0 : respuesta (b.taps (k), m, c.hz, fs);
            EXPECT_NEAR (ganancia, std::fabs (baja - alta), 1e-6) << c.hz << " Hz, band " << k;

            const double db = 20.0 * std::log10 (ganancia);
            if (k == c.banda)
                EXPECT_NEAR (db, 0.0, 0.05) << c.hz << " Hz, band " << k;
            else
                EXPECT_LT (db, -40.0) << c.hz << " Hz, band " << k;
        }
    }
}

TEST (Bandas, SkippedProductsGiveWhatComputingThemWouldGive)
{
    // Several sets have equal neighbours, so the cuts whose difference is zero are skipped.
    const double conjuntos[][4] = {
        { 1.0, 0.7, 0.4, 0.1 }, { 1.0, 1.0, 0.4, 0.1 }, { 1.0, 0.7, 0.7, 0.1 }, { 1.0, 0.7, 0.4, 0.4 },
        { 0.3, 0.3, 0.3, 0.9 }, { 0.2, 0.5, 0.5, 0.5 }, { 0.6, 0.6, 0.1, 0.1 }, { 0.8, 0.8, 0.8, 0.8 },
    };
    ad::Bandas b;
    b.prepara (48000.0);
    const int m = b.firMitad();
    const int largo = 2 * m + 1;
    const std::vector<double> x = ruido (1500, 9);

    for (const auto& g : conjuntos)
    {
        b.limpia();
        // largo zeros then the input: the window for sample i ends at x[i], and ventana[m] is x
        // delayed m samples.
        std::vector<double> historia (static_cast<size_t> (x.size()) + static_cast<size_t> (largo), 0.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            historia[i + static_cast<size_t> (largo)] = x[i];
            const double* ventana = historia.data() + i + 1;
            // The taps are symmetric, so applying them in either direction to the window gives the
            // same sum.
            const double p6000 = ad::Bandas::dot (b.taps (2), ventana, largo);
            const double p2000 = ad::Bandas::dot (b.taps (1), ventana, largo);
            const double p500 = ad::Bandas::dot (b.taps (0), ventana, largo);
            const double esperado =
                g[3] * ventana[m] + (g[2] - g[3]) * p6000 + (g[1] - g[2]) * p2000 + (g[0] - g[1]) * p500;
            ASSERT_NEAR (b.procesa (0, x[i], g), esperado, 1e-13) << i;
        }
    }
}

TEST (Bandas, WideRegistersGiveTheSameResultsBitForBit)
{
    if (!ad::Bandas::hayRegistrosAnchos())
        GTEST_SKIP() << "this processor has no eight-lane registers";

    const double conjuntos[][4] = { { 1.0, 0.7, 0.4, 0.1 }, { 1.0, 1.0, 0.4, 0.1 }, { 0.2, 0.5, 0.5, 0.9 } };
    // Lengths 205, 283, 321 and 615 leave 5, 3, 1 and 7 over eight lanes, every odd remainder.
    for (double fs : { 32000.0, 44100.0, 50000.0, 96000.0 }) // half lengths 102, 141, 160, 307: every tail length
    {
        ad::Bandas ancho, estrecho;
        ancho.prepara (fs);
        estrecho.prepara (fs);
        ancho.usaRegistrosAnchos (true);
        estrecho.usaRegistrosAnchos (false);
        const std::vector<double> x = ruido (2000, 21);
        for (const auto& g : conjuntos)
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (ancho.procesa (0, x[i], g), estrecho.procesa (0, x[i], g)) << fs << " at " << i;
    }
}

TEST (Bandas, LeftAndRightKeepTheirOwnHistories)
{
    ad::Bandas estereo, soloL, soloR;
    for (auto* b : { &estereo, &soloL, &soloR })
        b->prepara (48000.0);
    const double g[4] = { 1.0, 0.5, 0.2, 0.05 };
    const std::vector<double> l = ruido (1000, 1), r = ruido (1000, 2);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (estereo.procesa (0, l[i], g), soloL.procesa (0, l[i], g)) << i;
        // Channel 1 of the stereo instance matches a separate instance's channel 0, so the two
        // histories never mix.
        ASSERT_EQ (estereo.procesa (1, r[i], g), soloR.procesa (0, r[i], g)) << i;
    }
}

TEST (Bandas, LimpiaForgetsEverythingHeard)
{
    ad::Bandas usada, nueva;
    usada.prepara (48000.0);
    nueva.prepara (48000.0);
    const double g[4] = { 1.0, 0.5, 0.2, 0.05 };
    pasa (usada, ruido (700, 4), g, 0);
    pasa (usada, ruido (700, 5), g, 1);
    // After limpia, the used instance gives the same outputs as a fresh one on both channels.
    usada.limpia();
    const std::vector<double> x = ruido (700, 6);
    for (int canal : { 0, 1 })
        for (double v : x)
            ASSERT_EQ (usada.procesa (canal, v, g), nueva.procesa (canal, v, g));
}

TEST (Bandas, DotIsThePlainSumOfProducts)
{
    const std::vector<double> t = ruido (311, 7), v = ruido (311, 8);
    // Counts around eight and the half lengths cover every remainder; n = 0 is the empty sum, 0.
    for (int n : { 0, 1, 7, 8, 9, 153, 307, 311 })
    {
        long double esperado = 0.0L;
        for (int i = 0; i < n; ++i)
            esperado += static_cast<long double> (t[static_cast<size_t> (i)]) * v[static_cast<size_t> (i)];
        EXPECT_NEAR (ad::Bandas::dot (t.data(), v.data(), n), static_cast<double> (esperado), 1e-13) << n;
    }
}

TEST (Bandas, PiecesAgreeWithTheDirectSumsAtEveryRateAndRegisterWidth)
{
    // Random piece sizes and random gains per sample, sample by sample and a piece at a time, against the plain
    // gain-weighted dot products, within 1e-9 of full scale.
    enum Ancho
    {
        dos,
        cuatro,
        elMasAncho
    };
    std::mt19937 gen (31);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::uniform_int_distribution<int> tamanos (1, ad::Bandas::kTrozo);
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (Ancho ancho : { dos, cuatro, elMasAncho })
        {
            ad::Bandas b;
            b.prepara (fs);
            // dos takes two lanes; cuatro and elMasAncho choose between the narrower and the wider
            // registers.
            if (ancho == dos)
                b.usaDosCarriles();
            else
                b.usaRegistrosAnchos (ancho == elMasAncho);
            const int largo = b.firLargo(), m = b.firMitad();
            const std::vector<double> x = ruido (4000, 41);
            std::vector<double> historia (x.size() + static_cast<size_t> (largo), 0.0);
            // Reference history as above: largo zeros, then the whole input.
            std::copy (x.begin(), x.end(), historia.begin() + largo);
            double peor = 0.0;
            for (size_t i = 0; i < x.size();)
            {
                // The last piece can be shorter than the drawn size.
                const int n = std::min (tamanos (gen), static_cast<int> (x.size() - i));
                // Loads n samples of channel 0 once; mezcla and then mezclaTrozo both mix from
                // this same loaded piece.
                b.carga (0, x.data() + i, n);
                for (int j = 0; j < n; ++j)
                {
                    double g[4];
                    for (double& v : g)
                        v = u (gen) < 0.2 ? 0.5 : u (gen); // some equal neighbours, so skipped products run too
                    const double* ventana = historia.data() + i + static_cast<size_t> (j) + 1;
                    double esperado = g[3] * ventana[m];
                    for (int c = 0; c < 3; ++c)
                        esperado += (g[c] - g[c + 1]) * ad::Bandas::dot (b.taps (c), ventana, largo);
                    peor = std::max (peor, std::fabs (b.mezcla (0, j, g) - esperado));
                }

                // The whole piece at once, with cuts whose neighbouring gains stay equal all through it: those cuts
                // are not filtered.
                double ganancias[4][ad::Bandas::kTrozo];
                for (int j = 0; j < n; ++j)
                    for (auto& banda : ganancias)
                        banda[j] = u (gen);
                for (int c = 0; c < 3; ++c)
                    if (u (gen) < 0.4)
                        std::copy_n (ganancias[c + 1], n, ganancias[c]);
                const double* const g[4] = { ganancias[0], ganancias[1], ganancias[2], ganancias[3] };
                double y[ad::Bandas::kTrozo];
                b.mezclaTrozo (0, g, y);
                for (int j = 0; j < n; ++j)
                {
                    const double* ventana = historia.data() + i + static_cast<size_t> (j) + 1;
                    double esperado = g[3][j] * ventana[m];
                    for (int c = 0; c < 3; ++c)
                        esperado += (g[c][j] - g[c + 1][j]) * ad::Bandas::dot (b.taps (c), ventana, largo);
                    peor = std::max (peor, std::fabs (y[j] - esperado));
                }
                i += static_cast<size_t> (n);
            }
            EXPECT_LT (peor, 1e-9) << fs << " Hz, width " << ancho;
        }
}
