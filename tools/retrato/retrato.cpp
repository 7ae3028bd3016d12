#include "retrato/retrato.h"

#include "editor/ui.h"

namespace retrato
{
namespace
{
    constexpr float kMargen = 8.0f;   // px around the waveforms
    constexpr float kRangoDb = 72.0f; // dB from the centre line to full scale: a gated noise floor stays visible

    // The loudest sample of every channel over [desde, hasta), as a height of 0 ... 1 on the dB scale.
    float altura (const juce::AudioBuffer<float>& b, int desde, int hasta)
    {
        float pico = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            pico = std::max (pico, b.getMagnitude (c, desde, std::max (0, hasta - desde)));
        return juce::jlimit (0.0f, 1.0f, 1.0f + juce::Decibels::gainToDecibels (pico, -kRangoDb) / kRangoDb);
    }

    void ondas (juce::Graphics& g, const juce::AudioBuffer<float>& b, juce::Rectangle<float> area, int largo)
    {
        const int columnas = (int)area.getWidth();
        for (int x = 0; x < columnas; ++x)
        {
            const int desde = (int)((juce::int64)largo * x / columnas);
            const int hasta = std::min ((int)((juce::int64)largo * (x + 1) / columnas), b.getNumSamples());
            if (desde >= hasta)
                break;
            const float h = altura (b, desde, hasta) * area.getHeight() * 0.5f;
            g.fillRect (area.getX() + (float)x, area.getCentreY() - h, 1.0f, std::max (1.0f, 2.0f * h));
        }
    }
} // namespace

juce::Image dibuja (const juce::AudioBuffer<float>& entrada, const juce::AudioBuffer<float>& salida, int ancho,
                    int alto)
{
    juce::Image imagen (juce::Image::ARGB, std::max (1, ancho), std::max (1, alto), true);
    juce::Graphics g (imagen);
    g.fillAll (ui::bg);

    const auto area = imagen.getBounds().toFloat().reduced (kMargen);
    const int largo = std::max ({ 1, entrada.getNumSamples(), salida.getNumSamples() });

    g.setColour (ui::cut);
    ondas (g, entrada, area, largo);
    g.setColour (ui::pass);
    ondas (g, salida, area, largo);
    return imagen;
}
} // namespace retrato
