/*
 * Draws a scrolling level display from the shared Historia ring of columns, with draggable
 * threshold, tolerance and gain-lane lines. Each paint and each hit test first takes a parameter
 * snapshot through lee, and paint draws the grid, signal, lines, lane and header in that order.
 * Levels map as a mirror about the centre of waveArea: 0 dB at its top and bottom edges and -80 dB
 * on the centre line, so every upper line has a lower twin. lineaEn picks the line under the
 * pointer. mouseDown opens a change gesture on the matching parameter, mouseDrag turns the
 * pointer's height into a value, and terminaArrastre closes the gesture.
 */
#include "editor/views/wave_view.h"

#include "editor/views/marco.h"
#include "processor/vorkel_processor.h"

#include <array>
#include <cmath>

namespace
{
// Together with the mirror mapping, 0 dB lands on both the top and bottom edges of waveArea.
constexpr float kDbSuelo = -80.0f;           // dB at the centre line
constexpr float kMargenIzq = 10.0f;          // px
constexpr float kMargenDer = 46.0f;          // px: tags and dB labels
constexpr float kCabecera = 30.0f;           // px
constexpr float kAltoCarril = 44.0f;         // px
constexpr float kBajoCarril = 10.0f;         // px under the lane
constexpr float kBajoEnvolvente = 62.0f;     // px from the envelope to the bottom edge
constexpr float kAgarre = 6.0f;              // px: how near a line the mouse grabs it
constexpr float kMargenCarril = 3.0f;        // px above and below the lane that still belong to it
constexpr float kEscalaReduccion = 120.0f;   // dB at the lane bottom
constexpr float kEscalaSubida = 24.0f;       // dB at the lane bottom in BOOST
constexpr float kSilencio = 1e-9f;           // linear peak below which nothing is drawn
constexpr float kMargenTapa = 2.0f;          // px of input kept under the output's edges, for any window scale
constexpr float kDetectorSuelo = -120.0f;    // dB
// 0.0025 s is 120 samples at 48 kHz, the same count kMuestrasRespaldo assumes.
constexpr double kSegundosColumna = 0.0025;  // s of audio in one column
constexpr double kMuestrasRespaldo = 120.0;  // samples per column when the rate is unknown
constexpr double kFsRespaldo = 48000.0;      // Hz, for the latency text when the rate is unknown
constexpr float kSeparacionEtiqueta = 14.0f; // px: grid labels nearer the threshold than this are hidden
constexpr float kAnchoTag = 40.0f;           // px
constexpr float kAltoTag = 16.0f;            // px
constexpr float kEsquina = 6.0f;             // px
constexpr float kEsquinaTag = 2.0f;          // px

// Each level is drawn twice, once above and once mirrored below the centre.
const std::array<float, 4> kRejillaDb{ 0.0f, -20.0f, -40.0f, -60.0f };
// Indexed by the mode, which pintaCabecera first clamps to 0–3.
const char* const kModoEn[] = { "KICK", "SNARE", "TOMS", "GENERAL" };
const char* const kModoEs[] = { "BOMBO", "TAROLA", "TOMS", "GENERAL" };

// A column comes from another thread's data: anything not finite reads as silence, no gain, nothing heard.
float finito (float v, float siNo) noexcept { return std::isfinite (v) ? v : siNo; }

// Peak magnitude of a column from its extremes. Example: max 0.3 and min -0.5 give 0.5. Non-finite
// values count as 0, and the result is never negative.
float pico (float maximo, float minimo) noexcept
{
    return std::max ({ finito (maximo, 0.0f), -finito (minimo, 0.0f), 0.0f });
}

// A dashed horizontal line covering the pixel rows from y to y + grosor.
void raya (juce::Graphics& g, float x0, float x1, float y, float grosor, float trazo, float hueco)
{
    // The last dash is cut at x1. Example: x0 = 0, x1 = 13, trazo 5, hueco 4 draws 0–5 and 9–13.
    for (float x = x0; x < x1; x += trazo + hueco)
        g.fillRect (juce::Rectangle<float> (x, y, std::min (trazo, x1 - x), grosor));
}

// A filled value tag with the text centred in it, used for the threshold and lane values.
void tag (juce::Graphics& g, juce::Rectangle<float> caja, const juce::String& t)
{
    g.setColour (ui::pass);
    g.fillRoundedRectangle (caja, kEsquinaTag);
    g.setColour (ui::onPass);
    g.setFont (ui::mono (11.0f));
    g.drawText (t, caja, juce::Justification::centred, false);
}
} // namespace

