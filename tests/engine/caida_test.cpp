#include "engine/caida.h"
#include "engine/golpe.h"

#include "senales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using senales::silencio;
using senales::operator+;

namespace
{
constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUmbral = -40.0; // dB
constexpr double kAbanico[4] = { 0.0, 0.5, 1.0, 1.5 };

double lineal (double db) { return std::pow (10.0, db / 20.0); }
double decibelios (double v) { return 20.0 * std::log10 (v); }

struct Tono
{
    double hz, db;
};

// A sum of tones for `segundos`; the default is a drum hit with energy in all four bands.
std::vector<double> tonos (double segundos,
                           std::initializer_list<Tono> ts = {
                               { 100.0, -10.0 }, { 1000.0, -16.0 }, { 4000.0, -20.0 }, { 10000.0, -24.0 } })
{
    std::vector<double> x (static_cast<size_t> (std::lround (segundos * kFs)), 0.0);
    for (const Tono& t : ts)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += lineal (t.db) * std::sin (2.0 * kPi * t.hz * static_cast<double> (i) / kFs);
    return x;
}

// The drum-mode gain path as the engine runs it: the hit detector feeds the decay.
struct Cadena
{
    ad::MotorAjustes ajustes;
    ad::Golpe golpe;
    ad::Caida caida;

    Cadena (int modo, double reduccion, double sangrado, double largo = 320.0, double fs = kFs)
    {
        ajustes.modo = modo;
        ajustes.umbral = kUmbral;
        ajustes.reduccion = reduccion;
        ajustes.sangrado = sangrado;
        ajustes.largo = largo;
        golpe.prepara (fs, modo, kUmbral, false);
        caida.prepara (fs);
        caida.configura (ajustes, modo);
    }

    bool paso (double x)
    {
        const bool hit = golpe.paso (x);
        caida.paso (x, hit, golpe.nivelDb(), golpe.umbralEf());
        return hit;
    }

    std::array<double, 4> g() const
    {
        const double* p = caida.ganancias();
        return { p[0], p[1], p[2], p[3] };
    }
};

// Per sample: the gains, whether a hit fired and whether the common decay ran (level 3 dB under threshold).
struct Traza
{
    std::vector<std::array<double, 4>> g;
    std::vector<int> golpes;
    std::vector<bool> decae;
};

Traza corre (Cadena& c, const std::vector<double>& x)
{
    Traza t;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (c.paso (x[i]))
            t.golpes.push_back (static_cast<int> (i));
        t.g.push_back (c.g());
        t.decae.push_back (c.golpe.nivelDb() < c.golpe.umbralEf() - 3.0);
    }
    return t;
}

double pendiente (double fs = kFs) { return 1.0 / (0.0005 * fs); }

// Samples after a hit by which every gain has finished its slew-limited rise (0.5 ms at most).
constexpr size_t kTrasRampa = 48;
} // namespace

