# Mends for faults of the JUCE release we build against, applied to copies of
# JUCE's files inside the build folder (JUCE's own files are never changed or
# kept here). Every mend replaces a text it expects to find exactly once:
# a JUCE whose text differs stops the configure step, naming the mend, so
# that no build ever goes on unmended in silence.

set(ORVANE_JUCE_CORRIGE "${CMAKE_BINARY_DIR}/juce_corrige")

# orvane_copie_juce(<file under JUCE_MODULES_DIR>
#                   [CIBLE <target>]
#                   [CORRECTIF <name> <text found> <text put instead>]...)
# Writes the copy at ${ORVANE_JUCE_CORRIGE}/<file>. Each CORRECTIF's text must
# occur exactly once, in the text as the earlier ones left it. JUCE's files
# have CRLF line ends: the copy has LF ones, so that texts of several lines
# are written here as they read. The copy's includes of files beside JUCE's
# are then pointed at JUCE's files (a CORRECTIF may point one at another
# copy by an absolute path). With CIBLE, the copy is compiled for that target in place
# of JUCE's file (a module file, which JUCE's CMake adds to every target that
# links the module; the target's other uses of it are unchanged).
function(orvane_copie_juce fichier)
  set(origine "${JUCE_MODULES_DIR}/${fichier}")
  set(copie "${ORVANE_JUCE_CORRIGE}/${fichier}")
  if(NOT EXISTS "${origine}")
    message(FATAL_ERROR "JUCE mend of ${fichier}: JUCE has no such file")
  endif()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${origine}")
  file(READ "${origine}" texte)
  string(REPLACE "\r\n" "\n" texte "${texte}")

  # The arguments are read by index: a text of C++ holds semicolons, which a
  # CMake list would split.
  set(cible "")
  set(i 1)
  while(i LESS ARGC)
    set(mot "${ARGV${i}}")
    if(mot STREQUAL "CIBLE")
      math(EXPR i "${i} + 1")
      set(cible "${ARGV${i}}")
      math(EXPR i "${i} + 1")
    elseif(mot STREQUAL "CORRECTIF")
      math(EXPR dernier "${i} + 3")
      if(NOT dernier LESS ARGC)
        message(FATAL_ERROR "JUCE mend of ${fichier}: a CORRECTIF takes a name, a text found and a text put instead")
      endif()
      math(EXPR i_nom "${i} + 1")
      math(EXPR i_fautif "${i} + 2")
      set(nom "${ARGV${i_nom}}")
      set(fautif "${ARGV${i_fautif}}")
      set(corrige "${ARGV${dernier}}")
      string(FIND "${texte}" "${fautif}" premier)
      string(FIND "${texte}" "${fautif}" ultime REVERSE)
      if(premier EQUAL -1)
        message(FATAL_ERROR "JUCE mend \"${nom}\" (${fichier}): the text it mends is not there. "
          "Check whether this JUCE still has the fault, then change or remove the mend. Text looked for:\n${fautif}")
      endif()
      if(NOT premier EQUAL ultime)
        message(FATAL_ERROR "JUCE mend \"${nom}\" (${fichier}): the text it mends is there more than once; "
          "make it name one place. Text looked for:\n${fautif}")
      endif()
      string(LENGTH "${fautif}" longueur)
      string(SUBSTRING "${texte}" 0 ${premier} avant)
      math(EXPR suite "${premier} + ${longueur}")
      string(SUBSTRING "${texte}" ${suite} -1 apres)
      set(texte "${avant}${corrige}${apres}")
      math(EXPR i "${dernier} + 1")
    else()
      message(FATAL_ERROR "JUCE mend of ${fichier}: unexpected argument \"${mot}\"")
    endif()
  endwhile()

  # Only the includes found beside JUCE's file: others are found through the
  # include path, as JUCE's are.
  get_filename_component(dossier_origine "${origine}" DIRECTORY)
  string(REGEX MATCHALL "#include \"[^/\"][^\"]*\"" inclusions "${texte}")
  list(REMOVE_DUPLICATES inclusions)
  foreach(inclusion IN LISTS inclusions)
    string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" chemin "${inclusion}")
    if(EXISTS "${dossier_origine}/${chemin}")
      string(REPLACE "${inclusion}" "#include \"${dossier_origine}/${chemin}\"" texte "${texte}")
    endif()
  endforeach()
  # Written only when it changes, so that a new configure rebuilds nothing.
  file(WRITE "${copie}.nouveau" "${texte}")
  configure_file("${copie}.nouveau" "${copie}" COPYONLY)

  if(cible)
    set_source_files_properties("${origine}" TARGET_DIRECTORY ${cible} PROPERTIES HEADER_FILE_ONLY TRUE)
    # Built like JUCE's own sources (cmake/Avertissements.cmake).
    set_source_files_properties("${copie}" TARGET_DIRECTORY ${cible} PROPERTIES COMPILE_OPTIONS -w)
    target_sources(${cible} PRIVATE "${copie}")
  endif()
