// Runs the whole callback a fixed number of blocks, for instruction counts under callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=mide vorkel_instrucciones MODO DET EQ BLOQUE N
// Instructions per stereo sample = collected Ir / (BLOQUE * N).
#include "bench/senal_bench.h"
#include "tests/processor/procesador_prueba.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void corre (VorkelAudioProcessor& p, const juce::AudioBuffer<float>& senal, int bloque, int bloques)
{
    juce::AudioBuffer<float> b (2, bloque);
    juce::MidiBuffer midi;
    int pos = 0;
    for (int k = 0; k < bloques; ++k)
    {
        senalBench::siguiente (senal, b, pos);
        p.processBlock (b, midi);
    }
}

volatile int fase = 0; // tells the two apart, so that the compiler cannot fold them into one function

// Kept out of line so that callgrind can count inside one and not the other.
__attribute__ ((noinline)) void calienta (VorkelAudioProcessor& p, const juce::AudioBuffer<float>& s, int bloque, int n)
{
    fase = 1;
    corre (p, s, bloque, n);
}

__attribute__ ((noinline)) void mide (VorkelAudioProcessor& p, const juce::AudioBuffer<float>& s, int bloque, int n)
{
    fase = 2;
    corre (p, s, bloque, n);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "use: %s MODO DETECTOR EQ BLOQUE BLOQUES [silencio]\n", argv[0]);
        return 2;
    }
    const int modo = std::atoi (argv[1]), detector = std::atoi (argv[2]), eq = std::atoi (argv[3]);
    const int bloque = std::max (1, std::atoi (argv[4])), bloques = std::max (1, std::atoi (argv[5]));
    const bool silencio = argc > 6;

    juce::ScopedJuceInitialiser_GUI juce;
    VorkelAudioProcessor p;
    p.prepareToPlay (prueba::kFs, bloque);
    senalBench::ajusta (p, modo, detector, eq != 0);

    juce::AudioBuffer<float> senal = senalBench::golpes();
    if (silencio)
        senal.clear();
    // One pass over the whole signal first: settings applied, silence shortcut reached.
    calienta (p, senal, bloque, 2 * senalBench::kLargo / bloque);
    std::printf ("%d blocks of %d\n", bloques, bloque);
    mide (p, senal, bloque, bloques);
    return 0;
}
