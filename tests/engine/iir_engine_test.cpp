/*
 * Checks fj::IirEngine against references that the tests build themselves: a plain direct-form-I
 * cascade of the fj::design coefficients, linear crossfades, exponential glides in log frequency,
 * and copies of the engine fed in other block sizes. Each test calls prepara and then set, runs
 * procesa in place on stereo buffers, and compares the output sample by sample, often bit for bit.
 * Together the tests pin down the 16-sample glide step, the 10 ms structural crossfade, the 20 ms
 * glide constant, recovery from non-finite or overflowing samples, and stereo placement. They also
 * cover the callback form of procesa, which returns whether it ran inside the caller's loop.
 */
#include "engine/design.h"
#include "engine/iir_engine.h"

#include "bandas_eq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

using bandasEq::campana;
using bandasEq::corte;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = 48000.0;  // Hz
// The engine updates its glides once per kTramo samples, so the tests cut their runs at multiples
// of it whenever a set must land on a step boundary.
constexpr int kTramo = 16;       // samples per glide step
constexpr double kGlideS = 0.02; // s, glide time constant
constexpr double kCruceS = 0.01; // s, structural crossfade
// With 6 dB this snap gives the bell test its step count: ln(6/0.001)·0.02·48000/16 ≈ 521.97, so m
// = 522.
constexpr double kSnapDb = 1e-3; // dB, where a gliding gain lands on its target

using Senal = std::vector<double>;

