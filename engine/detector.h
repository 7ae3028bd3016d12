#pragma once

#include "engine/ajustes.h"

#include <algorithm>
#include <cmath>

namespace ad
{
// Level of the GENERAL mode's detection signal, one magnitude at a time: PEAK, TRANSIENT (only the attacks)
// or RMS. Audio thread only.
class Detector
{
public:
    static constexpr double kSueloDb = -120.0; // dB: what silence (and anything under 1e-6) reads

    Detector() noexcept;

    // Stores the rate, recomputes every coefficient from the stored kind and window, clears the state.
    void prepara (double fsNueva) noexcept;

    // Stores the kind and the RMS window and recomputes the coefficients; the envelopes and counters run on.
    void set (int tipoNuevo, double ventanaMsNueva) noexcept;

    // Envelopes, mean of squares and counters back to rest.
    void reinicia() noexcept;

    // Magnitude (>= 0) in, level in dB out.
    double paso (double x) noexcept { return aDb (mide (x)); }

    // The same step in two halves, so that a caller can leave out the logarithm where it needs no dB: the level
    // as a linear measure (the envelope for PEAK and TRANSIENT, twice the mean of squares for RMS), then that
    // measure in dB. The dB grow with the measure.
    double mide (double x) noexcept;
    double aDb (double medida) noexcept;
    bool midoCuadrados() const noexcept { return tipo == Rms; }

    int tipoActual() const noexcept { return tipo; }

    int tipo = Peak;             // TipoDetector
    double ventanaMs = 20.0;     // ms, RMS window
    double fs = 48000.0;         // Hz
    double envPico = 0.0;        // linear, state
    double mediaCuadrados = 0.0; // linear squared, state
    double coefSoltarPico = 0.0;
    double coefRms = 0.0;
    int cuentaPico = 0;   // samples, state
    int muestrasPico = 0; // samples
    double coefAtaqueRapida = 0.0, coefSoltarRapida = 0.0;
    double envRapida = 0.0; // linear, state
    int muestrasRapida = 0; // samples
    int cuentaRapida = 0;   // samples, state
    double coefAtaqueLenta = 0.0, coefSoltarLenta = 0.0;
    double envLenta = 0.0;      // linear, state
    int muestrasLenta = 0;      // samples
    int cuentaLenta = 0;        // samples, state
    double nivelMedido = -1.0;  // the level (RMS: twice the mean square) dbMedido belongs to; -1: none
    double dbMedido = kSueloDb; // dB

private:
    static constexpr double kMargenAtaque = 1.4125375; // linear, +3 dB: how far the fast envelope must lead
                                                       // to count as an attack
    static constexpr double kNivelMinimo = 1.0e-6;     // linear, -120 dB
    static constexpr double kMagnitudMaxima = 1.0e100; // linear: keeps the square finite whatever arrives

    void recalcula() noexcept;
};

// In the header: the GENERAL sample loop keeps the envelopes in registers around it.
inline double Detector::mide (double x) noexcept
{
    x = std::isfinite (x) ? std::min (x, kMagnitudMaxima) : 0.0;

    switch (tipo)
    {
        case Rms:
            // A steady sine reads its peak, sqrt (2 * mean of squares); in dB that is half the dB of the square,
            // so no square root is taken.
            mediaCuadrados += (x * x - mediaCuadrados) * (1.0 - coefRms);
            return 2.0 * mediaCuadrados;

        case Transient:
            sigueEnvolvente (x, envRapida, cuentaRapida, coefAtaqueRapida, coefSoltarRapida, muestrasRapida);
            sigueEnvolvente (x, envLenta, cuentaLenta, coefAtaqueLenta, coefSoltarLenta, muestrasLenta);
            return envRapida > kMargenAtaque * envLenta ? envRapida : kNivelMinimo;

        case Peak:
        default: // an unknown kind measures like PEAK
            if (x >= envPico)
            {
                envPico = x;
                cuentaPico = muestrasPico;
            }
            else if (cuentaPico > 0)
                --cuentaPico;
            else
                envPico = x + (envPico - x) * coefSoltarPico;
            return envPico;
    }
}
} // namespace ad
