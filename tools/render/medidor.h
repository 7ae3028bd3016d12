#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace render
{
constexpr double kVentanaMs = 10.0;      // ms, gain reduction windows
constexpr double kVentanaMinDb = -100.0; // dBFS, quieter input windows are left out of the reduction
constexpr double kSilencioDb = -120.0;   // dBFS, floor of every level shown

struct Niveles
{
    double picoDb = kSilencioDb; // dBFS
    double rmsDb = kSilencioDb;  // dBFS
};

struct Reduccion
{
    double mediaDb = 0.0;  // dB, positive when the output is quieter than its input
    double maximaDb = 0.0; // dB
    int ventanas = 0;      // windows that counted
};

// Levels of the input and of the output lined up with it, both over the input's duration, over all channels.
class Medidor
{
public:
    Medidor (double fs, int canales, juce::int64 muestras);

    // Samples [inicio, inicio + num) of the input's timeline; the output already has the latency removed.
    void entrada (const juce::AudioBuffer<float>& b, juce::int64 inicio, int num);
    void salida (const juce::AudioBuffer<float>& b, int desde, juce::int64 inicio, int num);

    Niveles nivelesEntrada() const;
    Niveles nivelesSalida() const;
    Reduccion reduccion() const;

private:
    struct Suma
    {
        double pico = 0.0;              // linear
        double cuadrados = 0.0;         // sum of squares
        std::vector<double> porVentana; // sum of squares per window
    };

    void acumula (Suma& s, const juce::AudioBuffer<float>& b, int desde, juce::int64 inicio, int num) const;
    Niveles niveles (const Suma& s) const;
    double ventanaDb (const Suma& s, size_t w) const;

    int canales;
    juce::int64 muestras;
    int largoVentana; // samples
    Suma in, out;
};

struct Resumen
{
    juce::String entrada, salida; // file names
    double fs = 0.0;              // Hz
    int canales = 0;
    int bits = 0;
    bool flotante = false;
    juce::int64 muestras = 0;
    int latencia = 0; // samples
    bool alineado = false;
    double segundosProceso = 0.0; // s
    Niveles nivelEntrada, nivelSalida;
    Reduccion reduccion;
};

juce::String textoResumen (const Resumen& r);
} // namespace render