TEST (Caida, WithoutBleedAllBandsFallTogether60DbPerLength)
{
    const struct
    {
        double largo, fs, reduccion;
    } casos[] = { { 320.0, 48000.0, -40.0 }, { 1000.0, 44100.0, -40.0 }, { 80.0, 48000.0, -20.0 } };
    for (const auto& c : casos)
    {
        Cadena cadena (ad::Kick, c.reduccion, 0.0, c.largo, c.fs);
        const double piso = lineal (c.reduccion);
        std::vector<double> x (static_cast<size_t> (0.03 * c.fs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5 * std::sin (2.0 * kPi * 1000.0 * static_cast<double> (i) / c.fs);
        x.resize (static_cast<size_t> (3.0 * c.fs), 0.0);

        long golpe = -1, decayendo = 0;
        int revisados = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const bool hit = cadena.paso (x[i]);
            if (hit)
                golpe = static_cast<long> (i);
            if (golpe < 0)
                continue;
            if (cadena.golpe.nivelDb() < kUmbral - 3.0)
                ++decayendo;
            const std::array<double, 4> g = cadena.g();
            for (int k = 1; k < 4; ++k)
                ASSERT_EQ (g[static_cast<size_t> (k)], g[0]) << "band " << k << " at " << i;

            // Past the opening ramp, the part above the floor is exactly the decay so far.
            if (static_cast<long> (i) - golpe > static_cast<long> (0.001 * c.fs))
            {
                const double t = decayendo / c.fs * 1000.0; // ms
                const double esperado = (1.0 - piso) * std::pow (10.0, -60.0 * t / c.largo / 20.0);
                if (esperado > 1e-4) // deeper, g - piso loses its digits to cancellation
                {
                    ASSERT_NEAR ((g[0] - piso) / esperado, 1.0, 1e-9) << c.largo << " ms, " << t << " ms";
                    ++revisados;
                }
            }
        }
        EXPECT_GE (golpe, 0);
        EXPECT_GT (decayendo, static_cast<long> (c.largo * 1e-3 * c.fs)) << "the decay ran past one LENGTH";
        EXPECT_GT (revisados, 1000);
    }
}

TEST (Caida, BleedClosesTheUpperBandsDeeperAndTwiceAsFast)
{
    const struct
    {
        double reduccion, sangrado;
        double profundidad; // dB of extra closing, before BLEED scales it
    } casos[] = {
        { -40.0, 1.0, 40.0 },
        { -60.0, 1.0, 60.0 },
        { -40.0, 0.5, 40.0 },
        { -6.0, 1.0, 13.0 }, // a shallow floor still leaves 13 dB of band depth
    };
    for (const auto& c : casos)
    {
        Cadena cadena (ad::Kick, c.reduccion, c.sangrado);
        const Traza t = corre (cadena, silencio (0.02) + tonos (0.03) + silencio (1.2));
        ASSERT_EQ (t.golpes.size(), 1u);

        // At the end every upper band sits its factor times BLEED times the depth under the common gain.
        const std::array<double, 4>& fin = t.g.back();
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR (decibelios (fin[static_cast<size_t> (k)] / fin[0]), -kAbanico[k] * c.profundidad * c.sangrado,
                         1e-9)
                << c.reduccion << " dB, bleed " << c.sangrado << ", band " << k;

        // While it closes, a band's extra depth grows at twice the common speed, scaled by BLEED and its factor.
        const double paso2 = 2.0 * 60.0 / (0.320 * kFs);
        for (int k = 1; k < 4; ++k)
        {
            int vistos = 0;
            for (size_t i = static_cast<size_t> (t.golpes[0]) + kTrasRampa; i + 1 < t.g.size(); ++i)
            {
                const double antes = decibelios (t.g[i - 1][static_cast<size_t> (k)] / t.g[i - 1][0]);
                const double ahora = decibelios (t.g[i][static_cast<size_t> (k)] / t.g[i][0]);
                const double despues = decibelios (t.g[i + 1][static_cast<size_t> (k)] / t.g[i + 1][0]);
                if (antes < 0.0 && despues > -kAbanico[k] * c.profundidad * c.sangrado + 1e-6)
                {
                    ASSERT_NEAR (ahora - antes, -kAbanico[k] * paso2 * c.sangrado, 1e-9) << "band " << k << " at " << i;
                    ++vistos;
                }
            }
            EXPECT_NEAR (vistos, c.profundidad / paso2 - 2, 2) << "band " << k;
        }
    }
}

TEST (Caida, ABandStillRingingStaysOpenThroughItsWindowThenTheGrace)
{
    // Every band keeps ringing at its hit level, so each closes only after the test window and the grace.
    const struct
    {
        int modo;
        double sangrado;
        double ventanaMs;
    } casos[] = { { ad::Kick, 1.0, 100.0 }, { ad::Kick, 0.5, 100.0 }, { ad::Toms, 1.0, 60.0 } };
    for (const auto& c : casos)
    {
        Cadena cadena (c.modo, -40.0, c.sangrado);
        const std::initializer_list<Tono> sonido = {
            { 300.0, -10.0 }, { 1000.0, -20.0 }, { 4000.0, -20.0 }, { 10000.0, -20.0 }
        };
        const Traza t = corre (cadena, silencio (0.02) + tonos (0.5, sonido));
        ASSERT_EQ (t.golpes.size(), 1u);
        const size_t golpe = static_cast<size_t> (t.golpes[0]);

        const double gracia = 30.0 * std::pow (230.0 / 30.0, 1.0 - c.sangrado) * 1e-3 * kFs;
        const double ventana = c.ventanaMs * 1e-3 * kFs;
        // The band's count restarts on the last sample inside the window and closes once it passes the grace.
        const double esperado = std::ceil (ventana) + std::floor (gracia);
        for (int k = 1; k < 4; ++k)
        {
            size_t cierra = golpe + kTrasRampa;
            while (cierra < t.g.size() && t.g[cierra][static_cast<size_t> (k)] == t.g[cierra][0])
                ++cierra;
            EXPECT_NEAR (static_cast<double> (cierra - golpe), esperado, 1.0)
                << c.modo << " bleed " << c.sangrado << " band " << k;
        }
    }
}

TEST (Caida, WeakerHitsReopenTheUpperBandsLessOrNotAtAll)
{
    // SNARE at BLEED 100 %: a hit is strong within 14 dB of the reference, reopens partly down to 20 dB under it.
    const struct
    {
        double segundoDb;
        const char* cuanto;
    } casos[] = { { -15.0, "all" }, { -28.0, "part" }, { -37.0, "none" } };
    for (const auto& c : casos)
    {
        Cadena cadena (ad::Snare, -40.0, 1.0);
        const std::initializer_list<Tono> primero = { { 300.0, -10.0 }, { 3000.0, -20.0 }, { 10000.0, -20.0 } };
        const std::initializer_list<Tono> segundo = { { 300.0, c.segundoDb },
                                                      { 3000.0, c.segundoDb - 10.0 },
                                                      { 10000.0, c.segundoDb - 10.0 } };
        corre (cadena, silencio (0.02) + tonos (0.03, primero) + silencio (0.4));
        const std::array<double, 4> antes = cadena.g();
        const double cerradoDb = decibelios (antes[3] / antes[0]);
        ASSERT_NEAR (cerradoDb, -1.5 * 40.0, 1e-6) << "the highs have closed fully";

        const Traza t = corre (cadena, tonos (0.02, segundo));
        ASSERT_EQ (t.golpes.size(), 1u) << c.segundoDb;
        const std::array<double, 4>& g = t.g[static_cast<size_t> (t.golpes[0]) + 100];
        const double ahoraDb = decibelios (g[3] / g[0]);
        if (std::string (c.cuanto) == "all")
            EXPECT_EQ (ahoraDb, 0.0) << c.segundoDb;
        else if (std::string (c.cuanto) == "part")
        {
            EXPECT_GT (ahoraDb, cerradoDb + 1.0) << c.segundoDb;
            EXPECT_LT (ahoraDb, -1.0) << c.segundoDb;
        }
        else
            EXPECT_NEAR (ahoraDb, cerradoDb, 1e-9) << c.segundoDb;
    }
}

TEST (Caida, DeepestReductionEndsInTrueSilence)
{
    Cadena cadena (ad::Kick, -120.0, 1.0);
    const Traza t = corre (cadena, silencio (0.02) + tonos (0.03) + silencio (2.5));
    ASSERT_EQ (t.golpes.size(), 1u);
    // On the way down the gain is still above zero; at the floor every band is exactly zero.
    const std::array<double, 4>& camino = t.g[static_cast<size_t> (1.0 * kFs)];
    EXPECT_GT (camino[0], 0.0);
    EXPECT_LT (camino[0], lineal (-100.0));
    for (double g : t.g.back())
        EXPECT_EQ (g, 0.0);
    EXPECT_TRUE (cadena.caida.cerrada());
}

TEST (Caida, GainsNeverMoveFasterThanTheSlewLimit)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Cadena cadena (ad::Kick, -60.0, 1.0, 40.0, fs);
        std::vector<double> hit (static_cast<size_t> (0.03 * fs));
        for (size_t i = 0; i < hit.size(); ++i)
            hit[i] = 0.5 * std::sin (2.0 * kPi * 300.0 * static_cast<double> (i) / fs) +
                     0.2 * std::sin (2.0 * kPi * 9000.0 * static_cast<double> (i) / fs);
        std::vector<double> x;
        for (int n = 0; n < 4; ++n)
        {
            x.insert (x.end(), hit.begin(), hit.end());
            x.resize (x.size() + static_cast<size_t> (0.4 * fs), 0.0);
        }

        const double p = pendiente (fs);
        std::array<double, 4> previa = { 0, 0, 0, 0 };
        int golpes = 0, pasosEnteros = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            golpes += cadena.paso (x[i]) ? 1 : 0;
            const std::array<double, 4> g = cadena.g();
            if (i > 0)
                for (size_t k = 0; k < 4; ++k)
                {
                    ASSERT_LE (std::fabs (g[k] - previa[k]), p * (1.0 + 1e-12)) << fs << " " << i;
                    pasosEnteros += std::fabs (g[k] - previa[k]) >= p * (1.0 - 1e-9) ? 1 : 0;
                }
            previa = g;
        }
        EXPECT_EQ (golpes, 4);
        // Each hit reopens a closed gate: every band rises from at most the floor to 1 in whole slew steps.
        EXPECT_GE (pasosEnteros, 4 * 4 * static_cast<int> ((1.0 - lineal (-60.0)) / p)) << fs;
    }
}

