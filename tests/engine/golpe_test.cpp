/*
 * Checks the hit detector Golpe in its Kick, Snare and Toms modes. It covers the band-pass and
 * low-signal filters, when a candidate window opens and how the candidate is fired, confirmed or
 * dropped, the Snare's bleed test and clean-hit reference, the soft-hits offset, and behaviour
 * across set, reposo and non-finite input. Test signals are scaled by the analytic Butterworth
 * band gain computed here, so their level inside the mode's hit band is known in dB. corre
 * records, per sample, whether paso fired together with nivelDb, baseDb and ventanaAbierta, and
 * the tests search that trace for the first sample meeting a condition. The expected sample
 * indices assume 48 kHz, a -40 dB threshold and a window of 4.6 ms.
 */
#include "engine/golpe.h"

#include "senales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using senales::silencio;
using senales::operator+;

namespace
{
constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Hit-band corners of each mode, and the corner of the low signal the bleed test uses.
struct Esquinas
{
    double hp, lp;
};
// Indexed by the mode value: the ad::Kick entry has 40 Hz and 6 kHz corners, and the two others
// share 180 Hz and 700 Hz.
constexpr Esquinas kEsquinas[3] = { { 40.0, 6000.0 }, { 180.0, 700.0 }, { 180.0, 700.0 } };
constexpr double kBajoHz = 120.0;

// A state-variable filter is the bilinear transform of the analog Butterworth prototype, so its gain is the
// prototype's at the prewarped frequency.
double prewarp (double hz, double corte, double fs)
{
    // The corner is clamped under Nyquist. At 8 kHz, the kick's 6 kHz corner becomes 0.49 * 8000 =
    // 3920 Hz.
    const double c = std::min (corte, 0.49 * fs);
    // r is 1 at the corner, where both filters below give 1/sqrt(2), about -3 dB.
    return std::tan (kPi * hz / fs) / std::tan (kPi * c / fs);
}
double pasaBajos (double hz, double corte, double fs)
{
    const double r = prewarp (hz, corte, fs);
    // Second-order Butterworth low-pass magnitude: 1 at r = 0, falling 12 dB per octave well above
    // the corner.
    return 1.0 / std::sqrt (1.0 + std::pow (r, 4));
}
double pasaAltos (double hz, double corte, double fs)
{
    const double r = prewarp (hz, corte, fs);
    // The matching high-pass: r^2 / sqrt(1 + r^4) tends to 1 for large r.
    return r * r / std::sqrt (1.0 + std::pow (r, 4));
}
double gananciaBanda (int modo, double hz, double fs = kFs)
{
    return pasaAltos (hz, kEsquinas[modo].hp, fs) * pasaBajos (hz, kEsquinas[modo].lp, fs);
}

double lineal (double db) { return std::pow (10.0, db / 20.0); }
double decibelios (double v) { return 20.0 * std::log10 (v); }

// A sum of tones, each given by its amplitude in dB; starts at zero phase, so the onset is smooth.
struct Tono
{
    double hz, db;
};
std::vector<double> tonos (std::initializer_list<Tono> ts, double segundos, double fs = kFs)
{
    std::vector<double> x (static_cast<size_t> (std::lround (segundos * fs)), 0.0);
    for (const Tono& t : ts)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += lineal (t.db) * std::sin (2.0 * kPi * t.hz * static_cast<double> (i) / fs);
    return x;
}

// A tone whose level in the mode's hit band is bandaDb.
std::vector<double> rafaga (int modo, double hz, double bandaDb, double segundos)
{
    // The tone's amplitude in dB is the wanted band level minus the band gain at hz. For Kick at 1
    // kHz the gain is within 0.01 dB of unity, so the tone almost equals the band level.
    return tonos ({ { hz, bandaDb - decibelios (gananciaBanda (modo, hz)) } }, segundos);
}

// A tone whose band level moves linearly in dB through each stretch.
struct Tramo
{
    double segundos, desdeDb, hastaDb;
};
std::vector<double> recorrido (int modo, double hz, const std::vector<Tramo>& tramos)
{
    std::vector<double> x;
    // One frequency, so a single gain correction holds for every stretch.
    const double compensa = 1.0 / gananciaBanda (modo, hz);
    for (const Tramo& t : tramos)
    {
        const long n = std::lround (t.segundos * kFs);
        for (long i = 0; i < n; ++i)
        {
            // The ramp starts at desdeDb and reaches hastaDb only at the first sample of the next
            // stretch.
            const double db = t.desdeDb + (t.hastaDb - t.desdeDb) * static_cast<double> (i) / static_cast<double> (n);
            // Phase counts from the start of the whole signal, so the sine stays continuous across
            // stretches.
            const double fase = 2.0 * kPi * hz * static_cast<double> (x.size()) / kFs;
            x.push_back (compensa * lineal (db) * std::sin (fase));
        }
    }
    return x;
}

// What the detector did, sample by sample.
struct Traza
{
    // golpes holds the indices where paso returned true; the other vectors hold one entry per
    // sample.
    std::vector<int> golpes;
    std::vector<double> nivel, base;
    std::vector<bool> ventana;

