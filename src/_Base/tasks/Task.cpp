/*
 * Turns a task status into the word shown in log messages; a value outside the enum gives
 * "Unknown" instead of failing.
 */
#include "_Base/tasks/Task.h"

namespace BaseFramework {

const char* TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Unexecuted:
            return "Unexecuted";
        case TaskStatus::Executing:
            return "Executing";
        case TaskStatus::Canceled:
            return "Canceled";
        case TaskStatus::Done:
            return "Done";
    }
    return "Unknown";
}

}  // namespace BaseFramework