endfunction()

# JUCE 7.0.5's VST3 wrapper copies a channel mapping, and the std::vector it
# holds, for every input bus of every process call: one allocation and one
# release on the audio thread per block. Binding a reference, as later JUCE
# releases do, leaves the block free of them. Only the wrapper includes this
# header; its copy includes the header's copy.
#
# When the buffers a host passes differ from the layout it negotiated (more
# or fewer channels than the layout's, a null channel pointer: Ardour passes
# two channels on a mono track), the same header hands the processor a blank
# buffer and clears the host's outputs: the track falls silent. The copy
# maps such buffers channel by channel instead, and the processor always
# processes the layout's channels. Input: a layout channel that the host does
# not pass reads the bus's first channel that it passes (silence if none);
# channels past the layout's are not read. Output: every channel the host
# passes is written; channel j gets the layout's channel j; past the layout's
# channels a mono bus's result is repeated (a mono track heard on both sides
# of the stereo buffer it was given), a wider bus's are silent; a layout
# channel that the host does not pass is written nowhere. The buffer is also
# mapped for a range of the host's block, for the pieces of a block longer
# than the host prepared (the wrapper's mend below), and the prepared size is
# at least one sample.
orvane_copie_juce(juce_audio_processors/format_types/juce_VST3Common.h
  CORRECTIF "channel mapping bound by reference"
    "const auto mapping = map[busIndex];"
    "const auto& mapping = map[busIndex];"
  CORRECTIF "buffer mapped for a range of the host's block"
    [==[
    AudioBuffer<FloatType> getMappedBuffer (Steinberg::Vst::ProcessData& data,
                                            const std::vector<DynamicChannelMapping>& inputMap,
                                            const std::vector<DynamicChannelMapping>& outputMap)
    {
        scratchBuffer.clear();
        channels.clear();

        const auto usedChannels = countUsedClientChannels (inputMap, outputMap);

        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstInputs = countValidBuses<FloatType> (data.inputs, data.numInputs);

        if (! validateLayouts<FloatType> (data.inputs, data.inputs + vstInputs, inputMap))
            return getBlankBuffer (usedChannels, (int) data.numSamples);

        setUpInputChannels (data, (size_t) vstInputs, scratchBuffer, inputMap,  channels);
        setUpOutputChannels (scratchBuffer, outputMap, channels);

        const auto channelPtr = channels.empty() ? scratchBuffer.getArrayOfWritePointers()
                                                 : channels.data();

        return { channelPtr, (int) channels.size(), (int) data.numSamples };
    }
]==]
    [==[
    // The layout's channels for samples [offset, offset + numSamples) of the
    // host's block, numSamples no more than the prepared block size. Buffers
    // that differ from the negotiated layout are mapped channel by channel
    // (setUpInputChannels, ClientRemappedBuffer), never replaced by silence.
    AudioBuffer<FloatType> getMappedBuffer (Steinberg::Vst::ProcessData& data,
                                            const std::vector<DynamicChannelMapping>& inputMap,
                                            const std::vector<DynamicChannelMapping>& outputMap,
                                            int offset,
                                            int numSamples)
    {
        scratchBuffer.clear();
        channels.clear();

        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstInputs = countValidBuses<FloatType> (data.inputs, data.numInputs);

        setUpInputChannels (data, (size_t) vstInputs, scratchBuffer, inputMap, channels, offset, numSamples);
        setUpOutputChannels (scratchBuffer, outputMap, channels);

        const auto channelPtr = channels.empty() ? scratchBuffer.getArrayOfWritePointers()
                                                 : channels.data();

        return { channelPtr, (int) channels.size(), numSamples };
    }

    AudioBuffer<FloatType> getMappedBuffer (Steinberg::Vst::ProcessData& data,
                                            const std::vector<DynamicChannelMapping>& inputMap,
                                            const std::vector<DynamicChannelMapping>& outputMap)
    {
        return getMappedBuffer (data, inputMap, outputMap, 0, (int) data.numSamples);
    }
]==]
  CORRECTIF "input channels read from a range"
    [==[
    static void setUpInputChannels (Steinberg::Vst::ProcessData& data,
                                    size_t vstInputs,
                                    ScratchBuffer<FloatType>& scratchBuffer,
                                    const std::vector<DynamicChannelMapping>& map,
                                    std::vector<FloatType*>& channels)
    {
]==]
    [==[
    static void setUpInputChannels (Steinberg::Vst::ProcessData& data,
                                    size_t vstInputs,
                                    ScratchBuffer<FloatType>& scratchBuffer,
                                    const std::vector<DynamicChannelMapping>& map,
                                    std::vector<FloatType*>& channels,
                                    int offset,
                                    int numSamples)
    {
]==]
  CORRECTIF "input channels the host does not pass"
    [==[
            if (mapping.isHostActive() && busIndex < vstInputs)
            {
                auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, data.inputs[busIndex]);

                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                {
                    FloatVectorOperations::copy (channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize],
                                                 busPtr[channelIndex],
                                                 (size_t) data.numSamples);
                }
            }
            else
            {
                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                    FloatVectorOperations::clear (channels[originalSize + channelIndex], (size_t) data.numSamples);
            }
]==]
    [==[
            if (mapping.isHostActive() && busIndex < vstInputs)
            {
                // A layout channel that the host does not pass (fewer
                // channels, or a null pointer) reads the bus's first channel
                // that it does pass: a mono source on a stereo input stays
                // centred. Channels past the layout's are not read.
                auto& bus = data.inputs[busIndex];
                auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, bus);
                const auto hostChannels = busPtr != nullptr ? (size_t) jmax (0, (int) bus.numChannels) : (size_t) 0;
                const FloatType* firstPassed = nullptr;

                for (size_t channelIndex = 0; channelIndex < hostChannels && firstPassed == nullptr; ++channelIndex)
                    firstPassed = busPtr[channelIndex];

                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                {
                    auto* destination = channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize];
                    const FloatType* source = channelIndex < hostChannels && busPtr[channelIndex] != nullptr ? busPtr[channelIndex]
                                                                                                             : firstPassed;

                    if (source != nullptr)
                        FloatVectorOperations::copy (destination, source + offset, (size_t) numSamples);
                    else
                        FloatVectorOperations::clear (destination, (size_t) numSamples);
                }
            }
            else
            {
                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                    FloatVectorOperations::clear (channels[originalSize + channelIndex], (size_t) numSamples);
            }
]==]
  CORRECTIF "prepared block size kept, at least one sample"
    [==[
        floatData .prepare (numChannels, blockSize);
        doubleData.prepare (numChannels, blockSize);
    }
]==]
    [==[
        // At least one sample: a host that declares no maximum still has its
        // blocks processed (in pieces, JuceVST3Component::processAudio).
        preparedBlockSize = jmax (1, blockSize);
        floatData .prepare (numChannels, preparedBlockSize);
        doubleData.prepare (numChannels, preparedBlockSize);
    }

    /*  The most samples one mapped buffer may hold. */
    int getPreparedBlockSize() const { return preparedBlockSize; }
]==]
  CORRECTIF "prepared block size member"
    [==[
    ClientBufferMapperData<float> floatData;
    ClientBufferMapperData<double> doubleData;

]==]
    [==[
    ClientBufferMapperData<float> floatData;
    ClientBufferMapperData<double> doubleData;
    int preparedBlockSize = 1;

]==]
  CORRECTIF "every output channel the host passes written"
    [==[
    ClientRemappedBuffer (ClientBufferMapperData<FloatType>& mapperData,
                          const std::vector<DynamicChannelMapping>* inputMapIn,
                          const std::vector<DynamicChannelMapping>* outputMapIn,
                          Steinberg::Vst::ProcessData& hostData)
        : buffer (mapperData.getMappedBuffer (hostData, *inputMapIn, *outputMapIn)),
          outputMap (outputMapIn),
          data (hostData)
    {}

    ClientRemappedBuffer (ClientBufferMapper& mapperIn, Steinberg::Vst::ProcessData& hostData)
        : ClientRemappedBuffer (mapperIn.getData (detail::Tag<FloatType>{}),
                                &mapperIn.getInputMap(),
                                &mapperIn.getOutputMap(),
                                hostData)
    {}

    ~ClientRemappedBuffer()
    {
        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstOutputs = (size_t) countValidBuses<FloatType> (data.outputs, data.numOutputs);

        if (validateLayouts<FloatType> (data.outputs, data.outputs + vstOutputs, *outputMap))
            copyToHostOutputBuses (vstOutputs);
        else
            clearHostOutputBuses (vstOutputs);
    }

    AudioBuffer<FloatType> buffer;

private:
    void copyToHostOutputBuses (size_t vstOutputs) const
    {
        for (size_t i = 0, juceBusOffset = 0; i < outputMap->size(); ++i)
        {
            const auto& mapping = (*outputMap)[i];

            if (mapping.isHostActive() && i < vstOutputs)
            {
                auto& bus = data.outputs[i];

                if (mapping.isClientActive())
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        const auto juceChannel = juceBusOffset + (size_t) mapping.getJuceChannelForVst3Channel ((int) j);
                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);
                    }
                }
                else
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
                    }
                }
            }

            if (mapping.isClientActive())
                juceBusOffset += mapping.size();
        }
    }

    void clearHostOutputBuses (size_t vstOutputs) const
    {
        // The host provided us with an unexpected bus layout.
        jassertfalse;

        std::for_each (data.outputs, data.outputs + vstOutputs, [this] (auto& bus)
        {
            auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, bus);
            std::for_each (busPtr, busPtr + bus.numChannels, [this] (auto* ptr)
            {
                if (ptr != nullptr)
                    FloatVectorOperations::clear (ptr, (int) data.numSamples);
            });
        });
    }

    const std::vector<DynamicChannelMapping>* outputMap = nullptr;
    Steinberg::Vst::ProcessData& data;
]==]
    [==[
    ClientRemappedBuffer (ClientBufferMapperData<FloatType>& mapperData,
                          const std::vector<DynamicChannelMapping>* inputMapIn,
                          const std::vector<DynamicChannelMapping>* outputMapIn,
                          Steinberg::Vst::ProcessData& hostData,
                          int offsetIn,
                          int numSamplesIn)
        : buffer (mapperData.getMappedBuffer (hostData, *inputMapIn, *outputMapIn, offsetIn, numSamplesIn)),
          outputMap (outputMapIn),
          data (hostData),
          offset (offsetIn),
          numSamples (numSamplesIn)
    {}

    ClientRemappedBuffer (ClientBufferMapperData<FloatType>& mapperData,
                          const std::vector<DynamicChannelMapping>* inputMapIn,
                          const std::vector<DynamicChannelMapping>* outputMapIn,
                          Steinberg::Vst::ProcessData& hostData)
        : ClientRemappedBuffer (mapperData, inputMapIn, outputMapIn, hostData, 0, (int) hostData.numSamples)
    {}

    /*  Samples [offset, offset + numSamples) of the host's block, numSamples no
        more than mapperIn's prepared block size.
    */
    ClientRemappedBuffer (ClientBufferMapper& mapperIn, Steinberg::Vst::ProcessData& hostData, int offsetIn, int numSamplesIn)
        : ClientRemappedBuffer (mapperIn.getData (detail::Tag<FloatType>{}),
                                &mapperIn.getInputMap(),
                                &mapperIn.getOutputMap(),
                                hostData,
                                offsetIn,
                                numSamplesIn)
    {}

    ~ClientRemappedBuffer()
    {
        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstOutputs = (size_t) countValidBuses<FloatType> (data.outputs, data.numOutputs);

        copyToHostOutputBuses (vstOutputs);
    }

    AudioBuffer<FloatType> buffer;

private:
    /*  Every channel that the host passes is written, whatever the negotiated
        layout: channel j of a bus gets the layout's channel j; past the
        layout's channels, a mono bus's one channel is repeated (a mono result
        heard on each channel of the wider buffer the host passed) and a wider
        bus's are silent. A layout channel that the host does not pass (fewer
        channels, a null pointer) is not written anywhere.
    */
    void copyToHostOutputBuses (size_t vstOutputs) const
    {
        for (size_t i = 0, juceBusOffset = 0; i < outputMap->size(); ++i)
        {
            const auto& mapping = (*outputMap)[i];

            if (mapping.isHostActive() && i < vstOutputs)
            {
                auto& bus = data.outputs[i];
                auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, bus);
                const auto hostChannels = busPtr != nullptr ? (size_t) jmax (0, (int) bus.numChannels) : (size_t) 0;

                for (size_t j = 0; j < hostChannels; ++j)
                {
                    if (busPtr[j] == nullptr)
                        continue;

                    auto* hostChannel = busPtr[j] + offset;

                    if (mapping.isClientActive() && (j < mapping.size() || mapping.size() == 1))
                    {
                        const auto vst3Channel = (int) jmin (j, mapping.size() - 1);
                        const auto juceChannel = juceBusOffset + (size_t) mapping.getJuceChannelForVst3Channel (vst3Channel);
                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) numSamples);
                    }
                    else
                    {
                        FloatVectorOperations::clear (hostChannel, (size_t) numSamples);
                    }
                }
            }

            if (mapping.isClientActive())
                juceBusOffset += mapping.size();
        }
    }

    const std::vector<DynamicChannelMapping>* outputMap = nullptr;
    Steinberg::Vst::ProcessData& data;
    int offset = 0;
    int numSamples = 0;
]==])

