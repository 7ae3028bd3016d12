#include "engine/ajustes.h"
#include "engine/curva.h"
#include "engine/detector.h"
#include "engine/puerta.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kFs = 48000.0;  // Hz
constexpr int kMuestras = 48000; // one second of audio per iteration
constexpr double kRafagas = 4.0; // bursts per second
constexpr double kTonoHz = 1000.0;
constexpr double kPi = 3.14159265358979323846;

// Detection magnitudes: tone bursts over quiet noise, so the gate keeps opening, holding and closing.
std::vector<double> rafagas()
{
    std::mt19937 gen (11);
    std::uniform_real_distribution<double> ruido (-0.001, 0.001);
    const int periodo = static_cast<int> (kFs / kRafagas);
    std::vector<double> x (kMuestras);
    for (int i = 0; i < kMuestras; ++i)
    {
        const bool suena = i % periodo < periodo / 2;
        const double tono = suena ? 0.1 * std::sin (2.0 * kPi * kTonoHz * i / kFs) : 0.0;
        x[static_cast<size_t> (i)] = std::fabs (tono + ruido (gen));
    }
    return x;
}

std::vector<double> nivelesDb (const std::vector<double>& x)
{
    ad::Detector d;
    d.prepara (kFs);
    std::vector<double> niveles;
    for (double v : x)
        niveles.push_back (d.paso (v));
    return niveles;
}

ad::PuertaAjustes ajustesPuerta()
{
    ad::PuertaAjustes a;
    a.umbral = -40.0;
    a.tolerancia = 3.0;
    a.rodilla = 6.0;
    a.ratio = 4.0;
    a.mantener = true;
    return a;
}

void ponTasa (benchmark::State& state)
{
    state.counters["xRealTime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kMuestras / kFs, benchmark::Counter::kIsRate);
}

// One detector kind alone: PEAK, TRANSIENT or RMS.
void BM_DetectorGeneral (benchmark::State& state)
{
    ad::Detector d;
    d.set (static_cast<int> (state.range (0)), 20.0);
    d.prepara (kFs);
    const std::vector<double> x = rafagas();
    for (auto _ : state)
    {
        double suma = 0.0;
        for (double v : x)
            suma += d.paso (v);
        benchmark::DoNotOptimize (suma);
    }
    ponTasa (state);
}
BENCHMARK (BM_DetectorGeneral)->Arg (ad::Peak)->Arg (ad::Transient)->Arg (ad::Rms)->Unit (benchmark::kMillisecond);

// The static curve with a soft knee, over the levels a real detector produces.
void BM_CurvaEstatica (benchmark::State& state)
{
    const ad::PuertaAjustes a = ajustesPuerta();
    const std::vector<double> niveles = nivelesDb (rafagas());
    for (auto _ : state)
    {
        double suma = 0.0;
        for (double n : niveles)
            suma += ad::gananciaEstaticaDb (a, n, a.umbral);
        benchmark::DoNotOptimize (suma);
    }
    ponTasa (state);
}
BENCHMARK (BM_CurvaEstatica)->Unit (benchmark::kMillisecond);

// The GENERAL-mode gain path of one instance: detector, gate and the linear factor.
void BM_CadenaGeneral (benchmark::State& state)
{
    ad::Detector d;
    d.set (static_cast<int> (state.range (0)), 20.0);
    d.prepara (kFs);
    ad::Puerta p;
    p.set (ajustesPuerta());
    p.prepara (kFs);
    const std::vector<double> x = rafagas();
    for (auto _ : state)
    {
        double suma = 0.0;
        for (double v : x)
            suma += ad::Puerta::factor (p.paso (d.paso (v)));
        benchmark::DoNotOptimize (suma);
    }
    ponTasa (state);
}
BENCHMARK (BM_CadenaGeneral)->Arg (ad::Peak)->Arg (ad::Transient)->Arg (ad::Rms)->Unit (benchmark::kMillisecond);
} // namespace
