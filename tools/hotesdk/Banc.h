#pragma once

// The audio side of the host: the buffers it passes to `process`, shaped as
// the command line asks (channel counts other than the negotiated layout's,
// null channel pointers, input and output sharing memory), a test tone on
// every input channel, and what came out.

#include "Module.h"

#include <cstdio>
#include <vector>

namespace hotesdk
{
struct FormeTampons
{
    int canauxEntree = 2, canauxSortie = 2;  // channels passed, whatever the layout
    std::vector<int> nulsEntree, nulsSortie; // channels passed as null pointers
    bool enPlace = false;                    // output channel k is input channel k
    int capacite = 512;                      // the largest block passed
};

class Banc
{
public:
    Banc (Instance& instance, Gestionnaire& gestionnaire, const FormeTampons& forme, double frequence);
    ~Banc();

    // One call of `process` with n samples (n ≤ the capacity): the host's
    // pending changes go in, the plug-in's output changes are logged.
    tresult bloc (int n);
    // Every output sample also goes, interleaved as 32-bit floats, to a file.
    bool enregistrer (const std::string& chemin);
    void rapport() const;

    int echecs = 0, blocs = 0;
    long debordements = 0;
    // Heap and lock calls inside `process`, every block but the first.
    long long allocations = 0, liberations = 0, verrous = 0;

private:
    Instance& instance;
    Gestionnaire& gestionnaire;
    FormeTampons forme;
    double frequence;
    std::vector<std::vector<float>> entrees, sorties;
    std::vector<float*> pointeursEntree, pointeursSortie;
    Changements changementsEntree, changementsSortie;
    Vst::AudioBusBuffers busEntree, busSortie;
    Vst::ProcessContext contexte {};
    Vst::ProcessData donnees;
    std::vector<double> crete, carres;
    std::vector<long> nonFinis, intacts;
    std::vector<uint32> empreintes;
    long echantillons = 0;
    FILE* fichier = nullptr;
    std::vector<float> entrelace;
};
} // namespace hotesdk