// Sine that starts at phase zero, so sample 0 is exactly 0.
Senal tono (double hz, double amplitud, int n, double fs = kFs)
{
    Senal x (n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitud * std::sin (2.0 * kPi * hz * i / fs);
    return x;
}

// Adds over a's length, so b must be at least as long.
Senal suma (const Senal& a, const Senal& b)
{
    Senal x (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        x[i] = a[i] + b[i];
    return x;
}

// Low content for the cuts to remove, plus a mid tone they keep.
Senal izquierda (int n) { return suma (tono (40.0, 0.5, n), tono (1000.0, 0.3, n)); }
// Every component differs from izquierda, so the placement test can tell left, right, mid and side
// apart.
Senal derecha (int n) { return suma (tono (55.0, 0.4, n), tono (2500.0, 0.3, n)); }

// Fills bands from index 0 in list order and leaves the other slots as a default fj::Curve has
// them; the list must not be longer than the bands array.
fj::Curve curva (std::initializer_list<fj::Band> bandas)
{
    fj::Curve c;
    int i = 0;
    for (const auto& b : bandas)
        c.bands[i++] = b;
    return c;
}

// prepara comes before set, the order that every test here keeps.
fj::IirEngine preparado (const fj::Curve& c, double fs = kFs)
{
    fj::IirEngine eq;
    eq.prepara (fs);
    eq.set (c);
    return eq;
}

// Reference cascade in direct form I from rest, independent of the engine's filter code.
Senal filtra (const fj::Biquads& bq, const Senal& entrada)
{
    Senal x = entrada;
    // Each section filters the whole signal in turn from zero state, so the result is sections 0
    // to count−1 in cascade.
    for (int k = 0; k < bq.count; ++k)
    {
        // c[0..2] weight the current and past inputs and c[3..4] the past outputs, which are
        // subtracted, so the output coefficient is taken as 1.
        const double* c = bq.s[k];
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = c[0] * v + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return x;
}

// Tail of x from index inicio; it lines engine output up with references that start at a set call.
Senal desde (const Senal& x, int inicio) { return Senal (x.begin() + inicio, x.end()); }

// Compares only up to the shorter length, so any extra samples in the longer signal are ignored.
double mayorDiferencia (const Senal& a, const Senal& b)
{
    double peor = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        peor = std::max (peor, std::abs (a[i] - b[i]));
    return peor;
}
} // namespace

TEST (IirEngine, SwitchingACutOnCrossfadesFromUnfilteredToFilteredIn10Ms)
{
    // 160 samples is ten glide steps, so the set below lands on a step boundary.
    const int antes = 160, n = 2000;
    const fj::Band apagado = corte (fj::kLowCut, 300.0, 24, false);
    const fj::Band encendido = corte (fj::kLowCut, 300.0, 24, true);
    const Senal L = izquierda (antes + n), R = derecha (antes + n);

    // With the cut off, the first 160 samples must pass unchanged, which is checked exactly.
    fj::IirEngine eq = preparado (curva ({ apagado }));
    Senal l = L, r = R;
    eq.procesa (l.data(), r.data(), antes);
    EXPECT_EQ (Senal (l.begin(), l.begin() + antes), Senal (L.begin(), L.begin() + antes));

    eq.set (curva ({ encendido }));
    eq.procesa (l.data() + antes, r.data() + antes, n);

    // The expectation assumes the switched-on cut starts from rest at the set, so the reference
    // filters the input only from that point.
    const fj::Biquads bq = fj::design (encendido, kFs);
    const Senal filtradaL = filtra (bq, desde (L, antes)), filtradaR = filtra (bq, desde (R, antes));
    // 0.01 s at 48 kHz is 480 samples.
    const double muestrasCruce = kCruceS * kFs;
    Senal esperadaL (n), esperadaR (n);
    for (int j = 0; j < n; ++j)
    {
        // Weight of the unfiltered signal falls linearly from 1 at j = 0 to 0 at j = 480 and then
        // stays at 0; for example j = 120 gives 0.75.
        const double viejo = std::max (0.0, 1.0 - j / muestrasCruce);
        esperadaL[j] = filtradaL[j] + (L[antes + j] - filtradaL[j]) * viejo;
        esperadaR[j] = filtradaR[j] + (R[antes + j] - filtradaR[j]) * viejo;
    }
    EXPECT_LT (mayorDiferencia (desde (l, antes), esperadaL), 1e-9);
    EXPECT_LT (mayorDiferencia (desde (r, antes), esperadaR), 1e-9);
    // The two ends of the crossfade sound different, so the match above means something.
    EXPECT_GT (mayorDiferencia (filtradaL, desde (L, antes)), 0.3);
}

TEST (IirEngine, FrequencyGlidesInLogFrequencyWithA20MsTimeConstant)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        // Running at 96 kHz too shows that the glide constant is kept in seconds, not in steps.
        fj::IirEngine eq = preparado (curva ({ campana (1000.0, 6.0, 1.0) }), fs);
        Senal l (40000, 0.0), r (40000, 0.0);
        // Three whole steps before the change, so the set lands on a step boundary.
        eq.procesa (l.data(), r.data(), 3 * kTramo);
        eq.set (curva ({ campana (4000.0, 6.0, 1.0) }));

        // Worked value: at 48 kHz, 60 steps is 960 samples, or 20 ms, one time constant, so ln f
        // sits at ln 4000 − 1.386·0.368 and the frequency is about 2400 Hz.
        const double desdeLn = std::log (1000.0), haciaLn = std::log (4000.0);
        int pasos = 0;
        for (int k : { 1, 10, 60, 200 })
        {
            // Runs only the steps still owed to reach step k, since pasos counts those already
            // run; the silent buffers are reused as scratch.
            eq.procesa (l.data(), r.data(), (k - pasos) * kTramo);
            pasos = k;
            const double t = pasos * kTramo / fs;
            EXPECT_NEAR (eq.lnFrecuencia (0), haciaLn + (desdeLn - haciaLn) * std::exp (-t / kGlideS), 1e-9)
                << fs << " Hz, " << k << " steps";
        }
        // A quarter second more is 12.5 time constants, and the frequency must then equal the
        // target exactly, so the glide lands on it rather than only approaching it.
        eq.procesa (l.data(), r.data(), static_cast<int> (fs / 4));
        EXPECT_DOUBLE_EQ (eq.lnFrecuencia (0), haciaLn);
    }
}

