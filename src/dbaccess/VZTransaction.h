#pragma once
// Transaction component: auto-commit off, auto-stop off, auto-start on, rollback on disconnect.
#include "platform/sql/Database.h"

namespace vz {

class TVZTransactionGuard;

class TVZCustomTransaction : public sql::Transaction {
public:
    TVZCustomTransaction();
    void Commit() { commit(); }
    void CommitRetaining() { commitRetaining(); }
    void Rollback() { rollback(); }
    void RollbackRetaining() { rollbackRetaining(); }
    void StartTransaction() { startTransaction(); }
    bool Active() const { return active(); }

    // Units of work open on the transaction (guards not yet ended); above 0 while a larger unit
    // runs others inside it.
    int UnidadesAbertas() const { return FUnidades; }

private:
    friend class TVZTransactionGuard;
    int FUnidades = 0;
    bool FCondenada = false; // a unit inside the outer one failed: the outer one cannot commit
};

class TVZTransaction : public TVZCustomTransaction {};

} // namespace vz
