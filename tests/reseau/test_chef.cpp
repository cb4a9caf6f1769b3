#include <gtest/gtest.h>

#include "Outils.h"
#include "reseau/Chef.h"
#include "tests/commun/ChefEssai.h"

using namespace velmora::reseau;
using essais::attendreQue;

namespace
{
struct ChefEssai : essais::ChefEssai
{
    // A plain-socket member, once the leader's "bienvenue" has arrived.
    std::unique_ptr<essais::Prise> membre()
    {
        auto p = essais::connecter (chef->getBoundPort());
        std::string recu;
        EXPECT_TRUE (attendreQue (
            [&]
            {
                recu += p->lire (29 - recu.size(), 1);
                return recu.size() == 29;
            }));
        return p;
    }
};

const std::string bonjour =
    "{\"type\": \"bonjour\", \"id\": \"0123456789abcdef0123456789abcdef\", \"plugin\": \"Orvane\", "
    "\"role\": \"plugin\", \"version\": \"1.0.0\", \"piste\": \"Lead\", \"logiciel\": \"Hote\", "
    "\"parametres\": [{\"id\": \"duree\"}]}";
} // namespace

TEST (Chef, FichesDesMembres)
{
    ChefEssai c;
    auto a = c.membre();
    auto b = c.membre();

    ASSERT_TRUE (a->envoyer (essais::trame (bonjour)));
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 1; }));
    const auto& f = *c.fiche (1);
    EXPECT_EQ (f.id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (f.plugin, "Orvane");
    EXPECT_EQ (f.role, "plugin");
    EXPECT_EQ (f.version, "1.0.0");
    EXPECT_EQ (f.piste, "Lead");
    EXPECT_EQ (f.logiciel, "Hote");
    EXPECT_EQ (texteJson (f.parametres), "[{\"id\": \"duree\"}]");
    EXPECT_TRUE (f.dernier.isVoid());
    EXPECT_NE (f.vu, 0u);

    // The second member gets the next number; each message changes only its own fields.
    ASSERT_TRUE (b->envoyer (essais::trame ("{\"type\": \"mesures\", \"entree\": -6.0}")));
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 2; }));
    EXPECT_EQ (c.fiche (2)->plugin, "");
    EXPECT_EQ ((double) c.fiche (2)->dernier["entree"], -6.0);

    juce::Thread::sleep (5);
    ASSERT_TRUE (a->envoyer (essais::trame ("{\"type\": \"piste\", \"piste\": \"Voix\"}")
                             + essais::trame ("{\"type\": \"parametres\", \"parametres\": []}")
                             + essais::trame ("{\"type\": \"mesures\", \"entree\": -3.0}")));
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 5; }));
    EXPECT_EQ (f.numero, 1);
    EXPECT_EQ (f.piste, "Voix");
    EXPECT_EQ (f.id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (texteJson (f.parametres), "[]");
    EXPECT_EQ ((double) f.dernier["entree"], -3.0);
    EXPECT_GT (f.vu, 0u);

    // Not JSON: stored whole (void) as the last message.
    ASSERT_TRUE (a->envoyer (essais::trame ("pas du json")));
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 6; }));
    EXPECT_TRUE (f.dernier.isVoid());

    EXPECT_FALSE (c.chef->envoyerA (3, creerObjet ({ { "type", "regler" } })));
    EXPECT_TRUE (c.chef->envoyerA (2, creerObjet ({ { "type", "regler" }, { "parametre", "mix" }, { "brut", 50 } })));
    EXPECT_EQ (b->lireTrame(),
               std::optional<std::string> ("{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 50}"));

    // A member that goes is forgotten, and its connection deleted afterwards.
    a->fermer();
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 7; }));
    EXPECT_EQ (c.fiche (1), nullptr);
    EXPECT_TRUE (attendreQue ([&] { return c.nombreClients() == 1; }));
}

TEST (Chef, FluxCassesOublies)
{
    ChefEssai c;
    const std::string casses[] = {
        essais::trame ("{}", 0x12345678u),
        essais::entete (0x56454C4Du, (1u << 20) + 1) + "{",
        std::string ("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10),
    };

    for (const auto& octets : casses)
    {
        auto p = c.membre();
        ASSERT_TRUE (p->envoyer (essais::trame (bonjour) + octets));
        EXPECT_TRUE (p->fermeeParLeDistant());
        ASSERT_TRUE (attendreQue ([&] { return c.chef->membres.empty() && c.nombreClients() == 0; }));
    }

    // Still accepting; a length with its top bit set delivers nothing and
    // the frame behind it is read.
    auto p = c.membre();
    ASSERT_TRUE (p->envoyer (essais::trame (bonjour) + essais::entete (0x56454C4Du, 0xffffffffu)
                             + essais::trame ("{\"type\": \"mesures\", \"entree\": -9.0}")));
    EXPECT_TRUE (attendreQue (
        [&] { return c.chef->membres.size() == 1 && c.chef->membres.begin()->second.dernier.isObject(); }));
    EXPECT_EQ ((double) c.chef->membres.begin()->second.dernier["entree"], -9.0);
}

TEST (Chef, DetruitAvantLaSuppressionDifferee)
{
    ChefEssai c;
    auto p = c.membre();
    ASSERT_TRUE (p->envoyer (essais::trame (bonjour)));
    ASSERT_TRUE (attendreQue ([&] { return c.changements == 1; }));

    // On the loss, the Chef's destruction is posted just before the deferred
    // deletion of the connection: the deletion then finds the Chef gone.
    c.chef->surMembres = [&]
    {
        if (++c.changements == 2)
            juce::MessageManager::callAsync ([&] { c.chef.reset(); });
    };
    p->fermer();
    ASSERT_TRUE (attendreQue ([&] { return c.chef == nullptr; }));
    essais::pomper (100); // the deletion runs after it, and does nothing
    EXPECT_EQ (c.changements, 2);
}
