// Runs the engine's tests with one version of its sample loop forced:
//   tests_moteur_versions --boucle=avx2 [gtest options]
// Exits with 77 (a skip for CTest) when this build does not hold that
// version or this processor cannot run it.
#include <gtest/gtest.h>

#include "engine/Variantes.h"

#include <cstdio>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const char* prefixe = "--boucle=";
    std::string nom;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], prefixe, std::strlen (prefixe)) == 0)
            nom = argv[i] + std::strlen (prefixe);
    for (moteur::Boucle b : moteur::toutesLesBoucles)
    {
        if (nom != moteur::nomBoucle (b))
            continue;
        if (! moteur::utiliserBoucle (b))
        {
            std::printf ("The %s loop is not in this build or not run by this processor: skipped.\n", nom.c_str());
            return 77;
        }
        if (moteur::boucleEnUsage() != b)
        {
            std::printf ("The %s loop was not put in use.\n", nom.c_str());
            return 1;
        }
        std::printf ("Sample loop: %s\n", nom.c_str());
        return RUN_ALL_TESTS();
    }
    std::printf ("Unknown loop \"%s\": give --boucle= base, avx2 or avx512.\n", nom.c_str());
    return 1;
}