TEST (IirEngine, BellGlidesOutAndLeavesTheRunListWhenSwitchedOffOrFlat)
{
    const double gananciaDb = 6.0;
    const struct
    {
        const char* caso;
        fj::Band despues;
    } casos[] = { { "switched off", campana (1000.0, gananciaDb, 1.0, false) },
                  { "set to 0 dB", campana (1000.0, 0.0, 1.0, true) } };

    // Steps for the gain to fall below the snap: 6 dB · e^(-m·16 / (0.02·fs)) < 1e-3 dB.
    const int m = static_cast<int> (std::ceil (std::log (gananciaDb / kSnapDb) * kGlideS * kFs / kTramo));

    // Both ways of silencing a band, switching it off and setting it to 0 dB, must follow the same
    // timeline.
    for (const auto& c : casos)
    {
        fj::IirEngine eq = preparado (curva ({ campana (1000.0, gananciaDb, 1.0) }));
        // Twenty steps past the snap point leave room to check that the engine has become a
        // pass-through.
        const int n = (m + 20) * kTramo;
        const Senal L = izquierda (n), R = derecha (n);
        Senal l = L, r = R;
        // Four steps with the bell on, so one band is in the run list.
        eq.procesa (l.data(), r.data(), 4 * kTramo);
        EXPECT_EQ (eq.activas(), 1) << c.caso;

        eq.set (curva ({ c.despues }));
        int hecho = 4 * kTramo;
        // After m − 1 steps the gain is still above the snap, so the band stays listed.
        eq.procesa (l.data() + hecho, r.data() + hecho, (m - 1) * kTramo);
        hecho += (m - 1) * kTramo;
        EXPECT_EQ (eq.activas(), 1) << c.caso;

        // Step m brings the gain under 1e-3 dB, where it lands on its target and the band leaves
        // the list.
        eq.procesa (l.data() + hecho, r.data() + hecho, kTramo);
        hecho += kTramo;
        EXPECT_EQ (eq.activas(), 0) << c.caso;

        // With no band active the rest must pass through untouched, which is compared exactly.
        eq.procesa (l.data() + hecho, r.data() + hecho, n - hecho);
        EXPECT_EQ (desde (l, hecho), desde (L, hecho)) << c.caso;
        EXPECT_EQ (desde (r, hecho), desde (R, hecho)) << c.caso;
    }
}

TEST (IirEngine, RecoversFromANonFiniteSample)
{
    const fj::Curve c = curva ({ corte (fj::kLowCut, 100.0, 24), campana (2000.0, 9.0, 2.0) });
    // 1000 is not a multiple of 16, so the bad sample falls mid-step: 1000/16 = 62, and reanuda =
    // 63·16 = 1008.
    const int n = 4000, malo = 1000;
    // Everything from the bad sample to the end of its step is lost; the next step starts from rest.
    const int reanuda = (malo / kTramo + 1) * kTramo;
    const Senal L = izquierda (n), R = derecha (n);

    for (double valor : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity() })
    {
        fj::IirEngine eq = preparado (c);
        Senal l = L, r = R;
        // Only the left channel gets the bad value, yet the right channel is also expected to
        // restart from rest at 1008.
        l[malo] = valor;
        eq.procesa (l.data(), r.data(), n);

        EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (double v) { return std::isfinite (v); })) << valor;
        EXPECT_TRUE (std::all_of (r.begin(), r.end(), [] (double v) { return std::isfinite (v); })) << valor;
        // The non-finite sample itself comes out as exact silence.
        EXPECT_EQ (l[malo], 0.0);

        // A fresh engine fed only from reanuda onward is the from-rest reference; the curve never
        // changes, so no glide can make them differ.
        fj::IirEngine limpio = preparado (c);
        Senal lLimpia = desde (L, reanuda), rLimpia = desde (R, reanuda);
        limpio.procesa (lLimpia.data(), rLimpia.data(), n - reanuda);
        EXPECT_LT (mayorDiferencia (desde (l, reanuda), lLimpia), 1e-12) << valor;
        EXPECT_LT (mayorDiferencia (desde (r, reanuda), rLimpia), 1e-12) << valor;
    }
}

