#include "engine/golpe.h"

#include "engine/logaritmo.h"

#include <algorithm>
#include <cmath>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0; // Hz, when the host gives none that makes sense
    constexpr double kBajoHz = 120.0;         // Hz, corner of the low signal the bleed test compares against
    constexpr double kBaseSeg = 0.05;         // s, time constant of the baseline's rise
    constexpr double kRefDbPorSeg = -0.1;     // dB per second, fall of the clean-hit reference
    constexpr double kAtaqueSeg = 0.0002;     // s, envelope attack
    constexpr double kSoltarSeg = 0.02;       // s, envelope release
    constexpr double kHoldSeg = 0.01;         // s, envelope hold
    constexpr double kSeguirBaseSeg = 0.01;   // s, the baseline follows the level this long after a hit
    constexpr double kHolguraSubida = 1.0;    // dB, a rise this close to the requirement already counts
    constexpr double kMinLineal = 1e-6;       // linear, levels under this read as the floor

    // clang-format off
    // hpHz, lpHz, subidaGolpe, sangradoLimpio, pruebaSangrado, abanico, sangradoMinimo, sangradoRef, caidaRefDbS,
    // ventanaMs, margenVentana, margenFinal, postGolpeMs, subidaPost, margenCaida, margenDirecto, caidaBanda,
    // ventanaBandaMs, margenFuerte
    constexpr ModoAjustes kFilas[4] = {
        /* KICK    */ { 40.0, 6000.0, 15.0, 0.0, false, { 0.0, 0.5, 1.0, 1.5 }, 0.0, 0.0, 3.0, 4.6, 12.0, 3.0, 120.0, 6.0, 3.0, 15.0, 18.0, 100.0, 0.0 },
        /* SNARE   */ { 180.0, 700.0, 15.0, 10.0, true, { 0.0, 0.5, 1.0, 1.5 }, 2.0, 6.0, 3.0, 4.6, 12.0, 0.0, 120.0, 6.0, 3.0, 15.0, 12.0, 60.0, 14.0 },
        /* TOMS    */ { 180.0, 700.0, 15.0, 0.0, false, { 0.0, 0.5, 1.0, 1.5 }, 0.0, 0.0, 3.0, 4.6, 12.0, 0.0, 120.0, 6.0, 3.0, 15.0, 12.0, 60.0, 14.0 },
        /* GENERAL */ { 20.0, 20000.0, 0.0, 0.0, false, { 0.0, 0.0, 0.0, 0.0 }, 0.0, 0.0, 3.0, 4.6, 12.0, 0.0, 120.0, 6.0, 3.0, 15.0, 12.0, 60.0, 0.0 },
    };
    // clang-format on

    double desdeDb (double db) noexcept { return std::pow (10.0, db / 20.0); }
} // namespace

const ModoAjustes& ajustesDe (int modo) noexcept { return kFilas[(modo >= Kick && modo <= General) ? modo : General]; }

void Golpe::prepara (double fsNueva, int modoNuevo, double umbralNuevo, bool suavesNuevo)
{
    fs = (std::isfinite (fsNueva) && fsNueva > 0.0) ? fsNueva : kFsPorDefecto;
    coefBase = 1.0 - std::exp (-1.0 / (kBaseSeg * fs));
    coefRef = std::pow (10.0, kRefDbPorSeg / (20.0 * fs));
    coefAtaque = std::exp (-1.0 / (kAtaqueSeg * fs));
    coefSoltar = std::exp (-1.0 / (kSoltarSeg * fs));
    muestrasHold = static_cast<int> (std::lround (kHoldSeg * fs));
    muestrasBase = static_cast<int> (std::lround (kSeguirBaseSeg * fs));
    bajo1.ajusta (kBajoHz, fs);
    bajo2.ajusta (kBajoHz, fs);
    set (modoNuevo, umbralNuevo, suavesNuevo);
    reposo();
}

void Golpe::set (int modoNuevo, double umbralNuevo, bool suavesNuevo) noexcept
{
    modo = modoNuevo;
    umbral = umbralNuevo;
    suaves = suavesNuevo;
    umbralEfectivo = umbral - (suaves ? kSuavesDb : 0.0);

    const ModoAjustes& fila = ajustesDe (modo);
    pasaAltos.ajusta (fila.hpHz, fs);
    pasaBajos.ajusta (fila.lpHz, fs);
    subidaGolpe = fila.subidaGolpe;
    margenVentana = fila.margenVentana;
    margenFinal = fila.margenFinal;
    subidaPost = fila.subidaPost;
    margenDirecto = fila.margenDirecto;
    pruebaSangrado = fila.pruebaSangrado;
    factorLimpio = desdeDb (fila.sangradoLimpio);
    factorMinimo = desdeDb (fila.sangradoMinimo);
    factorRef = desdeDb (-fila.sangradoRef);
    muestrasVentana = std::max (1, static_cast<int> (std::lround (fila.ventanaMs * 0.001 * fs)));
    muestrasPost = static_cast<int> (std::lround (fila.postGolpeMs * 0.001 * fs));
}

void Golpe::reposo() noexcept
{
    nivel = base = baseGuardada = kSueloDb;
    env = maxBajo = maxBanda = refGolpe = 0.0;
    banda = bajo = 0.0;
    pasaAltos.limpia();
    pasaBajos.limpia();
    bajo1.limpia();
    bajo2.limpia();
    cuentaEnv = cuentaVentana = cuentaBase = cuentaPost = 0;
    armado = true;
    rechazado = false;
}

