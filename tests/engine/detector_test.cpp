/*
 * Checks the level detector in its Peak, Transient and Rms kinds by feeding it one sample at a
 * time and comparing the dB levels it returns with closed-form envelopes. Peak holds for 10 ms and
 * then releases exponentially, Rms is a one-pole mean of squares, and Transient compares a fast
 * envelope against a slow one. The helpers build 48 kHz signals, configure a detector with set and
 * then prepara, and collect one level per paso call. Several tests read the detector's state
 * fields directly, to check which values survive set, which are cleared by prepara, and how the
 * reported level follows from them.
 */
#include "engine/detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using ad::Detector;

constexpr double kFs = 48000.0; // Hz
constexpr double kPi = 3.14159265358979323846;
constexpr double kMargen = 1.4125375; // linear, +3 dB: the lead that makes a TRANSIENT attack
constexpr double kPrecisionDb = 1e-9; // dB

using Senal = std::vector<double>;

// Rounds to the nearest sample, so 0.010 s gives 480 samples at 48 kHz; the expected indices below
// rest on this same rounding.
int muestras (double segundos) { return static_cast<int> (std::lround (segundos * kFs)); }

double db (double lineal) { return 20.0 * std::log10 (lineal); }

// Magnitude of a sine, as the engine hands it to the detector.
Senal tono (double hz, double amplitud, double segundos)
{
    // Rectified, since the detector is fed magnitudes. At n = 0 the value is 0, so the first
    // nonzero sample is n = 1.
    Senal s (static_cast<size_t> (muestras (segundos)));
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = std::fabs (amplitud * std::sin (2.0 * kPi * hz * static_cast<double> (n) / kFs));
    return s;
}

Senal constante (double amplitud, double segundos)
{
    return Senal (static_cast<size_t> (muestras (segundos)), amplitud);
}

// set comes before prepara. prepara rebuilds the rate-dependent values and clears the running
// state, as the set/prepara test checks.
Detector detector (int tipo, double ventanaMs = 20.0)
{
    Detector d;
    d.set (tipo, ventanaMs);
    d.prepara (kFs);
    return d;
}

Senal corre (Detector& d, const Senal& x)
{
    Senal niveles;
    for (double v : x)
        niveles.push_back (d.paso (v));
    return niveles;
}

TEST (Detector, PeakHoldsAFullScaleSampleThenReleasesWithTwentyMilliseconds)
{
    Detector d = detector (ad::Peak);
    // 480 samples at 48 kHz.
    const int hold = muestras (0.010);
    Senal x = constante (0.0, 0.1);
    x[0] = 1.0;
    const Senal nivel = corre (d, x);

    // Samples 0 through hold read exactly 0 dB: the one full-scale sample, then hold samples with
    // the envelope unchanged.
    for (int n = 0; n <= hold; ++n)
        ASSERT_EQ (nivel[static_cast<size_t> (n)], 0.0) << "sample " << n;
    for (double ms : { 0.02, 1.0, 5.0, 20.0, 50.0 })
    {
        // k counts samples past the hold. At 20 ms, k = 960, t = 0.02 s and the expected level is
        // 20 log10(e^-1), about -8.69 dB.
        const int k = muestras (ms * 0.001);
        const double t = k / kFs; // s into the release
        EXPECT_NEAR (nivel[static_cast<size_t> (hold + k)], db (std::exp (-t / 0.020)), kPrecisionDb) << ms << " ms";
    }
}

TEST (Detector, AnEqualSampleRestartsPeakHoldButNotTransientHold)
{
    const int hold = muestras (0.010);
    const int mitad = hold / 2;
    // Peak restarts its hold at the equal sample, so it first falls at 240 + 480 + 1 = 721.
    // Transient keeps its first hold and falls at 481.
    const struct
    {
        int tipo;
        // Pointer to member, so one loop can watch whichever envelope belongs to the kind.
        double Detector::*envolvente;
        int primeraCaida; // first sample at which the envelope falls
    } casos[] = {
        { ad::Peak, &Detector::envPico, mitad + hold + 1 },
        { ad::Transient, &Detector::envRapida, hold + 1 },
    };
    for (const auto& c : casos)
    {
        Detector d = detector (c.tipo);
        d.paso (1.0);
        for (int n = 1; n < mitad; ++n)
            d.paso (0.0);
        // The held value is read back from the state, so the sample fed next is exactly equal to
        // it.
        const double sostenida = d.*c.envolvente;
        d.paso (sostenida);
        // n is the index of the sample about to be fed. When a step changes the envelope, n is
        // incremented once more before the loop exits, so n - 1 is the first sample that fell.
        int n = mitad + 1;
        while (n < muestras (0.1) && d.*c.envolvente == sostenida)
        {
            d.paso (0.0);
            ++n;
        }
        EXPECT_EQ (n - 1, c.primeraCaida) << "kind " << c.tipo;
    }
}

