// Heap of one instance: what prepareToPlay sizes (the engine's delay rings and work buffers, the splitter, the
// column ring) and proof that processing allocates nothing. Figures are reported as counters, in bytes.
#include "bench/senal_bench.h"
#include "tests/processor/procesador_prueba.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so only allocations made on the thread that switched counting on are tallied.
thread_local bool contando = false;
thread_local long bytes = 0;
thread_local long veces = 0;

// Adds n to the tallies only while counting is on; a zero-byte request still asks malloc for one
// byte, and a failed malloc throws bad_alloc.
void* reserva (std::size_t n)
{
    if (contando)
    {
        bytes += (long)n;
        ++veces;
    }
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Replacing the global operators sends every new in the program through reserva; each delete,
// sized or not, goes to free to match malloc.
void* operator new (std::size_t n) { return reserva (n); }
void* operator new[] (std::size_t n) { return reserva (n); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
// Scoped tally: the constructor zeroes both counts and starts counting, the destructor stops it,
// so each braced block measures only its own statements.
struct Cuenta
{
    Cuenta()
    {
        bytes = veces = 0;
        contando = true;
    }
    ~Cuenta() { contando = false; }
};

// Arguments: sample rate, drum mode (1) or GENERAL (0).
void memoriaInstancia (benchmark::State& state)
{
    const double fs = (double)state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    long instancia = 0, preparacion = 0, procesando = 0, asignaciones = 0;
    for (auto _ : state)
    {
        std::unique_ptr<VorkelAudioProcessor> p;
        {
            Cuenta c;
            p = std::make_unique<VorkelAudioProcessor>();
            // Read before the scope ends, while the count still covers just the construction.
            instancia = bytes;
        }
        {
            Cuenta c;
            p->prepareToPlay (fs, prueba::kBloque);
            preparacion = bytes;
        }
        // Settings change outside any counted scope, so they fall in no figure.
        senalBench::ajusta (*p, state.range (1) ? ad::Kick : ad::General, 0, true);
        juce::AudioBuffer<float> senal = senalBench::golpes(), b (2, prueba::kBloque);
        juce::MidiBuffer midi;
        int pos = 0;
        {
            Cuenta c;
            // Counting spans 400 full callbacks; asignacionesAlProcesar stays 0 only if none of
            // them allocated on this thread.
            for (int k = 0; k < 400; ++k)
            {
                senalBench::siguiente (senal, b, pos);
                p->processBlock (b, midi);
            }
            procesando = bytes;
            asignaciones = veces;
        }

        const ad::Motor& m = p->motor;
        // These sizes come from capacities and fields, not from the counted bytes: the rings hold
        // doubles, so capacity times eight bytes.
        state.counters["anillos"] = (double)(m.anilloL.capacity() + m.anilloR.capacity()) * sizeof (double);
        state.counters["divisor"] = (double)m.bandas.memoria();
        state.counters["motor"] = (double)m.memoria();
        state.counters["columnas"] = (double)ColaColumnas::kCapacidad * sizeof (Columna);
    }
    state.counters["construccion"] = (double)instancia;
    state.counters["prepareToPlay"] = (double)preparacion;
    state.counters["alProcesar"] = (double)procesando;
    state.counters["asignacionesAlProcesar"] = (double)asignaciones;
}
} // namespace

// One iteration each, as every figure is a count, not a time; 192 kHz shows how the sizes follow
// the rate.
BENCHMARK (memoriaInstancia)
    ->ArgNames ({ "fs", "bateria" })
    ->Args ({ 48000, 0 })
    ->Args ({ 48000, 1 })
    ->Args ({ 192000, 1 })
    ->Iterations (1);
