#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPPortConvert.h"

#include <mutex>

namespace VDSP
{
VDSPPortConvert* ConvertHelpers::sc_double = nullptr;
VDSPPortConvert* ConvertHelpers::sc_double_log = nullptr;
VDSPPortConvert* ConvertHelpers::sc_int = nullptr;
VDSPPortConvert* ConvertHelpers::sc_cube = nullptr;
VDSPPortConvert* ConvertHelpers::sc_amp = nullptr;
VDSPPortConvert* ConvertHelpers::sc_amp_log = nullptr;
VDSPPortConvert* ConvertHelpers::sc_midikey = nullptr;
VDSPPortConvert* ConvertHelpers::sc_pitch = nullptr;
VDSPPortConvert* ConvertHelpers::sc_pitch_relative = nullptr;
VDSPPortConvert* ConvertHelpers::sc_pitch_relative_integer = nullptr;
VDSPPortConvert* ConvertHelpers::sc_pitch_cube = nullptr;
VDSPPortConvert* ConvertHelpers::sc_resistance = nullptr;
VDSPPortConvert* ConvertHelpers::sc_resistance_log = nullptr;
VDSPPortConvert* ConvertHelpers::sc_switch = nullptr;
VDSPPortConvert* ConvertHelpers::sc_decibel = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency_tune = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency_log = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency_pitch = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time_log = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time_log_fine = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time_cube = nullptr;
VDSPPortConvert* ConvertHelpers::sc_bpm = nullptr;
VDSPPortConvert* ConvertHelpers::sc_bpm_cube = nullptr;
VDSPPortConvert* ConvertHelpers::sc_percentage = nullptr;
VDSPPortConvert* ConvertHelpers::sc_mix = nullptr;
VDSPPortConvert* ConvertHelpers::sc_pan = nullptr;
VDSPPortConvert* ConvertHelpers::sc_angle = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time_beat = nullptr;
VDSPPortConvert* ConvertHelpers::sc_time_beat_cube = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency_beat = nullptr;
VDSPPortConvert* ConvertHelpers::sc_frequency_beat_cube = nullptr;

namespace
{
    std::mutex& helpersMutex()
    {
        static std::mutex m;
        return m;
    }

    /** The shared pointers in creation order. */
    VDSPPortConvert** const kSlots[] = {
        &ConvertHelpers::sc_double,          &ConvertHelpers::sc_double_log,
        &ConvertHelpers::sc_int,             &ConvertHelpers::sc_cube,
        &ConvertHelpers::sc_amp,             &ConvertHelpers::sc_amp_log,
        &ConvertHelpers::sc_midikey,         &ConvertHelpers::sc_pitch,
        &ConvertHelpers::sc_pitch_relative,  &ConvertHelpers::sc_pitch_relative_integer,
        &ConvertHelpers::sc_pitch_cube,      &ConvertHelpers::sc_resistance,
        &ConvertHelpers::sc_resistance_log,  &ConvertHelpers::sc_switch,
        &ConvertHelpers::sc_decibel,         &ConvertHelpers::sc_frequency,
        &ConvertHelpers::sc_frequency_tune,  &ConvertHelpers::sc_frequency_log,
        &ConvertHelpers::sc_frequency_pitch, &ConvertHelpers::sc_time,
        &ConvertHelpers::sc_time_log,        &ConvertHelpers::sc_time_log_fine,
        &ConvertHelpers::sc_time_cube,       &ConvertHelpers::sc_bpm,
        &ConvertHelpers::sc_bpm_cube,        &ConvertHelpers::sc_percentage,
        &ConvertHelpers::sc_mix,             &ConvertHelpers::sc_pan,
        &ConvertHelpers::sc_angle,           &ConvertHelpers::sc_time_beat,
        &ConvertHelpers::sc_time_beat_cube,  &ConvertHelpers::sc_frequency_beat,
        &ConvertHelpers::sc_frequency_beat_cube,
    };
} // namespace

void ConvertHelpers::InitializeClass()
{
    std::lock_guard<std::mutex> lock (helpersMutex());
    if (sc_double != nullptr)
        return;
    sc_double = new VConvertFloat();
    sc_double_log = new VConvertDoubleLog();
    sc_int = new VConvertInt();
    sc_cube = new VConvertCube();
    sc_amp = new VConvertAmp();
    sc_amp_log = new VConvertAmpLog();
    sc_midikey = new VConvertMidiKey();
    sc_pitch = new VConvertPitch();
    sc_pitch_relative = new VConvertPitchRelative();
    sc_pitch_relative_integer = new VConvertPitchRelativeInteger();
    sc_pitch_cube = new VConvertPitchCube();
    sc_resistance = new VConvertResistance();
    sc_resistance_log = new VConvertResistanceLog();
    sc_switch = new VConvertSwitch();
    sc_decibel = new VConvertDecibel();
    sc_frequency = new VConvertFrequency();
    sc_frequency_tune = new VConvertFrequencyTune();
    sc_frequency_log = new VConvertFrequencyLog();
    sc_frequency_pitch = new VConvertFrequencyPitch();
    sc_time = new VConvertTime();
    sc_time_log = new VConvertTimeLog();
    sc_time_log_fine = new VConvertTimeLogFine();
    sc_time_cube = new VConvertTimeCube();
    sc_bpm = new VConvertBPM();
    sc_bpm_cube = new VConvertBPMCube();
    sc_percentage = new VConvertPercentage();
    sc_mix = new VConvertMix();
    sc_pan = new VConvertPan();
    sc_angle = new VConvertAngle();
    sc_time_beat = new VConvertTimeBeat();
    sc_time_beat_cube = new VConvertTimeBeatCube();
    sc_frequency_beat = new VConvertFrequencyBeat();
    sc_frequency_beat_cube = new VConvertFrequencyBeatCube();
}

void ConvertHelpers::UninitializeClass()
{
    std::lock_guard<std::mutex> lock (helpersMutex());
    for (auto* slot : kSlots)
        if (*slot != nullptr)
        {
            VDSPPortConvert* converter = *slot;
            *slot = nullptr;
            converter->Release();
        }
}
} // namespace VDSP
