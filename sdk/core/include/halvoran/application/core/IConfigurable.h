// IConfigurable: pending changes that can be tested, committed and rolled
// back.
#pragma once

#include <halvoran/application/core/CommitResult.h>

namespace Halvoran::Application::Core {

class IConfigurable {
public:
    virtual ~IConfigurable() = default;

    virtual bool HasChanges() const = 0;
    virtual void CommitChanges() = 0;
    // Commits setting by setting and reports each. This default commits
    // nothing and reports AllFailed with no results.
    virtual CommitResult CommitChangesEx() { return {CommitStatus::AllFailed, {}}; }
    virtual void RollbackChanges() = 0;
};

} // namespace Halvoran::Application::Core
