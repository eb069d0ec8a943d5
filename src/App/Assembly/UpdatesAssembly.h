#pragma once

#include "App/Assembly/IslandWindowParts.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto {

class CaptureAssembly;
class DictationAssembly;
class Navigation;
class ObservationLoop;
class SharedParts;
class UpdateInstaller;
class UpdateIslandChoice;
class UpdateIslandController;
class UpdateIslandViews;
class UpdateStore;
class UpdateWelcomeModel;
class UpdatesGroupModel;

/// Updates: the installer and the update store, the island that offers a
/// new build (Update opens the update welcome in the main window brought
/// forward through `navigation`; Later passes this build over), the update
/// welcome in the page area and the Updates group of the settings page.
/// The island stays quiet while the welcome, a dictation or a recording is
/// on screen.
class UpdatesAssembly {
    // The island's buttons, made before the island and gone after it.
    std::unique_ptr<UpdateIslandChoice> m_choice;

public:
    UpdatesAssembly(SharedParts &shared, CaptureAssembly &capture, DictationAssembly &dictation,
                    Navigation &navigation);
    ~UpdatesAssembly();
    UpdatesAssembly(const UpdatesAssembly &) = delete;
    UpdatesAssembly &operator=(const UpdatesAssembly &) = delete;

    // The island's own panel, screens and poll (X11 only), made before its
    // controller.
    IslandWindowParts islandParts;
    std::unique_ptr<UpdateIslandViews> islandViews;
    std::unique_ptr<UpdateIslandController> island;
    /// The version an update just installed (the receipt taken at launch).
    std::optional<QString> justUpdatedTo;
    std::unique_ptr<UpdateInstaller> installer;
    std::unique_ptr<UpdateStore> store;
    std::unique_ptr<UpdateWelcomeModel> welcome;
    // Shown by the settings page, so made before it and gone after it.
    std::unique_ptr<UpdatesGroupModel> group;
    // Keeps the island in step with the offer and with what is on screen.
    std::unique_ptr<ObservationLoop> loop;
};

} // namespace Velto
