#pragma once

#include "engine/motor.h"
#include "processor/vorkel_processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The sidechain EQ as a response curve with one node per band: click a node to switch it on and drag it, double-click
// to switch it off, the wheel over a bell for its width. The curve comes from the engine's own filter design.
class SideEqView : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SideEqView (VorkelAudioProcessor& processor);
    ~SideEqView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Node rows: on/off, frequency, gain and Q parameter IDs; null where a band has none.
    struct Nodo
    {
        const juce::String* enc;
        const juce::String* hz;
        const juce::String* db;
        const juce::String* q;
    };
    static const std::array<Nodo, 4> kNodos;    // low cut, bell 1, bell 2, high cut
    static constexpr float kRadioToque = 10.0f; // px: a node is picked strictly closer than this

    // The EQ switches and values as the parameters hold them now.
    ad::EqAjustes ajustes() const;
    // Those settings and the sample rate, as the advanced panel compares them with ultimos.
    std::array<float, 14> huella() const;

    juce::Rectangle<float> zonaGrafica() const;
    float xDeHz (double hz) const;
    double hzDeX (float x) const;
    float yDeDb (double db) const;
    double dbDeY (float y) const;
    juce::Point<float> posicionNodo (int i) const;
    int nodoEn (juce::Point<float> punto) const; // -1 when none

    VorkelAudioProcessor* procesador;
    int arrastre = -1;
    juce::RangedAudioParameter* parametroHz = nullptr;
    juce::RangedAudioParameter* parametroDb = nullptr;
    std::array<float, 14> ultimos{};

private:
    double frecuenciaMuestreo() const;
    juce::RangedAudioParameter* parametro (const juce::String* id) const;
    void gestoCompleto (const juce::String* id, float valorPlano) const;
    void sueltaArrastre();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideEqView)
};
