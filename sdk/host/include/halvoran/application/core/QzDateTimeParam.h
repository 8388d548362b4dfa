// QzDateTimeParam: a transactional date-time whose change test ignores
// differences below one millisecond, while a special value (not-a-date-time
// or an infinity) in either copy always counts as a change.
#pragma once

#include <halvoran/application/core/QzParam.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/thread/lock_types.hpp>

namespace Halvoran::Application::Core {

class QzDateTimeParam : public QzParam<boost::posix_time::ptime> {
public:
    using QzParam::QzParam;

    bool HasChanges() const override
    {
        boost::shared_lock<boost::shared_mutex> lock(Mutex());
        auto const& committed = Committed();
        auto const& pending = Pending();
        if (committed.is_special() || pending.is_special())
            return true;
        auto const difference = pending - committed;
        return difference.abs() >= boost::posix_time::milliseconds(1);
    }
};

} // namespace Halvoran::Application::Core