// One snapshot of the parameters, so a single paint or hit test works with consistent values.
struct WaveView::Estado
{
    float umbral, tolerancia, reduccion, subida;
    int modo, funcion;
    bool externo, eqOn;

    // Boost and gate exist only in GENERAL mode. In the other modes both report false.
    bool general() const { return modo == ad::General; }
    bool boost() const { return general() && funcion == ad::Funcion::Boost; }
    bool gate() const { return general() && funcion == ad::Funcion::Gate; }
    float escala() const { return boost() ? kEscalaSubida : kEscalaReduccion; } // dB, lane full scale
};

// Only pointers are kept, so the processor and the history must outlive the view.
WaveView::WaveView (VorkelAudioProcessor& p, const Historia& h)
    : procesador (&p)
    , historia (&h)
{
}

// Ends a gesture still open if the view is destroyed mid-drag.
WaveView::~WaveView() { terminaArrastre(); }

// The braces fill Estado in field order: umbral, tolerancia, reduccion, subida, modo, funcion,
// externo, eqOn. Reordering either one breaks the mapping.
WaveView::Estado WaveView::lee() const
{
    const auto& p = *procesador;
    return { param (p, pid::umbral),         param (p, pid::tolerancia), param (p, pid::reduccion),
             param (p, pid::subida),         (int)param (p, pid::modo),  (int)param (p, pid::funcion),
             param (p, pid::externo) > 0.5f, param (p, pid::eqOn) > 0.5f };
}

// Example: a 400 × 300 component gives x 10, y 30, width 344 and height 300 - 30 - 62 = 208.
juce::Rectangle<float> WaveView::waveArea() const
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    return { kMargenIzq, kCabecera, std::max (0.0f, w - kMargenIzq - kMargenDer),
             std::max (0.0f, h - kCabecera - kBajoEnvolvente) };
}

// The lane is 44 px high and ends 10 px above the bottom. Example: height 300 puts it at y 246. In
// a shorter component it runs from the top down to 10 px above the bottom.
juce::Rectangle<float> WaveView::pista() const
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    const float ancho = std::max (0.0f, w - kMargenIzq - kMargenDer);
    if (h - kBajoCarril >= kAltoCarril)
        return { kMargenIzq, h - kBajoCarril - kAltoCarril, ancho, kAltoCarril };
    return { kMargenIzq, 0.0f, ancho, std::max (0.0f, h - kBajoCarril) };
}

// Maps only onto the upper half; callers mirror with 2c - y. NaN reads as the floor. Example: area
// y 30, height 208 gives c 134 and half-height 104, so -20 dB maps to 134 - 104·60/80 = 56.
float WaveView::yDeDb (float db) const
{
    const auto area = waveArea();
    const float c = area.getCentreY(), h = area.getHeight() * 0.5f;
    const float d = std::isnan (db) ? kDbSuelo : juce::jlimit (kDbSuelo, 0.0f, db);
    return c - h * (d - kDbSuelo) / -kDbSuelo;
}

// The TOL tag sits 3 px under the upper tolerance line, at the left edge of the area.
juce::Rectangle<float> WaveView::tagTolerancia() const
{
    const auto s = lee();
    return { waveArea().getX(), yDeDb (s.umbral - s.tolerancia) + 3.0f, 28.0f, 13.0f };
}

// The lane runs from 0 at its top to the full scale at its bottom. Example: reduccion -60 of 120
// sits halfway down, and subida 12 of 24 in boost does too.
float WaveView::yCarril (const Estado& s) const
{
    const auto carril = pista();
    const float v = s.boost() ? s.subida : -s.reduccion;
    return carril.getY() + carril.getHeight() * juce::jlimit (0.0f, 1.0f, finito (v / s.escala(), 0.0f));
}