    int primerGolpe() const { return golpes.empty() ? -1 : golpes.front(); }
    // Takes a captureless lambda through a function pointer. Returns the first matching index, or
    // -1 if no sample matches.
    int primeraMuestra (bool (*cumple) (const Traza&, size_t)) const
    {
        for (size_t i = 0; i < nivel.size(); ++i)
            if (cumple (*this, i))
                return static_cast<int> (i);
        return -1;
    }
};

Traza corre (ad::Golpe& g, const std::vector<double>& x)
{
    Traza t;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (g.paso (x[i]))
            t.golpes.push_back (static_cast<int> (i));
        t.nivel.push_back (g.nivelDb());
        t.base.push_back (g.baseDb());
        t.ventana.push_back (g.ventanaAbierta());
    }
    return t;
}

ad::Golpe detector (int modo, double umbral = -40.0, bool suaves = false, double fs = kFs)
{
    ad::Golpe g;
    g.prepara (fs, modo, umbral, suaves);
    return g;
}

// 4.6 ms rounds to 221 samples at 48 kHz.
int muestrasVentana (double fs = kFs) { return static_cast<int> (std::lround (4.6e-3 * fs)); }
} // namespace

TEST (Golpe, HitBandIsAButterworthBandPassWithCornersClampedUnderNyquist)
{
    const struct
    {
        double fs;
        int modo;
        double hz;
    } casos[] = {
        { 48000.0, ad::Kick, 1000.0 },
        { 48000.0, ad::Kick, 40.0 },
        { 48000.0, ad::Kick, 6000.0 },
        { 48000.0, ad::Snare, 300.0 },
        { 48000.0, ad::Toms, 700.0 },
        // At 8 kHz the kick's 6 kHz corner sits at 0.49 * fs = 3920 Hz.
        { 8000.0, ad::Kick, 1000.0 },
        { 8000.0, ad::Kick, 3000.0 },
    };
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (c.modo, -40.0, false, c.fs);
        // Integer-Hz tones complete whole periods in one second, so over the second second the
        // mean of sin^2 is exactly 1/2, and sqrt(2 mean) gives the amplitude gain.
        const int n = static_cast<int> (c.fs); // one second: whole periods of every tone above
        double banda = 0.0, bajo = 0.0;
        // The first second lets the filters settle; only the second one is measured.
        for (int i = 0; i < 2 * n; ++i)
        {
            g.paso (std::sin (2.0 * kPi * c.hz * i / c.fs));
            if (i >= n)
            {
                banda += g.ultimaBanda() * g.ultimaBanda();
                bajo += g.ultimoBajo() * g.ultimoBajo();
            }
        }
        const double esperadaBanda = gananciaBanda (c.modo, c.hz, c.fs);
        // The low path is compared with the square of one 120 Hz Butterworth low-pass, that is two
        // in cascade.
        const double esperadoBajo = std::pow (pasaBajos (c.hz, kBajoHz, c.fs), 2);
        EXPECT_NEAR (std::sqrt (2.0 * banda / n), esperadaBanda, 1e-3 * esperadaBanda) << c.fs << " " << c.hz;
        // The 1e-9 absolute slack covers tones far above 120 Hz, where the expected low gain is
        // tiny.
        EXPECT_NEAR (std::sqrt (2.0 * bajo / n), esperadoBajo, 1e-3 * esperadoBajo + 1e-9) << c.fs << " " << c.hz;
    }
}

