/*
 * Draws the static gain curve of the current parameters on a square plot, with input from -80 to 0
 * dB across and output up the side, using the engine's own gananciaEstaticaDb. Each paint rebuilds
 * the curve from the parameters. It then adds a grid, the unity line, a dot at the current level,
 * and readouts of level and gain below the plot.
 */
#include "editor/views/curva_view.h"

#include "editor/views/marco.h"
#include "engine/curva.h"
#include "processor/vorkel_processor.h"

#include <array>
#include <cmath>

namespace
{
constexpr float kIzq = 12.0f;          // px: left of the plot
constexpr float kArriba = 30.0f;       // px: top of the plot
constexpr float kSuelo = -80.0f;       // dB at the left and bottom edges
constexpr float kRangoSubida = 104.0f; // dB of output in BOOST: -80 to +24
constexpr int kPuntos = 401;           // points of the curve
constexpr double kPasoDb = 0.2;        // dB between them
const std::array<float, 3> kRejillaDb{ -60.0f, -40.0f, -20.0f };

// The curve as the engine builds it from the same parameters.
ad::Curva curvaActual (const VorkelAudioProcessor& p)
{
    ad::Curva c;
    // Out-of-range function values are clamped to the three functions, and both ratios are floored
    // at 1 below.
    c.funcion = juce::jlimit (0, 2, (int)param (p, pid::funcion));
    c.umbral = param (p, pid::umbral);
    c.tolerancia = param (p, pid::tolerancia);
    c.reduccion = param (p, pid::reduccion);
    c.ratio = std::max (1.0, (double)param (p, pid::ratio));
    c.rodilla = param (p, pid::rodilla);
    c.subida = param (p, pid::subida);
    c.ratioSubir = std::max (1.0, (double)param (p, pid::ratioSubir));
    return c;
}

void fila (juce::Graphics& g, juce::Rectangle<float> caja, const juce::String& nombre, const juce::String& valor)
{
    g.setColour (ui::textDim);
    g.setFont (ui::bold (10.0f));
    g.drawText (nombre, caja, juce::Justification::centredLeft, false);
    g.setColour (ui::text);
    g.setFont (ui::mono (13.0f));
    g.drawText (valor, caja, juce::Justification::centredRight, false);
}
} // namespace

CurvaView::CurvaView (VorkelAudioProcessor& p, const Historia&)
    : procesador (&p)
{
}

CurvaView::~CurvaView() = default;

void CurvaView::paint (juce::Graphics& g)
{
    pintaMarco (g, *this, textoIdioma ("CURVE", "CURVA"));

    // The plot is a square as wide as the view less 12 px on each side.
    const float lado = std::max (0.0f, (float)getWidth() - 24.0f);
    const auto curva = curvaActual (*procesador);
    // BOOST needs 104 dB of output so that gain up to +24 dB stays on the plot; the other
    // functions show -80 to 0 dB.
    const float rango = curva.funcion == ad::Funcion::Boost ? kRangoSubida : -kSuelo; // dB of output shown
    // With a 200 px side, an input of -40 dB lands at 12 + 40 × 200 / 80 = 112 px.
    const auto x = [&] (float entrada) { return kIzq + (entrada - kSuelo) * lado / -kSuelo; };
    const auto y = [&] (float salida) { return kArriba + lado - (salida - kSuelo) * lado / rango; };
    const juce::Rectangle<float> plot (kIzq, kArriba, lado, lado);

    g.setColour (ui::plate.withAlpha (0.6f));
    g.fillRoundedRectangle (plot, 3.0f);

    g.setColour (ui::text.withAlpha (0.06f));
    for (const float nivelRejilla : kRejillaDb)
    {
        g.fillRect (juce::Rectangle<float> (x (nivelRejilla), kArriba, 1.0f, lado));
        g.fillRect (juce::Rectangle<float> (kIzq, y (nivelRejilla), lado, 1.0f));
    }

    g.setColour (ui::textDim.withAlpha (0.35f));
    // This is the unity-gain diagonal; in BOOST it ends below the top, at y(0).
    g.drawLine (kIzq, kArriba + lado, kIzq + lado, y (0.0f), 1.0f);

    // The same function the engine applies, so the picture cannot disagree with the sound.
    const auto trazo = [&] (double umbral)
    {
        juce::Path p;
        p.preallocateSpace (3 * kPuntos);
        for (int n = 0; n < kPuntos; ++n)
        {
            // 401 points spaced 0.2 dB apart run from -80 dB to exactly 0 dB.
            const double entrada = (double)kSuelo + kPasoDb * n;
            const auto punto = juce::Point<float> (
                x ((float)entrada), y ((float)(entrada + ad::gananciaEstaticaDb (curva, entrada, umbral))));
            if (n == 0)
                p.startNewSubPath (punto);
            else
                p.lineTo (punto);
        }
        return p;
    };

    // The level comes from another thread's columns: anything not finite reads as silence.
    const float ahora = std::isfinite (nivel) ? nivel : -120.0f;
    const float ganancia = (float)ad::gananciaEstaticaDb (curva, ahora, curva.umbral);
    {
        juce::Graphics::ScopedSaveState recorte (g);
        // Clipping keeps curve segments and the dot that leave the output range inside the plot.
        g.reduceClipRegion (plot.toNearestInt());

        // A gate with tolerance also draws, in the cut colour, the curve whose threshold sits
        // tolerance dB lower.
        if (curva.funcion == ad::Funcion::Gate && curva.tolerancia > 0.0)
        {
            g.setColour (ui::cut);
            g.strokePath (trazo (curva.umbral - curva.tolerancia), juce::PathStrokeType (1.0f));
        }
        g.setColour (ui::pass);
        g.strokePath (trazo (curva.umbral),
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        if (ahora > kSuelo)
        {
            g.setColour (ui::text);
            // Inputs above 0 dB pin the dot to the right edge, while its height still follows the
            // output.
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f)
                               .withCentre ({ ahora > 0.0f ? kIzq + lado : x (ahora), y (ahora + ganancia) }));
        }
    }

    const auto bajo = juce::Rectangle<float> (kIzq, kArriba + lado + 2.0f, lado, 12.0f);
    g.setColour (ui::textDim.withAlpha (0.7f));
    g.setFont (ui::mono (10.0f));
    g.drawText (ui::fmtNum (kSuelo, 0, false), bajo, juce::Justification::centredLeft, false);
    g.drawText ("0 dB", bajo, juce::Justification::centredRight, false);

    // At or below -80 dB the level reads minus infinity.
    fila (g, { kIzq, kArriba + lado + 18.0f, lado, 20.0f }, textoIdioma ("LEVEL", "NIVEL"),
          ahora > kSuelo ? ui::fmtNum (ahora, 1, false) + " dB" : ui::kMenos + juce::String::fromUTF8 ("∞ dB"));
    fila (g, { kIzq, kArriba + lado + 40.0f, lado, 20.0f }, textoIdioma ("GAIN", "GANANCIA"), ui::dbText (ganancia));
}
