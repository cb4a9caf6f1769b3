#include <gtest/gtest.h>
#include "engine/MoteurReverbe.h"

TEST (Reglages, ValeursParDefaut)
{
    Reglages r;
    EXPECT_EQ (r.type, 1);
    EXPECT_FLOAT_EQ (r.duree, 1.8f);
    EXPECT_FALSE (r.toutwet);
}