TEST (Caida, FullyClosedOnlyOnceTheCommonDecayReachesItsFloor)
{
    // 320 ms at 48 kHz falls exactly 1/256 dB per sample: the floor of -300 dB is reached after 76800 samples.
    Cadena cadena (ad::Kick, -40.0, 0.0);
    const std::vector<double> x = silencio (0.02) + tonos (0.03) + silencio (2.5);
    long decayendo = 0;
    bool golpe = false;
    const long piso = std::lround (300.0 / 60.0 * 0.320 * kFs);
    for (double v : x)
    {
        golpe = cadena.paso (v) || golpe;
        if (!golpe)
            continue;
        if (cadena.golpe.nivelDb() < kUmbral - 3.0)
            ++decayendo;
        ASSERT_EQ (cadena.caida.cerrada(), decayendo >= piso) << decayendo;
    }
    EXPECT_GT (decayendo, piso);
}

TEST (Caida, ANewLengthChangesTheSpeedFromTheNextSample)
{
    Cadena cadena (ad::Kick, -40.0, 0.0);
    corre (cadena, silencio (0.02) + tonos (0.03) + silencio (0.2));
    const double a = cadena.caida.acumuladoDb();
    ASSERT_LT (a, 0.0);
    cadena.paso (0.0);
    EXPECT_NEAR (cadena.caida.acumuladoDb() - a, -60.0 / (0.320 * kFs), 1e-12);

    cadena.ajustes.largo = 80.0;
    cadena.caida.configura (cadena.ajustes, ad::Kick);
    const double b = cadena.caida.acumuladoDb();
    cadena.paso (0.0);
    EXPECT_NEAR (cadena.caida.acumuladoDb() - b, -60.0 / (0.080 * kFs), 1e-12);
}

