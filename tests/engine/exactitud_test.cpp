// The fast paths (the splitter's block sums, the decay's ratio steps, the cached logarithms and factors, the
// whole-block ring writes, the drum modes' pieces with and without the output stages) against the plain formulas, in
// every mode, at three rates, over random settings and random host block sizes. Full scale is 1; the tolerance is 1e-9
// of it.
#include "engine/motor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr double kTolerancia = 1e-9; // of full scale
constexpr double kPi = 3.14159265358979323846;
constexpr int kBloqueMax = 512;

// Stereo drum-like material: decaying hits of mixed tones every 150 ms over a little noise, then quiet.
void material (double fs, unsigned semilla, std::vector<double>& L, std::vector<double>& R)
{
    const int n = (int)(1.2 * fs);
    std::mt19937 gen (semilla);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    L.assign ((size_t)n, 0.0);
    R.assign ((size_t)n, 0.0);
    const int periodo = (int)(0.15 * fs);
    for (int i = 0; i < n; ++i)
    {
        const double t = (i % periodo) / fs;
        const double cae = i < (int)(0.9 * fs) ? std::exp (-t / 0.04) : 0.0;
        const double golpe = 0.6 * std::sin (2 * kPi * 70 * t) + 0.2 * std::sin (2 * kPi * 1500 * t) +
                             0.1 * std::sin (2 * kPi * 7000 * t);
        L[(size_t)i] = cae * golpe + 0.003 * u (gen);
        R[(size_t)i] = 0.8 * cae * golpe + 0.003 * u (gen);
    }
}

struct Corrida
{
    std::vector<double> L, R;
    std::vector<std::array<double, 4>> bandas; // per sample, with one-sample blocks
    std::vector<double> gananciaDb;
    int look = 0, lookBandas = 0;
};

// Runs the engine with the block sizes that tamano() gives; one-sample blocks also record the gains.
template <typename Tamano>
Corrida corre (const ad::MotorAjustes& a, double fs, std::vector<double> L, std::vector<double> R, Tamano tamano)
{
    ad::Motor m;
    m.ajustes = a;
    m.prepara (fs, kBloqueMax);
    m.ponEq (ad::EqAjustes::de (a));
    m.aplicaAjustes();
    Corrida c;
    c.look = m.lookEnUso;
    c.lookBandas = m.lookBandas;
    for (size_t i = 0; i < L.size();)
    {
        const int n = std::min ((int)(L.size() - i), tamano());
        m.bloque (L.data() + i, R.data() + i, false, nullptr, nullptr, n);
        if (n == 1)
        {
            c.bandas.push_back ({ m.gananciasBanda[0], m.gananciasBanda[1], m.gananciasBanda[2], m.gananciasBanda[3] });
            c.gananciaDb.push_back (m.gananciaDbAhora);
        }
        i += (size_t)n;
    }
    c.L = std::move (L);
    c.R = std::move (R);
    return c;
}

// The splitter by its plain formula: the gain-weighted dot products of the taps with the delayed input.
double divisor (const ad::Bandas& b, const std::vector<double>& x, int i, int retardo, const std::array<double, 4>& g)
{
    const int largo = b.firLargo(), mitad = b.firMitad();
    std::vector<double> ventana ((size_t)largo, 0.0);
    for (int k = 0; k < largo; ++k)
    {
        const int j = i - retardo - (largo - 1) + k;
        ventana[(size_t)k] = j >= 0 ? x[(size_t)j] : 0.0;
    }
    double y = g[3] * ventana[(size_t)mitad];
    const double d[3] = { g[0] - g[1], g[1] - g[2], g[2] - g[3] };
    for (int c = 0; c < 3; ++c)
        y += d[c] * ad::Bandas::dot (b.taps (c), ventana.data(), largo);
    return y;
}

struct Caso
{
    int modo;
    double fs;
    bool eq;
    int detector = -1;   // GENERAL's detector; -1: a random one
    double mezcla = 1.0; // under 1 the output stages run, sample by sample
};
} // namespace

