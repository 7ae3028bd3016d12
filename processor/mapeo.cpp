/*
 * Turns the parameter values, the listen flag and the two channel-layout flags into engine
 * settings, but only when one of them changes rather than on every block. actualizaMotor takes a
 * raw snapshot of all of them and returns false when it matches the cached one bit for bit.
 * Otherwise it clamps each value through its reader, fills an ad::MotorAjustes and gives it to
 * motor, along with the detector and EQ. Once the engine is prepared it also sets motor.puerta,
 * motor.golpe and motor.caida, and marks a pending change when a setting that is in use differs.
 * The lookahead latency is published last.
 */
#include "processor/vorkel_processor.h"

#include <cstring>

namespace
{
// A switch is on only above 0.5, so 0.5 itself reads as off.
inline bool si (float v) noexcept { return v > 0.5f; }

// Choice values: truncate toward zero, then clamp.
inline int indice (float v, int desde, int hasta) noexcept { return std::clamp ((int)v, desde, hasta); }
} // namespace

bool VorkelAudioProcessor::actualizaMotor (bool mono, bool sidechainMono) noexcept
{
    // The values as the parameters hold them, compared bit for bit: most blocks change nothing, and they then
    // cost no more than these loads.
    std::array<float, kNumParametros + 3> v;
    // These are raw loads with no clamping, so an unchanged block costs only these reads and one
    // memcmp.
    for (size_t i = 0; i < lectores.size(); ++i)
        v[i] = lectores[i].valor->load (std::memory_order_relaxed);
    v[kNumParametros] = escuchar.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
    v[kNumParametros + 1] = mono ? 1.0f : 0.0f;
    v[kNumParametros + 2] = sidechainMono ? 1.0f : 0.0f;

    // The comparison is of bit patterns, so a NaN that keeps its bits counts as unchanged, while
    // -0 and +0 count as different.
    if (cacheValida && std::memcmp (v.data(), cache.data(), sizeof v) == 0)
        return false;
    // The cache holds the raw values, so the next comparison is against what the parameters held,
    // not the clamped copies.
    cache = v;
    cacheValida = true;
    // From here v is clamped: a non-finite value becomes that parameter's default and anything
    // else is limited to its range.
    for (size_t i = 0; i < lectores.size(); ++i)
        v[i] = lectores[i].limita (v[i]);

    using namespace lector;
    ad::MotorAjustes a;
    a.funcion = indice (v[funcion], 0, 2);
    a.umbral = v[umbral];
    a.tolerancia = v[tolerancia];
    a.reduccion = v[reduccion];
    a.rodilla = v[rodilla];
    a.subida = v[subida];
    // Ratios are raised to at least 1 even after the range clamp.
    a.ratio = std::max (1.0, (double)v[ratio]);
    a.ratioSubir = std::max (1.0, (double)v[ratioSubir]);
    a.ataque = v[ataque];
    a.hold = v[hold];
    a.release = v[release];
    a.mantener = si (v[mantener]);
    a.detector = indice (v[detector], 0, 2);
    a.rmsMs = v[rmsMs];
    // The choice index, clamped to 0..3, selects an entry of ad::Motor::kLookTablaMs.
    a.lookaheadMs = ad::Motor::kLookTablaMs[indice (v[lookahead], 0, 3)];
    a.externo = si (v[externo]);

    // A mono sidechain has no side: SIDE falls back to ALL.
    const int quiereDetectar = (int)v[detectar];
    // With a stereo input and a mono sidechain, any request at or above ad::Ruta::Side becomes
    // ALL. Other requests are clamped to 0..4, and a mono input always detects on ALL.
    a.detectar =
        mono ? ad::Ruta::All
             : (quiereDetectar >= ad::Ruta::Side && sidechainMono ? ad::Ruta::All : std::clamp (quiereDetectar, 0, 4));
    a.procesar = mono ? ad::Ruta::All : indice (v[procesar], 0, 4);

    a.eqOn = si (v[eqOn]);
    a.eqGraves = si (v[eqGraves]);
    a.eqAgudos = si (v[eqAgudos]);
    a.eqC1 = si (v[eqC1]);
    a.eqC2 = si (v[eqC2]);
    a.eqGravesHz = v[eqGravesHz];
    a.eqAgudosHz = v[eqAgudosHz];
    a.eqC1Hz = v[eqC1Hz];
    a.eqC1Db = v[eqC1Db];
    a.eqC1Q = v[eqC1Q];
    a.eqC2Hz = v[eqC2Hz];
    a.eqC2Db = v[eqC2Db];
    a.eqC2Q = v[eqC2Q];

    // The listen flag sits past the parameters in v and was never clamped, so it is tested
    // directly.
    a.escuchar = v[kNumParametros] > 0.5f;
    // Mix and bleed are percentages scaled to 0..1: 100 gives 1.0 and 40 gives 0.4.
    a.mezcla = v[mezcla] / 100.0;
    a.faseHumedo = si (v[faseHumedo]);
    a.salidaDb = v[salida];
    a.delta = si (v[delta]);
    a.bypass = si (v[bypass]);
    a.modo = indice (v[modo], 0, 3);
    a.sangrado = v[sangrado] / 100.0;
    a.largo = v[largo];
    a.suaves = si (v[suaves]);

    motor.ajustes = a;
    // The detector keeps the kind already in use (detectorEfectivo) and takes only the new RMS
    // window here.
    motor.detector.set (motor.detectorEfectivo, a.rmsMs);
    motor.ponEq (ad::EqAjustes::de (a));

    if (motor.preparado)
    {
        ad::PuertaAjustes puerta = a;
        // The gate gets the function in use, not the requested one, so a new function waits for
        // the pending change.
        puerta.funcion = motor.funcionEfectiva;
        motor.puerta.set (puerta);
        motor.golpe.set (motor.modoEfectivo, a.umbral, a.suaves);
        motor.caida.configura (a, motor.modoEfectivo);

        // Detector and function differences matter only in General mode. A change of mode,
        // lookahead length or processing route always marks a pending change.
        const bool general = a.modo == ad::General;
        if ((general && (a.detector != motor.detectorEfectivo || a.funcion != motor.funcionEfectiva)) ||
            a.modo != motor.modoEfectivo || motor.lookSamples() != motor.lookEnUso ||
            a.procesar != motor.procesarEfectivo)
            motor.cambioPendiente = true;
    }

    // exchange returns the old latency, so the flag is raised only when the value really differs.
    const int nueva = motor.lookSamples();
    if (latencia.exchange (nueva) != nueva)
        latenciaPendiente.store (true);
    return true;
}
