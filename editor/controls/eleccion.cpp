/*
 * Shows one choice parameter as a caption column followed by one toggle button per option. Clicks
 * go out through the Adjunto as gestures carrying the option's index. Values coming back from the
 * parameter land in seleccion and are drawn by aplicaSeleccion, so the lit button follows the
 * parameter rather than the click.
 */
#include "editor/controls/eleccion.h"

#include "editor/idioma.h"
#include "editor/ui.h"

namespace
{
constexpr float kAlfaApagado = 0.45f; // caption while disabled
}

Eleccion::Eleccion (VorkelAudioProcessor& processor, const juce::String& paramID, const char* labelEs,
                    const char* labelEn, Opciones opcionesEsEn, const char* tipEs, const char* tipEn)
    : etiquetaEs (labelEs)
    , etiquetaEn (labelEn)
    , opciones (std::move (opcionesEsEn))
{
    for (int i = 0; i < (int)opciones.size(); ++i)
    {
        auto* boton = botones.add (std::make_unique<juce::TextButton>());
        boton->getProperties().set ("chico", true);
        boton->setTooltip (ui::tip (tipEs, tipEn));
        // Each button captures its own index i, so the second button sends 1.0 to the parameter.
        boton->onClick = [this, i]
        {
            if (adjunto != nullptr)
                adjunto->fijaComoGesto ((float)i);
        };
        addAndMakeVisible (boton);
    }

    // Every choice the panel shows exists; an unknown one leaves the row unbound rather than failing.
    if (auto* parametro = processor.estado.getParameter (paramID))
    {
        adjunto = std::make_unique<Adjunto> (
            *parametro,
            [this] (float v)
            {
                // Rounds the parameter value to the nearest option index, so 1.6 lights the third
                // button.
                seleccion = juce::roundToInt (v);
                aplicaSeleccion();
            },
            nullptr);
        adjunto->muestra();
    }
    retranslate();
}

// Drops the parameter binding before the buttons its callback writes to are destroyed.
Eleccion::~Eleccion() { adjunto.reset(); }

void Eleccion::aplicaSeleccion()
{
    const int encendido = forzarPrimera ? 0 : seleccion;
    for (int i = 0; i < botones.size(); ++i)
        botones[i]->setToggleState (i == encendido, juce::dontSendNotification);
}

void Eleccion::retranslate()
{
    const bool ingles = ui::langEn();
    for (int i = 0; i < botones.size(); ++i)
        botones[i]->setButtonText (
            juce::String::fromUTF8 (ingles ? opciones[(size_t)i].second : opciones[(size_t)i].first));
    repaint();
}

void Eleccion::resized()
{
    if (botones.isEmpty())
        return;

    // Shares the width right of the caption equally: with 301 px for three buttons each gets 100
    // px and the last pixel stays empty, and std::min keeps the total within the width.
    int disponible = std::max (0, getWidth() - kAnchoEtiqueta);
    const int w = disponible / botones.size();
    int x = kAnchoEtiqueta;
    for (auto* boton : botones)
    {
        const int ancho = std::min (disponible, w);
        boton->setBounds (x, 0, ancho, getHeight());
        x += ancho;
        disponible -= ancho;
    }
}

void Eleccion::paint (juce::Graphics& g)
{
    g.setColour (ui::textDim.withAlpha (isEnabled() ? 1.0f : kAlfaApagado));
    g.setFont (ui::bold (9.0f));
    g.drawText (juce::String::fromUTF8 (ui::langEn() ? etiquetaEn : etiquetaEs), 0, 0, kAnchoEtiqueta, getHeight(),
                juce::Justification::centredLeft, true);
}

void Eleccion::enablementChanged() { repaint(); }
