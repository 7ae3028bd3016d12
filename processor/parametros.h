#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter identifiers: each constant's name is its stored text, the key of saved states and presets.
namespace pid
{
const juce::String modo = "modo";
const juce::String umbral = "umbral";
const juce::String reduccion = "reduccion";
const juce::String sangrado = "sangrado";
const juce::String largo = "largo";
const juce::String suaves = "suaves";
const juce::String externo = "externo";
const juce::String funcion = "funcion";
const juce::String ataque = "ataque";
const juce::String hold = "hold";
const juce::String release = "release";
const juce::String mantener = "mantener";
const juce::String ratio = "ratio";
const juce::String rodilla = "rodilla";
const juce::String tolerancia = "tolerancia";
const juce::String subida = "subida";
const juce::String ratioSubir = "ratioSubir";
const juce::String detector = "detector";
const juce::String rmsMs = "rmsMs";
const juce::String lookahead = "lookahead";
const juce::String detectar = "detectar";
const juce::String procesar = "procesar";
const juce::String mezcla = "mezcla";
const juce::String faseHumedo = "faseHumedo";
const juce::String salida = "salida";
const juce::String delta = "delta";
const juce::String bypass = "bypass";
const juce::String eqOn = "eqOn";
const juce::String eqGraves = "eqGraves";
const juce::String eqGravesHz = "eqGravesHz";
const juce::String eqAgudos = "eqAgudos";
const juce::String eqAgudosHz = "eqAgudosHz";
const juce::String eqC1 = "eqC1";
const juce::String eqC1Hz = "eqC1Hz";
const juce::String eqC1Db = "eqC1Db";
const juce::String eqC1Q = "eqC1Q";
const juce::String eqC2 = "eqC2";
const juce::String eqC2Hz = "eqC2Hz";
const juce::String eqC2Db = "eqC2Db";
const juce::String eqC2Q = "eqC2Q";
} // namespace pid

constexpr int kNumParametros = 40;

// The order in which the audio side reads the parameters (differs from the host order).
namespace lector
{
enum : int
{
    umbral,
    reduccion,
    sangrado,
    largo,
    suaves,
    modo,
    externo,
    funcion,
    ataque,
    hold,
    release,
    mantener,
    ratio,
    rodilla,
    tolerancia,
    subida,
    ratioSubir,
    detector,
    rmsMs,
    lookahead,
    detectar,
    procesar,
    mezcla,
    faseHumedo,
    salida,
    delta,
    bypass,
    eqOn,
    eqGraves,
    eqGravesHz,
    eqAgudos,
    eqAgudosHz,
    eqC1,
    eqC1Hz,
    eqC1Db,
    eqC1Q,
    eqC2,
    eqC2Hz,
    eqC2Db,
    eqC2Q
};
}
extern const std::array<const juce::String*, kNumParametros> kOrdenLectores;

// A lock-free reader of one parameter's plain value, safe on the audio thread.
struct P
{
    std::atomic<float>* valor = nullptr;
    float minimo = 0.0f;
    float maximo = 1.0f;
    float porDefecto = 0.0f;

    float get() const noexcept { return limita (valor->load (std::memory_order_relaxed)); }

    // A value as read from the parameter, made safe: the default for anything not finite, else clamped.
    float limita (float v) const noexcept
    {
        if (!std::isfinite (v))
            return porDefecto;
        return v < minimo ? minimo : std::min (maximo, v);
    }
};

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
