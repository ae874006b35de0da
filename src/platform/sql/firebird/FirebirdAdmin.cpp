/*
 * Creates or drops a database through detail::attach. The detach and drop calls release the
 * interface only on success, so on failure it is released here before the status is raised as
 * SqlError.
 */
#include "FirebirdAdmin.h"

#include "FirebirdApi.h"

namespace vz::sql::firebird {

using detail::Status;

void createDatabase(const ConnectionParams& params, int pageSize)
{
    Firebird::IAttachment* att = detail::attach(params, true, pageSize);
    Status st;
    att->detach(st.get()); // releases the interface on success
    if (st.failed()) {
        att->release();
        throw detail::makeError(st, nullptr, SqlError::Kind::Connection);
    }
}

void dropDatabase(const ConnectionParams& params)
{
    Firebird::IAttachment* att = detail::attach(params, false);
    Status st;
    att->dropDatabase(st.get()); // releases the interface on success
    if (st.failed()) {
        const SqlError error = detail::makeError(st, nullptr);
        Status quiet;
        att->detach(quiet.get());
        if (quiet.failed()) att->release();
        throw error;
    }
}

} // namespace vz::sql::firebird