TEST (Detector, RmsOfASteadySineSettlesAtItsAmplitude)
{
    constexpr double kHz = 1000.0;
    constexpr double kAmplitud = 0.5;
    for (double ventanaMs : { 10.0, 20.0, 50.0 })
    {
        Detector d = detector (ad::Rms, ventanaMs);
        const Senal nivel = corre (d, tono (kHz, kAmplitud, 12.0 * ventanaMs * 0.001));
        // sin^2 is half its peak plus a cosine at twice the tone; the one-pole mean passes that cosine with the
        // gain (1 - c) / |1 - c e^-jW|, which is the ripple left on the mean of squares.
        const double c = std::exp (-1.0 / (ventanaMs * 0.001 * kFs));
        // Angular frequency of the ripple: the squared 1 kHz tone carries a 2 kHz cosine.
        const double w = 2.0 * kPi * 2.0 * kHz / kFs;
        const double rizado = (1.0 - c) / std::sqrt (1.0 - 2.0 * c * std::cos (w) + c * c);
        // The mean of squares moves within (1 +- rizado) of A^2/2. The downward excursion is the
        // larger one in dB, and 1e-4 dB is slack. For a 20 ms window, rizado is about 0.004 and
        // the bound is about 0.0175 dB.
        const double rizadoDb = -10.0 * std::log10 (1.0 - rizado) + 1e-4;
        // Only the last 5 ms (240 samples) are checked, of a signal twelve windows long, so the
        // mean has settled.
        for (size_t n = nivel.size() - static_cast<size_t> (muestras (0.005)); n < nivel.size(); ++n)
            ASSERT_NEAR (nivel[n], db (kAmplitud), rizadoDb) << ventanaMs << " ms, sample " << n;
    }
}

TEST (Detector, RmsWindowBelowATenthOfAMillisecondActsAsATenth)
{
    // Windows of 0.1 ms and under use a 0.1 ms constant; 0.2 ms and 20 ms keep their own.
    const struct
    {
        double ventanaMs;
        double constante; // s
    } casos[] = { { -3.0, 1e-4 }, { 0.0, 1e-4 }, { 0.05, 1e-4 }, { 0.1, 1e-4 }, { 0.2, 2e-4 }, { 20.0, 0.020 } };
    for (const auto& c : casos)
    {
        Detector d = detector (ad::Rms, c.ventanaMs);
        const Senal nivel = corre (d, constante (1.0, 0.001));
        // Mean of squares of a unit step after n + 1 samples: 1 - exp(-(n + 1) / (w fs)).
        for (int n : { 0, 2, 4, 10, 40 })
        {
            // For a 0.1 ms constant at 48 kHz (4.8 samples) and n = 4: media = 1 - e^(-5/4.8) ≈
            // 0.647 and the level is 20 log10 sqrt(1.294) ≈ 1.12 dB. A unit step reads above 0 dB
            // because sqrt(2 mean) maps a sine's mean square to its amplitude.
            const double media = 1.0 - std::exp (-(n + 1) / (c.constante * kFs));
            EXPECT_NEAR (nivel[static_cast<size_t> (n)], db (std::sqrt (2.0 * media)), kPrecisionDb)
                << c.ventanaMs << " ms, sample " << n;
        }
    }
}

TEST (Detector, TransientIsSilentOnASteadyToneOnceSettled)
{
    Detector d = detector (ad::Transient);
    const Senal nivel = corre (d, tono (1000.0, 0.5, 1.0));
    EXPECT_GT (nivel[1], Detector::kSueloDb); // the onset is an attack
    // From 0.5 s on, both envelopes sit on the same magnitude and the fast one never leads by the
    // 3 dB margin.
    for (size_t n = static_cast<size_t> (muestras (0.5)); n < nivel.size(); ++n)
        ASSERT_EQ (nivel[n], Detector::kSueloDb) << "sample " << n;
}

TEST (Detector, TransientReadsOnlyRisesOfMoreThanThreeDecibels)
{
    constexpr double kAntes = 0.1; // linear
    for (double subidaDb : { 12.0, 6.0, 2.0 })
    {
        Detector d = detector (ad::Transient);
        // One second at 0.1 settles both envelopes, so the level must already read the floor
        // before the step.
        ASSERT_EQ (corre (d, constante (kAntes, 1.0)).back(), Detector::kSueloDb);
        // The settled envelopes are the starting points of the model below.
        const double rapida0 = d.envRapida, lenta0 = d.envLenta;

        const double despues = kAntes * std::pow (10.0, subidaDb / 20.0);
        const Senal nivel = corre (d, constante (despues, 0.001));
        int primeraLectura = -1;
        for (int n = 0; n < static_cast<int> (nivel.size()); ++n)
        {
            // Both envelopes attack exponentially toward the new magnitude (0.2 ms and 20 ms).
            const double rapida = despues + (rapida0 - despues) * std::exp (-(n + 1) / (2e-4 * kFs));
            const double lenta = despues + (lenta0 - despues) * std::exp (-(n + 1) / (0.020 * kFs));
            // A 2 dB step never reads. rapida stays at or under despues, and lenta does not drop
            // below its settled value near kAntes, so their ratio stays at or under 10^(2/20) ≈
            // 1.26, below kMargen.
            const double esperado = rapida > kMargen * lenta ? db (rapida) : Detector::kSueloDb;
            ASSERT_NEAR (nivel[static_cast<size_t> (n)], esperado, 1e-6) << subidaDb << " dB, sample " << n;
            if (primeraLectura < 0 && nivel[static_cast<size_t> (n)] > Detector::kSueloDb)
                primeraLectura = n;
        }
        // Within the first millisecond, long before the 20 ms envelope catches up.
        EXPECT_EQ (primeraLectura >= 0, subidaDb > 3.0) << subidaDb << " dB";
    }
}

