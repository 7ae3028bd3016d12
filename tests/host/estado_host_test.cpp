#include "host/anfitrion.h"

#include <gtest/gtest.h>

using namespace anfitrion;

TEST (EstadoHost, ARestoredStateBringsBackEveryParameter)
{
    auto p = carga();
    ASSERT_NE (p, nullptr);
    auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 40);

    // Range ends are legal for every kind of parameter, so what the host set is exactly what the module keeps.
    for (int i = 0; i < params.size(); ++i)
        ponValor (*params[i], i % 2 == 0 ? 1.0f : 0.0f);
    juce::MemoryBlock guardado;
    p->getStateInformation (guardado);
    ASSERT_GT (guardado.getSize(), 0u);

    std::vector<float> esperados;
    for (auto* q : params)
        esperados.push_back (q->getValue());

    for (int i = 0; i < params.size(); ++i)
        ponValor (*params[i], i % 2 == 0 ? 0.0f : 1.0f);
    juce::MemoryBlock cambiado;
    p->getStateInformation (cambiado);
    ASSERT_NE (cambiado, guardado) << "the change reached the module";

    p->setStateInformation (guardado.getData(), (int)guardado.getSize());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), esperados[(size_t)i]) << params[i]->getName (100);

    // The module itself holds the restored values, not just the host's copy of them.
    juce::MemoryBlock otraVez;
    p->getStateInformation (otraVez);
    EXPECT_EQ (otraVez, guardado);
}

TEST (EstadoHost, ABlobAnotherInstanceSavedLoadsIntoAFreshOne)
{
    auto a = carga();
    auto b = carga();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    auto* umbral = parametro (*a, "Threshold");
    ASSERT_NE (umbral, nullptr);
    ponValor (*umbral, 0.25f);
    juce::MemoryBlock mb;
    a->getStateInformation (mb);

    b->setStateInformation (mb.getData(), (int)mb.getSize());
    auto* umbralB = parametro (*b, "Threshold");
    ASSERT_NE (umbralB, nullptr);
    EXPECT_EQ (umbralB->getValue(), umbral->getValue());
    EXPECT_EQ (umbralB->getText (umbralB->getValue(), 100), "-60.0");
}
