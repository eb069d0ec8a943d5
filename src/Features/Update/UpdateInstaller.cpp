/*
 * Refuses each install with a sentence that sends the user to the website.
 */
#include "Features/Update/UpdateInstaller.h"

namespace Velto {

QCoro::Task<> NoUpdateInstaller::install(UpdateFeed::Release, bool, Report, RecordingRuns)
{
    throw Failure(QStringLiteral("This copy of Velto can't install updates by itself. "
                                 "Download the new version from the Velto website."));
    // Makes this a coroutine, so the failure surfaces when the task is awaited.
    co_return;
}

} // namespace Velto
