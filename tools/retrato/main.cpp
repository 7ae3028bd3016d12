// vorkel-retrato: draws an input file and its processed output into one PNG.
#include "retrato/retrato.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
constexpr int kAnchoPorDefecto = 960; // px
constexpr int kAltoPorDefecto = 240;  // px

// Reads the whole file into destino, sized to the file's channel count and length. It fails on an
// unreadable format or on a file longer than an int can count, because AudioBuffer sizes are ints.
bool lee (const juce::File& archivo, juce::AudioBuffer<float>& destino)
{
    juce::AudioFormatManager formatos;
    formatos.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lector (formatos.createReaderFor (archivo));
    if (lector == nullptr || lector->lengthInSamples > std::numeric_limits<int>::max())
        return false;
    destino.setSize ((int)lector->numChannels, (int)lector->lengthInSamples);
    return lector->read (&destino, 0, destino.getNumSamples(), 0, true, true);
}
} // namespace

int main (int argc, char* argv[])
{
    // The size is given whole or not at all: three paths alone, or with both WIDTH and HEIGHT. A
    // lone WIDTH is rejected.
    if (argc != 4 && argc != 6)
    {
        std::cerr << "usage: vorkel-retrato INPUT OUTPUT PICTURE.png [WIDTH HEIGHT]\n";
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI iniciaJuce;

    // Relative paths resolve against the working directory; absolute paths stay as given.
    const auto ruta = [] (const char* a) { return juce::File::getCurrentWorkingDirectory().getChildFile (a); };
    juce::AudioBuffer<float> entrada, salida;
    if (!lee (ruta (argv[1]), entrada) || !lee (ruta (argv[2]), salida))
    {
        std::cerr << "vorkel-retrato: error: cannot read " << argv[1] << " or " << argv[2] << "\n";
        return 1;
    }

    // getIntValue gives 0 for text that is not a number, so such a size fails the range check
    // below.
    const int ancho = argc == 6 ? juce::String (argv[4]).getIntValue() : kAnchoPorDefecto;
    const int alto = argc == 6 ? juce::String (argv[5]).getIntValue() : kAltoPorDefecto;
    if (ancho < 16 || alto < 16 || ancho > 8192 || alto > 8192)
    {
        std::cerr << "vorkel-retrato: error: the picture must be 16 to 8192 px each way\n";
        return 1;
    }

    const auto imagen = retrato::dibuja (entrada, salida, ancho, alto);
    const auto destino = ruta (argv[3]);
    destino.deleteFile(); // the stream appends to an existing file
    juce::FileOutputStream flujo (destino);
    juce::PNGImageFormat png;
    // A file that cannot be opened and a PNG that cannot be encoded give the same error and exit
    // code.
    if (!flujo.openedOk() || !png.writeImageToStream (imagen, flujo))
    {
        std::cerr << "vorkel-retrato: error: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
