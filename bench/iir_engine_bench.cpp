/*
 * Times one stereo filter engine carrying four bands (a low cut, a high cut and two bells) over
 * 512-sample blocks at 48 kHz. The curve is built once and handed to the engine after it is
 * prepared for the rate. Each iteration copies the same noise block into working buffers, filters
 * them in place and keeps the results observable. The run reports samples processed and a
 * real-time factor.
 */
#include "engine/design.h"
#include "engine/iir_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr double kFs = 48000.0; // Hz
constexpr int kBloque = 512;    // samples per call

// Every band comes back switched on with a 24 dB/octave slope; the two cuts are given 0 dB of
// gain.
fj::Band banda (int type, double hz, double db, double q)
{
    fj::Band b;
    b.on = true;
    b.type = type;
    b.freq = hz;
    b.gainDb = db;
    b.q = q;
    b.slope = 24; // dB/octave
    return b;
}

// The stereo detection pair with the program's four bands on.
void BM_IirEngineCuatroBandas (benchmark::State& state)
{
    fj::Curve curva;
    curva.bands[0] = banda (fj::kLowCut, 80.0, 0.0, 1.0);
    curva.bands[1] = banda (fj::kHighCut, 12000.0, 0.0, 1.0);
    curva.bands[2] = banda (fj::kBell, 500.0, 6.0, 1.0);
    curva.bands[3] = banda (fj::kBell, 3000.0, -6.0, 1.0);

    fj::IirEngine eq;
    eq.prepara (kFs);
    eq.set (curva);

    std::mt19937 azar (1);
    std::uniform_real_distribution<double> ruido (-0.5, 0.5);
    std::vector<double> fuenteL (kBloque), fuenteR (kBloque), L (kBloque), R (kBloque);
    for (int i = 0; i < kBloque; ++i)
    {
        fuenteL[i] = ruido (azar);
        fuenteR[i] = ruido (azar);
    }

    for (auto _ : state)
    {
        // Fresh input each time, so repeated filtering cannot drift into denormals.
        std::copy (fuenteL.begin(), fuenteL.end(), L.begin());
        std::copy (fuenteR.begin(), fuenteR.end(), R.begin());
        // Filters L and R in place; DoNotOptimize and ClobberMemory keep the compiler from
        // dropping the filtering as unused.
        eq.procesa (L.data(), R.data(), kBloque);
        benchmark::DoNotOptimize (L.data());
        benchmark::DoNotOptimize (R.data());
        benchmark::ClobberMemory();
    }

    // xRealTime is audio seconds per wall second: 1000 iterations are 512000 samples, 10.67 s of
    // audio, and kIsRate divides that by the elapsed time.
    const double muestras = static_cast<double> (state.iterations()) * kBloque;
    state.SetItemsProcessed (static_cast<int64_t> (muestras));
    state.counters["xRealTime"] = benchmark::Counter (muestras / kFs, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_IirEngineCuatroBandas);