TEST (IirEngine, QuickCutTogglesEndInTheStateTheLastSetAskedFor)
{
    // asienta lets the first state settle, and cola gives every pending crossfade time to finish
    // before the last compara samples are checked.
    const int asienta = 1000, hueco = 100, cola = 6000, compara = 1000;
    const struct
    {
        std::vector<bool> estados; // the first is the starting state, each next one a set 100 samples later
    } casos[] = { { { true, false, true } },
                  { { false, true, false } },
                  { { false, true, false, true } },
                  { { true, false, true, false, true } } };

    for (const auto& c : casos)
    {
        // For example, three states give 1000 + 2·100 + 6000 = 7200 samples.
        const int n = asienta + hueco * static_cast<int> (c.estados.size() - 1) + cola;
        const Senal L = izquierda (n), R = derecha (n);
        Senal l = L, r = R;
        fj::IirEngine eq = preparado (curva ({ corte (fj::kLowCut, 300.0, 24, c.estados[0]) }));
        eq.procesa (l.data(), r.data(), asienta);
        int hecho = asienta;
        for (size_t k = 1; k < c.estados.size(); ++k)
        {
            // Each set comes 100 samples after the previous one, well inside a 480-sample
            // crossfade, so changes stack on fades that are not yet done.
            eq.set (curva ({ corte (fj::kLowCut, 300.0, 24, c.estados[k]) }));
            eq.procesa (l.data() + hecho, r.data() + hecho, hueco);
            hecho += hueco;
        }
        eq.procesa (l.data() + hecho, r.data() + hecho, n - hecho);

        const bool final = c.estados.back();
        // The reference engine had the final state from the start and gets the same input.
        fj::IirEngine referencia = preparado (curva ({ corte (fj::kLowCut, 300.0, 24, final) }));
        Senal lRef = L, rRef = R;
        referencia.procesa (lRef.data(), rRef.data(), n);
        EXPECT_LT (mayorDiferencia (desde (l, n - compara), desde (lRef, n - compara)), 1e-9)
            << c.estados.size() << " states ending " << (final ? "on" : "off");
        EXPECT_LT (mayorDiferencia (desde (r, n - compara), desde (rRef, n - compara)), 1e-9);
        // A cut left off must leave the run list too, not linger as a pass-through band.
        EXPECT_EQ (eq.activas(), final ? 1 : 0);
    }
}

TEST (IirEngine, KeepsTheSixteenSampleRhythmAcrossBlockSizes)
{
    // Every band's settings change and the high cut switches on, so glides and a structural
    // crossfade run together.
    const fj::Curve antes =
        curva ({ corte (fj::kLowCut, 80.0, 24), campana (500.0, 6.0, 1.0), corte (fj::kHighCut, 12000.0, 24, false) });
    const fj::Curve despues =
        curva ({ corte (fj::kLowCut, 200.0, 24), campana (900.0, -4.0, 2.0), corte (fj::kHighCut, 8000.0, 48, true) });
    // 100 is not a multiple of 16, so the set lands 4 samples into a step.
    const int primero = 100, n = 3000;
    const Senal L = izquierda (primero + n), R = derecha (primero + n);

    Senal lEntero = L, rEntero = R;
    fj::IirEngine entero = preparado (antes);
    entero.procesa (lEntero.data(), rEntero.data(), primero);
    entero.set (despues);
    entero.procesa (lEntero.data() + primero, rEntero.data() + primero, n);

    // Block sizes of 7, of 1, and a cycle of 13, 3 and 32 cross step boundaries at shifting
    // offsets; the output must equal the single-call run bit for bit.
    const std::vector<int> patrones[] = { { 7 }, { 1 }, { 13, 3, 32 } };
    for (const auto& patron : patrones)
    {
        Senal l = L, r = R;
        fj::IirEngine troceado = preparado (antes);
        auto procesaEnTrozos = [&] (int inicio, int fin)
        {
            size_t p = 0;
            for (int i = inicio; i < fin;)
            {
                // Cycles through the pattern and shortens the last piece so it ends at fin.
                const int trozo = std::min (patron[p++ % patron.size()], fin - i);
                troceado.procesa (l.data() + i, r.data() + i, trozo);
                i += trozo;
            }
        };
        procesaEnTrozos (0, primero);
        troceado.set (despues);
        procesaEnTrozos (primero, primero + n);

        EXPECT_EQ (l, lEntero) << "blocks of " << patron[0];
        EXPECT_EQ (r, rEntero) << "blocks of " << patron[0];
    }
}