TEST (Caida, TheStrongHitReferenceFalls3DbPerSecondAlsoWhenIdle)
{
    Cadena cadena (ad::Snare, -40.0, 1.0);
    corre (cadena, silencio (0.02) + tonos (0.03, { { 300.0, -10.0 } }));
    corre (cadena, silencio (0.1));
    const double r = cadena.caida.referenciaDb();
    ASSERT_GT (r, -20.0);
    corre (cadena, silencio (1.0));
    EXPECT_NEAR (cadena.caida.referenciaDb(), r - 3.0, 1e-9);
    cadena.caida.decaeReposo (static_cast<int> (2 * kFs));
    EXPECT_NEAR (cadena.caida.referenciaDb(), r - 9.0, 1e-9);
    cadena.caida.decaeReposo (static_cast<int> (100 * kFs));
    EXPECT_EQ (cadena.caida.referenciaDb(), -120.0);
}

TEST (Caida, AtRestEveryBandIsFullyClosedAndTakenWithoutSlew)
{
    Cadena cadena (ad::Kick, -40.0, 1.0);
    corre (cadena, silencio (0.02) + tonos (0.03) + silencio (0.05));
    cadena.caida.reposo();
    EXPECT_TRUE (cadena.caida.cerrada());
    cadena.caida.paso (0.0, false, -120.0, kUmbral);
    const std::array<double, 4> g = cadena.g();
    EXPECT_EQ (g[0], lineal (-40.0));
    for (size_t k = 1; k < 4; ++k)
        EXPECT_NEAR (decibelios (g[k] / g[0]), -kAbanico[k] * 40.0, 1e-9) << k;
}