# The same wrapper keeps one thread_local flag, set while it hands a host's
# parameter change to the processor. MinGW's GCC has no native thread_local:
# it emulates it, and each thread's copy of that flag is made with malloc on
# the thread's first use, so the first automation an audio thread delivers
# would allocate. The copy keeps the flag in the module's native TLS block
# instead (its .tls section, which the system's loader gives every thread
# when it starts or when the module loads), found as MSVC's code finds it.
# Elsewhere the line stays, and is still required: the compile option below
# is the mend there.
set(_drapeau_du_fil "static thread_local bool inParameterChangedCallback = false;")
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # .tls$ORVANE sorts before the .tls$ZZZ that ends the TLS template.
  set(_drapeau_du_fil [==[
extern "C" const IMAGE_TLS_DIRECTORY _tls_used;
static bool inParameterChangedCallbackModele __attribute__ ((section (".tls$ORVANE"), used)) = false;
static bool& inParameterChangedCallbackDuFil() noexcept
{
    const auto debut = (const char*) _tls_used.StartAddressOfRawData;
    const auto decalage = (const char*) &inParameterChangedCallbackModele - debut;
    if (decalage < 0 || decalage >= (const char*) _tls_used.EndAddressOfRawData - debut)
        std::abort();
    const auto index = *(const ULONG*) _tls_used.AddressOfIndex;
    auto** const blocs = (char**) __readgsqword (0x58); // the TEB's ThreadLocalStoragePointer
    return *(bool*) (blocs[index] + decalage);
}
#define inParameterChangedCallback inParameterChangedCallbackDuFil()
]==])
endif()

