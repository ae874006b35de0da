#pragma once
// The ERP company parameters the system reads (EMP_PARAM by type and number, through
// TDMConfig::BuscaParametro). A missing parameter reads as one blank.

namespace vz {

struct TParametroERP {
    const char* Tipo; // "VEN" or "FIN"
    int Codigo;
};

// "S": an order is blocked when the client has overdue open receivables.
inline constexpr TParametroERP kVEN30BloqueiaAtraso{"VEN", 30};
// "S": an order is blocked when the client has no receivable at all.
inline constexpr TParametroERP kVEN40BloqueiaSemDuplicata{"VEN", 40};
// "S": an order is blocked when it exceeds the client's credit limit.
inline constexpr TParametroERP kVEN50BloqueiaLimite{"VEN", 50};
// Days a client's credit analysis stays valid (an integer; 0 when not a number).
inline constexpr TParametroERP kVEN60DiasAnaliseCredito{"VEN", 60};
// Block code written into the header of the orders sent or imported into the ERP.
inline constexpr TParametroERP kVEN160BloqueioPadrao{"VEN", 160};
// "S": prices per size band (else every price row has the band "UU").
inline constexpr TParametroERP kVEN180PrecoFaixaTamanho{"VEN", 180};
// "S": prices per colour group (else every price row has the group "UU").
inline constexpr TParametroERP kVEN190PrecoGrupoCor{"VEN", 190};
// 1: the financial block rules run on every order sent; also the FINANCEIRO of an imported order.
inline constexpr TParametroERP kVEN210AnaliseFinanceira{"VEN", 210};
// Collection of the orders of items that are not products.
inline constexpr TParametroERP kVEN230ColecaoNaoProduto{"VEN", 230};
// Greater than 0: an order is blocked when more days have passed since the client's last receivable.
inline constexpr TParametroERP kVEN240DiasUltimaDuplicata{"VEN", 240};
// Where an order's average item commission goes: "1" COM1, "2" COM2, "3" both.
inline constexpr TParametroERP kFIN10ComissaoMedia{"FIN", 10};
// "S": open receivables and open orders are summed over all companies.
inline constexpr TParametroERP kFIN90TodasEmpresas{"FIN", 90};
// "N": only receivables of STATUS "N" are open (else "N", "CH" and "CD").
inline constexpr TParametroERP kFIN130SoStatusN{"FIN", 130};

} // namespace vz
