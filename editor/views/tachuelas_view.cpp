#include "editor/views/tachuelas_view.h"

#include "editor/views/marco.h"
#include "processor/vorkel_processor.h"

#include <cmath>

namespace
{
constexpr int kPuntos = 9;                           // dots per column
constexpr float kArriba = 30.0f;                     // px: top of the first dot row
constexpr float kPasoPunto = 26.0f;                  // px between dot centres
constexpr float kDiametro = 15.6f;                   // px, in a wide enough column
constexpr float kColumnaAncha = 26.0f;               // px: narrower columns shrink their dots
constexpr float kYValores = 286.0f;                  // px: the dB row
constexpr float kYCruces = 268.0f;                   // px: the crossover labels
const char* const kCruces[] = { "500", "2k", "6k" }; // Hz, the engine's band crossovers
} // namespace

TachuelasView::TachuelasView (VorkelAudioProcessor& p)
    : procesador (&p)
{
}

TachuelasView::~TachuelasView() = default;

void TachuelasView::paint (juce::Graphics& g)
{
    pintaMarco (g, *this, textoIdioma ("BANDS", "BANDAS"));

    const float cw = std::max (0.0f, (float)getWidth() - 24.0f) * 0.25f;
    const float dd = cw > kColumnaAncha ? kDiametro : 0.6f * cw;
    const float r = param (*procesador, pid::reduccion); // dB, the floor a closed band reaches

    for (int i = 0; i < 4; ++i)
    {
        const float cx = 12.0f + ((float)i + 0.5f) * cw;
        // A band value comes from another thread's column: a value that is not finite reads as 0 dB.
        const float banda = std::isfinite (bandas[(size_t)i]) ? bandas[(size_t)i] : 0.0f;
        float k = 0.0f; // lit dots, from the top
        if (hayDatos)
            k = r >= 0.0f ? (float)kPuntos : (float)kPuntos * juce::jlimit (0.0f, 1.0f, 1.0f - banda / r);

        for (int j = 0; j < kPuntos; ++j)
        {
            const auto punto =
                juce::Rectangle<float> (dd, dd).withCentre ({ cx, kArriba + kPasoPunto * ((float)j + 0.5f) });
            g.setColour (ui::plate);
            g.fillEllipse (punto);
            if (k > (float)j)
            {
                g.setColour (ui::pass.withAlpha (std::min (k - (float)j, 1.0f)));
                g.fillEllipse (punto);
            }
        }

        if (hayDatos)
        {
            g.setColour (ui::text);
            g.setFont (ui::mono (12.0f));
            g.drawText (ui::dbText (banda).upToFirstOccurrenceOf (" ", false, false),
                        juce::Rectangle<float> (cx - cw * 0.5f, kYValores, cw, 18.0f), juce::Justification::centred,
                        false);
        }
    }

    g.setColour (ui::textDim.withAlpha (0.7f));
    g.setFont (ui::mono (10.0f));
    for (int i = 1; i <= 3; ++i)
        g.drawText (kCruces[i - 1], juce::Rectangle<float> (12.0f + (float)i * cw - 20.0f, kYCruces, 40.0f, 12.0f),
                    juce::Justification::centred, false);
}