# The wrapper appends a section of its own to every state it saves (eight
# zero bytes, a juce::ValueTree holding the bypass, the tree's size, then
# "JUCEPrivateData"), and finds it again on load, on both of its load paths
# (a host stream of known size, or one read to its end), from that size
# alone: a damaged size sends the tree's reader outside the block, and a
# damaged tree makes juce::ValueTree::readFromData allocate or loop as its
# counts say. In the copy, a section whose size does not fit in the block
# reads as if the block had none (the whole block goes to the processor,
# whose own format bounds what it reads), and the tree is read within its
# bytes, as the wrapper writes it: its type, then properties of counted
# sizes, the bypass a number or a flag among them. Any other form leaves the
# bypass as it is.
set(_section_privee [==[
    // The section as writeJucePrivateStateInformation writes it, read within
    // its bytes. False, `bypass` untouched, for any other form.
    static bool lireSectionPrivee (const void* data, int sizeInBytes, bool& bypass)
    {
        MemoryInputStream in (data, (size_t) sizeInBytes, false);

        if (in.readString() != kJucePrivateDataIdentifier)
            return false;

        const auto nombre = in.readCompressedInt();

        if (nombre < 0)
            return false;

        bool lu = false;

        for (int i = 0; i < nombre; ++i)
        {
            const auto nom = in.readString();
            const auto octets = in.readCompressedInt();

            if (nom.isEmpty() || octets <= 0 || octets > in.getNumBytesRemaining())
                return false;

            if (nom == "Bypass")
            {
                MemoryInputStream valeur (static_cast<const char*> (data) + in.getPosition(), (size_t) octets, false);

                switch (valeur.readByte())
                {
                    case 1:  lu = valeur.readInt() != 0; break;
                    case 2:  lu = true; break;
                    case 3:  lu = false; break;
                    case 4:  lu = valeur.readDouble() != 0.0; break;
                    case 6:  lu = valeur.readInt64() != 0; break;
                    default: return false;
                }
            }

            in.skipNextBytes (octets);
        }

        bypass = lu;
        return true;
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                bool bypass = false;

                if (lireSectionPrivee (data, sizeInBytes, bypass))
                    setBypassed (bypass);
            }
        }
    }
]==])
set(_section_trouvee [==[
            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
]==])
set(_section_bornee [==[
            // Compared byte for byte: read as UTF-8, a damaged last byte
            // could take the decoder past the block's end.
            if (std::memcmp (buffer + size - jucePrivDataIdentifierSize, kJucePrivateDataIdentifier, jucePrivDataIdentifierSize) == 0)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The section, its eight leading zero bytes, its size and its
                // magic must all lie in the block; else there is none.
                const auto cadre = (uint64) (2 * sizeof (uint64) + jucePrivDataIdentifierSize);

                if (size >= cadre && privateDataSize <= size - cadre)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
            }
]==])

