#include "engine/ajustes.h"
#include "engine/bandas.h"
#include "engine/caida.h"
#include "engine/golpe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kFs = 48000.0;  // Hz
constexpr int kMuestras = 48000; // one second of audio per iteration
constexpr double kGolpesPorSeg = 4.0;
constexpr double kBomboHz = 60.0;       // Hz
constexpr double kCaidaBomboSeg = 0.05; // s, time constant of each burst
constexpr double kFondo = 0.01;         // linear, noise under the bursts
constexpr double kPi = 3.14159265358979323846;

std::vector<double> ruido (unsigned semilla)
{
    std::mt19937 gen (semilla);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    std::vector<double> x (kMuestras);
    for (double& v : x)
        v = u (gen);
    return x;
}

// A kick-like pattern: decaying 60 Hz bursts over a little noise, so the detector fires and the bands decay.
std::vector<double> bombo()
{
    std::vector<double> x = ruido (7);
    const int periodo = static_cast<int> (kFs / kGolpesPorSeg);
    for (int i = 0; i < kMuestras; ++i)
    {
        const double t = (i % periodo) / kFs;
        x[static_cast<size_t> (i)] =
            kFondo * x[static_cast<size_t> (i)] + std::exp (-t / kCaidaBomboSeg) * std::sin (2.0 * kPi * kBomboHz * t);
    }
    return x;
}

void ponTasa (benchmark::State& state)
{
    state.counters["xRealTime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kMuestras / kFs, benchmark::Counter::kIsRate);
}

// The splitter alone, stereo, a piece at a time, with four different gains so that all three filters run; anchos 0
// keeps to four-lane registers where the processor has eight.
void BM_BandasEstereo (benchmark::State& state)
{
    ad::Bandas bandas;
    bandas.prepara (kFs);
    bandas.usaRegistrosAnchos (state.range (0) != 0);
    const std::vector<double> l = ruido (1), r = ruido (2);
    const double g[4] = { 1.0, 0.7, 0.4, 0.1 };
    for (auto _ : state)
    {
        double suma = 0.0;
        for (int i = 0; i < kMuestras; i += ad::Bandas::kTrozo)
        {
            const int n = std::min (ad::Bandas::kTrozo, kMuestras - i);
            bandas.carga (0, l.data() + i, n);
            bandas.carga (1, r.data() + i, n);
            for (int j = 0; j < n; ++j)
                suma += bandas.mezcla (0, j, g) + bandas.mezcla (1, j, g);
        }
        benchmark::DoNotOptimize (suma);
    }
    ponTasa (state);
}
BENCHMARK (BM_BandasEstereo)->ArgName ("anchos")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The drum-mode gain path of one stereo instance: hit detector, band decay and both splitters, a piece at a time
// as the engine runs them.
void BM_BateriaEstereo (benchmark::State& state)
{
    ad::MotorAjustes ajustes;
    ajustes.modo = ad::Kick;
    ajustes.sangrado = 0.7;
    ad::Golpe golpe;
    ad::Caida caida;
    ad::Bandas bandas;
    golpe.prepara (kFs, ad::Kick, ajustes.umbral, ajustes.suaves);
    caida.prepara (kFs);
    caida.configura (ajustes, ad::Kick);
    bandas.prepara (kFs);
    const std::vector<double> l = bombo(), r = ruido (3);
    const bool conDivisor = state.range (0) != 0;
    for (auto _ : state)
    {
        double suma = 0.0;
        for (int i = 0; i < kMuestras; i += ad::Bandas::kTrozo)
        {
            const int n = std::min (ad::Bandas::kTrozo, kMuestras - i);
            if (conDivisor)
            {
                bandas.carga (0, l.data() + i, n);
                bandas.carga (1, r.data() + i, n);
            }
            for (int j = 0; j < n; ++j)
            {
                const double x = l[static_cast<size_t> (i + j)];
                const bool hit = golpe.paso (x);
                caida.paso (x, hit, golpe.nivelDb(), golpe.umbralEf());
                suma += caida.ganancias()[3];
                if (conDivisor)
                    suma += bandas.mezcla (0, j, caida.ganancias()) + bandas.mezcla (1, j, caida.ganancias());
            }
        }
        benchmark::DoNotOptimize (suma);
    }
    ponTasa (state);
}
BENCHMARK (BM_BateriaEstereo)->ArgName ("divisor")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
