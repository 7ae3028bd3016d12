#pragma once

#include "processor/vorkel_processor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

// Real mouse events sent through a component, snapshots of what it paints, and the host's view of gestures.
namespace pantalla
{
// One mouse event at a point of the component, as the framework would deliver it.
inline juce::MouseEvent evento (juce::Component& c, juce::Point<float> donde, juce::ModifierKeys mods = {},
                                int clics = 1, juce::Point<float> pulsadoEn = {}, bool arrastrado = false)
{
    const auto ahora = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), donde, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, ahora, pulsadoEn, ahora, clics, arrastrado);
}

// Press at desde, drag in steps to hasta, release there. Shift (or any modifier) is held throughout.
inline void arrastra (juce::Component& c, juce::Point<float> desde, juce::Point<float> hasta,
                      juce::ModifierKeys teclas = {}, int pasos = 10)
{
    const auto conBoton = teclas.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (evento (c, desde, conBoton, 1, desde));
    for (int i = 1; i <= pasos; ++i)
        c.mouseDrag (evento (c, desde + (hasta - desde) * ((float)i / (float)pasos), conBoton, 1, desde, true));
    c.mouseUp (evento (c, hasta, teclas, 1, desde, true));
}

inline void clic (juce::Component& c, juce::Point<float> donde)
{
    const auto boton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (evento (c, donde, boton, 1, donde));
    c.mouseUp (evento (c, donde, {}, 1, donde));
}

// Both presses and releases of a double-click, then the double-click itself.
inline void dobleClic (juce::Component& c, juce::Point<float> donde)
{
    const auto boton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (int clics : { 1, 2 })
    {
        c.mouseDown (evento (c, donde, boton, clics, donde));
        c.mouseUp (evento (c, donde, {}, clics, donde));
    }
    c.mouseDoubleClick (evento (c, donde, {}, 2, donde));
}

inline void rueda (juce::Component& c, juce::Point<float> donde, float deltaY, bool invertida = false)
{
    juce::MouseWheelDetails w{};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = invertida;
    w.isSmooth = false;
    w.isInertial = false;
    c.mouseWheelMove (evento (c, donde), w);
}

// What the component paints at scale 1 over a transparent background.
inline juce::Image foto (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// A channel may differ by a step or two from antialiasing and premultiplied storage.
inline ::testing::AssertionResult pareceColor (juce::Colour real, juce::Colour esperado, int tolerancia = 3)
{
    const auto cerca = [tolerancia] (int a, int b) { return std::abs (a - b) <= tolerancia; };
    if (cerca (real.getRed(), esperado.getRed()) && cerca (real.getGreen(), esperado.getGreen()) &&
        cerca (real.getBlue(), esperado.getBlue()) && cerca (real.getAlpha(), esperado.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << real.toString() << ", expected " << esperado.toString();
}

// A top-level window that holds the keyboard focus, for typing into a component.
class Ventana
{
public:
    Ventana (juce::Component& contenido, int ancho, int alto)
    {
        marco.setBounds (60, 60, ancho, alto);
        contenido.setTopLeftPosition (0, 0);
        marco.addAndMakeVisible (contenido);
        marco.addAndMakeVisible (otro);
        otro.setWantsKeyboardFocus (true);
        otro.setBounds (ancho - 2, alto - 2, 2, 2);
        marco.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        marco.setVisible (true);
        for (int intento = 0; intento < 200; ++intento)
        {
            auto* peer = marco.getPeer();
            if (peer != nullptr && peer->isFocused())
                break;
            if (peer != nullptr)
                peer->grabFocus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    bool enfocada() const { return marco.getPeer() != nullptr && marco.getPeer()->isFocused(); }

    juce::Component marco;
    juce::Component otro; // somewhere else to move the focus to
};

// Counts, per parameter ID, the change gestures the host sees begin and end, and the values it is sent.
class Gestos : public juce::AudioProcessorListener
{
public:
    explicit Gestos (VorkelAudioProcessor& p)
        : procesador (p)
    {
        procesador.addListener (this);
    }
    ~Gestos() override { procesador.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int indice, float) override { ++cambios[id (indice)]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int indice) override
    {
        ++empiezan[id (indice)];
        orden.push_back ("+" + id (indice));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int indice) override
    {
        ++acaban[id (indice)];
        orden.push_back ("-" + id (indice));
    }

    std::string id (int indice) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (procesador.getParameters()[indice]);
        return p != nullptr ? p->paramID.toStdString() : std::string();
    }

    VorkelAudioProcessor& procesador;
    std::map<std::string, int> empiezan, acaban, cambios;
    std::vector<std::string> orden;
};
} // namespace pantalla