// The lane band, widened by 3 px, is tested first. Inside it only the lane line can be picked,
// even where it overlaps the wave area.
int WaveView::lineaEn (juce::Point<float> p) const
{
    const auto s = lee();
    const auto carril = pista();
    if (p.x >= carril.getX() && p.x <= carril.getRight() && p.y >= carril.getY() - kMargenCarril &&
        p.y <= carril.getBottom() + kMargenCarril)
        return std::abs (p.y - yCarril (s)) <= kAgarre ? lineaCarril : ninguna;

    const auto area = waveArea();
    if (!area.contains (p))
        return ninguna;
    // The tag is tested before the lines, so it can be grabbed while tolerance is 0 and no dashed
    // line exists.
    if (s.gate() && tagTolerancia().contains (p))
        return lineaTolerancia;

    // The lower half mirrors the upper one, handles included.
    const float c = area.getCentreY();
    // Distances are measured from the centre, so the mirrored lower line grabs as well as the
    // upper one.
    const float dy = std::abs (p.y - c);
    // The threshold is tested before the tolerance, so it wins when the two lie within 6 px of
    // each other.
    if (std::abs (dy - (c - yDeDb (s.umbral))) <= kAgarre)
        return lineaUmbral;
    // The dashed line is drawn only for a tolerance above 0, so only then can it be grabbed
    // directly.
    if (s.gate() && s.tolerancia > 0.0f && std::abs (dy - (c - yDeDb (s.umbral - s.tolerancia))) <= kAgarre)
        return lineaTolerancia;
    return ninguna;
}

