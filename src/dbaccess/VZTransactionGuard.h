#pragma once
// Unit of work over one long-lived transaction: rolled back when the guard leaves its scope
// unless the caller committed through it. The rollback is quiet (a connection that is gone has
// nothing pending any more), so the error that ended the unit of work is the one that goes on.
//
// Units nest: a guard opened while another one is open on the same transaction is part of it. Its
// Commit only ends it (the outer guard commits everything), and when it ends without Commit the
// outer unit can no longer commit: its Commit rolls back and raises. So an operation that is a unit
// of work of its own when called alone becomes one piece of a larger unit when called inside one.
#include "VZTransaction.h"
#include "platform/text/Exceptions.h"

namespace vz {

class TVZTransactionGuard {
public:
    enum class Fim { Retaining, Hard };

    explicit TVZTransactionGuard(TVZTransaction& transaction, Fim fim = Fim::Retaining)
        : FTransaction(&transaction), FFim(fim), FInterna(transaction.FUnidades > 0)
    {
        if (!FInterna) transaction.FCondenada = false;
        ++transaction.FUnidades;
        if (sql::Database* db = transaction.connection()) db->unitOpened();
    }
    ~TVZTransactionGuard() { Rollback(); }

    TVZTransactionGuard(const TVZTransactionGuard&) = delete;
    TVZTransactionGuard& operator=(const TVZTransactionGuard&) = delete;

    // Commits (retaining or not, as chosen) and disarms the guard; a failed commit leaves it armed.
    // Inside another unit it only ends this one. An outer unit one of whose inner units failed is
    // rolled back and raises EDatabaseError.
    void Commit()
    {
        if (!FTransaction) return;
        if (FInterna) {
            Encerra();
            return;
        }
        if (FTransaction->FCondenada) {
            Rollback();
            throw EDatabaseError(QStringLiteral(
                "Uma das etapas da gravação falhou; nada foi gravado (desfeito por inteiro)."));
        }
        if (FFim == Fim::Retaining) FTransaction->CommitRetaining();
        else FTransaction->Commit();
        Encerra();
    }

    // Rolls back now, quietly, and disarms the guard. Inside another unit nothing is rolled back
    // yet: the outer unit is marked so that it cannot commit, and its own end rolls back.
    void Rollback() noexcept
    {
        if (!FTransaction) return;
        TVZTransaction* t = FTransaction;
        Encerra();
        if (FInterna) {
            t->FCondenada = true;
            return;
        }
        t->FCondenada = false;
        try {
            if (FFim == Fim::Retaining) t->RollbackRetaining();
            else t->Rollback();
        } catch (...) {
        }
    }

    // Leaves the transaction as it is (the caller ends it itself).
    void Dismiss() noexcept { Encerra(); }

    bool Armed() const noexcept { return FTransaction != nullptr; }
    // True when this unit runs inside another one on the same transaction.
    bool Interna() const noexcept { return FInterna; }

private:
    void Encerra() noexcept
    {
        if (!FTransaction) return;
        --FTransaction->FUnidades;
        if (sql::Database* db = FTransaction->connection()) db->unitClosed();
        FTransaction = nullptr;
    }

    TVZTransaction* FTransaction;
    Fim FFim;
    bool FInterna;
};

} // namespace vz
