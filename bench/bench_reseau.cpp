// Creating and destroying many instances in one process while their leader
// floods them with "regler", beside the same with a leader that sends
// nothing. The goal: a flooding leader changes neither time much, whatever
// the number of instances.
//   instances/<n>/<regler a second per member>
//     creer_ms:    the n processors made one after the other on the message
//                  thread, until the leader has every member connected;
//     detruire_ms: the n processors destroyed one after the other, after the
//                  host's message thread has run for a second;
//     cpu_s:       the process's processor time for the whole round.
// A first round of 8 instances, before the figures, makes what the process's
// first processors make for all the others.
// The leader lives in this process too, on the network's own framed
// connection (it never parses what the members send).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if ! defined(_WIN32)
#include <sys/resource.h>
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ReverbeProcessor.h"
#include "reseau/Liaison.h"
#include "reseau/Membre.h"

namespace juce
{
// JUCE's own loop step (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace velmora::reseau;

double maintenant() { return juce::Time::getMillisecondCounterHiRes(); }

// Processor time of the whole process, in seconds.
double tempsProcesseur()
{
#if defined(_WIN32)
    return (double) std::clock() / CLOCKS_PER_SEC;
#else
    rusage r {};
    getrusage (RUSAGE_SELF, &r);
    return (double) r.ru_utime.tv_sec + (double) r.ru_stime.tv_sec
        + 1.0e-6 * (double) (r.ru_utime.tv_usec + r.ru_stime.tv_usec);
#endif
}

// Runs the message thread as a busy host does: a few ms now and then.
void hoteOccupe (double ms)
{
    const auto fin = maintenant() + ms;

    while (maintenant() < fin)
    {
        const auto finTranche = maintenant() + 2.0;

        while (maintenant() < finTranche)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                break;

        juce::Thread::sleep (20);
    }
}

// Accepts every member and, while parDeSeconde > 0, sends each connected one
// that many "regler" a second, in 10 ms ticks, over three parameters.
class ChefInondant : public ServeurLiaisons
{
public:
    struct Client : Liaison
    {
        Client() : Liaison (false, nombreMagique) {}
        ~Client() override { disconnect (-1, false); }
        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived (const juce::MemoryBlock&) override {}
    };

    ChefInondant()
    {
        for (int i = 0; i < 30; ++i)
        {
            const std::string textes[] = {
                "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": " + std::to_string (i * 3) + "}",
                "{\"type\": \"regler\", \"parametre\": \"duree\", \"valeur\": 0." + std::to_string (i % 10) + "}",
                "{\"type\": \"regler\", \"parametre\": \"largeur\", \"brut\": " + std::to_string (i * 6) + "}",
            };

            for (const auto& t : textes)
                charges.emplace_back (t.data(), t.size());
        }

        fil = std::thread ([this] { inonder(); });
    }

    ~ChefInondant() override
    {
        fin = true;
        fil.join();
        stop();
        const std::lock_guard<std::mutex> l (verrou);
        clients.clear();
    }

    int connectes()
    {
        const std::lock_guard<std::mutex> l (verrou);
        int n = 0;

        for (auto& c : clients)
            n += c->isConnected();

        return n;
    }

    // Forgets the connections that have gone.
    void oublierPartis()
    {
        const std::lock_guard<std::mutex> l (verrou);
        clients.erase (
            std::remove_if (clients.begin(), clients.end(), [] (const auto& c) { return ! c->isConnected(); }),
            clients.end());
    }

