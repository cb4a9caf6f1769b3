#pragma once

#include <gtest/gtest.h>

#include "plugin/Reglages.h"

// Expects every field of two settings snapshots to be equal, naming the
// field that differs.
inline void attendreMemesReglages (const Reglages& vu, const Reglages& attendu)
{
    EXPECT_EQ (vu.type, attendu.type);
    EXPECT_EQ (vu.duree, attendu.duree);
    EXPECT_EQ (vu.predelai, attendu.predelai);
    EXPECT_EQ (vu.taille, attendu.taille);
    EXPECT_EQ (vu.aigus, attendu.aigus);
    EXPECT_EQ (vu.graves, attendu.graves);
    EXPECT_EQ (vu.largeur, attendu.largeur);
    EXPECT_EQ (vu.ducking, attendu.ducking);
    EXPECT_EQ (vu.mix, attendu.mix);
    EXPECT_EQ (vu.toutwet, attendu.toutwet);
}
