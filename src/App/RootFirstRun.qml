import QtQuick
import Velto.App
import Velto.Onboarding

// The first-run flow in the window, made by the root view's Loader the first
// time it shows (its types compile then, not with the window) with the root
// view's model, which says what it shows.
OnboardingFlow {
    required property RootViewModel rootModel

    flow: rootModel ? rootModel.flow : null
    error: rootModel ? rootModel.sessionError : ""
    waitingLine: rootModel ? rootModel.waitingLine : ""
    signInAddress: rootModel ? rootModel.signInAddress : ""
    addressCopied: !!rootModel && rootModel.addressCopied
    onCopyAddress: if (rootModel) rootModel.copySignInAddress()
}