TEST (Detector, SilenceAndNonFiniteInputReadTheFloorInEveryKind)
{
    const double kInf = std::numeric_limits<double>::infinity();
    Senal basura = constante (0.0, 0.05);
    // NaN and both infinities are placed inside silence, so every level must stay on the floor.
    basura[10] = std::numeric_limits<double>::quiet_NaN();
    basura[20] = kInf;
    basura[30] = -kInf;
    for (int tipo : { ad::Peak, ad::Transient, ad::Rms })
    {
        Detector d = detector (tipo);
        for (double nivel : corre (d, basura))
            ASSERT_EQ (nivel, Detector::kSueloDb) << "kind " << tipo;
        // Nothing of it stuck in the state: a real signal still reads.
        const double despues = corre (d, constante (0.5, 0.01)).back();
        EXPECT_TRUE (std::isfinite (despues) && despues > Detector::kSueloDb) << "kind " << tipo;
    }
}

TEST (Detector, SetKeepsTheStateWhilePreparaClearsItForTheNewRate)
{
    Detector d = detector (ad::Rms, 20.0);
    corre (d, constante (1.0, 0.01));
    // Mean of squares after 10 ms of unit input, which must be positive for the later comparisons
    // to mean anything.
    const double media = d.mediaCuadrados;
    ASSERT_GT (media, 0.0);

    // A shorter window on an already running detector.
    d.set (ad::Rms, 5.0);
    EXPECT_EQ (d.mediaCuadrados, media);
    EXPECT_EQ (d.tipoActual(), ad::Rms);
    // At 48 kHz, 5 ms is a 240-sample constant. The new coefficient applies at once while the mean
    // is kept.
    EXPECT_DOUBLE_EQ (d.coefRms, std::exp (-1.0 / (0.005 * kFs)));

    // Doubling the rate zeroes the mean and rescales the rate-dependent values: a 480-sample
    // constant and a 960-sample peak hold.
    d.prepara (2.0 * kFs);
    EXPECT_EQ (d.mediaCuadrados, 0.0);
    EXPECT_DOUBLE_EQ (d.coefRms, std::exp (-1.0 / (0.005 * 2.0 * kFs)));
    EXPECT_EQ (d.muestrasPico, static_cast<int> (std::lround (0.010 * 2.0 * kFs)));
}

TEST (Detector, LevelsAreTwentyLog10OfTheEnvelopeInEveryKindAndRate)
{
    // The levels come through the natural logarithm and are kept while the envelope holds: the plain 20 log10 of
    // the level the state shows must agree within 1e-9 dB.
    std::mt19937 gen (5);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (int tipo : { ad::Peak, ad::Transient, ad::Rms })
        {
            ad::Detector d;
            d.set (tipo, 20.0);
            d.prepara (fs);
            double peor = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                // Blocks of 2000 samples alternate: even blocks are loud random values spread over
                // about 52 dB, odd blocks stay under 1e-4. The envelopes therefore cross both
                // large and tiny values.
                const double x = (i / 2000) % 2 == 0 ? u (gen) * std::exp (-6.0 * u (gen)) : 1e-4 * u (gen);
                const double db = d.paso (x);
                double nivel = d.envPico;
                // The expected level is rebuilt from the state: envPico for Peak, sqrt(2 mean) for
                // Rms, and for Transient the fast envelope only when it leads the slow one by 3
                // dB.
                if (tipo == ad::Rms)
                    nivel = std::sqrt (2.0 * d.mediaCuadrados);
                else if (tipo == ad::Transient)
                    nivel = d.envRapida > 1.4125375 * d.envLenta ? d.envRapida : 1e-6;
                // Under 1e-6 the model reads -120 dB. The Transient fallback of 1e-6 gives -120 dB
                // as well.
                const double esperado = nivel < 1e-6 ? -120.0 : 20.0 * std::log10 (nivel);
                peor = std::max (peor, std::fabs (db - esperado));
            }
            EXPECT_LT (peor, 1e-9) << tipo << " at " << fs;
        }
}
} // namespace
