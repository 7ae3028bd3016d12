/*
 * Shows the sidechain EQ. ajustes reads every EQ parameter, and paint turns the switched-on bands
 * into the engine's biquad designs, sums their section levels for each pixel column on a
 * log-frequency, linear-dB plot, then draws one node per band. The four mapping functions convert
 * between Hz or dB and pixels, and the mouse handlers use the inverse mappings to write
 * parameters. A drag opens change gestures on the node's frequency and gain in mouseDown and keeps
 * them open until sueltaArrastre, which runs on mouse up, on the next press and in the destructor.
 * Clicks, double-clicks and wheel steps each send one complete begin-set-end gesture.
 */
#include "editor/views/side_eq_view.h"

#include "editor/idioma.h"
#include "editor/ui.h"
#include "engine/design.h"

#include <cmath>

namespace
{
// Plot geometry inside the component, in px.
constexpr float kMargenX = 10.0f;
// Top of the plot. With kMargenesAlto at 36 px this leaves 8 px under the plot: bottom = 28 + (H -
// 36) = H - 8.
constexpr float kArribaGrafica = 28.0f;
constexpr float kMargenesAlto = 36.0f; // title above the plot plus the margin below it
constexpr double kHzIzquierda = 20.0;  // Hz at the left edge
constexpr double kDecadas = 3.0;       // 20 Hz to 20 kHz
constexpr double kDbBorde = 24.0;      // dB at the top and bottom edges

// Used when getSampleRate() is not positive, so the curve can still be drawn before a rate is
// known.
constexpr double kFsPorDefecto = 48000.0;
constexpr double kNyquistUtil = 0.49; // of the sample rate: above it the curve reads 0 dB
// Floor on the power ratio so log10 never sees zero: a null section reads 10·log10(1e-30) = -300
// dB.
constexpr double kPotenciaMinima = 1e-30;
// Example: Q 2.0 grows to 2.3 on one step up and falls to about 1.74 on one step down.
constexpr double kFactorQ = 1.15; // per wheel event

constexpr float kNodo = 10.0f;       // px, node diameter
constexpr float kGrosorAro = 1.5f;   // px, ring of a band that is off
constexpr float kGrosorCurva = 2.0f; // px

// |H(e^jw)|^2 of one section {b0, b1, b2, a1, a2}, in dB.
double nivelSeccionDb (const double* c, double w)
{
    // Evaluates b0 + b1·z⁻¹ + b2·z⁻² over 1 + a1·z⁻¹ + a2·z⁻² at z = e^jw, so a0 is taken as 1.
    // The imaginary parts have the opposite sign of e^-jw, which the squared magnitude ignores.
    const double c1 = std::cos (w), c2 = std::cos (2.0 * w), s1 = std::sin (w), s2 = std::sin (2.0 * w);
    const double numRe = c[0] + c[1] * c1 + c[2] * c2, numIm = c[1] * s1 + c[2] * s2;
    const double denRe = 1.0 + c[3] * c1 + c[4] * c2, denIm = c[3] * s1 + c[4] * s2;
    // At w = 0 all sines vanish and this becomes ((b0+b1+b2)/(1+a1+a2))², the DC gain squared.
    const double potencia = (numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm);
    return 10.0 * std::log10 (std::max (kPotenciaMinima, potencia));
}
} // namespace

// Row order matches the table's own comment. The two cut bands have no gain or Q, so their nodes
// stay on the 0 dB line and the wheel ignores them.
const std::array<SideEqView::Nodo, 4> SideEqView::kNodos{ {
    { &pid::eqGraves, &pid::eqGravesHz, nullptr, nullptr },
    { &pid::eqC1, &pid::eqC1Hz, &pid::eqC1Db, &pid::eqC1Q },
    { &pid::eqC2, &pid::eqC2Hz, &pid::eqC2Db, &pid::eqC2Q },
    { &pid::eqAgudos, &pid::eqAgudosHz, nullptr, nullptr },
} };

SideEqView::SideEqView (VorkelAudioProcessor& processor)
    : procesador (&processor)
{
}

// Closes any gestures a drag still holds before the view goes away.
SideEqView::~SideEqView() { sueltaArrastre(); }