TEST (IirEngine, PlacementFiltersOnlyThePartOfTheStereoImageAskedFor)
{
    const int n = 1000;
    const Senal L = izquierda (n), R = derecha (n);
    const fj::Biquads bq = fj::design (corte (fj::kLowCut, 300.0, 24), kFs);
    Senal medio (n), lado (n);
    for (int i = 0; i < n; ++i)
    {
        // Halves of the sum and the difference, so L = mid + side and R = mid − side.
        medio[i] = 0.5 * (L[i] + R[i]);
        lado[i] = 0.5 * (L[i] - R[i]);
    }
    const Senal fL = filtra (bq, L), fR = filtra (bq, R), fMedio = filtra (bq, medio), fLado = filtra (bq, lado);
    auto combina = [] (const Senal& a, const Senal& b, double signo)
    {
        Senal x (n);
        for (int i = 0; i < n; ++i)
            x[i] = a[i] + signo * b[i];
        return x;
    };

    // kMid filters only the mid and rebuilds each channel with the untouched side, kSide does the
    // reverse, and kLeft or kRight leave the other channel as it came in.
    const struct
    {
        int placement;
        Senal esperadaL, esperadaR;
    } casos[] = {
        { fj::kBoth, fL, fR },
        { fj::kMid, combina (fMedio, lado, 1.0), combina (fMedio, lado, -1.0) },
        { fj::kSide, combina (medio, fLado, 1.0), combina (medio, fLado, -1.0) },
        { fj::kLeft, fL, R },
        { fj::kRight, L, fR },
    };

    for (const auto& c : casos)
    {
        fj::Band b = corte (fj::kLowCut, 300.0, 24);
        b.placement = c.placement;
        fj::IirEngine eq = preparado (curva ({ b }));
        Senal l = L, r = R;
        eq.procesa (l.data(), r.data(), n);
        EXPECT_LT (mayorDiferencia (l, c.esperadaL), 1e-12) << "placement " << c.placement;
        EXPECT_LT (mayorDiferencia (r, c.esperadaR), 1e-12) << "placement " << c.placement;
    }
}

// Once every band has settled and all filter both channels, a block runs as one piece with the sections staggered
// across the register lanes. It must give the very samples the glide-step pieces give, for any number of sections
// (odd counts leave a lane to a pass-through, more than eight run in groups) and any block lengths.
TEST (IirEngine, SettledBandsGiveTheSameSamplesInOnePieceAsStepByStep)
{
    struct Caso
    {
        const char* nombre;
        fj::Curve c;
    } casos[] = {
        { "one section", curva ({ campana (700.0, 5.0, 1.0) }) },
        { "two", curva ({ corte (fj::kLowCut, 80.0, 24) }) },
        { "three", curva ({ corte (fj::kLowCut, 80.0, 24), campana (700.0, 5.0, 1.0) }) },
        { "five", curva ({ corte (fj::kLowCut, 80.0, 48), campana (700.0, -5.0, 3.0) }) },
        { "seven", curva ({ corte (fj::kLowCut, 60.0, 12), campana (200.0, 3.0, 1.0), campana (700.0, -5.0, 3.0),
                            campana (2000.0, 4.0, 0.7), campana (5000.0, -2.0, 2.0), campana (9000.0, 6.0, 1.0),
                            corte (fj::kHighCut, 15000.0, 12) }) },
        { "eight", curva ({ corte (fj::kLowCut, 80.0, 48), corte (fj::kHighCut, 12000.0, 48) }) },
        { "ten", curva ({ corte (fj::kLowCut, 80.0, 48), campana (500.0, 6.0, 1.0), corte (fj::kHighCut, 12000.0, 48),
                          campana (3000.0, -6.0, 1.0) }) },
    };
    // Long, short and odd block lengths that do not line up with the 16-sample step.
    const std::vector<int> patrones[] = { { 512 }, { 1000, 37 }, { 64, 3, 200 } };
    // 1.5 s of settling, 72000 samples, before the compared stretch.
    const int asienta = (int)(1.5 * kFs), n = 4000;
    const Senal L = izquierda (asienta + n), R = derecha (asienta + n);
    for (const auto& c : casos)
        for (const auto& patron : patrones)
        {
            SCOPED_TRACE (c.nombre);
            Senal l = L, r = R;
            fj::IirEngine eq = preparado (c.c);
            // Settling runs in 16-sample calls, so both engines enter the compared stretch in the
            // same state.
            for (int i = 0; i < asienta; i += kTramo)
                eq.procesa (l.data() + i, r.data() + i, kTramo);
            // The step-by-step reference is a copy of the engine, so the test relies on copying
            // carrying the full filter state.
            fj::IirEngine paso = eq;
            Senal lPaso = l, rPaso = r;
            for (int i = asienta; i < asienta + n; i += kTramo)
                paso.procesa (lPaso.data() + i, rPaso.data() + i, kTramo);
            size_t p = 0;
            for (int i = asienta; i < asienta + n;)
            {
                const int trozo = std::min (patron[p++ % patron.size()], asienta + n - i);
                eq.procesa (l.data() + i, r.data() + i, trozo);
                i += trozo;
            }
            EXPECT_EQ (l, lPaso) << "blocks of " << patron[0];
            EXPECT_EQ (r, rPaso) << "blocks of " << patron[0];
            EXPECT_GT (mayorDiferencia (desde (l, asienta), desde (L, asienta)), 0.01); // the bands do filter
        }
}

