#pragma once

// Keeps one note-playing unit's MIDI settings (channels, MPE, pitch-bend
// range, octave, hide mode, transpose, scale) in line with the plug-in
// instance, takes octave changes made on the unit back, and works out the
// notes the unit's keys cover for the on-screen keyboard.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_khwd_client/KHWDClient.h"

#include <memory>
#include <optional>
#include <vector>

namespace kavi
{
class KeyboardState;
namespace params
{
struct Global;
}

class CubelOstrelConfigSynchroniser : private KHWDClient::Listener, private juce::Value::Listener
{
public:
    enum class Type : int
    {
        grid = 0,     ///< the note grid of a touch-pad unit
        keyboard = 1, ///< a Granvell keyboard
        live = 3      ///< the live unit
    };

    /** The script's program event that reports the unit's key count. */
    static constexpr int keyCountEvent = 55;

    CubelOstrelConfigSynchroniser (KHWDClient& client,
                                   KeyboardState& keyboardState,
                                   MPEConfigurationState& mpeState,
                                   params::Global& globalParameters,
                                   unsigned long long uid,
                                   Type type);
    ~CubelOstrelConfigSynchroniser() override;

    /** Once, when the unit reports its script loaded: computes the range,
        sends every setting and attaches to the root and scale. */
    void becomeReady();
    bool isReady() const noexcept { return ready; }

    void sendMidiSettingsUpdate();
    void sendInitialUpdate();
    /** Attaches to the root and scale (once) and registers the keyboard
        range; the synchroniser is ready afterwards. */
    void initAttachments();
    void updateKeyboardMidiRange (std::optional<int> root = std::nullopt);

    const HardwareKeyboardRange& getKeyboardRange() const noexcept { return keyboardRange; }
    int getKeyCount() const noexcept { return keyCount; }

    // KHWDClient::Listener
    void receivedConfigVariableChange (unsigned long long uid, const ConfigMetaData& item) override;
    void handleProgramEvent (unsigned long long uid, const Cubel::ProgramEventMessage& event) override;
    // juce::Value::Listener
    void valueChanged (juce::Value& value) override;

private:
    int getHardwareOctave() const;
    int getRoot() const;
    int getScaleType() const;
    void send (int item, int value);

    KHWDClient& client;
    KeyboardState& keyboardState;
    MPEConfigurationState& mpeState;
    params::Global& globalParameters;
    juce::Value octaveValue;
    juce::Value hideModeValue;
    unsigned long long uid;
    Type type;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    ScopedConnection mpeConnection;
    HardwareKeyboardRange keyboardRange;
    int keyCount = 0;
    bool ready = false;
};
} // namespace kavi