// A switch counts as on when its value is above 0.5. Every field is read fresh on each call, so a
// painted curve follows host automation.
ad::EqAjustes SideEqView::ajustes() const
{
    const auto v = [this] (const juce::String& id) { return (double)param (*procesador, id); };
    const auto si = [&v] (const juce::String& id) { return v (id) > 0.5; };
    ad::EqAjustes a;
    a.on = si (pid::eqOn);
    a.graves = si (pid::eqGraves);
    a.agudos = si (pid::eqAgudos);
    a.gravesHz = v (pid::eqGravesHz);
    a.agudosHz = v (pid::eqAgudosHz);
    a.c1 = si (pid::eqC1);
    a.c2 = si (pid::eqC2);
    a.c1Hz = v (pid::eqC1Hz);
    a.c1Db = v (pid::eqC1Db);
    a.c1Q = v (pid::eqC1Q);
    a.c2Hz = v (pid::eqC2Hz);
    a.c2Db = v (pid::eqC2Db);
    a.c2Q = v (pid::eqC2Q);
    return a;
}

// Thirteen settings in a fixed order, then the raw sample rate, so a rate change alone also
// changes the print. Switches become 1 or 0.
std::array<float, 14> SideEqView::huella() const
{
    const auto a = ajustes();
    const auto f = [] (bool b) { return b ? 1.0f : 0.0f; };
    return { f (a.on),          f (a.graves),
             f (a.agudos),      (float)a.gravesHz,
             (float)a.agudosHz, f (a.c1),
             f (a.c2),          (float)a.c1Hz,
             (float)a.c1Db,     (float)a.c1Q,
             (float)a.c2Hz,     (float)a.c2Db,
             (float)a.c2Q,      (float)procesador->getSampleRate() };
}

// The fallback keeps the designs and the Nyquist test defined while the rate is unknown.
double SideEqView::frecuenciaMuestreo() const
{
    const double fs = procesador->getSampleRate();
    return fs > 0.0 ? fs : kFsPorDefecto;
}

// Example: a 300 × 150 component gets a 280 × 114 plot at (10, 28). Sizes clamp at zero when the
// component is too small.
juce::Rectangle<float> SideEqView::zonaGrafica() const
{
    const float w = (float)std::max (0, getWidth() - 2 * (int)kMargenX);
    const float h = (float)std::max (0, getHeight() - (int)kMargenesAlto);
    return { kMargenX, kArribaGrafica, w, h };
}

// Three decades across the width, one third each. Example for width 280: 1 kHz gives log10(50)/3 ≈
// 0.566, so x ≈ 10 + 158.6 = 168.6.
float SideEqView::xDeHz (double hz) const
{
    return kMargenX + zonaGrafica().getWidth() * (float)(std::log10 (hz / kHzIzquierda) / kDecadas);
}

// Inverse of xDeHz. With a zero-width plot this divides by zero, which is why mouseDrag returns
// early when the plot is empty.
double SideEqView::hzDeX (float x) const
{
    return kHzIzquierda * std::pow (10.0, kDecadas * (x - kMargenX) / zonaGrafica().getWidth());
}

// 0 dB at the vertical centre, ±24 dB at the edges. Example: height 114 gives mitad 57, and +12 dB
// lands at 28 + 57 - 28.5 = 56.5.
float SideEqView::yDeDb (double db) const
{
    const float mitad = zonaGrafica().getHeight() * 0.5f;
    return kArribaGrafica + mitad - (float)db * mitad / (float)kDbBorde;
}

// Inverse of yDeDb. A pointer above or below the plot gives values beyond ±24 dB.
double SideEqView::dbDeY (float y) const
{
    const float mitad = zonaGrafica().getHeight() * 0.5f;
    return kDbBorde * (kArribaGrafica + mitad - y) / mitad;
}

// Bands without a gain parameter are placed at 0 dB.
juce::Point<float> SideEqView::posicionNodo (int i) const
{
    const auto& nodo = kNodos[(size_t)i];
    const double db = nodo.db != nullptr ? param (*procesador, *nodo.db) : 0.0;
    return { xDeHz (param (*procesador, *nodo.hz)), yDeDb (db) };
}