    std::atomic<int> parDeSeconde { 0 };

protected:
    Liaison* createConnectionObject() override
    {
        const std::lock_guard<std::mutex> l (verrou);
        clients.push_back (std::make_shared<Client>());
        return clients.back().get();
    }

private:
    void inonder()
    {
        size_t suivante = 0;
        double reste = 0;

        while (! fin)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            reste += parDeSeconde.load() / 100.0;
            const auto parTick = (int) reste;
            reste -= parTick;

            if (parTick == 0)
                continue;

            // Sent without the lock: a send may wait for a member that reads slowly.
            std::vector<std::shared_ptr<Client>> destinataires;

            {
                const std::lock_guard<std::mutex> l (verrou);
                destinataires = clients;
            }

            for (auto& c : destinataires)
                for (int k = 0; k < parTick && c->isConnected(); ++k)
                    c->sendMessage (charges[suivante++ % charges.size()]);
        }
    }

    std::vector<juce::MemoryBlock> charges;
    std::mutex verrou; // guards clients
    std::vector<std::shared_ptr<Client>> clients;
    std::atomic<bool> fin { false };
    std::thread fil;
};

ChefInondant* chef = nullptr; // made in main, with JUCE running

struct Tour
{
    double creer, detruire, cpu; // ms, ms, s
};

// One round: n processors made, the host's message thread run for a second,
// the n destroyed; then the leader is left without members.
Tour tour (int n, int parDeSeconde)
{
    chef->parDeSeconde = parDeSeconde;
    const auto cpuAvant = tempsProcesseur();
    std::vector<std::unique_ptr<ReverbeProcessor>> processeurs;

    const auto debut = maintenant();

    for (int i = 0; i < n; ++i)
        processeurs.push_back (std::make_unique<ReverbeProcessor>());

    while (chef->connectes() < n)
        hoteOccupe (1);

    const auto cree = maintenant();
    hoteOccupe (1000);
    const auto debutFin = maintenant();
    processeurs.clear();
    const auto detruit = maintenant();

    const Tour t { cree - debut, detruit - debutFin, tempsProcesseur() - cpuAvant };
    chef->parDeSeconde = 0;

    while (chef->connectes() > 0)
        hoteOccupe (1);

    chef->oublierPartis();
    hoteOccupe (200); // what the round left for the message thread
    return t;
}

void instances (benchmark::State& etat)
{
    double creer = 0, detruire = 0, cpu = 0;

    for (auto _ : etat)
    {
        const auto t = tour ((int) etat.range (0), (int) etat.range (1));
        creer += t.creer;
        detruire += t.detruire;
        cpu += t.cpu;
        etat.SetIterationTime ((t.creer + t.detruire) / 1000.0);
    }

    const auto tours = (double) etat.iterations();
    etat.counters["creer_ms"] = creer / tours;
    etat.counters["detruire_ms"] = detruire / tours;
    etat.counters["cpu_s"] = cpu / tours;
}

// Six ports on which nothing listens yet, far from the ephemeral range.
int plageLibre()
{
    juce::Random hasard;

    for (int essai = 0; essai < 200; ++essai)
    {
        const int base = 20000 + hasard.nextInt (12000);
        bool libre = true;

        for (int i = 0; i < nombrePorts && libre; ++i)
        {
            juce::StreamingSocket s;
            libre = s.createListener (base + i, "127.0.0.1");
        }

        if (libre)
            return base;
    }

    return portParDefaut;
}
} // namespace

BENCHMARK (instances)
    ->ArgNames ({ "n", "regler_s" })
    ->Args ({ 50, 0 })
    ->Args ({ 50, 1000 })
    ->Args ({ 128, 0 })
    ->Args ({ 128, 100 })
    ->Args ({ 128, 1000 })
    ->Iterations (2)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", ":-1", 0);
#endif

    // Read once by every member of this process, so set before the first.
    const auto base = plageLibre();
#if JUCE_WINDOWS
    _putenv_s ("VELMORA_PORT_ESSAI", std::to_string (base).c_str());
#else
    setenv ("VELMORA_PORT_ESSAI", std::to_string (base).c_str(), 1);
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    auto leader = std::make_unique<ChefInondant>();

    if (! leader->beginWaitingForSocket (base, "127.0.0.1"))
        return 1;

    chef = leader.get();

    // The process's first processors also make what every later one shares
    // (the editor's warm-up, JUCE's own first uses): not in any figure.
    tour (8, 0);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    chef = nullptr;
    leader.reset();
    return 0;
}
