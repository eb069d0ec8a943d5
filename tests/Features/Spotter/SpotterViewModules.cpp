// The QML modules Spotter's view tests load, imported once for the program.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velto_AskPlugin)
Q_IMPORT_QML_PLUGIN(Velto_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velto_SpotterPlugin)
Q_IMPORT_QML_PLUGIN(Velto_ThinkingOrbsPlugin)
