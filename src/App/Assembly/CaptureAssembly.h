#pragma once

#include <memory>

namespace Velto {

class CaptureStore;
class MeetingDetector;
class MeetingSenses;
class RecordingSaved;
class SharedParts;
class UploadCenter;
class UploadDone;

namespace Platform {
class EdgePanels;
class FloatingPanels;
class Ticker;
namespace Accessibility {
class AtspiBrowserWindows;
class AtspiDesktop;
} // namespace Accessibility
} // namespace Platform

/// Recording and what follows it: the capture store with its edge tab and
/// column, the upload queue, and meeting detection with its call card. A
/// saved recording and a finished upload are handed on through `saved` and
/// `done`.
class CaptureAssembly {
public:
    CaptureAssembly(SharedParts &shared, RecordingSaved &saved, UploadDone &done);
    ~CaptureAssembly();
    CaptureAssembly(const CaptureAssembly &) = delete;
    CaptureAssembly &operator=(const CaptureAssembly &) = delete;

    /// The record button's, the palette's, the menu's and the Tasks page's
    /// recording: untitled, of no meeting.
    void startRecording();
    /// Stops the recording running, as the user asked.
    void stopRecording();

    std::unique_ptr<CaptureStore> capture;
    std::unique_ptr<UploadCenter> uploads;
    // What meeting detection senses through (with this computer's hardware
    // only) and shows its card on. The desktop's front window is read by
    // Spotter too.
    std::unique_ptr<Platform::Ticker> cardTicker;
    std::unique_ptr<Platform::FloatingPanels> cardPanels;
    std::unique_ptr<Platform::Accessibility::AtspiBrowserWindows> browserWindows;
    std::unique_ptr<Platform::Accessibility::AtspiDesktop> desktop;
    std::unique_ptr<MeetingSenses> meetingSenses;
    std::unique_ptr<MeetingDetector> meetings;
    // The recording's tab and column.
    std::unique_ptr<Platform::EdgePanels> edgePanels;
};

} // namespace Velto
