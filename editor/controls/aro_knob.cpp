#include "editor/controls/aro_knob.h"

#include "editor/idioma.h"
#include "editor/ui.h"

#include <cmath>
#include <string>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// The drawing at escala 1, in px; the knob scales it about the top centre.
constexpr float kCentroY = 34.0f;     // ring centre, below the top edge
constexpr float kRadioAnillo = 23.0f; // track, arc and pointer
constexpr float kRadioPuntos = 31.0f; // scale dots
constexpr float kGrosorAnillo = 8.0f; // track and arc stroke
constexpr float kPuntoEscala = 2.0f;  // dot diameter
constexpr float kPuntero = 6.0f;      // pointer diameter
constexpr int kPuntosEscala = 11;     // dots from one end of the travel to the other
constexpr float kAlfaApagado = 0.35f; // whole knob while disabled
constexpr float kAlfaPistaApagada = 0.6f;
constexpr float kAlfaPuntos = 0.6f;

constexpr int kAltoEtiqueta = 14; // px
constexpr int kAltoCaja = 20;     // px, value box and type-in field
constexpr int kAnchoCampo = 78;   // px, type-in field at most
constexpr int kMargenCaja = 14;   // px around the value text

// How to use a knob, appended to each language of its tooltip.
const std::string kUsoEs = "\nArrastrar · Shift + arrastrar = fino · rueda = un paso · doble clic = escribir el valor";
const std::string kUsoEn = "\nDrag · Shift + drag = fine · wheel = one step · double-click = type the value";

// Clockwise from twelve o'clock: the travel runs from -135 degrees to +135 degrees.
float angulo (double proporcion) { return (float)proporcion * 1.5f * kPi - 0.75f * kPi; }

juce::Point<float> enAnillo (float cx, float radio, float theta)
{
    return { cx + radio * std::sin (theta), kCentroY - radio * std::cos (theta) };
}

// Top of the caption for a drawing scale; the value box sits 16 px below it.
int arribaEtiqueta (float escala) { return juce::roundToInt (64.0f * escala - 2.0f); }

const juce::String kInfinito = juce::String::charToString (0x221e);
} // namespace

AroKnob::AroKnob (VorkelAudioProcessor& processor, const juce::String& paramID, const char* labelEs,
                  const char* labelEn, std::function<juce::String (double)> valueText, const char* tipEs,
                  const char* tipEn)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
    , etiquetaEs (labelEs)
    , etiquetaEn (labelEn)
    , textoDeValor (std::move (valueText))
{
    setRotaryParameters (1.25f * kPi, 2.75f * kPi, true);

    if (auto* parametro = processor.estado.getParameter (paramID))
        adjunto = std::make_unique<AdjuntoSlider> (*parametro, *this, &processor.historial);

    // The attachment turns double-click-to-default on; here a double-click types a value.
    setDoubleClickReturnValue (false, 0.0);

    const auto conUso = [] (const char* texto, const std::string& uso)
    { return (texto != nullptr ? texto : "") + uso; };
    setTooltip (ui::tip (conUso (tipEs, kUsoEs).c_str(), conUso (tipEn, kUsoEn).c_str()));

    editorValor.setJustification (juce::Justification::centred);
    editorValor.setFont (ui::mono (12.0f));
    editorValor.onReturnKey = [this] { confirmaTexto(); };
    editorValor.onEscapeKey = [this] { editorValor.setVisible (false); };
    editorValor.onFocusLost = [this] { editorValor.setVisible (false); };
    addChildComponent (editorValor);
}

AroKnob::~AroKnob() { adjunto.reset(); }

void AroKnob::mouseDown (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? kArrastreFino : kArrastre);
    juce::Slider::mouseDown (e);
}

void AroKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    auto texto = textoDeValor (getValue());
    // A time in seconds keeps its unit; any other unit goes, so only the number is left to edit.
    if (!texto.endsWith (" s"))
        texto = texto.upToFirstOccurrenceOf (" ", false, false);
    texto = texto.replace (ui::kMenos, "-");

    editorValor.setText (texto, juce::dontSendNotification);
    editorValor.setVisible (true);
    editorValor.grabKeyboardFocus();
    editorValor.selectAll();
}

