#pragma once

#include <memory>

namespace Velto {

class CaptureAssembly;
class Navigation;
class NotesAssembly;
class SharedParts;
class TasksPageHost;
class TasksStore;

/// The tasks board: its store and the Tasks page's host, whose notes open
/// on the notes page with Tasks as the way back and whose record button
/// starts a recording.
class TasksAssembly {
public:
    TasksAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes, Navigation &navigation);
    ~TasksAssembly();
    TasksAssembly(const TasksAssembly &) = delete;
    TasksAssembly &operator=(const TasksAssembly &) = delete;

    std::unique_ptr<TasksStore> store;
    std::unique_ptr<TasksPageHost> host;
};

} // namespace Velto