void WaveView::mouseMove (const juce::MouseEvent& e)
{
    // Cursor and repaint change only when the hovered line changes, which avoids repainting on
    // every mouse move.
    const int h = lineaEn (e.position);
    if (h == sobre)
        return;
    sobre = h;
    setMouseCursor (h != ninguna ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveView::mouseExit (const juce::MouseEvent&)
{
    if (sobre == ninguna)
        return;
    sobre = ninguna;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveView::mouseDown (const juce::MouseEvent& e)
{
    terminaArrastre(); // a second button while dragging closes the first gesture
    arrastre = lineaEn (e.position);
    if (arrastre == ninguna)
        return;

    const auto s = lee();
    // The lane line edits subida in BOOST and reduccion otherwise.
    const juce::String& id = arrastre == lineaUmbral       ? pid::umbral
                             : arrastre == lineaTolerancia ? pid::tolerancia
                             : s.boost()                   ? pid::subida
                                                           : pid::reduccion;
    // When the state has no such parameter, the pointer stays null and mouseDrag does nothing.
    parametroArrastrado = procesador->estado.getParameter (id);
    if (parametroArrastrado != nullptr)
        parametroArrastrado->beginChangeGesture();
}

void WaveView::mouseDrag (const juce::MouseEvent& e)
{
    if (parametroArrastrado == nullptr)
        return;

    const auto area = waveArea();
    const auto carril = pista();
    const float mitad = area.getHeight() * 0.5f;
    // Uses the distance from the centre, so both halves give the same value. Example: half-height
    // 104 and 26 px off centre give 26·80/104 - 80 = -60 dB. A zero-height area gives the floor.
    const float db =
        mitad > 0.0f ? std::abs (e.position.y - area.getCentreY()) * -kDbSuelo / mitad + kDbSuelo : kDbSuelo;

    float v = 0.0f;
    if (arrastre == lineaUmbral)
        v = db;
    else if (arrastre == lineaTolerancia)
        v = param (*procesador, pid::umbral) - db;
    else if (carril.getHeight() > 0.0f)
    {
        // Fraction from the lane top; it leaves 0–1 when the pointer leaves the lane. Example:
        // lane y 246, height 44, pointer at 268 gives 0.5, so -60 dB reduction or +12 dB boost.
        const float f = (e.position.y - carril.getY()) / carril.getHeight();
        // Chooses by the grabbed parameter and not by the current mode, so the units stay right if
        // the mode changes mid-drag.
        v = parametroArrastrado->getParameterID() == pid::subida ? f * kEscalaSubida : -f * kEscalaReduccion;
    }
    else
        return;

    const auto& rango = parametroArrastrado->getNormalisableRange();
    // JUCE's snapToLegalValue limits the value to the parameter's range before it is normalised.
    parametroArrastrado->setValueNotifyingHost (rango.convertTo0to1 (rango.snapToLegalValue (v)));
    repaint();
}

void WaveView::mouseUp (const juce::MouseEvent&)
{
    terminaArrastre();
    repaint();
}

void WaveView::terminaArrastre()
{
    if (parametroArrastrado != nullptr)
        parametroArrastrado->endChangeGesture();
    parametroArrastrado = nullptr;
    arrastre = ninguna;
}

// Each layer draws over the ones before it, so this call order sets what covers what.
void WaveView::paint (juce::Graphics& g)
{
    const auto s = lee();
    g.setColour (ui::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), kEsquina);

    pintaRejilla (g, s);
    pintaSenal (g, s);
    pintaLineas (g, s);
    pintaCarril (g, s);
    pintaCabecera (g, s);
}

void WaveView::pintaRejilla (juce::Graphics& g, const Estado& s) const
{
    const auto area = waveArea();
    const float c = area.getCentreY();
    const float yu = yDeDb (s.umbral);
    g.setFont (ui::mono (10.0f));
    for (const float nivel : kRejillaDb)
    {
        const float y = yDeDb (nivel);
        g.setColour (ui::text.withAlpha (nivel == 0.0f ? 0.14f : 0.06f));
        g.fillRect (area.withY (y).withHeight (1.0f));
        g.fillRect (area.withY (2.0f * c - y).withHeight (1.0f));

        // The label would collide with the threshold tag.
        if (std::abs (y - yu) > kSeparacionEtiqueta)
        {
            g.setColour (ui::textDim.withAlpha (0.7f));
            g.drawText (ui::fmtNum (nivel, 0, false),
                        juce::Rectangle<float> (area.getRight() + 6.0f, y - 7.0f, 34.0f, 14.0f),
                        juce::Justification::centredLeft, false);
        }
    }

    g.setColour (ui::text.withAlpha (0.1f));
    g.fillRect (area.withY (c).withHeight (1.0f));

    // The lane background is drawn before the signal, so the gain bars lie on top of it.
    g.setColour (ui::plate.withAlpha (0.6f));
    g.fillRoundedRectangle (pista(), 3.0f);
}

void WaveView::pintaSenal (juce::Graphics& g, const Estado& s) const
{
    const auto area = waveArea();
    const auto carril = pista();
    const float c = area.getCentreY();
    // Clamped so a count beyond the ring's size or below zero cannot index past the ring.
    const int cuenta = juce::jlimit (0, Historia::kLargo, historia->cuenta);
    // The double modulo wraps negative indices. Example: k = -1 gives kLargo - 1.
    const auto columna = [this] (int k) -> const Columna&
    { return historia->columnas[(size_t)(((k % Historia::kLargo) + Historia::kLargo) % Historia::kLargo)]; };

    // The output is late by the latency: the input and the detector are taken that many columns earlier.
    const double fs = procesador->getSampleRate();
    // Samples per column, 120 at 48 kHz.
    const double porColumna = fs > 0.0 ? fs * kSegundosColumna : kMuestrasRespaldo;
    // Latency in whole columns. Example: 480 samples at 48 kHz gives 4 columns.
    const int j = std::max (0, juce::roundToInt (procesador->latencia.load() / porColumna));
    // Each pixel takes two columns, and the input needs j more. Example: cuenta 1000 and j 4 give
    // up to 498 px, limited to the area's width.
    const int n = std::min ((int)area.getWidth(), (cuenta - j) / 2);
    if (n < 1)
        return;

    // The column just before escribe is taken as the newest.
    const int ultima = historia->escribe - 1;
    const float escala = s.escala();
    juce::RectangleList<float> entrada, salida, ganancia;
    entrada.ensureStorageAllocated (n);
    salida.ensureStorageAllocated (n);
    ganancia.ensureStorageAllocated (n);
    juce::Path detector;
    detector.preallocateSpace (3 * n + 3);

    // Top of a bar, or the centre line for silence.
    const auto cima = [&] (float p) { return p < kSilencio ? c : yDeDb (20.0f * std::log10 (p)); };

    for (int i = 0; i < n; ++i)
    {
        // The newest column pair goes in the rightmost pixel, and i counts leftwards.
        const float x = area.getRight() - 1.0f - (float)i;
        const auto& sa = columna (ultima - 2 * i);
        const auto& sb = columna (ultima - 2 * i - 1);
        // Input and detector come j columns earlier than the output, so both line up with it in
        // time.
        const auto& ea = columna (ultima - j - 2 * i);
        const auto& eb = columna (ultima - j - 2 * i - 1);

        const float yEntrada =
            cima (std::max (pico (ea.entradaMax, ea.entradaMin), pico (eb.entradaMax, eb.entradaMin)));
        const float ySalida = cima (std::max (pico (sa.salidaMax, sa.salidaMin), pico (sb.salidaMax, sb.salidaMin)));
        // Output bars are symmetric about the centre, with height 2·(c - y).
        if (ySalida < c)
            salida.addWithoutMerging ({ x, ySalida, 1.0f, 2.0f * (c - ySalida) });

        // The opaque output hides the input under it: the input fills only the rows the output leaves bare or
        // partly covered, which saves most of the blending.
        const float tapa = std::ceil (ySalida) + kMargenTapa;              // from here down the output covers all
        const float suelo = std::floor (2.0f * c - ySalida) - kMargenTapa; // and up to here
        // Example: c 134, output top 56.3 gives tapa 59 and suelo 209. An input top at 40 then
        // draws 40–59 and 209–228. An input top below 59 is fully hidden and not drawn.
        if (ySalida >= c || tapa >= suelo)
        {
            if (yEntrada < c)
                entrada.addWithoutMerging ({ x, yEntrada, 1.0f, 2.0f * (c - yEntrada) });
        }
        else if (yEntrada < tapa)
        {
            entrada.addWithoutMerging ({ x, yEntrada, 1.0f, tapa - yEntrada });
            entrada.addWithoutMerging ({ x, suelo, 1.0f, 2.0f * c - yEntrada - suelo });
        }

        // The larger gain magnitude of the two columns, as a fraction of the lane scale. Example:
        // -30 dB in REDUCTION gives 30/120 = 0.25, an 11 px bar.
        const float cantidad =
            std::max (std::abs (finito (sa.gananciaDb, 0.0f)), std::abs (finito (sb.gananciaDb, 0.0f)));
        const float f = juce::jlimit (0.0f, 1.0f, cantidad / escala);
        if (f > 0.0f)
            ganancia.addWithoutMerging ({ x, carril.getY(), 1.0f, f * carril.getHeight() });

        // Non-finite or very low values read as -120 dB. yDeDb then puts anything under -80 dB on
        // the centre line.
        const float d = std::max (std::max (finito (ea.detectorDb, kDetectorSuelo), kDetectorSuelo),
                                  finito (eb.detectorDb, kDetectorSuelo));
        // The extra half pixel centres the point on its 1 px bar.
        const juce::Point<float> punto (area.getRight() - 0.5f - (float)i, yDeDb (d));
        if (i == 0)
            detector.startNewSubPath (punto);
        else
            detector.lineTo (punto);
    }

    // One rectangle at a time: a list of them becomes one large edge table, several times slower.
    const auto llena = [&g] (const juce::RectangleList<float>& barras, juce::Colour colour)
    {
        g.setColour (colour);
        for (const auto& r : barras)
            g.fillRect (r);
    };
    // The output covers the input, and the gain bars are drawn last in the lane.
    llena (entrada, ui::cut.withAlpha (0.5f));
    llena (salida, ui::pass);
    llena (ganancia, ui::cut.withAlpha (0.85f));

    // The detector trace is drawn only while the external sidechain or the EQ is on.
    if (s.externo || s.eqOn)
    {
        g.setColour (ui::text.withAlpha (0.8f));
        g.strokePath (detector, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void WaveView::pintaLineas (juce::Graphics& g, const Estado& s) const
{
    const auto area = waveArea();
    const float c = area.getCentreY();

    if (s.gate())
    {
        const bool activa = resaltada (lineaTolerancia);
        if (s.tolerancia > 0.0f)
        {
            // The tolerance line sits at umbral - tolerancia, drawn above and mirrored below the
            // centre.
            const float yt = yDeDb (s.umbral - s.tolerancia);
            const float grosor = activa ? 2.0f : 1.0f;
            g.setColour (ui::textDim.withAlpha (activa ? 1.0f : 0.7f));
            raya (g, area.getX(), area.getRight(), yt, grosor, 2.0f, 4.0f);
            raya (g, area.getX(), area.getRight(), 2.0f * c - yt, grosor, 2.0f, 4.0f);
        }
        // Shown at tolerance 0 too, so the tolerance can be pulled out of the threshold.
        const auto caja = tagTolerancia();
        g.setColour (ui::plate);
        g.fillRoundedRectangle (caja, kEsquinaTag);
        g.setColour (activa ? ui::text : ui::textDim);
        g.setFont (ui::bold (8.5f));
        g.drawText ("TOL", caja, juce::Justification::centred, false);
    }

    // The lower twin of the threshold is thinner and fainter than the upper line.
    const bool activa = resaltada (lineaUmbral);
    const float yu = yDeDb (s.umbral);
    g.setColour (ui::text.withAlpha (activa ? 1.0f : 0.75f));
    raya (g, area.getX(), area.getRight(), yu, activa ? 2.0f : 1.0f, 5.0f, 4.0f);
    g.setColour (ui::text.withAlpha (activa ? 0.6f : 0.3f));
    raya (g, area.getX(), area.getRight(), 2.0f * c - yu, 1.0f, 5.0f, 4.0f);
    // The value tag sits right of the area, centred on the upper threshold line.
    tag (g, { area.getRight() + 3.0f, yu - 8.0f, kAnchoTag, kAltoTag }, ui::fmtNum (s.umbral, 1, false));
}

void WaveView::pintaCarril (juce::Graphics& g, const Estado& s) const
{
    const auto area = waveArea();
    const auto carril = pista();
    const float yr = yCarril (s);

    // At full scale the line would sit under the lane's edge: it stays inside by its own thickness.
    const float grosor = resaltada (lineaCarril) ? 2.0f : 1.0f;
    g.setColour (ui::pass);
    g.fillRect (carril.withY (std::min (yr, carril.getBottom() - grosor)).withHeight (grosor));

    g.setColour (ui::textDim);
    g.setFont (ui::bold (8.5f));
    g.drawText (s.boost() ? textoIdioma ("BOOST", "SUBIDA") : textoIdioma ("REDUCTION", "REDUCCIÓN"),
                juce::Rectangle<float> (carril.getX() + 6.0f, carril.getY() + 3.0f,
                                        std::max (0.0f, carril.getWidth() - 12.0f),
                                        std::max (0.0f, carril.getHeight() - 6.0f)),
                juce::Justification::bottomLeft, false);

    // Keeps the tag within the lane. Example: lane 246–290 with the line at 290 gives min(282,
    // 274) = 274.
    const float y = yr - 8.0f < carril.getY() ? carril.getY() : std::min (yr - 8.0f, carril.getBottom() - kAltoTag);
    tag (g, { area.getRight() + 3.0f, y, kAnchoTag, kAltoTag },
         s.boost() ? ui::fmtNum (s.subida, 1, true)
                   : ui::dbText (s.reduccion).upToFirstOccurrenceOf (" ", false, false));
}

void WaveView::pintaCabecera (juce::Graphics& g, const Estado& s) const
{
    const juce::Rectangle<float> fila (12.0f, 6.0f, std::max (0.0f, (float)getWidth() - 24.0f), 18.0f);
    // The clamp keeps the mode a valid index into kModoEn and kModoEs.
    const int modo = juce::jlimit (0, 3, s.modo);
    const auto cabecera = juce::String::fromUTF8 (ui::langEn() ? kModoEn[modo] : kModoEs[modo]) +
                          juce::String::fromUTF8 ("  ·  ") +
                          (s.boost() ? textoIdioma ("BOOST", "SUBIDA") : textoIdioma ("REDUCTION", "REDUCCIÓN"));
    const auto letra = ui::bold (11.0f);
    g.setColour (ui::textDim);
    g.setFont (letra);
    g.drawText (cabecera, fila, juce::Justification::centredLeft, false);

    // The gain text starts 10 px after the header text, and never starts past the row's right
    // edge.
    const float desde = fila.getX() + ui::ancho (letra, cabecera) + 10.0f;
    const float ganancia = finito (procesador->gananciaDbPublicada.load(), 0.0f);
    g.setColour (ui::text);
    g.setFont (ui::mono (13.0f));
    g.drawText (ui::fmtNum (ganancia, 1, true) + " dB", fila.withLeft (std::min (desde, fila.getRight())),
                juce::Justification::centredLeft, false);

    // Example: a latency of 480 samples at 48 kHz reads 10.0 ms.
    const double fs = procesador->getSampleRate() > 0.0 ? procesador->getSampleRate() : kFsRespaldo;
    g.setColour (ui::textDim);
    g.setFont (ui::mono (11.0f));
    g.drawText (ui::fmtNum (procesador->latencia.load() * 1000.0 / fs, 1, false) + " ms", fila,
                juce::Justification::centredRight, false);
}