// Returns the nearest node strictly inside kRadioToque. Because the test is strict, the earlier
// node in kNodos wins a tie.
int SideEqView::nodoEn (juce::Point<float> punto) const
{
    int mejor = -1;
    float distanciaMejor = kRadioToque;
    for (int i = 0; i < (int)kNodos.size(); ++i)
    {
        const float d = posicionNodo (i).getDistanceFrom (punto);
        if (d < distanciaMejor)
        {
            mejor = i;
            distanciaMejor = d;
        }
    }
    return mejor;
}

// A null ID gives null, so callers can pass a band's absent gain or Q field without checking it
// first.
juce::RangedAudioParameter* SideEqView::parametro (const juce::String* id) const
{
    return id != nullptr ? procesador->estado.getParameter (*id) : nullptr;
}

// Sends begin, set and end together so the host receives one whole change. It does nothing when
// the ID is null or the state has no such parameter.
void SideEqView::gestoCompleto (const juce::String* id, float valorPlano) const
{
    if (auto* p = parametro (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (valorPlano));
        p->endChangeGesture();
    }
}

void SideEqView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (nodoEn (e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void SideEqView::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void SideEqView::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double-click starts no drag.
    if (e.getNumberOfClicks() > 1)
        return;

    // Ends a gesture left open by an earlier press, such as a second mouse button, before a new
    // one starts.
    sueltaArrastre();
    arrastre = nodoEn (e.position);
    if (arrastre < 0)
        return;

    const auto& nodo = kNodos[(size_t)arrastre];
    // Pressing a node switches on both the whole EQ and that band, each as its own complete
    // gesture. A drag therefore always edits a band that can be heard.
    gestoCompleto (&pid::eqOn, 1.0f);
    gestoCompleto (nodo.enc, 1.0f);

    // For a cut band parametroDb stays null, so the drag moves only its frequency.
    parametroHz = parametro (nodo.hz);
    parametroDb = parametro (nodo.db);
    // These gestures stay open across every mouseDrag until sueltaArrastre ends them.
    for (auto* p : { parametroHz, parametroDb })
        if (p != nullptr)
            p->beginChangeGesture();
}

void SideEqView::mouseDrag (const juce::MouseEvent& e)
{
    // A zero-size plot would divide by zero in hzDeX and dbDeY.
    if (arrastre < 0 || zonaGrafica().isEmpty())
        return;

    // Both axes are written on every drag event. Positions outside the plot map past 20 Hz–20 kHz
    // or ±24 dB, and JUCE's convertTo0to1 clamps them to the parameter's range.
    if (parametroHz != nullptr)
        parametroHz->setValueNotifyingHost (parametroHz->convertTo0to1 ((float)hzDeX (e.position.x)));
    if (parametroDb != nullptr)
        parametroDb->setValueNotifyingHost (parametroDb->convertTo0to1 ((float)dbDeY (e.position.y)));
    repaint();
}

void SideEqView::mouseUp (const juce::MouseEvent&) { sueltaArrastre(); }

// With no drag open both pointers are null, and only the reset of the three fields takes place.
void SideEqView::sueltaArrastre()
{
    for (auto* p : { parametroHz, parametroDb })
        if (p != nullptr)
            p->endChangeGesture();
    arrastre = -1;
    parametroHz = nullptr;
    parametroDb = nullptr;
}

// Switches only that band off and leaves the EQ switch alone. On an off node the first press of
// the double-click has already switched it on, so the pair ends with the band off.
void SideEqView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = nodoEn (e.position);
    if (i >= 0)
        gestoCompleto (kNodos[(size_t)i].enc, 0.0f);
}

void SideEqView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only a bell has a width; the wheel never scrolls a parent.
    const int i = nodoEn (e.position);
    // Returns when no node is hit, when the node is a cut band with no Q, or on a purely
    // horizontal wheel event.
    if (i < 0 || kNodos[(size_t)i].q == nullptr || wheel.deltaY == 0.0f)
        return;

    const auto* id = kNodos[(size_t)i].q;
    // Unreversed wheel up (deltaY > 0) compares true with false, which selects kFactorQ and widens
    // the value. Wheel down divides by 1.15. A reversed wheel swaps the two.
    const double factor = (wheel.deltaY > 0.0f) == wheel.isReversed ? 1.0 / kFactorQ : kFactorQ;
    // Applies the factor to the current plain value. The parameter's range limits the result.
    gestoCompleto (id, (float)(param (*procesador, *id) * factor));
}