# On Linux the editor's view hands the host's run loop (IRunLoop, found
# through its IPlugFrame) JUCE's event handler once for each file descriptor
# JUCE watches, and takes it back with one unregisterEventHandler call, when
# the view is removed and whenever JUCE's descriptors change. A host that
# keeps one entry per registration and removes one per call (the VST3 SDK's
# editor host) keeps the others, and releases them once the module is
# unloaded: the host crashes as it quits. In the copy each descriptor has a
# small handler of its own, registered once and unregistered by its own call,
# so that no registration stays behind whichever way the host counts. The
# wrapper registers no timer. The class is inside the wrapper's Linux block:
# Windows compiles none of it.
set(_boucle_une_fois [==[
    /*  Connects all known FDs to a single host event loop instance. */
    class AttachedEventLoop
    {
    public:
        AttachedEventLoop() = default;

        AttachedEventLoop (Steinberg::Linux::IRunLoop* loopIn, Steinberg::Linux::IEventHandler* handlerIn)
            : loop (loopIn), handler (handlerIn)
        {
            for (auto& fd : LinuxEventLoopInternal::getRegisteredFds())
                loop->registerEventHandler (handler, fd);
        }
]==])
set(_boucle_par_descripteur [==[
    /*  Connects all known FDs to a single host event loop instance, each FD
        through a handler of its own: one registration, one unregistration. */
    class AttachedEventLoop
    {
    public:
        AttachedEventLoop() = default;

        AttachedEventLoop (Steinberg::Linux::IRunLoop* loopIn, Steinberg::Linux::IEventHandler* handlerIn)
            : loop (loopIn), handler (handlerIn)
        {
            for (auto& fd : LinuxEventLoopInternal::getRegisteredFds())
            {
                relais.emplace_back (new RelaisDescripteur (*handler), false);
                loop->registerEventHandler (relais.back().get(), fd);
            }
        }
]==])
set(_boucle_retiree_une_fois [==[
        ~AttachedEventLoop()
        {
            if (loop == nullptr)
                return;

            loop->unregisterEventHandler (handler);
        }

    private:
        void swap (AttachedEventLoop& other)
        {
            std::swap (other.loop, loop);
            std::swap (other.handler, handler);
        }

        Steinberg::Linux::IRunLoop* loop = nullptr;
        Steinberg::Linux::IEventHandler* handler = nullptr;
    };
]==])
set(_boucle_retiree_par_descripteur [==[
        ~AttachedEventLoop()
        {
            if (loop == nullptr)
                return;

            // Each relay, whatever its registration answered: a host that
            // holds no entry for it only answers with an error.
            for (auto& r : relais)
                loop->unregisterEventHandler (r.get());
        }

    private:
        // What the host holds for one FD: it passes the call on to JUCE's
        // handler, and lives as long as the host or this loop refers to it.
        class RelaisDescripteur final  : public Steinberg::Linux::IEventHandler
        {
        public:
            explicit RelaisDescripteur (Steinberg::Linux::IEventHandler& destinataireIn)
                : destinataire (destinataireIn) {}

            JUCE_DECLARE_VST3_COM_REF_METHODS

            tresult PLUGIN_API queryInterface (const TUID targetIID, void** obj) override
            {
                return testFor (*this, targetIID, UniqueBase<Steinberg::Linux::IEventHandler>{}).extract (obj);
            }

            void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override
            {
                // The call may change JUCE's FDs, and so release this relay:
                // it stays alive until the call returns.
                const VSTComSmartPtr<RelaisDescripteur> garde { this };
                destinataire.onFDIsSet (fd);
            }

        private:
            Steinberg::Linux::IEventHandler& destinataire;
            std::atomic<int> refCount { 1 };
        };

        void swap (AttachedEventLoop& other)
        {
            std::swap (other.loop, loop);
            std::swap (other.handler, handler);
            std::swap (other.relais, relais);
        }

        Steinberg::Linux::IRunLoop* loop = nullptr;
        Steinberg::Linux::IEventHandler* handler = nullptr;
        std::vector<VSTComSmartPtr<RelaisDescripteur>> relais;
    };
]==])