TEST (Caida, RatioStepsAgreeWithTheDirectExponentials)
{
    // Random settings at three rates, hits every 300 ms and LENGTH changes on the way: every band target must be
    // the plain formula, floor + (1 - floor) * 10^(decay / 20) * 10^(-a * extra / 20), within 1e-9.
    std::mt19937 gen (23);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    for (int modo : { ad::Kick, ad::Snare, ad::Toms })
        for (double fs : { 44100.0, 48000.0, 96000.0 })
        {
            Cadena c (modo, -20.0 - 100.0 * u (gen), 0.2 + 0.8 * u (gen), 40.0 + 400.0 * u (gen), fs);
            const std::vector<double> golpe = tonos (0.3);
            double peor = 0.0;
            for (int vuelta = 0; vuelta < 4; ++vuelta)
            {
                for (size_t i = 0; i < golpe.size(); ++i)
                {
                    const double t = static_cast<double> (i) / kFs;
                    c.paso (t < 0.03 ? golpe[i] : 0.0);
                    const double acum = c.caida.acumuladoDb();
                    const double piso = c.caida.suelo();
                    const double g = acum <= ad::Caida::kSueloDb ? piso : piso + (1.0 - piso) * lineal (acum);
                    for (int k = 0; k < 4; ++k)
                    {
                        const double extra = c.caida.extraDb (k);
                        const double esperado = extra > 0.0 ? g * lineal (-kAbanico[k] * extra) : g;
                        peor = std::max (peor, std::fabs (c.caida.objetivo (k) - esperado));
                    }
                }
                c.ajustes.largo = 40.0 + 400.0 * u (gen);
                c.caida.configura (c.ajustes, modo);
            }
            EXPECT_LT (peor, 1e-9) << modo << " at " << fs;
        }
}

