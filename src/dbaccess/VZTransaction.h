#pragma once
// Transaction component: auto-commit off, auto-stop off, auto-start on, rollback on disconnect.
#include "platform/sql/Database.h"

namespace vz {

class TVZCustomTransaction : public sql::Transaction {
public:
    TVZCustomTransaction();
    void Commit() { commit(); }
    void CommitRetaining() { commitRetaining(); }
    void Rollback() { rollback(); }
    void RollbackRetaining() { rollbackRetaining(); }
    void StartTransaction() { startTransaction(); }
    bool Active() const { return active(); }
};

class TVZTransaction : public TVZCustomTransaction {};

} // namespace vz
