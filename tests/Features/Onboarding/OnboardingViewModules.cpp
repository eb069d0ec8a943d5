// The QML modules the onboarding screens' tests load, imported once for the
// program.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velto_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velto_Dictation_KeysPlugin)
Q_IMPORT_QML_PLUGIN(Velto_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velto_ThinkingOrbsPlugin)
