#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

// One 2.5 ms summary of the audio for the editor.
struct Columna
{
    float entradaMax = 0.0f;
    float entradaMin = 0.0f;
    float salidaMax = 0.0f;
    float salidaMin = 0.0f;
    float gananciaDb = 0.0f;    // dB, at the end of the column
    float detectorDb = -120.0f; // dB, loudest during the column
    float bandasDb[4] = {};     // dB, lows to highs
};

// Single-producer single-consumer ring of columns: the audio thread writes, the message thread reads.
// One slot always stays free, so equal indices mean empty.
class ColaColumnas
{
public:
    static constexpr int kCapacidad = 4096;

    ColaColumnas()
        : datos ((size_t)kCapacidad)
    {
    }

    // Producer. False when the ring is full and the column was dropped.
    bool escribe (const Columna& c) noexcept
    {
        const int w = escritura.load (std::memory_order_relaxed);
        const int siguiente = (w + 1) % kCapacidad;
        if (siguiente == lectura.load (std::memory_order_acquire))
            return false;
        datos[(size_t)w] = c;
        escritura.store (siguiente, std::memory_order_release);
        return true;
    }

    // Consumer. Copies the oldest ready columns, at most maximo, in order; returns how many.
    int lee (Columna* destino, int maximo) noexcept
    {
        const int r = lectura.load (std::memory_order_relaxed);
        const int w = escritura.load (std::memory_order_acquire);
        const int listas = (w - r + kCapacidad) % kCapacidad;
        const int n = std::clamp (maximo, 0, listas);
        const int hastaElFinal = std::min (n, kCapacidad - r);
        std::copy_n (datos.begin() + r, hastaElFinal, destino);
        std::copy_n (datos.begin(), n - hastaElFinal, destino + hastaElFinal);
        lectura.store ((r + n) % kCapacidad, std::memory_order_release);
        return n;
    }

private:
    std::vector<Columna> datos;
    std::atomic<int> lectura{ 0 };
    std::atomic<int> escritura{ 0 };
};

// The editor's history of columns, newest at (escribe - 1) mod kLargo.
struct Historia
{
    static constexpr int kLargo = 4096;

    std::array<Columna, kLargo> columnas{};
    int escribe = 0;
    int cuenta = 0;

    void agrega (const Columna& c) noexcept
    {
        columnas[(size_t)escribe] = c;
        escribe = (escribe + 1) % kLargo;
        cuenta = std::min (cuenta + 1, kLargo);
    }

    const Columna& ultima() const noexcept { return columnas[(size_t)((escribe + kLargo - 1) % kLargo)]; }
};
