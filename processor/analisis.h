#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// One 2.5 ms summary of the audio for the editor.
struct Columna
{
    float entradaMax = 0.0f;
    float entradaMin = 0.0f;
    float salidaMax = 0.0f;
    float salidaMin = 0.0f;
    float gananciaDb = 0.0f;     // dB, at the end of the column
    float detectorDb = -120.0f;  // dB, loudest during the column
    float bandasDb[4] = {};      // dB, lows to highs
};

// Single-producer single-consumer ring of columns: the audio thread writes, the message thread reads.
class ColaColumnas
{
public:
    static constexpr int kCapacidad = 4096;

    ColaColumnas();

    // Audio thread. False when the ring is full and the column was dropped.
    bool escribe (const Columna& c) noexcept;

    // Message thread. Copies the oldest ready columns, at most maximo; returns how many.
    int lee (Columna* destino, int maximo) noexcept;

    int listas() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { kCapacidad };
    std::vector<Columna> datos;
};

// The editor's history of columns, newest at (escribe - 1) mod kLargo.
struct Historia
{
    static constexpr int kLargo = 4096;

    std::array<Columna, kLargo> columnas {};
    int escribe = 0;
    int cuenta = 0;

    void agrega (const Columna& c) noexcept
    {
        columnas[(size_t) escribe] = c;
        escribe = (escribe + 1) % kLargo;
        cuenta = std::min (cuenta + 1, kLargo);
    }

    const Columna& ultima() const noexcept { return columnas[(size_t) ((escribe + kLargo - 1) % kLargo)]; }
};