TEST (Golpe, KickFiresOnTheFirstSampleOverTheThresholdWhenTheLevelJumpsPastTheWindowZone)
{
    // A beater click lifts the envelope from silence straight over the threshold in one sample.
    std::vector<double> x = silencio (0.1) + rafaga (ad::Kick, 1000.0, -10.0, 0.2);
    // A single 2.0 sample makes the envelope leap from silence straight past the window zone.
    x[static_cast<size_t> (std::lround (0.1 * kFs))] = 2.0;

    ad::Golpe g = detector (ad::Kick);
    const Traza t = corre (g, x);
    const int sobre = t.primeraMuestra ([] (const Traza& tr, size_t i) { return tr.nivel[i] > -40.0; });
    ASSERT_GT (sobre, 0);
    // -52 dB, 12 dB under the -40 threshold, is where these tests expect a window to open. The
    // jump must skip it, so the hit fires with no window at that sample.
    ASSERT_LT (t.nivel[static_cast<size_t> (sobre - 1)], -52.0) << "the scenario needs a one-sample jump";
    ASSERT_EQ (t.golpes.size(), 1u);
    EXPECT_EQ (t.primerGolpe(), sobre);
    EXPECT_FALSE (t.ventana[static_cast<size_t> (sobre)]);
}

TEST (Golpe, ABurstRisingThroughTheWindowZoneFiresOnTheFirstSampleOverTheThreshold)
{
    // KICK and TOMS fire as soon as the level is over the threshold, even inside a window; SNARE waits for the
    // window's end, which its bleed test needs.
    const struct
    {
        int modo;
        double hz;
        bool alCruzar;
    } casos[] = { { ad::Kick, 1000.0, true }, { ad::Toms, 400.0, true }, { ad::Snare, 400.0, false } };
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (c.modo);
        const Traza t = corre (g, silencio (0.1) + rafaga (c.modo, c.hz, -10.0, 0.2));
        // The smooth onset lets the envelope rise through -52 dB some samples before it crosses
        // -40 dB.
        const int abre = t.primeraMuestra ([] (const Traza& tr, size_t i) { return tr.nivel[i] > -52.0; });
        const int sobre = t.primeraMuestra ([] (const Traza& tr, size_t i) { return tr.nivel[i] > -40.0; });
        ASSERT_GT (abre, 0) << c.modo;
        ASSERT_LT (abre, sobre) << c.modo << ": the envelope passes the window zone";
        EXPECT_TRUE (t.ventana[static_cast<size_t> (abre)]) << c.modo;
        ASSERT_EQ (t.golpes.size(), 1u) << c.modo;
        // Snare fires exactly 221 samples after the window opened, at its end.
        EXPECT_EQ (t.primerGolpe(), c.alCruzar ? sobre : abre + muestrasVentana()) << c.modo;
    }
}

TEST (Golpe, KickCandidateIsDroppedOrConfirmedByItsLevelWhenTheWindowEnds)
{
    const struct
    {
        double bandaDb;
        bool golpe;
    } casos[] = { { -45.0, false }, { -42.0, true } }; // threshold -40, final margin 3 dB
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (ad::Kick);
        const Traza t = corre (g, silencio (0.1) + rafaga (ad::Kick, 1000.0, c.bandaDb, 0.3));

        const int abre = t.primeraMuestra ([] (const Traza& tr, size_t i) { return tr.nivel[i] > -52.0; });
        ASSERT_GT (abre, 0) << c.bandaDb;
        EXPECT_FALSE (t.ventana[static_cast<size_t> (abre - 1)]) << c.bandaDb;
        EXPECT_TRUE (t.ventana[static_cast<size_t> (abre)]) << c.bandaDb;

        // The window covers abre through fin - 1 and is closed again at fin.
        const size_t fin = static_cast<size_t> (abre + muestrasVentana());
        EXPECT_FALSE (t.ventana[fin]) << c.bandaDb;
        if (c.golpe)
        {
            ASSERT_EQ (t.golpes.size(), 1u) << c.bandaDb;
            EXPECT_EQ (t.primerGolpe(), static_cast<int> (fin)) << c.bandaDb;
        }
        else
        {
            EXPECT_TRUE (t.golpes.empty()) << c.bandaDb;
            // The rise is forgotten: the baseline returns to where it stood when the window opened.
            EXPECT_EQ (t.base[fin], t.base[static_cast<size_t> (abre)]) << c.bandaDb;
            // The baseline had risen during the window, and dropping the candidate rolls it back
            // at fin.
            EXPECT_LT (t.base[fin], t.base[fin - 1]) << c.bandaDb;
        }
    }
}

