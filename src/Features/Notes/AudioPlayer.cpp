#include "Features/Notes/AudioPlayer.h"

namespace Velto {

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent) {}

} // namespace Velto
