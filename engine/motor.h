#pragma once

#include "engine/ajustes.h"
#include "engine/bandas.h"
#include "engine/caida.h"
#include "engine/curva.h"
#include "engine/design.h"
#include "engine/detector.h"
#include "engine/golpe.h"
#include "engine/iir_engine.h"
#include "engine/puerta.h"

#include <cstdint>
#include <vector>

namespace ad
{
// The sidechain EQ's switches and values, as last given to the EQ.
struct EqAjustes
{
    bool on = false, graves = false, agudos = false, c1 = false, c2 = false;
    double gravesHz = 80.0, agudosHz = 12000.0;  // Hz
    double c1Hz = 500.0, c1Db = 0.0, c1Q = 1.0;  // Hz, dB, Q
    double c2Hz = 3000.0, c2Db = 0.0, c2Q = 1.0; // Hz, dB, Q

    static EqAjustes de (const MotorAjustes& a) noexcept;
    fj::Curve curva() const noexcept;
};

// The whole signal engine: lookahead delay, routing, gain path and output stages, in place on
// one or two channels of doubles. Audio thread only; nothing allocates after prepara().
class Motor
{
public:
    static constexpr double kMaxLookMs = 100.0;   // ms, longest lookahead
    static constexpr double kLookBateriaMs = 3.5; // ms, the drum modes' fixed lookahead
    static constexpr double kFundidoSeg = 0.005;  // s, structural-change fade each way
    static constexpr double kPicoReposo = 1e-7;   // output peak under which a block counts as silent
    static constexpr double kReposoDb = 0.01;     // dB, distance from the closed gain that counts as at rest
    static constexpr int kLookTablaMs[4] = { 0, 5, 10, 100 }; // ms, by lookahead choice

    Motor();

    void prepara (double sampleRate, int bloqueMaximo);
    void reinicia() noexcept;
    void aplicaAjustes() noexcept;
    int lookSamples() const noexcept;

    // The EQ settings reach the filter engine here: it glides or crossfades toward the new curve.
    void ponEq (const EqAjustes& nuevos) noexcept;

    void bloque (double* L, double* R, bool mono, const double* scL, const double* scR, int n) noexcept;

    void llenaBandas() noexcept;

    // Register width of the drum modes' filters: 0 any x86-64, 1 AVX2, 2 AVX-512, or the widest below it that the
    // processor has. All give the same samples; the widest is the default.
    void usaFiltros (int ancho) noexcept;

    // Bytes held by the rings, the work buffers and the splitter.
    long memoria() const noexcept;

    // Idle shortcut: true when a block of exact silence would only move the rings on. saltaSilencio() then stands
    // for bloque() on n samples of silence, whatever n.
    bool puedeReposar() const noexcept;
    void saltaSilencio (int n) noexcept;

    // Configuration
    double fs = 48000.0;
    double pasoFundido = 1.0; // per sample
    int maxBloque = 512;
    int largoAnillo = 0;

    // Running state
    std::vector<double> anilloL, anilloR, detL, detR;
    int escritura = 0;
    int lookEnUso = 0;  // samples
    int lookBandas = 0; // samples
    std::int64_t muestrasSilencio = 0;
    double fundido = 1.0;
    bool preparado = false;
    bool cambioPendiente = false;
    bool faltaSidechain = false;
    int funcionEfectiva = Funcion::Gate;
    int procesarEfectivo = Ruta::All;
    int detectorEfectivo = Peak;
    int modoEfectivo = General;
    double mezclaSuave = 1.0, faseSuave = 1.0, salidaSuave = 1.0;
    double deltaSuave = 0.0, bypassSuave = 0.0, escucharSuave = 0.0;

    // Published after every bloque()
    double gananciaDbAhora = 0.0;  // dB
    double picoSalida = 1.0;       // linear
    double detectorDbMax = -120.0; // dB, the processor lowers it before each piece
    double gananciasBanda[4] = { 1.0, 1.0, 1.0, 1.0 };

    MotorAjustes ajustes;
    EqAjustes eqAjustes;
    fj::Curve curva;

    fj::IirEngine eq;
    Detector detector;
    Puerta puerta;
    Golpe golpe;
    Caida caida;
    Bandas bandas;

private:
    bool enReposo() const noexcept;
    void reposa (int n) noexcept;
    void aplicaCambio() noexcept;
    void configuraBateria() noexcept;
    int indiceAnillo (int retardo) const noexcept;
    // A drum-mode piece from block sample i: the hit detector's and the decay's filters, then the hits and band
    // gains (cargaGanancia() returns how many samples), then the splitter's output for the same samples into yL
    // and, for a stereo track, yR (salidaPieza, unless the caller takes it straight).
    void cargaPieza (int i, int n, const double* L, const double* R, bool mono, int detectar, double* yL,
                     double* yR) noexcept;
    void cargaBandas (int cuantos, bool mono, double* yL, double* yR) noexcept;
    void bloqueGeneral (double* L, double* R, bool mono, int detectar, int n) noexcept;
    struct PasoGeneral; // bloqueGeneral's work on one sample
    void bloqueBateria (double* L, double* R, bool mono, int detectar, int n) noexcept;
    void publicaGananciaBandas() noexcept; // gananciaDbAhora from the lowest band's gain
    // GENERAL: detector and gate for one sample of the detection signal; the linear gain. Always inlined: a call
    // inside the EQ's loop would put the EQ's registers on the stack.
    __attribute__ ((always_inline)) double gananciaGeneral (int detectar, double xL, double xR) noexcept;
    // Folds the highest detector measure since the last fold into detectorDbMax: one logarithm per block.
    void pliegaDetector() noexcept;
    int cargaGanancia (int i, int n, const double* L, const double* R, bool mono, int detectar) noexcept;

    // The drum modes' hit detector and decay filters over a piece, as usaFiltros() chose.
    using FiltraJuntos = void (*) (Golpe::Medida&, Caida::Medida&, const double*, const double*, int, const double*,
                                   const double*, int, int) noexcept;
    FiltraJuntos filtraJuntos = nullptr;

    // The drum modes' current piece covers the block's samples piezaInicio ... piezaFin - 1.
    int piezaInicio = 0, piezaFin = 0;
    double gananciasPieza[4][Caida::kTrozo] = {}; // linear, per band and sample of the piece
    double salidaPieza[2][Bandas::kTrozo] = {};   // the recombined piece, per splitter channel
    double medidaMax = 0.0;                       // GENERAL: highest detector measure not yet folded into detectorDbMax

    std::vector<double> entradaBandas[2]; // kTrozo routed ring samples per splitter channel
    Puerta::Factor factorGanancia;        // of gananciaDbAhora
};
} // namespace ad
