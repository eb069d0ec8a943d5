#pragma once

#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Session/DictationDeps.h"

#include <memory>

class QObject;

namespace Velto {

class DictationAfterInsert;
class DictationArming;
class DictationCloudStream;
class DictationController;
class DictationDictionary;
class DictationEditWatch;
class DictationFieldText;
class DictationForget;
class DictationFormatting;
class DictationHistory;
class DictationIsland;
class DictationLanding;
class DictationLearned;
class DictationListening;
class DictationPicturesStage;
class DictationPolicy;
class DictationPolishStage;
class DictationPreparing;
class DictationRace;
class DictationReceipts;
class DictationSync;
class DictationTakeBack;
class DictationTrace;
class DictationUsage;
class DictationWidget;
class IslandOwner;
class LandingOwner;
class Permissions;
class SessionCloud;
class SessionStore;
class SessionView;
class Settings;
struct GestureMachine;

/// What a dictation runs on, built once where dictation is assembled
/// (assembleDictation()) and handed to its controller: the HUD widget, the
/// dictionary, the permissions holder and the stages of a session, from
/// the key (arming) through preparing, listening and the cloud pass to the
/// landing and what follows it. Each stage is handed the services it uses
/// and, of its owner, only the interfaces it calls (SessionOwner.h). The
/// seams `deps` leaves empty are filled in with the stages' own, before
/// the controller takes `deps`. The stages hold one another by reference:
/// they are declared in the order they are built and go in reverse.
class DictationStages {
public:
    /// What the stages ask of the session's owner, each by its interface.
    struct Owner {
        GestureMachine &machine;
        const SessionView &view;
        LandingOwner &landing;
        IslandOwner &island;
    };

    /// `widgetParent` owns the widget (the controller, for QML's sake);
    /// `session` tells whether the user is signed in (may be null).
    DictationStages(DictationDeps &deps, Settings *settings, SessionStore *session, Owner owner, QObject *widgetParent);
    ~DictationStages();
    DictationStages(const DictationStages &) = delete;
    DictationStages &operator=(const DictationStages &) = delete;

    /// The stages' own seams, each named by its struct ("Island.Deps.work").
    Hooks hooks() const;

    DictationWidget *widget = nullptr;
    std::unique_ptr<Platform::UserDefaults> ownDefaults;
    std::unique_ptr<DictationDictionary> dictionary;
    /// The rules every stage asks (SessionRules).
    std::unique_ptr<DictationPolicy> policy;
    std::unique_ptr<Permissions> ownPermissions;
    Permissions *permissions = nullptr; ///< the given holder, else ownPermissions
    std::unique_ptr<DictationArming> arming;
    std::unique_ptr<DictationPreparing> preparing;
    std::unique_ptr<DictationHistory> history;
    std::unique_ptr<DictationTrace> trace;
    std::unique_ptr<DictationLearned> learned;
    std::unique_ptr<DictationFormatting> formatting;
    std::unique_ptr<DictationFieldText> fieldText;
    /// The history upload, kept as long as the controller.
    std::unique_ptr<DictationSync> sync;
    std::unique_ptr<SyncNudge> ownNudge;
    std::unique_ptr<DictationForget> forget;
    std::unique_ptr<DictationEditWatch> editWatch;
    std::unique_ptr<StartupSync> ownStartup;
    std::unique_ptr<DictationUsage> usage;
    std::unique_ptr<DictationRace> race;
    std::unique_ptr<DictationPolishStage> polish;
    std::unique_ptr<DictationCloudStream> cloudStream;
    std::unique_ptr<DictationReceipts> receipts;
    std::unique_ptr<DictationAfterInsert> afterInsert;
    std::unique_ptr<LandingSteps> ownSteps;
    LandingSteps *steps = nullptr; ///< the given steps, else ownSteps
    /// The session's cloud pass: the given one, else cloudStream when
    /// streams can be opened, else none.
    SessionCloud *cloud = nullptr;
    std::unique_ptr<DictationListening> listening;
    std::unique_ptr<DictationTakeBack> takeBack;
    std::unique_ptr<DictationIsland> island;
    std::unique_ptr<DictationPicturesStage> pictures;
    std::unique_ptr<DictationLanding> landing;

private:
    void makeHolders(DictationDeps &deps, Settings *settings, SessionStore *session, QObject *widgetParent);
    void makeKeyAndPreparing(const DictationDeps &deps, Settings *settings, const Owner &owner);
    void makeRecords(DictationDeps &deps, Settings *settings, const Owner &owner);
    void makeCloudPass(DictationDeps &deps, Settings *settings, const Owner &owner);
    void makeListening(const DictationDeps &deps, Settings *settings, const Owner &owner);
    void makeLanding(const DictationDeps &deps, Settings *settings, const Owner &owner);
};

/// Builds dictation: the controller, and over `deps` the stages it runs,
/// handed to it. The app's assembly and the tests build it this one way.
std::unique_ptr<DictationController> assembleDictation(DictationDeps deps, Settings *settings, SessionStore *session);

} // namespace Velto
