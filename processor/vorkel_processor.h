#pragma once

#include "engine/motor.h"
#include "processor/analisis.h"
#include "processor/con_hilo_mensajes.h"
#include "processor/parametros.h"
#include "processor/presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class VorkelAudioProcessor : public juce::AudioProcessor, private juce::Timer
{
    // First, so it goes last: a host may destroy the plug-in on a thread that is not the message thread while that
    // thread runs timers (the processor's and the parameter state's). The destructor holds the message thread still
    // here until every member is gone.
    std::optional<ConHiloMensajes> alMorir;

public:
    VorkelAudioProcessor();
    ~VorkelAudioProcessor() override;

    // Host-facing
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Vorkel"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int indice) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorParameter* getBypassParameter() const override;

    // Message thread: tells the host the latency the audio side computed last.
    void handleAsyncUpdate();

    // Parameters to engine settings; true when the settings were rebuilt.
    bool actualizaMotor (bool mono, bool sidechainMono) noexcept;

    // Analysis feed (message thread)
    int leerColumnas (Columna* destino, int maximo) noexcept;

    // Saved state. leeArbol reads the XML text of a state or a user preset (UTF-8, `bytes` long) into a migrated and
    // sanitised tree, or an invalid tree when the text is refused.
    juce::ValueTree leeArbol (const char* texto, size_t bytes) const;
    juce::ValueTree migrateState (juce::ValueTree tree) const;
    juce::ValueTree sanitizeState (juce::ValueTree tree) const;

    // A/B and resets (message thread)
    void seleccionarAB (int cual);
    void setAllToDefaultExceptSkipped();

    // Presets (message thread). Each load is one undo step and leaves bypass and delta as they are.
    juce::String nombrePreset() const;
    void aplicaInit();
    void aplicaFactoryPreset (const FactoryPreset& preset, bool ingles);
    bool cargaPreset (const juce::File& archivo);  // false when the file is refused; nothing changed then
    bool guardaPreset (const juce::File& archivo); // false when it could not be written; the name stays then

    juce::UndoManager historial;
    juce::AudioProcessorValueTreeState estado;
    std::array<P, kNumParametros> lectores{};
    // Hosts' wrappers ask for it on every block: found once, not by name each time.
    juce::AudioProcessorParameter* const parametroBypass = estado.getParameter (pid::bypass);

    ad::Motor motor;

    std::atomic<bool> editorAbierto{ false };
    std::atomic<bool> escuchar{ false };
    std::atomic<bool> avisoSidechain{ false };
    std::atomic<int> latencia{ 0 };
    std::atomic<bool> latenciaPendiente{ false };
    std::atomic<float> gananciaDbPublicada{ 0.0f };

    bool avanzado = false;
    float uiScale = 1.0f;

    std::array<juce::ValueTree, 2> ajustesAB;
    int ajusteActivo = 0;

private:
    static BusesProperties buses();
    void timerCallback() override;

    template <typename T>
    void procesa (juce::AudioBuffer<T>& buffer);

    void reiniciaAnalisis() noexcept;
    void midePieza (const double* L, const double* R, int n, bool salida) noexcept;
    void cierraColumna() noexcept;

    void empiezaCarga();
    void terminaCarga (const juce::String& nombre);

    bool listo = false;
    int bloqueMax = 512;
    std::vector<double> bufL, bufR, bufScL, bufScR;
    std::int64_t silencioSidechain = 0;
    std::int64_t limiteSilencio = 96000; // samples: 2 s

    std::array<float, kNumParametros + 3> cache{};
    bool cacheValida = false;

    ColaColumnas colaColumnas;
    Columna columnaEnCurso;
    int muestrasEnColumna = 0;
    int muestrasColumna = 120;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorkelAudioProcessor)
};

// The current plain value of a parameter, for the editor.
float param (const VorkelAudioProcessor& processor, const juce::String& id);
