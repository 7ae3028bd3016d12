/*
 * Defines the parameter layout the host sees and the table that links each audio-side reader slot
 * to its parameter ID. kOrdenLectores lists the IDs in the order of the lector enum, so entry
 * lector::umbral holds pid::umbral. createLayout adds the parameters in its own order, which is
 * the host order. Three helpers build float, switch and choice parameters with one shared ID
 * version, and a float can be skewed so that a chosen centre value sits at mid-travel.
 */
#include "processor/parametros.h"

// Entry i must be the ID for lector value i; reordering either side makes the audio thread read
// the wrong parameter. The fixed size kNumParametros rejects extra entries at compile time, but
// missing ones would be left as null pointers.
const std::array<const juce::String*, kNumParametros> kOrdenLectores = {
    &pid::umbral,   &pid::reduccion,  &pid::sangrado,   &pid::largo,    &pid::suaves,     &pid::modo,
    &pid::externo,  &pid::funcion,    &pid::ataque,     &pid::hold,     &pid::release,    &pid::mantener,
    &pid::ratio,    &pid::rodilla,    &pid::tolerancia, &pid::subida,   &pid::ratioSubir, &pid::detector,
    &pid::rmsMs,    &pid::lookahead,  &pid::detectar,   &pid::procesar, &pid::mezcla,     &pid::faseHumedo,
    &pid::salida,   &pid::delta,      &pid::bypass,     &pid::eqOn,     &pid::eqGraves,   &pid::eqGravesHz,
    &pid::eqAgudos, &pid::eqAgudosHz, &pid::eqC1,       &pid::eqC1Hz,   &pid::eqC1Db,     &pid::eqC1Q,
    &pid::eqC2,     &pid::eqC2Hz,     &pid::eqC2Db,     &pid::eqC2Q,
};

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
// The version stamped into every ParameterID made here.
constexpr int kVersionId = 1;

// A centre value puts that value at the middle of the knob's travel.
void flotante (Layout& layout, const juce::String& id, const juce::String& nombre, float inicio, float fin, float paso,
               float porDefecto, float centro = 0.0f)
{
    // Values snap to multiples of paso from inicio.
    juce::NormalisableRange<float> rango (inicio, fin, paso);
    // The range maps a value to ((v - inicio) / (fin - inicio))^skew, so this skew sends centro to
    // 0.5. For Length (10..4000, centre 300), 290/3990 ≈ 0.0727 gives skew ≈ log 0.5 / log 0.0727
    // ≈ 0.264. A centro of 0 or below leaves the range linear.
    if (centro > 0.0f)
        rango.skew = (float)(std::log (0.5) / std::log ((centro - inicio) / (double)(fin - inicio)));
    layout.add (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, kVersionId }, nombre, rango, porDefecto));
}

void interruptor (Layout& layout, const juce::String& id, const juce::String& nombre)
{
    // Every switch starts off.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ id, kVersionId }, nombre, false));
}

