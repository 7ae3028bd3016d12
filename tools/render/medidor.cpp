/*
 * Meters an input and its processed output over the input's own duration. entrada and salida pass
 * blocks with their position on the input's timeline, and acumula folds each block into a running
 * peak, a total sum of squares and per-window sums of squares. The query methods turn those sums
 * into dBFS, over all channels together. Gain reduction compares input and output window by window
 * and averages the dB differences, skipping windows whose input is below kVentanaMinDb.
 */
#include "render/medidor.h"

#include "render/texto.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{
    // 20·log10(1e-6) = -120 dB, so anything at or below this floor reads exactly kSilencioDb.
    constexpr double kPisoLineal = 1.0e-6; // linear, reads as kSilencioDb

    double dbDeAmplitud (double a) { return 20.0 * std::log10 (std::max (a, kPisoLineal)); }
} // namespace

// A 10 ms window is 480 samples at 48 kHz, and never less than one sample at very low rates.
Medidor::Medidor (double fs, int numCanales, juce::int64 numMuestras)
    : canales (numCanales)
    , muestras (numMuestras)
    , largoVentana (std::max (1, (int)std::lround (fs * kVentanaMs / 1000.0)))
{
    // Rounded-up division: 1000 samples in windows of 480 give three windows, the last holding 40
    // samples.
    const auto ventanas = (size_t)((muestras + largoVentana - 1) / largoVentana);
    in.porVentana.assign (ventanas, 0.0);
    out.porVentana.assign (ventanas, 0.0);
}

void Medidor::entrada (const juce::AudioBuffer<float>& b, juce::int64 inicio, int num)
{
    // Input blocks are read from their start; only the output passes an offset into its buffer.
    acumula (in, b, 0, inicio, num);
}

void Medidor::salida (const juce::AudioBuffer<float>& b, int desde, juce::int64 inicio, int num)
{
    acumula (out, b, desde, inicio, num);
}

void Medidor::acumula (Suma& s, const juce::AudioBuffer<float>& b, int desde, juce::int64 inicio, int num) const
{
    // Whatever falls outside the input's duration (the silence fed after it) is not measured.
    const auto n = (int)std::min<juce::int64> (num, muestras - inicio);
    // Blocks past the input's end give n ≤ 0 and add nothing; the window index comes from the
    // timeline position, so blocks need not line up with windows.
    for (int c = 0; c < canales; ++c)
    {
        const float* x = b.getReadPointer (c, desde);
        for (int i = 0; i < n; ++i)
        {
            const double v = x[i];
            s.pico = std::max (s.pico, std::abs (v));
            s.cuadrados += v * v;
            s.porVentana[(size_t)((inicio + i) / largoVentana)] += v * v;
        }
    }
}

Niveles Medidor::niveles (const Suma& s) const
{
    Niveles r;
    r.picoDb = dbDeAmplitud (s.pico);
    // RMS divides by the input's full duration times channels, not by the samples fed, so unfed
    // parts count as silence; with no samples the level stays at the floor.
    if (muestras > 0)
        r.rmsDb = dbDeAmplitud (std::sqrt (s.cuadrados / ((double)muestras * canales)));
    return r;
}

double Medidor::ventanaDb (const Suma& s, size_t w) const
{
    const auto inicio = (juce::int64)w * largoVentana;
    // The last window uses its real length, so a short final window is not read as quieter than it
    // is.
    const auto largo = std::min<juce::int64> (largoVentana, muestras - inicio);
    return dbDeAmplitud (std::sqrt (s.porVentana[w] / ((double)largo * canales)));
}

Niveles Medidor::nivelesEntrada() const { return niveles (in); }

Niveles Medidor::nivelesSalida() const { return niveles (out); }

// Windows below kVentanaMinDb are skipped, so silent stretches do not count against the plug-in.
// The mean is taken over the dB differences, not over energies, and the maximum starts from the
// first window that counts.
Reduccion Medidor::reduccion() const
{
    Reduccion r;
    double suma = 0.0;
    for (size_t w = 0; w < in.porVentana.size(); ++w)
    {
        const double dbIn = ventanaDb (in, w);
        if (dbIn < kVentanaMinDb)
            continue;
        const double d = dbIn - ventanaDb (out, w);
        r.maximaDb = r.ventanas == 0 ? d : std::max (r.maximaDb, d);
        suma += d;
        ++r.ventanas;
    }
    if (r.ventanas > 0)
        r.mediaDb = suma / r.ventanas;
    return r;
}

// Renders the summary as aligned text lines; every division by fs or by the duration is guarded,
// so a zero reads as 0 or as not measured.
juce::String textoResumen (const Resumen& r)
{
    const double segundos = r.fs > 0.0 ? (double)r.muestras / r.fs : 0.0;
    const auto formato = juce::String (r.bits) + (r.flotante ? "-bit float" : "-bit");

    juce::String t;
    t << r.entrada << utf8 (u8" \u2192 ") << r.salida << "\n";
    t << "  Duration          " << numero (segundos, 2) << " s (" << juce::String (r.muestras) << " samples at "
      << juce::String (juce::roundToInt (r.fs)) << " Hz, " << juce::String (r.canales)
      << (r.canales == 1 ? " channel, " : " channels, ") << formato << ")\n";
    t << "  Latency           " << juce::String (r.latencia) << " samples ("
      << numero (r.fs > 0.0 ? 1000.0 * r.latencia / r.fs : 0.0, 2) << " ms), "
      << (r.alineado ? "removed" : "kept: the output is delayed by it") << "\n";

    t << "  Real-time factor  ";
    if (segundos > 0.0 && r.segundosProceso > 0.0)
    {
        // Processing time over audio time: 0.01 prints as 100× faster than real time.
        const double factor = r.segundosProceso / segundos;
        t << numero (factor, 4) << " (" << numero (1.0 / factor, 0) << utf8 (u8"\u00d7") << " faster than real time)\n";
    }
    else
        t << "not measured\n";

    t << "  Peak in / out     " << numero (r.nivelEntrada.picoDb, 1) << " / " << numero (r.nivelSalida.picoDb, 1)
      << " dBFS\n";
    t << "  RMS in / out      " << numero (r.nivelEntrada.rmsDb, 1) << " / " << numero (r.nivelSalida.rmsDb, 1)
      << " dBFS\n";
    t << "  Gain reduction    ";
    if (r.reduccion.ventanas > 0)
        t << "mean " << numero (r.reduccion.mediaDb, 1) << " dB, max " << numero (r.reduccion.maximaDb, 1)
          << " dB over " << juce::String (r.reduccion.ventanas) << " windows of " << numero (kVentanaMs, 0) << " ms\n";
    else
        t << "none measured: the input is silent\n";
    return t;
}
} // namespace render
