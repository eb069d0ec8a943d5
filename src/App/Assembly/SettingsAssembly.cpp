#include "App/Assembly/SettingsAssembly.h"

#include "App/Assembly/AskAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/Handovers.h"
#include "App/Assembly/SharedParts.h"
#include "App/Assembly/UpdatesAssembly.h"
#include "Auth/SessionStore.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdatesGroupModel.h"
#include "Platform/Services.h"
#include "Platform/Windows/WindowSharing.h"

#include <QtCore/QPointer>

namespace Velto {

SettingsAssembly::SettingsAssembly(SharedParts &shared, DictationAssembly &dictation, AskAssembly &ask,
                                   UpdatesAssembly &updates, AppNavigation &navigation)
{
    onboarding = std::make_unique<OnboardingSync>(shared.api(), shared.clock);

    SettingsPageHost::Deps deps;
    deps.settings = shared.settings.get();
    deps.loginItem = &shared.loginItem;
    deps.clock = shared.clock;
    deps.urlOpener = shared.services.urlOpener.get();
    deps.web = shared.baseUrls.web;
    deps.updatesGroup = updates.group.get();
    deps.makePermissions = [parts = &shared] { return parts->makePermissions(); };
    // Coroutines of their own, so nothing they hold lives in the lambdas.
    // The store holds a user's dictations: nothing to load while no one is
    // signed in (the page is only shown to a signed-in user).
    deps.refreshDictation = [store = QPointer<DictationStore>(dictation.store.get()),
                             session = QPointer<SessionStore>(shared.session.get())] {
        return [](QPointer<DictationStore> s, bool signedIn) -> QCoro::Task<> {
            if (s && signedIn)
                co_await s->refresh();
        }(store, session && session->user().has_value());
    };
    deps.spotterAllowed = [spotter = ask.spotter.get()] { return spotter->allowed(); };
    deps.tab = [&navigation] { return navigation.settingsTab(); };
    deps.setTab = [&navigation](SettingsTab tab) { navigation.setSettingsTab(tab); };
    deps.user = [session = shared.session.get()] { return session->user(); };
    deps.signOut = [session = QPointer<SessionStore>(shared.session.get())] {
        return [](QPointer<SessionStore> s) -> QCoro::Task<> {
            if (s)
                co_await s->signOut();
        }(session);
    };
    deps.versionLabel = [] { return AppVersion::current().label(); };
    deps.dictationPane = dictation.pane.get();
    deps.spotterPane = ask.spotterPane.get();
    deps.shareHidingWorks = shared.sharingLayer->supported();
    host = std::make_unique<SettingsPageHost>(std::move(deps));
    QObject::connect(ask.spotter.get(), &SpotterController::allowedChanged, host.get(),
                     &SettingsPageHost::spotterAllowedChanged);
    QObject::connect(shared.session.get(), &SessionStore::stateChanged, host.get(), &SettingsPageHost::userChanged);
}

SettingsAssembly::~SettingsAssembly() = default;

} // namespace Velto