# Every open view counts its run loop once in the wrapper's set, and a view
# removed takes out every count of that loop (std::multiset::erase by key):
# with two editors open on the same host loop, closing one leaves the other
# served by nothing (no descriptor of JUCE's in the loop, JUCE's own message
# thread not restarted), and that window freezes. In the copy a view removed
# takes out its own count only.
set(_boucle_toutes_vues [==[refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });]==])
set(_boucle_une_vue [==[refreshAttachedEventLoop ([this, runLoop]
            {
                const auto vue = hostRunLoops.find (runLoop);
                if (vue != hostRunLoops.end())
                    hostRunLoops.erase (vue);
            });]==])

# The wrapper, compiled for the module from a copy on every platform: each of
# its mends is one CORRECTIF of this call.
#
# A host that passes a block longer than the maximum it prepared (a broken
# contract, but hosts do it) made the wrapper copy the block into scratch
# buffers sized for that maximum, past their end. The copy processes such a
# block in pieces no longer than the maximum, with nothing allocated: each
# piece is processed as a block of its own, with the host block's transport
# position and parameter values (the wrapper applies a block's parameter
# changes before it, as for any block).
orvane_copie_juce(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
  CORRECTIF "mended channel-mapping header"
    "#include <juce_audio_processors/format_types/juce_VST3Common.h>"
    "#include \"${ORVANE_JUCE_CORRIGE}/juce_audio_processors/format_types/juce_VST3Common.h\""
  CORRECTIF "thread flag kept without allocating"
    "static thread_local bool inParameterChangedCallback = false;"
    "${_drapeau_du_fil}"
  CORRECTIF "state section found byte for byte, within the block"
    "${_section_trouvee}"
    "${_section_bornee}"
  CORRECTIF "state section's tree read within its bytes"
    [==[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
            }
        }
    }
]==]
    "${_section_privee}"
  CORRECTIF "blocks longer than prepared processed in pieces"
    [==[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data };
]==]
    [==[
    // A host may pass a block longer than the maximum it prepared: the block
    // is processed in pieces no longer than that maximum, which the
    // processor and the mapped buffers were prepared for. A block of no
    // samples is still one call, as before. MIDI input goes with the first
    // piece.
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        const auto total = jmax (0, (int) data.numSamples);
        const auto piece = bufferMapper.getPreparedBlockSize();
        auto offset = 0;

        do
        {
            const auto numSamples = jmin (piece, total - offset);
            processAudioPiece<FloatType> (data, offset, numSamples);

            if (offset == 0 && numSamples < total)
                midiBuffer.clear();

            offset += numSamples;
        }
        while (offset < total);
    }

    template <typename FloatType>
    void processAudioPiece (Vst::ProcessData& data, int offset, int numSamples)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data, offset, numSamples };
]==]
  CORRECTIF "a handler of its own for each descriptor in the host's run loop"
    "${_boucle_une_fois}"
    "${_boucle_par_descripteur}"
  CORRECTIF "each descriptor's handler unregistered by its own call"
    "${_boucle_retiree_une_fois}"
    "${_boucle_retiree_par_descripteur}"
  CORRECTIF "a view removed takes out its own count of the host's run loop"
    "${_boucle_toutes_vues}"
    "${_boucle_une_vue}")