void AroKnob::confirmaTexto()
{
    const auto texto = editorValor.getText();
    editorValor.setVisible (false);

    if (texto.contains (kInfinito))
    {
        setValue (getMinimum(), juce::sendNotificationSync);
        return;
    }
    if (!texto.containsAnyOf ("0123456789"))
        return;

    // "4:1" is a ratio of 4; a decimal comma counts as a point.
    const auto limpio =
        texto.upToFirstOccurrenceOf (":", false, false).trim().replace (",", ".").replace (ui::kMenos, "-");
    double valor = limpio.retainCharacters ("0123456789.-").getDoubleValue();
    if (!std::isfinite (valor))
        return;

    // Seconds typed into a knob of milliseconds.
    if (limpio.toLowerCase().removeCharacters ("0123456789.- ") == "s")
        valor *= 1000.0;
    // On a range that ends at 0 dB or below, 40 means -40.
    if (getMaximum() <= 0.0)
        valor = -std::abs (valor);

    setValue (valor, juce::sendNotificationSync);
}

void AroKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One event is one step whatever its size, and it never scrolls a parent.
    if (!isEnabled() || wheel.deltaY == 0.0f)
        return;

    const double paso = (wheel.deltaY > 0.0f) == wheel.isReversed ? -kPasoRueda : kPasoRueda;
    const double proporcion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + paso);
    setValue (proportionOfLengthToValue (proporcion), juce::sendNotificationSync);
}

void AroKnob::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const float cx = (float)W * 0.5f;
    const float s = escala;
    const bool activo = isEnabled();
    const float a = activo ? 1.0f : kAlfaApagado;
    const double p = valueToProportionOfLength (getValue());

    {
        const juce::Graphics::ScopedSaveState estadoGuardado (g);
        g.addTransform (juce::AffineTransform::scale (s, s, cx, 0.0f));

        g.setColour (ui::textDim.withAlpha (kAlfaPuntos * a));
        for (int i = 0; i < kPuntosEscala; ++i)
        {
            const auto punto = enAnillo (cx, kRadioPuntos, angulo ((double)i / (kPuntosEscala - 1)));
            g.fillEllipse (juce::Rectangle<float> (kPuntoEscala, kPuntoEscala).withCentre (punto));
        }

        const juce::PathStrokeType trazo (kGrosorAnillo, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path pista;
        pista.addCentredArc (cx, kCentroY, kRadioAnillo, kRadioAnillo, 0.0f, angulo (0.0), angulo (1.0), true);
        g.setColour (ui::plate.withMultipliedAlpha (activo ? 1.0f : kAlfaPistaApagada));
        g.strokePath (pista, trazo);

        if (activo)
        {
            // A bipolar range (OUTPUT) fills from its zero, any other from its start.
            const double p0 = getMinimum() < 0.0 && getMaximum() > 0.0 ? valueToProportionOfLength (0.0) : 0.0;
            if (p != p0)
            {
                juce::Path arco;
                arco.addCentredArc (cx, kCentroY, kRadioAnillo, kRadioAnillo, 0.0f, angulo (std::min (p0, p)),
                                    angulo (std::max (p0, p)), true);
                g.setColour (ui::pass);
                g.strokePath (arco, trazo);
            }
        }

        g.setColour (ui::plate.brighter (0.25f).withAlpha (a));
        g.fillRoundedRectangle (cx - 6.0f, 3.0f, 12.0f, 9.0f, 2.0f);
        g.setColour (ui::textDim.withAlpha (a));
        g.fillEllipse (cx - 2.0f, 5.5f, 4.0f, 4.0f);

        if (activo)
        {
            g.setColour (ui::text);
            g.fillEllipse (
                juce::Rectangle<float> (kPuntero, kPuntero).withCentre (enAnillo (cx, kRadioAnillo, angulo (p))));
        }
    }

    const int y0 = arribaEtiqueta (s);
    g.setFont (s < 1.0f ? ui::bold (9.0f) : ui::bold (10.0f));
    g.setColour (ui::text.withAlpha (a));
    g.drawText (juce::String::fromUTF8 (ui::langEn() ? etiquetaEn : etiquetaEs), 0, y0, W, kAltoEtiqueta,
                juce::Justification::centred, true);

    const auto t = textoDeValor (getValue());
    const auto fuente = s < 1.0f ? ui::mono (11.0f) : ui::mono (12.0f);
    const int bw = std::max ((int)ui::ancho (fuente, t) + kMargenCaja, s < 1.0f ? 56 : 62);
    const juce::Rectangle<int> caja (W / 2 - bw / 2, y0 + 16, bw, kAltoCaja);
    g.setColour (ui::plate.withAlpha (a));
    g.fillRoundedRectangle (caja.toFloat(), 3.0f);
    g.setFont (fuente);
    g.setColour (ui::text.withAlpha (a));
    g.drawText (t, caja, juce::Justification::centred, true);
}

void AroKnob::resized()
{
    juce::Slider::resized();
    const int ew = std::min (getWidth(), kAnchoCampo);
    editorValor.setBounds (getWidth() / 2 - ew / 2, arribaEtiqueta (escala) + 16, ew, kAltoCaja);
}
