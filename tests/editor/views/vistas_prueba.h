#pragma once

#include "editor/ui.h"
#include "tests/editor/pantalla.h"
#include "tests/processor/procesador_prueba.h"

#include <gtest/gtest.h>

#include <vector>

// Helpers shared by the view tests and benchmarks: a prepared processor, pixels, texts and gestures.
namespace vistas
{
using pantalla::evento;
using pantalla::foto;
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

// How much of tinta lies over fondo at a pixel: 0 for the bare background, 1 for the full colour.
inline float cobertura (juce::Colour pixel, juce::Colour fondo, juce::Colour tinta)
{
    const float d[3] = { (float)tinta.getRed() - fondo.getRed(), (float)tinta.getGreen() - fondo.getGreen(),
                         (float)tinta.getBlue() - fondo.getBlue() };
    const float p[3] = { (float)pixel.getRed() - fondo.getRed(), (float)pixel.getGreen() - fondo.getGreen(),
                         (float)pixel.getBlue() - fondo.getBlue() };
    return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

inline bool parecido (juce::Colour a, juce::Colour b, int tolerancia = 3)
{
    return (bool)pantalla::pareceColor (a, b, tolerancia);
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

// A drag that moved on from where it was pressed.
inline juce::MouseEvent arrastre (juce::Component& c, juce::Point<float> donde, juce::Point<float> pulsado)
{
    return evento (c, donde, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1, pulsado, true);
}

// The host saw exactly one whole gesture, on that parameter, with changes to it and to nothing else.
inline bool unGestoSobre (const pantalla::Gestos& gestos, const juce::String& id)
{
    const auto clave = id.toStdString();
    return gestos.orden == std::vector<std::string>{ "+" + clave, "-" + clave } && gestos.cambios.size() == 1 &&
           gestos.cambios.count (clave) == 1;
}
} // namespace vistas
