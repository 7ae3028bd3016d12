#include "fotos/fotos.h"

#include "editor/idioma.h"
#include "editor/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
int cuenta (const juce::Image& img, juce::Rectangle<int> zona, juce::Colour color)
{
    int n = 0;
    for (int y = zona.getY(); y < zona.getBottom(); ++y)
        for (int x = zona.getX(); x < zona.getRight(); ++x)
            n += img.getPixelAt (x, y) == color;
    return n;
}

const juce::Rectangle<int> kEnvolvente{ 24, 112, 570, 234 };    // the wave view's envelope area
const juce::Rectangle<int> kVistaDerecha{ 660, 112, 214, 210 }; // the curve's plot, or the band columns
} // namespace

// The pictures are the editor itself, fed the material: the wave view has content, the right view is the one
// for the mode, the language and the panel are as asked.
TEST (Fotos, EachStateShowsTheEditorAsAsked)
{
    // The language switch writes the settings file: in a home of its own.
    const auto casa = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("casa", "");
    casa.createDirectory();
    const juce::String homePrevio = std::getenv ("HOME");
    setenv ("HOME", casa.getFullPathName().toRawUTF8(), 1);

    for (const auto& e : fotos::estados())
    {
        SCOPED_TRACE (e.archivo);
        const auto img = fotos::dibuja (e);
        EXPECT_EQ (ui::langEn(), e.ingles);
        ASSERT_EQ (img.getWidth(), 900);
        ASSERT_EQ (img.getHeight(), e.avanzado ? 800 : 540);
        EXPECT_GT (cuenta (img, kEnvolvente, ui::pass), 5000);
        // Lit dots of the bands, or the lilac curve: some lilac either way, far more for the dots.
        const int lila = cuenta (img, kVistaDerecha, ui::pass);
        if (e.bateria)
        {
            EXPECT_GT (lila, 2000);
        }
        else
        {
            EXPECT_TRUE (lila > 100 && lila < 2000) << lila;
        }
        EXPECT_EQ (img.getPixelAt (20, 700) == ui::panel, e.avanzado);
    }

    setenv ("HOME", homePrevio.toRawUTF8(), 1);
    casa.deleteRecursively();
}