void SideEqView::paint (juce::Graphics& g)
{
    const auto zona = zonaGrafica();
    const float w = zona.getWidth(), h = zona.getHeight();

    g.setColour (ui::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (ui::textDim);
    g.setFont (ui::bold (11.0f));
    g.drawText (ui::langEn() ? "SIDECHAIN EQ" : "EQ DEL SIDECHAIN", 12, 6, 150, 18, juce::Justification::centredLeft,
                true);

    g.setColour (ui::plate.withAlpha (0.6f));
    g.fillRoundedRectangle (zona, 3.0f);

    g.setFont (ui::mono (9.5f));
    // Decade lines at 100 Hz, 1 kHz and 10 kHz, which fall at one third and two thirds of the
    // width and just left of the right edge.
    const struct
    {
        double hz;
        const char* texto;
    } rejilla[] = { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };
    for (const auto& linea : rejilla)
    {
        const float x = xDeHz (linea.hz);
        g.setColour (ui::text.withAlpha (0.06f));
        g.fillRect (x, kArribaGrafica, 1.0f, h);
        g.setColour (ui::textDim.withAlpha (0.7f));
        g.drawText (linea.texto, juce::Rectangle<float> (x + 3.0f, kArribaGrafica + h - 13.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }
    // The 0 dB line through the vertical centre.
    g.setColour (ui::text.withAlpha (0.14f));
    g.fillRect (kMargenX, kArribaGrafica + h * 0.5f, w, 1.0f);

    // The bands exactly as the engine builds them, on their own switches: the shape shows while the EQ is off too.
    auto a = ajustes();
    // The real switch state is saved before a.on is forced, so the stroke colour still tells on
    // from off.
    const bool eqEncendido = a.on;
    a.on = true;
    const auto curva = a.curva();
    const double fs = frecuenciaMuestreo();
    // Only switched-on bands are designed. nDisenos counts how many entries of disenos are filled.
    fj::Biquads disenos[fj::kMaxBandas];
    int nDisenos = 0;
    for (const auto& banda : curva.bands)
        if (banda.on)
            disenos[nDisenos++] = fj::design (banda, fs);

    if (w > 0.0f)
    {
        juce::Path camino;
        // One point per pixel column, plus one so the path reaches the right edge.
        const int columnas = (int)w;
        for (int i = 0; i <= columnas; ++i)
        {
            // The same mapping as hzDeX, with x = kMargenX + i.
            const double f = kHzIzquierda * std::pow (10.0, kDecadas * i / w);
            double nivel = 0.0;
            // At 48 kHz this limit is 23,520 Hz, past the 20 kHz edge. It appears on the plot only
            // at rates below about 40.8 kHz.
            if (f < kNyquistUtil * fs)
            {
                const double omega = juce::MathConstants<double>::twoPi * f / fs;
                // Cascaded sections multiply in magnitude, so their dB levels add.
                for (int b = 0; b < nDisenos; ++b)
                    for (int k = 0; k < disenos[b].count; ++k)
                        nivel += nivelSeccionDb (disenos[b].s[k], omega);
            }
            const juce::Point<float> punto (kMargenX + (float)i, yDeDb (nivel));
            if (i == 0)
                camino.startNewSubPath (punto);
            else
                camino.lineTo (punto);
        }

        // The clip keeps curve parts beyond ±24 dB inside the plot. It is restored at the end of
        // this block, so the nodes drawn afterwards are not clipped.
        const juce::Graphics::ScopedSaveState estadoGuardado (g);
        g.reduceClipRegion (zona.toNearestInt());
        g.setColour (eqEncendido ? ui::pass : ui::cut);
        g.strokePath (camino,
                      juce::PathStrokeType (kGrosorCurva, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // A band that is on gets a filled node, dimmed while the whole EQ is off. A band that is off
    // gets a ring.
    for (int i = 0; i < (int)kNodos.size(); ++i)
    {
        const auto caja = juce::Rectangle<float> (kNodo, kNodo).withCentre (posicionNodo (i));
        if (param (*procesador, *kNodos[(size_t)i].enc) > 0.5f)
        {
            g.setColour (eqEncendido ? ui::text : ui::textDim);
            g.fillEllipse (caja);
        }
        else
        {
            g.setColour (ui::textDim);
            g.drawEllipse (caja.reduced (kGrosorAro * 0.5f), kGrosorAro);
        }
    }
}