TEST (Golpe, ShortlyAfterAHitASmallerRiseIsEnough)
{
    // A steady tone with a first hit at its onset, then a step up by subidaDb some time after that hit.
    const struct
    {
        double despuesMs;
        double subidaDb;
        bool golpe;
    } casos[] = {
        { 50.0, 7.0, true },   { 50.0, 4.0, false },  { 100.0, 7.0, true },
        { 200.0, 7.0, false }, { 200.0, 16.0, true }, { 200.0, 13.0, false },
    };
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (ad::Kick);
        // Amplitude that puts the 1 kHz tone at -30 dB in the Kick band, 10 dB over the threshold,
        // so its onset gives the first hit.
        const double a = lineal (-30.0) / gananciaBanda (ad::Kick, 1000.0);
        long primero = -1, segundo = -1;
        for (long i = 0; i < static_cast<long> (0.6 * kFs); ++i)
        {
            // The step is timed from the first hit, not from the onset of the signal.
            const bool subido = primero >= 0 && i >= primero + std::lround (c.despuesMs * 1e-3 * kFs);
            const double x = a * (subido ? lineal (c.subidaDb) : 1.0) * std::sin (2.0 * kPi * 1000.0 * i / kFs);
            if (g.paso (x))
            {
                if (primero < 0)
                    primero = i;
                else if (segundo < 0)
                    segundo = i;
                else
                    ADD_FAILURE() << "a third hit";
            }
        }
        ASSERT_GE (primero, 0);
        // At 50 ms after a hit, 7 dB fires and 4 dB does not. At 200 ms, 7 dB and 13 dB do not and
        // 16 dB does, so the needed rise grows as the last hit recedes.
        EXPECT_EQ (segundo >= 0, c.golpe) << c.despuesMs << " ms, " << c.subidaDb << " dB";
        if (segundo >= 0)
        {
            // A second hit must come within 2 ms of the step.
            EXPECT_LT (segundo - primero, std::lround ((c.despuesMs + 2.0) * 1e-3 * kFs));
        }
    }
}

TEST (Golpe, SnareKeepsKickBleedOutAndTakesItsOwnHits)
{
    const struct
    {
        const char* que;
        std::vector<double> x;
        bool golpe;
    } casos[] = {
        { "kick in the snare mic", tonos ({ { 60.0, -6.0 }, { 400.0, -32.0 } }, 0.3), false },
        { "snare hit", tonos ({ { 300.0, -12.0 }, { 60.0, -40.0 } }, 0.3), true },
        { "snare hit over a little kick", tonos ({ { 300.0, -12.0 }, { 60.0, -30.0 } }, 0.3), true },
    };
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (ad::Snare);
        // The 50 ms of leading silence lets the detector rest before the tones start.
        const Traza t = corre (g, silencio (0.05) + c.x);
        // In every case the level alone opens a window; the bleed test decides the outcome at its
        // end.
        const int abre = t.primeraMuestra ([] (const Traza& tr, size_t i) { return tr.ventana[i]; });
        ASSERT_GT (abre, 0) << c.que << ": the level alone is enough for a candidate";
        if (c.golpe)
        {
            ASSERT_EQ (t.golpes.size(), 1u) << c.que;
            EXPECT_EQ (t.primerGolpe(), abre + muestrasVentana()) << c.que;
        }
        else
            EXPECT_TRUE (t.golpes.empty()) << c.que;
    }
}

