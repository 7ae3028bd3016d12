#pragma once

#include "editor/idioma.h"
#include "editor/ui.h"

#include <algorithm>

// The panel and the title row that the small views share.
inline void pintaMarco (juce::Graphics& g, const juce::Component& vista, const juce::String& titulo)
{
    g.setColour (ui::panel);
    g.fillRoundedRectangle (vista.getLocalBounds().toFloat(), 6.0f);
    g.setColour (ui::textDim);
    g.setFont (ui::bold (11.0f));
    g.drawText (titulo, juce::Rectangle<float> (12.0f, 6.0f, std::max (0.0f, (float)vista.getWidth() - 24.0f), 18.0f),
                juce::Justification::centredLeft, true);
}

// A view text in the interface language; the arguments are UTF-8.
inline juce::String textoIdioma (const char* english, const char* spanish)
{
    return juce::String::fromUTF8 (ui::langEn() ? english : spanish);
}