namespace
{
// What a caller's per-sample work sees: at each call, the sample it is given, and the one in the block, must already
// be the one procesa gives, and the calls must come in order, once per sample.
struct Visita
{
    const double* l;
    const double* r;
    const double* esperadaL;
    const double* esperadaR;
    // Index the next call should bring; after a block it equals the call count when every call
    // came in order.
    int siguiente = 0;
    int fueraDeOrden = 0;
    int distintas = 0;

    // Checks both the buffer value and the handed-over value against the plain run at the same
    // index.
    void operator() (int i, double li, double ri) noexcept
    {
        fueraDeOrden += i != siguiente;
        siguiente = i + 1;
        distintas += l[i] != esperadaL[i] || r[i] != esperadaR[i] || li != esperadaL[i] || ri != esperadaR[i];
    }
};
} // namespace

// Handing each sample over as it is filtered, whether the EQ runs inside the caller's loop (settled stereo bands, a
// long enough block, at most eight sections) or before it (anything else), changes no sample, and the caller sees
// every sample in order, already final.
TEST (IirEngine, SamplesHandedOverOneByOneAreThoseOfTheBlock)
{
    // A band placed on the mid, one of the cases that must run before the caller's loop.
    fj::Band centro = campana (700.0, 5.0, 1.0);
    centro.placement = fj::kMid;
    struct Caso
    {
        const char* nombre;
        fj::Curve c;
        bool cambiaAlEmpezar; // new settings just before the blocks: the glide is still moving
        bool juntable;        // blocks long enough run inside the caller's loop
    } casos[] = {
        { "one section", curva ({ campana (700.0, 5.0, 1.0) }), false, true },
        { "four", curva ({ corte (fj::kLowCut, 80.0, 24), corte (fj::kHighCut, 12000.0, 24) }), false, true },
        { "six",
          curva ({ corte (fj::kLowCut, 80.0, 24), corte (fj::kHighCut, 12000.0, 24), campana (700.0, 6.0, 1.0),
                   campana (3000.0, -6.0, 1.0) }),
          false, true },
        { "seven",
          curva ({ corte (fj::kLowCut, 60.0, 12), campana (200.0, 3.0, 1.0), campana (700.0, -5.0, 3.0),
                   campana (2000.0, 4.0, 0.7), campana (5000.0, -2.0, 2.0), campana (9000.0, 6.0, 1.0),
                   corte (fj::kHighCut, 15000.0, 12) }),
          false, true },
        { "eight", curva ({ corte (fj::kLowCut, 80.0, 48), corte (fj::kHighCut, 12000.0, 48) }), false, true },
        { "ten: too many to run inside",
          curva ({ corte (fj::kLowCut, 80.0, 48), campana (500.0, 6.0, 1.0), corte (fj::kHighCut, 12000.0, 48),
                   campana (3000.0, -6.0, 1.0) }),
          false, false },
        { "a mid band", curva ({ corte (fj::kLowCut, 80.0, 24), centro }), false, false },
        { "gliding", curva ({ corte (fj::kLowCut, 80.0, 24), campana (700.0, 5.0, 1.0) }), true, false },
    };
    // The cycle of 63 and 65 straddles 64, the shortest block that runs inside the caller's loop.
    const std::vector<int> patrones[] = { { 512 }, { 1000, 37 }, { 64, 3, 200 }, { 63, 65 } };
    const int asienta = (int)(1.5 * kFs), n = 4000;
    const Senal L = izquierda (asienta + n), R = derecha (asienta + n);
    for (const auto& c : casos)
        for (const auto& patron : patrones)
        {
            SCOPED_TRACE (c.nombre);
            SCOPED_TRACE (patron[0]);
            Senal l = L, r = R;
            fj::IirEngine eq = preparado (c.c);
            eq.procesa (l.data(), r.data(), asienta);
            if (c.cambiaAlEmpezar)
                eq.set (curva ({ corte (fj::kLowCut, 160.0, 24), campana (900.0, -3.0, 2.0) }));
            // This copy runs the same blocks without a callback and serves as the reference.
            fj::IirEngine plano = eq;
            Senal lPlano = l, rPlano = r;
            size_t p = 0;
            for (int i = asienta; i < asienta + n;)
            {
                const int trozo = std::min (patron[p++ % patron.size()], asienta + n - i);
                plano.procesa (lPlano.data() + i, rPlano.data() + i, trozo);
                Visita v{ l.data() + i, r.data() + i, lPlano.data() + i, rPlano.data() + i };
                const bool junto = eq.procesa (l.data() + i, r.data() + i, trozo, v);
                // Inside the loop only for a case marked joinable and a block of 64 samples or
                // more; a piece of 37 or 3 samples falls back.
                EXPECT_EQ (junto, c.juntable && trozo >= 64) << "at " << i;
                // When the block runs before the caller's loop the callback is never called, so
                // siguiente stays 0.
                EXPECT_EQ (v.siguiente, junto ? trozo : 0) << "at " << i;
                EXPECT_EQ (v.fueraDeOrden, 0) << "at " << i;
                EXPECT_EQ (v.distintas, 0) << "at " << i;
                i += trozo;
            }
            EXPECT_EQ (l, lPlano);
            EXPECT_EQ (r, rPlano);
            EXPECT_GT (mayorDiferencia (desde (l, asienta), desde (L, asienta)), 0.01); // the bands do filter
        }
}