TEST (Golpe, SnareAcceptsADoubtfulHitOnlyCloseToTheLastCleanOne)
{
    // First a clean hit sets the reference; 300 ms later a hit whose band beats its lows by only ~5 dB.
    const struct
    {
        double bandaDb;
        bool golpe;
    } casos[] = { { -14.0, true }, { -22.0, false } }; // the clean hit's band sits at -12 dB
    for (const auto& c : casos)
    {
        ad::Golpe g = detector (ad::Snare);
        const Traza limpio = corre (g, silencio (0.05) + rafaga (ad::Snare, 300.0, -12.0, 0.03) + silencio (0.3));
        ASSERT_EQ (limpio.golpes.size(), 1u);
        // The reference is read after the clean -12 dB hit and 300 ms of silence.
        const double ref = g.referencia();

        // A band-pass tone plus a low tone that passes the 120 Hz filters almost whole.
        const std::vector<double> evento = tonos (
            { { 300.0, c.bandaDb - decibelios (gananciaBanda (ad::Snare, 300.0)) }, { 60.0, c.bandaDb - 2.0 } }, 0.05);
        double maxBanda = 0.0, maxBajo = 0.0;
        int golpes = 0;
        bool abierta = false, decidida = false;
        for (double x : evento)
        {
            const bool hit = g.paso (x);
            golpes += hit ? 1 : 0;
            // The abierta flag, one sample behind, makes the sample on which the window closes
            // still count toward the maxima.
            if (!decidida && (g.ventanaAbierta() || abierta))
            {
                maxBanda = std::max (maxBanda, std::fabs (g.ultimaBanda()));
                maxBajo = std::max (maxBajo, std::fabs (g.ultimoBajo()));
            }
            decidida = decidida || (abierta && !g.ventanaAbierta());
            abierta = g.ventanaAbierta();
        }
        ASSERT_TRUE (decidida);
        const double sobreBajo = decibelios (maxBanda / maxBajo);
        ASSERT_GT (sobreBajo, 2.0) << "the scenario needs a doubtful hit";
        ASSERT_LT (sobreBajo, 10.0) << "the scenario needs a doubtful hit";
        // -6 dB is a factor of about 0.501 on the reference. -14 dB lies about 2 dB under the
        // clean hit and -22 dB about 10 dB under, which puts them on either side.
        EXPECT_EQ (maxBanda >= lineal (-6.0) * ref, c.golpe) << c.bandaDb;
        EXPECT_EQ (golpes, c.golpe ? 1 : 0) << c.bandaDb;
    }
}

TEST (Golpe, SoftHitsLowerEveryComparisonBy18Db)
{
    const struct
    {
        int modo;
        double hz;
    } casos[] = { { ad::Kick, 1000.0 }, { ad::Snare, 300.0 }, { ad::Toms, 300.0 } };
    for (const auto& c : casos)
        for (bool suaves : { false, true })
        {
            ad::Golpe g = detector (c.modo, -40.0, suaves);
            // The offset is exactly 18 dB: -40 becomes -58.
            EXPECT_EQ (g.umbralEf(), suaves ? -58.0 : -40.0);
            // 10 dB under the threshold: a candidate without SOFT HITS, a hit with it.
            const Traza t = corre (g, silencio (0.05) + rafaga (c.modo, c.hz, -50.0, 0.2));
            EXPECT_EQ (t.golpes.size(), suaves ? 1u : 0u) << c.modo << " " << suaves;
        }
}

