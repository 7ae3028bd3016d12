#pragma once

#include "engine/ajustes.h"

namespace ad
{
// Time behaviour of the GENERAL mode: moves a gain in dB toward the static curve's target with ATTACK, HOLD,
// RELEASE, KEEP and the TOLERANCE hysteresis. Audio thread only.
class Puerta
{
public:
    Puerta() noexcept;

    // Stores the rate, recomputes the coefficients from the stored settings, then closes.
    void prepara (double fsNueva) noexcept;

    // Copies the settings and recomputes the coefficients. A running gate keeps its gain, counters and flags;
    // one that has just been closed jumps to the closed gain of the new settings.
    void set (const PuertaAjustes& nuevos) noexcept;

    // Closing reset: the gate starts closed, with no hold left.
    void cierra() noexcept;

    // Detector level in dB in, gain in dB out.
    double paso (double nivelDb) noexcept;

    double gananciaDb() const noexcept { return gananciaActualDb; }

    // Linear factor of a gain in dB; exactly 0 at or below -119.95 dB so the -120 dB floor is true silence.
    static double factor (double gananciaDb) noexcept;

private:
    void recalcula() noexcept;
    double gananciaCerradaDb() const noexcept;

    double fs = 48000.0;           // Hz
    double gananciaActualDb = 0.0; // dB, state
    double coefAtaque = 0.0;
    double coefSoltar = 0.0;
    int cuentaHold = 0;          // samples of hold still to run, state
    int muestrasHold = 0;        // samples
    bool abierta = false;        // crossed the threshold upward and not yet under threshold - tolerance
    bool armada = false;         // in the open phase: the hold has been loaded since the gate last closed
    bool recienIniciada = false; // closed by the reset and no sample has run since
    PuertaAjustes ajustes;
};
} // namespace ad