TEST (Exactitud, FastPathsAgreeWithThePlainFormulasInEveryModeAndRate)
{
    const Caso casos[] = {
        { ad::Kick, 44100.0, false },
        { ad::Kick, 48000.0, false },
        { ad::Kick, 96000.0, false },
        { ad::Snare, 44100.0, true },
        { ad::Snare, 48000.0, true },
        { ad::Snare, 96000.0, true },
        { ad::Toms, 44100.0, false },
        { ad::Toms, 48000.0, false },
        { ad::Toms, 96000.0, false },
        { ad::General, 44100.0, false },
        { ad::General, 48000.0, true },
        { ad::General, 96000.0, false },
        { ad::General, 44100.0, true, ad::Peak },
        { ad::General, 48000.0, true, ad::Transient },
        { ad::General, 96000.0, true, ad::Rms },
        { ad::Kick, 48000.0, false, -1, 0.7 },
        { ad::Toms, 44100.0, true, -1, 0.5 },
        { ad::General, 48000.0, true, ad::Transient, 0.6 },
    };
    std::mt19937 gen (17);
    for (const Caso& caso : casos)
    {
        // Random settings: threshold, floor, bleed, length; GENERAL also detector, ratio and times.
        std::uniform_real_distribution<double> u (0.0, 1.0);
        ad::MotorAjustes a;
        a.modo = caso.modo;
        a.umbral = -50.0 + 30.0 * u (gen);
        a.reduccion = u (gen) < 0.3 ? -120.0 : -80.0 * u (gen);
        a.sangrado = u (gen);
        a.largo = 30.0 + 600.0 * u (gen);
        a.detector = (int)(3 * u (gen)) % 3;
        if (caso.detector >= 0)
            a.detector = caso.detector;
        a.ratio = 1.5 + 50.0 * u (gen);
        a.ataque = 0.05 + 5.0 * u (gen);
        a.release = 10.0 + 300.0 * u (gen);
        a.rodilla = 6.0 * u (gen);
        a.eqOn = a.eqGraves = a.eqC1 = caso.eq;
        a.eqC1Db = 6.0;
        a.mezcla = caso.mezcla;

        std::vector<double> L, R;
        material (caso.fs, (unsigned)gen(), L, R);
        const Corrida uno = corre (a, caso.fs, L, R, [] { return 1; });
        std::uniform_int_distribution<int> tamanos (1, kBloqueMax);
        const Corrida azar = corre (a, caso.fs, L, R, [&] { return tamanos (gen); });

        ad::Bandas b;
        b.prepara (caso.fs);
        double peor = 0.0;
        for (size_t i = 0; i < L.size(); ++i)
        {
            const int n = (int)i;
            double esperadoL, esperadoR;
            if (caso.modo == ad::General)
            {
                const double g = std::pow (10.0, uno.gananciaDb[i] / 20.0) * (uno.gananciaDb[i] > -119.95);
                esperadoL = n >= uno.look ? g * L[i - (size_t)uno.look] : 0.0;
                esperadoR = n >= uno.look ? g * R[i - (size_t)uno.look] : 0.0;
            }
            else
            {
                esperadoL = divisor (b, L, n, uno.lookBandas, uno.bandas[i]);
                esperadoR = divisor (b, R, n, uno.lookBandas, uno.bandas[i]);
            }
            // The dry-wet mix, with the dry signal delayed as the processed one.
            const double secoL = n >= uno.look ? L[i - (size_t)uno.look] : 0.0;
            const double secoR = n >= uno.look ? R[i - (size_t)uno.look] : 0.0;
            esperadoL = secoL + caso.mezcla * (esperadoL - secoL);
            esperadoR = secoR + caso.mezcla * (esperadoR - secoR);
            peor = std::max ({ peor, std::fabs (uno.L[i] - esperadoL), std::fabs (uno.R[i] - esperadoR),
                               std::fabs (azar.L[i] - esperadoL), std::fabs (azar.R[i] - esperadoR) });
        }
        EXPECT_LT (peor, kTolerancia) << "mode " << caso.modo << " at " << caso.fs << " Hz";
        std::printf ("mode %d (%s, detector %d, mix %.1f), %5.1f kHz: largest difference %.1e of full scale\n",
                     caso.modo, caso.eq ? "EQ on" : "EQ off", a.detector, caso.mezcla, caso.fs / 1000.0, peor);
    }
}
