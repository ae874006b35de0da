#pragma once
// Unit of work over one long-lived transaction: rolled back when the guard leaves its scope
// unless the caller committed through it. The rollback is quiet (a connection that is gone has
// nothing pending any more), so the error that ended the unit of work is the one that goes on.
#include "VZTransaction.h"

namespace vz {

class TVZTransactionGuard {
public:
    enum class Fim { Retaining, Hard };

    explicit TVZTransactionGuard(TVZTransaction& transaction, Fim fim = Fim::Retaining)
        : FTransaction(&transaction), FFim(fim)
    {}
    ~TVZTransactionGuard() { Rollback(); }

    TVZTransactionGuard(const TVZTransactionGuard&) = delete;
    TVZTransactionGuard& operator=(const TVZTransactionGuard&) = delete;

    // Commits (retaining or not, as chosen) and disarms the guard; a failed commit leaves it armed.
    void Commit()
    {
        if (!FTransaction) return;
        if (FFim == Fim::Retaining) FTransaction->CommitRetaining();
        else FTransaction->Commit();
        FTransaction = nullptr;
    }

    // Rolls back now, quietly, and disarms the guard.
    void Rollback() noexcept
    {
        if (!FTransaction) return;
        TVZTransaction* t = FTransaction;
        FTransaction = nullptr;
        try {
            if (FFim == Fim::Retaining) t->RollbackRetaining();
            else t->Rollback();
        } catch (...) {
        }
    }

    // Leaves the transaction as it is (the caller ends it itself).
    void Dismiss() noexcept { FTransaction = nullptr; }

    bool Armed() const noexcept { return FTransaction != nullptr; }

private:
    TVZTransaction* FTransaction;
    Fim FFim;
};

} // namespace vz