void Golpe::decaeReposo (int n) noexcept
{
    // Without a clean hit heard there is nothing to decay (GENERAL never has one).
    if (n > 0 && refGolpe != 0.0)
        refGolpe *= std::pow (coefRef, n);
}

bool Golpe::paso (double x) noexcept
{
    filtra (&x, 1);
    return decide (0);
}

Golpe::Medida Golpe::medida() noexcept
{
    return { pasaAltos,  pasaBajos,  bajo1,        bajo2,  env,   cuentaEnv,
             coefAtaque, coefSoltar, muestrasHold, bandas, bajos, niveles };
}

void Golpe::guarda (const Medida& m, int n) noexcept
{
    pasaAltos = m.pasaAltos;
    pasaBajos = m.pasaBajos;
    bajo1 = m.bajo1;
    bajo2 = m.bajo2;
    env = m.env;
    cuentaEnv = m.cuentaEnv;
    // The levels are measured apart from the filters: the logarithms then overlap one another instead of waiting in
    // line with the recursions.
    decibeliosTrozo (niveles, niveles, n, kMinLineal, kSueloDb);
}

void Golpe::filtra (const double* x, int n) noexcept
{
    Medida m = medida();
    for (int j = 0; j < n; ++j)
        m.paso (x[j], j);
    guarda (m, n);
}

bool Golpe::decide (int j) noexcept
{
    banda = bandas[j];
    bajo = bajos[j];
    nivel = niveles[j];
    const double absBanda = std::fabs (banda);
    const double absBajo = std::fabs (bajo);
    const double subida = nivel - base;

    // The baseline drops at once with the level and rises slowly; right after a hit it just follows.
    if (nivel <= base || cuentaBase > 0)
        base = nivel;
    else
        base += coefBase * (nivel - base);
    if (cuentaBase > 0)
        --cuentaBase;

    if (cuentaPost > 0)
        --cuentaPost;
    refGolpe *= coefRef;

    if (nivel < umbralEfectivo)
        armado = true;

    bool golpe = false;
    if (cuentaVentana > 0)
    {
        maxBajo = std::max (maxBajo, absBajo);
        maxBanda = std::max (maxBanda, absBanda);
        // Without the bleed test a window only confirms a level under the threshold: once the level is over
        // it, waiting would open the gate after the hit's attack has passed.
        if (!pruebaSangrado && nivel > umbralEfectivo)
        {
            cuentaVentana = 0;
            golpe = true;
        }
        else if (--cuentaVentana == 0)
            golpe = decideVentana();
    }
    else
    {
        const double necesaria = cuentaPost > 0 ? std::min (subidaGolpe, subidaPost) : subidaGolpe;
        const bool subiendo = cuentaBase == 0 && subida >= necesaria - kHolguraSubida;
        bool revisa = true;

        // After a dropped candidate the same rise may still become a hit without a new window.
        if (rechazado)
        {
            maxBajo = std::max (maxBajo, absBajo);
            maxBanda = std::max (maxBanda, absBanda);
            if (subiendo)
            {
                revisa = false;
                if (nivel > umbralEfectivo - margenFinal)
                {
                    armado = rechazado = false;
                    golpe = pruebaDeSangrado();
                }
            }
            else
                rechazado = false;
        }

        // The bleed test needs the peaks of a window, so that mode never fires at once.
        if (revisa)
        {
            if (armado && nivel > umbralEfectivo + margenDirecto)
            {
                if (pruebaSangrado)
                    abreVentana (absBajo, absBanda);
                else
                    golpe = true;
            }
            else if (subiendo)
            {
                if (pruebaSangrado)
                {
                    if (nivel > umbralEfectivo - margenVentana)
                        abreVentana (absBajo, absBanda);
                }
                else if (nivel > umbralEfectivo)
                    golpe = true;
                else if (nivel > umbralEfectivo - margenVentana)
                    abreVentana (absBajo, absBanda);
            }
        }
    }

    if (golpe)
    {
        armado = false;
        cuentaBase = muestrasBase;
        cuentaPost = muestrasPost;
    }
    return golpe;
}

void Golpe::abreVentana (double absBajo, double absBanda) noexcept
{
    armado = false;
    baseGuardada = base;
    maxBajo = absBajo;
    maxBanda = absBanda;
    cuentaVentana = muestrasVentana;
}

bool Golpe::decideVentana() noexcept
{
    if (nivel <= umbralEfectivo - margenFinal)
    {
        // Too low at the end: forget the rise, as if the window had never opened.
        cuentaBase = 0;
        rechazado = true;
        base = baseGuardada;
        return false;
    }
    armado = false;
    return pruebaDeSangrado();
}

bool Golpe::pruebaDeSangrado() noexcept
{
    if (!pruebaSangrado)
        return true;
    if (maxBanda >= factorLimpio * maxBajo)
    {
        refGolpe = std::max (maxBanda, refGolpe);
        return true;
    }
    if (maxBanda >= factorMinimo * maxBajo && maxBanda >= factorRef * refGolpe)
        return true;
    cuentaBase = 0;
    return false;
}
} // namespace ad