unset(_drapeau_du_fil)
unset(_boucle_une_fois)
unset(_boucle_par_descripteur)
unset(_boucle_retiree_une_fois)
unset(_boucle_retiree_par_descripteur)
unset(_boucle_toutes_vues)
unset(_boucle_une_vue)
unset(_section_privee)
unset(_section_trouvee)
unset(_section_bornee)
orvane_copie_juce(juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
  CIBLE Orvane_VST3
  CORRECTIF "mended VST3 wrapper"
    "#include \"VST3/juce_VST3_Wrapper.cpp\""
    "#include \"${ORVANE_JUCE_CORRIGE}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp\"")

# On Linux, glibc makes the wrapper's thread_local flag on its first use in
# each thread of a module loaded at run time, with malloc: the first
# automation an audio thread delivers would allocate there. The initial-exec
# model places it in the static TLS reserved at load time.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(Orvane_VST3 PRIVATE -ftls-model=initial-exec)
endif()

# On Windows, JUCE 7.0.5 holds every repaint of a window until the display's
# vertical blank, which a thread learns from IDXGIOutput::WaitForVBlank. Where
# that call fails (it is not implemented in Wine, which runs the module under
# Linux hosts), the thread only retries, and no window is ever repainted
# unless the system itself asks: an editor open there stays as first drawn.
# The copy paces that thread itself, about 60 times a second, when the call
# fails; the plug-in library compiles the module file's copy, which includes it.
if(WIN32)
  orvane_copie_juce(juce_gui_basics/native/juce_win32_Windowing.cpp
    CORRECTIF "repaints paced where there is no vertical blank"
      [==[
            if (output->WaitForVBlank() == S_OK)
                triggerAsyncUpdate();
            else
                Thread::sleep (1);
]==]
      [==[
            if (output->WaitForVBlank() == S_OK)
                triggerAsyncUpdate();
            else
            {
                Thread::sleep (16); // no vertical blank to wait for
                triggerAsyncUpdate();
            }
]==])
  orvane_copie_juce(juce_gui_basics/juce_gui_basics.cpp
    CIBLE Orvane
    CORRECTIF "mended Windows windowing"
      "#include \"native/juce_win32_Windowing.cpp\""
      "#include \"${ORVANE_JUCE_CORRIGE}/juce_gui_basics/native/juce_win32_Windowing.cpp\"")
