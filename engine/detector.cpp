#include "engine/detector.h"

#include <algorithm>
#include <cmath>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0; // Hz, when given a rate that is not a rate
    constexpr double kSegundosPorMs = 0.001;  // s / ms
    constexpr double kSoltarPico = 0.020;     // s
    constexpr double kHoldPico = 0.010;       // s
    constexpr double kVentanaMinimaMs = 0.1;  // ms: shorter RMS windows are clamped to this
    constexpr double kVentanaMinima = 1.0e-4; // s
    constexpr double kAtaqueRapida = 2.0e-4;  // s
    constexpr double kSoltarRapida = 0.020;   // s
    constexpr double kHoldRapida = 0.010;     // s
    constexpr double kAtaqueLenta = 0.020;    // s
    constexpr double kSoltarLenta = 0.200;    // s
    constexpr double kHoldLenta = 0.010;      // s

    // One-pole coefficient for a time constant in seconds.
    double coeficiente (double segundos, double fs) noexcept { return std::exp (-1.0 / (segundos * fs)); }

    int muestras (double segundos, double fs) noexcept { return static_cast<int> (std::lround (segundos * fs)); }

} // namespace

Detector::Detector() noexcept { recalcula(); }

void Detector::prepara (double fsNueva) noexcept
{
    fs = std::isfinite (fsNueva) && fsNueva > 0.0 ? fsNueva : kFsPorDefecto;
    recalcula();
    reinicia();
}

void Detector::set (int tipoNuevo, double ventanaMsNueva) noexcept
{
    tipo = tipoNuevo;
    ventanaMs = ventanaMsNueva;
    nivelMedido = -1.0; // another kind measures another quantity
    recalcula();
}

void Detector::reinicia() noexcept
{
    envPico = mediaCuadrados = envRapida = envLenta = 0.0;
    nivelMedido = -1.0;
    dbMedido = kSueloDb;
    cuentaPico = cuentaRapida = cuentaLenta = 0;
}

void Detector::recalcula() noexcept
{
    coefSoltarPico = coeficiente (kSoltarPico, fs);
    muestrasPico = muestras (kHoldPico, fs);

    const double ventana = ventanaMs > kVentanaMinimaMs ? ventanaMs * kSegundosPorMs : kVentanaMinima;
    coefRms = coeficiente (ventana, fs);

    coefAtaqueRapida = coeficiente (kAtaqueRapida, fs);
    coefSoltarRapida = coeficiente (kSoltarRapida, fs);
    muestrasRapida = muestras (kHoldRapida, fs);

    coefAtaqueLenta = coeficiente (kAtaqueLenta, fs);
    coefSoltarLenta = coeficiente (kSoltarLenta, fs);
    muestrasLenta = muestras (kHoldLenta, fs);
}

double Detector::aDb (double medida) noexcept
{
    const bool cuadrados = midoCuadrados();
    if (!(medida >= (cuadrados ? kNivelMinimo * kNivelMinimo : kNivelMinimo)))
        return kSueloDb;
    // A held or settled level needs no new logarithm.
    if (medida != nivelMedido)
    {
        nivelMedido = medida;
        const double db = cuadrados ? 0.5 * decibelios (medida) : decibelios (medida);
        dbMedido = std::isfinite (db) ? db : kSueloDb;
    }
    return dbMedido;
}
} // namespace ad
