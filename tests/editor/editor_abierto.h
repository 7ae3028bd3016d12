#pragma once

#include "editor/vorkel_editor.h"
#include "processor/vorkel_processor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// The editor in a window of its own under Xvfb, driven through its window as the system drives it: mouse and keys
// enter at the peer and find their component as real ones do.
namespace editor_abierto
{
inline void espera (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Every test gets a home of its own (settings file, documents folder), English, and undecided language otherwise.
class Casa
{
public:
    Casa()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorkel_casa", ""))
    {
        dir.createDirectory();
        if (const char* previo = std::getenv ("HOME"))
            homePrevio = previo;
        setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        idioma ("en");
    }

    ~Casa()
    {
        ui::reiniciaIdiomaParaPruebas();
        if (homePrevio)
            setenv ("HOME", homePrevio->c_str(), 1);
        else
            unsetenv ("HOME");
        dir.deleteRecursively();
    }

    // Decides the language afresh from a locale code.
    static void idioma (const juce::String& codigo)
    {
        ui::reiniciaIdiomaParaPruebas ([codigo] { return codigo; });
    }

    juce::File dir;

private:
    std::optional<std::string> homePrevio;
};

struct Ventana
{
    explicit Ventana (VorkelAudioProcessor& p)
        : editor (std::make_unique<VorkelAudioProcessorEditor> (p))
    {
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        espera (50);
    }

    VorkelAudioProcessorEditor& operator*() { return *editor; }
    VorkelAudioProcessorEditor* operator->() { return editor.get(); }
    VorkelContent& contenido() { return editor->contenido; }

    float escala() const { return editor->contenido.getTransform().mat00; }

    // A point of the content's design, in the window's coordinates.
    juce::Point<float> enVentana (juce::Point<float> diseno) const { return diseno * escala(); }

    // A press and a release at a point of the design, through the window.
    void clic (juce::Point<float> diseno, juce::ModifierKeys teclas = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        tiempo += 1000; // apart in time: never a double-click
        const auto pos = enVentana (diseno);
        using Fuente = juce::MouseInputSource::InputSourceType;
        peer->handleMouseEvent (Fuente::mouse, pos, teclas, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, tiempo);
        peer->handleMouseEvent (Fuente::mouse, pos, teclas.withFlags (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                tiempo + 1);
        peer->handleMouseEvent (Fuente::mouse, pos, teclas, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, tiempo + 2);
    }

    void clic (const juce::Component& c) { clic (c.getBoundsInParent().getCentre().toFloat()); }

    // A key as the window receives it; true when some component took it.
    bool tecla (const juce::KeyPress& k)
    {
        editor->contenido.grabKeyboardFocus();
        return editor->getPeer()->handleKeyPress (k);
    }

    std::unique_ptr<VorkelAudioProcessorEditor> editor;
    juce::int64 tiempo = juce::Time::currentTimeMillis();
};

// What the content paints, in design pixels.
inline juce::Image foto (VorkelContent& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

inline bool cerca (juce::Colour a, juce::Colour b, int tolerancia = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerancia && std::abs (a.getGreen() - b.getGreen()) <= tolerancia &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerancia;
}

// Pixels of a colour in an area: text shows up as some pixels of its full colour among the antialiased ones.
inline int cuenta (const juce::Image& img, juce::Rectangle<int> zona, juce::Colour color, int tolerancia = 6)
{
    int n = 0;
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            n += cerca (img.getPixelAt (x, y), color, tolerancia);
    return n;
}

inline void pon (VorkelAudioProcessor& p, const juce::String& id, float valorPlano)
{
    auto* q = p.estado.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (valorPlano));
}
} // namespace editor_abierto
