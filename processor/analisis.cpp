/*
 * Ring of columns indexed by the fifo: escribe stores one column in a claimed slot, and lee copies
 * up to maximo ready ones in order.
 */
#include "processor/analisis.h"

ColaColumnas::ColaColumnas() : datos ((size_t) kCapacidad) {}

bool ColaColumnas::escribe (const Columna& c) noexcept
{
    const auto escritura = fifo.write (1);
    // When both blocks come back empty the ring is full, the column is dropped and false is
    // returned.
    if (escritura.blockSize1 > 0)
        datos[(size_t) escritura.startIndex1] = c;
    else if (escritura.blockSize2 > 0)
        datos[(size_t) escritura.startIndex2] = c;
    else
        return false;
    return true;
}

int ColaColumnas::lee (Columna* destino, int maximo) noexcept
{
    // A negative maximo reads nothing.
    const auto lectura = fifo.read (juce::jmax (0, maximo));
    std::copy_n (datos.begin() + lectura.startIndex1, lectura.blockSize1, destino);
    std::copy_n (datos.begin() + lectura.startIndex2, lectura.blockSize2, destino + lectura.blockSize1);
    return lectura.blockSize1 + lectura.blockSize2;
}
