#pragma once

#include <gtest/gtest.h>

#include "reseau/Chef.h"

namespace essais
{
// The entry with this id of a member's last parameter list (void when none).
inline juce::var parametre (const velmora::reseau::Fiche& f, const char* id)
{
    if (auto* liste = f.parametres.getArray())
        for (auto& p : *liste)
            if (p["id"].toString() == id)
                return p;

    return {};
}

// A leader of the tests' own on 127.0.0.1 (port 0: any free port) that counts
// every change of its records and keeps each new "mesures" of its first
// member with the time it arrived. Made and destroyed on the message thread;
// the test may destroy the Chef alone (chef.reset()).
struct ChefEssai
{
    explicit ChefEssai (int port = 0)
    {
        chef->surMembres = [this]
        {
            ++changements;

            if (auto* f = premiere(); f != nullptr && f->dernier.getDynamicObject() != dernierVu)
            {
                dernierVu = f->dernier.getDynamicObject();
                mesures.add (f->dernier);
                arrivees.push_back (juce::Time::getMillisecondCounterHiRes());
            }
        };
        ouvert = chef->beginWaitingForSocket (port, "127.0.0.1");
        EXPECT_TRUE (ouvert) << "port " << port;
    }

    const velmora::reseau::Fiche* premiere() const
    {
        return chef->membres.empty() ? nullptr : &chef->membres.begin()->second;
    }

    int numeroPremier() const { return premiere() != nullptr ? premiere()->numero : 0; }

    const velmora::reseau::Fiche* fiche (int numero) const
    {
        for (auto& [client, f] : chef->membres)
            if (f.numero == numero)
                return &f;

        return nullptr;
    }

    juce::var parametre (const char* id) const { return essais::parametre (*premiere(), id); }

    size_t nombreClients()
    {
        const std::lock_guard<std::mutex> l (chef->verrouClients);
        return chef->clients.size();
    }

    std::unique_ptr<velmora::reseau::Chef> chef = std::make_unique<velmora::reseau::Chef>();
    bool ouvert = false;
    int changements = 0;
    juce::Array<juce::var> mesures;
    std::vector<double> arrivees;
    const juce::DynamicObject* dernierVu = nullptr;
};
} // namespace essais
