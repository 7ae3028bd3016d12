// vorkel-fotos: pictures of the editor for the README, written as PNG files into a folder.
#include "fotos/fotos.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vorkel-fotos FOLDER   (under a display, e.g. xvfb-run)\n";
        return 1;
    }
    // A home of its own: switching the interface language must not touch the user's settings file.
    const auto casa = juce::File::createTempFile ("vorkel-fotos");
    casa.createDirectory();
    setenv ("HOME", casa.getFullPathName().toRawUTF8(), 1);

    int fallos = 0;
    {
        juce::ScopedJuceInitialiser_GUI iniciaJuce;
        const auto carpeta = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        carpeta.createDirectory();
        for (const auto& e : fotos::estados())
        {
            const auto destino = carpeta.getChildFile (e.archivo);
            destino.deleteFile(); // the stream appends to an existing file
            juce::FileOutputStream flujo (destino);
            juce::PNGImageFormat png;
            if (flujo.openedOk() && png.writeImageToStream (fotos::dibuja (e), flujo))
                std::cout << destino.getFullPathName() << "\n";
            else
            {
                std::cerr << "vorkel-fotos: error: cannot write " << destino.getFullPathName() << "\n";
                ++fallos;
            }
        }
    }
    casa.deleteRecursively();
    return fallos == 0 ? 0 : 1;
}
