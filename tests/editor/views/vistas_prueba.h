#pragma once

#include "editor/ui.h"
#include "tests/processor/procesador_prueba.h"

#include <gtest/gtest.h>

#include <vector>

// Helpers shared by the view tests and benchmarks: a prepared processor, pictures, pixels and mouse events.
namespace vistas
{
using prueba::pon;

// A processor as a host leaves it after preparing at 48 kHz.
inline void prepara (VorkelAudioProcessor& p)
{
    p.setRateAndBufferSizeDetails (prueba::kFs, prueba::kBloque);
    p.prepareToPlay (prueba::kFs, prueba::kBloque);
}

// Sets a parameter and lets the settings mapping see it, as the next audio block would.
inline void ajusta (VorkelAudioProcessor& p, const juce::String& id, float valorPlano)
{
    pon (p, id, valorPlano);
    p.actualizaMotor (false, false);
}

inline juce::Image foto (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// How much of tinta lies over fondo at a pixel: 0 for the bare background, 1 for the full colour.
inline float cobertura (juce::Colour pixel, juce::Colour fondo, juce::Colour tinta)
{
    const float d[3] = { (float)tinta.getRed() - fondo.getRed(), (float)tinta.getGreen() - fondo.getGreen(),
                         (float)tinta.getBlue() - fondo.getBlue() };
    const float p[3] = { (float)pixel.getRed() - fondo.getRed(), (float)pixel.getGreen() - fondo.getGreen(),
                         (float)pixel.getBlue() - fondo.getBlue() };
    return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Channels may differ by a step or two from antialiasing and premultiplied storage.
inline bool parecido (juce::Colour a, juce::Colour b, int tolerancia = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerancia && std::abs (a.getGreen() - b.getGreen()) <= tolerancia &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerancia;
}

// True when some pixel of the box differs from fondo.
inline bool hayTinta (const juce::Image& imagen, juce::Rectangle<int> caja, juce::Colour fondo)
{
    for (int y = caja.getY(); y < caja.getBottom(); ++y)
        for (int x = caja.getX(); x < caja.getRight(); ++x)
            if (!parecido (imagen.getPixelAt (x, y), fondo, 6))
                return true;
    return false;
}

struct Texto
{
    juce::Rectangle<float> caja; // where the view sets it, over a plain background
    juce::Colour fondo, tinta;
    juce::Font letra;
    juce::Justification justificacion;
};

// Whether the picture shows `texto` as the view would set it: the same text drawn alone over its background
// must give the same pixels inside `zona`. No stored picture, so a change of font cannot break it.
inline bool muestra (const juce::Image& imagen, const Texto& t, const juce::String& texto, juce::Rectangle<int> zona)
{
    juce::Image referencia (juce::Image::ARGB, imagen.getWidth(), imagen.getHeight(), true);
    {
        juce::Graphics g (referencia);
        g.fillAll (t.fondo);
        g.setColour (t.tinta);
        g.setFont (t.letra);
        g.drawText (texto, t.caja, t.justificacion, false);
    }
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            if (!parecido (imagen.getPixelAt (x, y), referencia.getPixelAt (x, y), 8))
                return false;
    return true;
}

// A left-button mouse event at a point of the component, as the framework would deliver it.
inline juce::MouseEvent raton (juce::Component& c, juce::Point<float> donde, juce::Point<float> pulsado)
{
    const auto ahora = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             donde,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             ahora,
             pulsado,
             ahora,
             1,
             donde != pulsado };
}

inline juce::MouseEvent raton (juce::Component& c, juce::Point<float> donde) { return raton (c, donde, donde); }

// Press, move through the points, release at the last.
inline void arrastra (juce::Component& c, juce::Point<float> desde, std::initializer_list<juce::Point<float>> por)
{
    c.mouseDown (raton (c, desde));
    auto ultimo = desde;
    for (const auto punto : por)
    {
        c.mouseDrag (raton (c, punto, desde));
        ultimo = punto;
    }
    c.mouseUp (raton (c, ultimo, desde));
}

// What the host hears of the parameters: gestures and changes, in order.
class Anfitrion : public juce::AudioProcessorListener
{
public:
    struct Evento
    {
        char tipo; // 'b' gesture begins, 'c' value changes, 'e' gesture ends
        int indice;
    };

    explicit Anfitrion (juce::AudioProcessor& p)
        : procesador (p)
    {
        procesador.addListener (this);
    }
    ~Anfitrion() override { procesador.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int indice, float) override
    {
        eventos.push_back ({ 'c', indice });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int indice) override
    {
        eventos.push_back ({ 'b', indice });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int indice) override
    {
        eventos.push_back ({ 'e', indice });
    }

    // One whole gesture on that parameter and nothing else: begin, at least one change, end.
    bool unGestoSobre (int indice) const
    {
        if (eventos.size() < 3 || eventos.front().tipo != 'b' || eventos.back().tipo != 'e')
            return false;
        for (size_t i = 0; i < eventos.size(); ++i)
            if (eventos[i].indice != indice || ((i != 0 && i + 1 != eventos.size()) && eventos[i].tipo != 'c'))
                return false;
        return true;
    }

    std::vector<Evento> eventos;

private:
    juce::AudioProcessor& procesador;
};

inline int indice (VorkelAudioProcessor& p, const juce::String& id)
{
    return p.estado.getParameter (id)->getParameterIndex();
}
} // namespace vistas
