#include "editor/vorkel_editor.h"

namespace
{
constexpr float kToleranciaAncho = 2.0f; // px: a width this close to the scaled design keeps the scale
}

VorkelAudioProcessorEditor::VorkelAudioProcessorEditor (VorkelAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , contenido (p)
{
    // Whatever the audio side left while no editor was open is old: start from an empty history.
    std::array<Columna, VorkelContent::kColumnasPorLectura> descarte;
    while (p.leerColumnas (descarte.data(), (int)descarte.size()) > 0)
    {
    }
    p.editorAbierto = true;

    addAndMakeVisible (contenido);
    contenido.alCambiarVista = [this] { ajustaVentana(); };
    setResizable (true, true);
    ajustaVentana();
    resized();
}

VorkelAudioProcessorEditor::~VorkelAudioProcessorEditor()
{
    contenido.procesador.editorAbierto = false;
    contenido.procesador.escuchar = false;
}

int VorkelAudioProcessorEditor::altoDiseno() const
{
    return contenido.procesador.avanzado ? VorkelContent::kAltoAvanzado : VorkelContent::kAlto;
}

void VorkelAudioProcessorEditor::ajustaVentana()
{
    // Read first: applying the new limits resizes the window, and that would store its scale.
    auto& p = contenido.procesador;
    const float s = juce::jlimit (kEscalaMin, kEscalaMax, p.uiScale);

    const int alto = altoDiseno();
    const auto ancho = (float)VorkelContent::kAncho;
    setResizeLimits (juce::roundToInt (ancho * kEscalaMin), juce::roundToInt ((float)alto * kEscalaMin),
                     juce::roundToInt (ancho * kEscalaMax), juce::roundToInt ((float)alto * kEscalaMax));
    getConstrainer()->setFixedAspectRatio ((double)ancho / alto);

    setSize (juce::roundToInt (ancho * s), juce::roundToInt ((float)alto * s));
    p.uiScale = s;
    resized();
}

void VorkelAudioProcessorEditor::resized()
{
    const int alto = altoDiseno();
    const float s = std::min ((float)getHeight() / (float)alto, (float)getWidth() / (float)VorkelContent::kAncho);
    if (!(s > 0.0f))
        return;
    contenido.setTransform (juce::AffineTransform::scale (s));
    contenido.setBounds (0, 0, VorkelContent::kAncho, alto);
    if (std::abs ((float)getWidth() - (float)VorkelContent::kAncho * s) < kToleranciaAncho)
        contenido.procesador.uiScale = s;
}
