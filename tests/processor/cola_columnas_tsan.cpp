// Built with ThreadSanitizer: one producer thread as the audio callback, one reader as the editor.
#include "processor/analisis.h"

#include <gtest/gtest.h>

#include <thread>

// The producer retries every refused write, so each index must arrive. The reader checks the gain
// and band 3 against a running count, so a lost, repeated or torn column fails the test.
TEST (ColaColumnas, AProducerAndAReaderOnTwoThreadsSeeEveryColumnInOrder)
{
    ColaColumnas cola;
    constexpr int kTotal = 200000;
    std::atomic<bool> fin{ false };
    int perdidas = 0;

    std::thread productor (
        [&]
        {
            for (int i = 0; i < kTotal; ++i)
            {
                Columna c;
                c.gananciaDb = (float)i;
                c.bandasDb[3] = (float)-i;
                while (!cola.escribe (c))
                {
                    ++perdidas; // full: the audio side would drop it; here we retry to check the order
                    std::this_thread::yield();
                }
            }
            fin = true;
        });

    int esperado = 0;
    Columna buf[256];
    while (esperado < kTotal)
    {
        const int n = cola.lee (buf, 256);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (buf[i].gananciaDb, (float)esperado);
            ASSERT_EQ (buf[i].bandasDb[3], (float)-esperado);
            ++esperado;
        }
        if (n == 0)
            std::this_thread::yield();
    }
    productor.join();
    EXPECT_TRUE (fin.load());
    // Once the producer has finished and every column has been read, the queue holds nothing more.
    EXPECT_EQ (cola.lee (buf, 256), 0);
}

// Writing until refused fits capacity minus one. Reading 8 then frees room for another write.
TEST (ColaColumnas, KeepsOneSlotFree)
{
    ColaColumnas cola;
    int escritas = 0;
    while (cola.escribe (Columna{}))
        ++escritas;
    EXPECT_EQ (escritas, ColaColumnas::kCapacidad - 1);
    Columna buf[8];
    EXPECT_EQ (cola.lee (buf, 8), 8);
    EXPECT_TRUE (cola.escribe (Columna{}));
}