// porDefecto is an index into lista.
void eleccion (Layout& layout, const juce::String& id, const juce::String& nombre, const juce::StringArray& lista,
               int porDefecto)
{
    layout.add (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ id, kVersionId }, nombre, lista, porDefecto));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    Layout l;
    // Detect and Process share these five routes, which actualizaMotor clamps to indices 0..4.
    const juce::StringArray rutas{ "ALL", "L", "R", "MID", "SIDE" };

    // Mode defaults to index 3, GENERAL.
    eleccion (l, pid::modo, "Mode", { "KICK", "SNARE", "TOMS", "GENERAL" }, 3);
    flotante (l, pid::umbral, "Threshold", -80.0f, 0.0f, 0.1f, -40.0f);
    flotante (l, pid::reduccion, "Reduction", -120.0f, 0.0f, 0.1f, -40.0f);
    flotante (l, pid::sangrado, "Bleed", 0.0f, 100.0f, 1.0f, 0.0f);
    flotante (l, pid::largo, "Length", 10.0f, 4000.0f, 1.0f, 320.0f, 300.0f);
    interruptor (l, pid::suaves, "Soft Hits");
    interruptor (l, pid::externo, "External Sidechain");
    eleccion (l, pid::funcion, "Function", { "GATE", "DUCK", "BOOST" }, 0);
    flotante (l, pid::ataque, "Attack", 0.02f, 100.0f, 0.01f, 0.5f, 3.0f);
    flotante (l, pid::hold, "Hold", 0.0f, 1000.0f, 1.0f, 10.0f, 100.0f);
    flotante (l, pid::release, "Release", 5.0f, 4000.0f, 1.0f, 120.0f, 300.0f);
    interruptor (l, pid::mantener, "Keep");
    // Ratio defaults to the top of its range, 100, while 8 sits at mid-travel.
    flotante (l, pid::ratio, "Ratio", 1.0f, 100.0f, 0.1f, 100.0f, 8.0f);
    flotante (l, pid::rodilla, "Knee", 0.0f, 24.0f, 0.1f, 0.0f);
    flotante (l, pid::tolerancia, "Tolerance", 0.0f, 24.0f, 0.1f, 0.0f);
    flotante (l, pid::subida, "Boost", 0.0f, 24.0f, 0.1f, 12.0f);
    flotante (l, pid::ratioSubir, "Boost Ratio", 1.0f, 10.0f, 0.1f, 3.0f);
    eleccion (l, pid::detector, "Detector", { "PEAK", "TRANSIENT", "RMS" }, 0);
    // The centre equals the default, so the knob starts at mid-travel.
    flotante (l, pid::rmsMs, "RMS Window", 1.0f, 100.0f, 0.1f, 20.0f, 20.0f);
    // Lookahead defaults to index 1, the 5 ms entry.
    eleccion (l, pid::lookahead, "Lookahead", { "0 ms", "5 ms", "10 ms", "100 ms" }, 1);
    eleccion (l, pid::detectar, "Detect", rutas, 0);
    eleccion (l, pid::procesar, "Process", rutas, 0);
    flotante (l, pid::mezcla, "Mix", 0.0f, 100.0f, 1.0f, 100.0f);
    interruptor (l, pid::faseHumedo, "Wet Phase");
    flotante (l, pid::salida, "Output", -24.0f, 24.0f, 0.1f, 0.0f);
    interruptor (l, pid::delta, "Delta");
    interruptor (l, pid::bypass, "Bypass");
    interruptor (l, pid::eqOn, "Sidechain EQ");
    interruptor (l, pid::eqGraves, "EQ Low Cut");
    flotante (l, pid::eqGravesHz, "EQ Low Cut Hz", 20.0f, 1000.0f, 1.0f, 80.0f, 150.0f);
    interruptor (l, pid::eqAgudos, "EQ High Cut");
    flotante (l, pid::eqAgudosHz, "EQ High Cut Hz", 1000.0f, 20000.0f, 1.0f, 12000.0f, 6000.0f);
    interruptor (l, pid::eqC1, "EQ Bell 1");
    flotante (l, pid::eqC1Hz, "EQ Bell 1 Hz", 20.0f, 20000.0f, 1.0f, 500.0f, 1000.0f);
    flotante (l, pid::eqC1Db, "EQ Bell 1 dB", -24.0f, 24.0f, 0.1f, 0.0f);
    flotante (l, pid::eqC1Q, "EQ Bell 1 Q", 0.3f, 10.0f, 0.01f, 1.0f, 1.0f);
    interruptor (l, pid::eqC2, "EQ Bell 2");
    flotante (l, pid::eqC2Hz, "EQ Bell 2 Hz", 20.0f, 20000.0f, 1.0f, 3000.0f, 1000.0f);
    flotante (l, pid::eqC2Db, "EQ Bell 2 dB", -24.0f, 24.0f, 0.1f, 0.0f);
    flotante (l, pid::eqC2Q, "EQ Bell 2 Q", 0.3f, 10.0f, 0.01f, 1.0f, 1.0f);
    return l;
}