TEST (Caida, PiecesGiveTheGainsOfOneSampleAtATimeInBothRegisterWidths)
{
    // Random settings in every drum mode, strong and weak hits of random level and spacing, a new configuration and
    // a rest on the way. The decay fed pieces of random length, as the engine feeds it, with the four-lane
    // registers and with the plain per-band loop, must give every sample's band gains of the plain decay fed one
    // sample at a time, to the bit, and the same targets and extra closings at every piece's end.
    std::mt19937 gen (41);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::uniform_int_distribution<int> largos (1, ad::Caida::kTrozo);
    const std::vector<double> golpe = tonos (0.02);

    struct PorTrozos
    {
        ad::Caida caida;
        double g[4][ad::Caida::kTrozo] = {};
    };
    struct Muestra
    {
        double x, nivel;
        bool hit;
        std::array<double, 4> g; // one sample at a time
    };

    long cerrando = 0; // samples where some upper band closes deeper than the common decay
    for (int caso = 0; caso < 12; ++caso)
    {
        const int modo = caso % 3 == 0 ? ad::Kick : caso % 3 == 1 ? ad::Snare : ad::Toms;
        const double fs = caso % 2 == 0 ? 48000.0 : 96000.0;
        const double reduccion = u (gen) < 0.3 ? -120.0 : -10.0 - 70.0 * u (gen);
        const double sangrado = u (gen) < 0.2 ? 0.0 : u (gen);
        Cadena una (modo, reduccion, sangrado, 20.0 + 500.0 * u (gen), fs);
        una.caida.usaRegistrosAnchos (false);
        PorTrozos trozos[2];
        for (int ancho = 0; ancho < 2; ++ancho)
        {
            trozos[ancho].caida.usaRegistrosAnchos (ancho == 1);
            trozos[ancho].caida.prepara (fs);
            trozos[ancho].caida.configura (una.ajustes, modo);
        }

        const int n = static_cast<int> (2.5 * fs);
        int siguiente = 0, fin = 0, largo = largos (gen);
        double nivel = 1.0;
        std::vector<Muestra> pieza;
        for (int i = 0; i < n; ++i)
        {
            if (i == siguiente)
            {
                fin = i + static_cast<int> (golpe.size());
                nivel = u (gen) < 0.5 ? 1.0 : lineal (-24.0 * u (gen)); // strong, or weaker by up to 24 dB
                siguiente = i + static_cast<int> ((0.05 + 0.35 * u (gen)) * fs);
            }
            Muestra m;
            m.x = (i < fin ? nivel * golpe[static_cast<size_t> (i - (fin - golpe.size()))] : 0.0) +
                  0.002 * (u (gen) - 0.5);
            m.hit = una.paso (m.x);
            m.nivel = una.golpe.nivelDb();
            m.g = una.g();
            pieza.push_back (m);

            const bool cambio = i == n / 2, reposo = i == 3 * n / 4 && caso % 4 == 0;
            if (static_cast<int> (pieza.size()) == largo || cambio || reposo || i == n - 1)
            {
                const int cuantos = static_cast<int> (pieza.size());
                double xs[ad::Caida::kTrozo], niveles[ad::Caida::kTrozo];
                bool hits[ad::Caida::kTrozo];
                for (int j = 0; j < cuantos; ++j)
                {
                    xs[j] = pieza[static_cast<size_t> (j)].x;
                    niveles[j] = pieza[static_cast<size_t> (j)].nivel;
                    hits[j] = pieza[static_cast<size_t> (j)].hit;
                }
                for (int ancho = 0; ancho < 2; ++ancho)
                {
                    PorTrozos& t = trozos[ancho];
                    double* const salida[4] = { t.g[0], t.g[1], t.g[2], t.g[3] };
                    t.caida.filtra (xs, cuantos);
                    t.caida.decaeTrozo (cuantos, hits, niveles, una.golpe.umbralEf(), salida);
                    for (int j = 0; j < cuantos; ++j)
                        for (int k = 0; k < 4; ++k)
                            ASSERT_EQ (t.g[k][j], pieza[static_cast<size_t> (j)].g[static_cast<size_t> (k)])
                                << "case " << caso << ", width " << ancho << ", sample " << i - cuantos + 1 + j
                                << ", band " << k;
                    for (int k = 0; k < 4; ++k)
                    {
                        ASSERT_EQ (t.caida.objetivo (k), una.caida.objetivo (k)) << caso << ", " << i << ", " << k;
                        ASSERT_EQ (t.caida.extraDb (k), una.caida.extraDb (k)) << caso << ", " << i << ", " << k;
                    }
                }
                for (const Muestra& v : pieza)
                    cerrando += v.g[3] < v.g[0];
                pieza.clear();
                largo = largos (gen);
            }
            if (cambio)
            {
                una.ajustes.sangrado = 1.0 - sangrado;
                una.ajustes.largo *= 0.5;
                for (ad::Caida* c : { &una.caida, &trozos[0].caida, &trozos[1].caida })
                    c->configura (una.ajustes, modo);
            }
            if (reposo)
                for (ad::Caida* c : { &una.caida, &trozos[0].caida, &trozos[1].caida })
                    c->reposo();
        }
    }
    EXPECT_GT (cerrando, 100000) << "the upper bands must close, not only open";
}