TEST (Golpe, SoftHitsAlsoMoveTheDirectMargin)
{
    // Settle under the threshold (re-armed), creep up without a rise, then step 10 dB: too little rise for a
    // hit, so only a level 15 dB over the effective threshold fires it.
    const struct
    {
        bool suaves;
        double desplazamientoDb;
        bool golpe;
    } casos[] = { { false, 0.0, true }, { true, -18.0, true }, { false, -18.0, false }, { true, 0.0, false } };
    for (const auto& c : casos)
    {
        const double d = c.desplazamientoDb;
        // Stretch lengths add up to 1.25 s at the start of the last stretch, where the 10 dB step
        // lands.
        const std::vector<Tramo> tramos = {
            { 0.05, -200.0, -200.0 },      { 0.3, -41.0 + d, -41.0 + d }, { 0.6, -41.0 + d, -30.0 + d },
            { 0.3, -30.0 + d, -30.0 + d }, { 0.1, -20.0 + d, -20.0 + d },
        };
        ad::Golpe g = detector (ad::Kick, -40.0, c.suaves);
        const Traza t = corre (g, recorrido (ad::Kick, 1000.0, tramos));
        // Only hits at or after the step count; hits from the onset or the creep are ignored.
        const int escalon = static_cast<int> (std::lround (1.25 * kFs));
        const auto despues = std::count_if (t.golpes.begin(), t.golpes.end(), [&] (int i) { return i >= escalon; });
        // A hit needs a level after the step 15 dB over the effective threshold. -20 dB against
        // -40, or -38 dB against -58, is 20 dB over. -38 dB against -40 is not. With soft hits and
        // no shift, the signal never settles under -58 dB, and no hit is expected at the step.
        EXPECT_EQ (despues, c.golpe ? 1 : 0) << c.suaves << " " << d;
    }
}

TEST (Golpe, SetKeepsTheRunningStateAndReposoRestoresRest)
{
    const std::vector<double> x = silencio (0.02) + rafaga (ad::Kick, 1000.0, -10.0, 0.05) + silencio (0.2) +
                                  rafaga (ad::Kick, 1000.0, -20.0, 0.05);
    ad::Golpe quieto = detector (ad::Kick), tocado = detector (ad::Kick);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Calling set with unchanged parameters before every sample must leave every result equal
        // to the untouched detector's.
        tocado.set (ad::Kick, -40.0, false);
        ASSERT_EQ (quieto.paso (x[i]), tocado.paso (x[i])) << i;
        ASSERT_EQ (quieto.nivelDb(), tocado.nivelDb()) << i;
    }

    // reposo puts level and baseline back at -120 dB, after which the detector tracks a freshly
    // prepared one sample for sample.
    tocado.reposo();
    ad::Golpe nuevo = detector (ad::Kick);
    EXPECT_EQ (tocado.nivelDb(), -120.0);
    EXPECT_EQ (tocado.baseDb(), -120.0);
    for (double v : x)
    {
        ASSERT_EQ (nuevo.paso (v), tocado.paso (v));
        ASSERT_EQ (nuevo.nivelDb(), tocado.nivelDb());
    }
}

TEST (Golpe, NonFiniteSamplesReadAsSilence)
{
    ad::Golpe a = detector (ad::Kick), b = detector (ad::Kick);
    std::vector<double> x = rafaga (ad::Kick, 1000.0, -10.0, 0.05);
    std::vector<double> sucio = x;
    sucio[100] = std::nan ("");
    sucio[200] = std::numeric_limits<double>::infinity();
    // NaN and infinity must act exactly like zeros, so the clean copy carries zeros at the same
    // places.
    x[100] = x[200] = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (a.paso (x[i]), b.paso (sucio[i]));
        ASSERT_EQ (a.nivelDb(), b.nivelDb());
    }
}

TEST (Golpe, TheCleanHitReferenceFallsATenthOfADbPerSecondAlsoWhenIdle)
{
    ad::Golpe g = detector (ad::Snare);
    corre (g, silencio (0.05) + rafaga (ad::Snare, 300.0, -12.0, 0.03));
    const double ref = g.referencia();
    ASSERT_GT (ref, 0.0);
    corre (g, silencio (1.0));
    // One second of silence fed through paso lowers the reference by 0.1 dB.
    EXPECT_NEAR (decibelios (g.referencia() / ref), -0.1, 1e-9);
    // decaeReposo advances the same decay by a sample count without any input: two more seconds,
    // -0.3 dB in all.
    g.decaeReposo (static_cast<int> (2 * kFs));
    EXPECT_NEAR (decibelios (g.referencia() / ref), -0.3, 1e-9);
}