endif()

# The test host (tools/hote): JUCE 7.0.5's VST3 hosting hands a plug-in the
# track name through IAttributeList::getString, whose size counts bytes, as
# a count of characters to a copy that writes that many and then a
# terminator: a name of 128 characters or more overruns the 128-character
# buffer that a plug-in passes (a VST3 String128, as JUCE's own wrapper
# does). The copy writes the characters that fit before the terminator,
# never half of a surrogate pair.
orvane_copie_juce(juce_audio_processors/format_types/juce_VST3PluginFormat.cpp
  CORRECTIF "track name within the plug-in's buffer"
    [==[
                Steinberg::String str (props.name.toRawUTF8());
                str.copyTo (string, 0, (Steinberg::int32) jmin (size, (Steinberg::uint32) std::numeric_limits<Steinberg::int32>::max()));
]==]
    [==[
                const auto caracteres = (Steinberg::uint32) (size / sizeof (Vst::TChar));

                if (caracteres == 0)
                    return kResultFalse;

                Steinberg::String str (props.name.toRawUTF8());
                const auto n = str.copyTo (string, 0, (Steinberg::int32) jmin (caracteres - 1, (Steinberg::uint32) std::numeric_limits<Steinberg::int32>::max()));

                if (n > 0 && string[n - 1] >= 0xd800 && string[n - 1] <= 0xdbff)
                    string[n - 1] = 0;
]==])
orvane_copie_juce(juce_audio_processors/juce_audio_processors.cpp
  CIBLE orvane_hote
  CORRECTIF "mended VST3 hosting"
    "#include \"format_types/juce_VST3PluginFormat.cpp\""
    "#include \"${ORVANE_JUCE_CORRIGE}/juce_audio_processors/format_types/juce_VST3PluginFormat.cpp\"")
