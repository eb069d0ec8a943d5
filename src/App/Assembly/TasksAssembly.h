#pragma once

#include <memory>

namespace Velto {

class AppNavigation;
class NotesAssembly;
class SharedParts;
class TasksPageHost;
class TasksStore;

/// The tasks board: its store and the Tasks page's host, whose notes open
/// on the notes page with Tasks as the way back.
class TasksAssembly {
public:
    TasksAssembly(SharedParts &shared, NotesAssembly &notes, AppNavigation &navigation);
    ~TasksAssembly();
    TasksAssembly(const TasksAssembly &) = delete;
    TasksAssembly &operator=(const TasksAssembly &) = delete;

    std::unique_ptr<TasksStore> store;
    std::unique_ptr<TasksPageHost> host;
};

} // namespace Velto