// A filter that overflows on finite input: its samples read as silence until the block ends and it starts again
// from rest, handed over one by one as in a plain block.
TEST (IirEngine, AFilterThatOverflowsInsideTheCallersLoopEndsAsInAPlainBlock)
{
    const fj::Curve c = curva ({ corte (fj::kLowCut, 80.0, 24), campana (1000.0, 12.0, 1.0) });
    // Four blocks of 512 after settling; the overflowing stretch, samples 600 to 699, lies in the
    // second block.
    const int asienta = (int)(1.5 * kFs), n = 2048, bloque = 512;
    Senal L = izquierda (asienta + n), R = derecha (asienta + n);
    for (int i = asienta + 600; i < asienta + 700; ++i) // finite, and past the largest double once the bell lifts it
        L[i] = 1.5e308 * std::sin (2.0 * kPi * 1000.0 * i / kFs);
    Senal l = L, r = R;
    fj::IirEngine eq = preparado (c);
    eq.procesa (l.data(), r.data(), asienta);
    fj::IirEngine plano = eq;
    Senal lPlano = l, rPlano = r;
    for (int i = asienta; i < asienta + n; i += bloque)
    {
        plano.procesa (lPlano.data() + i, rPlano.data() + i, bloque);
        Visita v{ l.data() + i, r.data() + i, lPlano.data() + i, rPlano.data() + i };
        // Every block runs inside the caller's loop, the overflowing one included.
        EXPECT_TRUE (eq.procesa (l.data() + i, r.data() + i, bloque, v));
        EXPECT_EQ (v.siguiente, bloque);
        EXPECT_EQ (v.distintas, 0) << "at " << i;
    }
    EXPECT_EQ (l, lPlano);
    EXPECT_EQ (r, rPlano);
    EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (double v) { return std::isfinite (v); }));
    EXPECT_EQ (l[asienta + 650], 0.0) << "the overflowed stretch reads as silence";
    // asienta + 1546 lies in the fourth block, which must filter again from rest.
    EXPECT_NE (l[asienta + 3 * bloque + 10], 0.0) << "the next block filters again";
}
