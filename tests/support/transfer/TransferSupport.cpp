#include "TransferSupport.h"

#include <atomic>

namespace transfer {

namespace {

// Configurations, products, conditions, clients and representatives of the configuration base.
const char* kConfigSeed = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'João Carlos Pereira', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00002', 'maria', 'x', 'Maria da Conceição Araújo', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00003', 'antonio', 'x', 'Antônio Gonçalves Filho', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00005', 'sergio', 'x', 'Sérgio Müller', 'S');

INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (901, 'Verão 2025 - produtos', '_001', 'P', 'N', '2000-01-01', '2050-12-31');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (902, 'Materiais por peso', '_001', 'M', 'S', '2000-01-01', '2050-12-31');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (903, 'Produtos por peso', '_001', 'P', 'S', '2000-01-01', '2050-12-31');

INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (901, '0001', 'Verão 2025');
INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (901, '0002', '   ');

INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1001', 'Camiseta Básica', 0.18, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1002', 'Camiseta Gola V', 0.17, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1003', 'Vestido Midi', 0.35, '0001', '00001', '0001', '003');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '2001', 'Blusão Moletom', 0.6, '0002', '00002', '0001', '004');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (902, 'M0004', 'Malha Piquet', 2.5, '0102', NULL, NULL, NULL);
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (902, 'M0002', 'Botão', 0, '0101', NULL, NULL, NULL);
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (903, '1001', 'Camiseta Básica', 2.5, '0001', '00002', '0001', '001');

INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 1, 'À VISTA', 1, 0, 0);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 2, '30/60/90', 3, 30, 30);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 3, '28 DIAS', 1, 14, 28);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 4, '28 DIAS (sem parcelas)', 0, 14, 28);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (902, 2, '30/60/90', 3, 30, 30);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (903, 2, '30/60/90', 3, 30, 30);

INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00001', 'Confecções Ação & Cia Ltda', '12.345.678/0001-95', '00001', '00001');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00002', 'Boutique D''Ávila', '23.456.789/0001-95', '00001', '00002');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00003', 'José Antônio da Silva', '123.456.789-09', '00001', '00003');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00004', 'Ação com espaço', '12.345.678/0001 95', '00001', NULL);
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00005', 'Sem ERP', '99.888.777/0001-66', '00001', NULL);
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00006', 'Fantasma', '55.444.333/0001-22', '00001', '00099');
COMMIT;
)";

std::atomic<int> gNumero{20000};

} // namespace

const vztest::SharedDatabase& configBase()
{
    return vztest::seededConfigDatabase(QStringLiteral("transfer-config"), QString::fromUtf8(kConfigSeed));
}

QString novoNumero()
{
    return QString::number(++gNumero);
}

QString gravaPedido(vz::TVZDatabase& cfg, PedidoCfg p)
{
    if (p.numero.isEmpty()) p.numero = novoNumero();
    exec(cfg,
         "INSERT INTO PEDIDO (PED_CODREP, PED_NUME, PED_CCLI, PED_CONFIG, PED_DTCA, PED_DTEM, PED_DTEN, "
         "PED_DTFAT, "
         "PED_CONP, PED_CIF, PED_OBSE, PED_TABPRE, PED_TABPRZ, PED_PDESC) VALUES (:REP, :NUM, :CLI, :CONF, "
         ":DTCA, :DTEM, "
         ":DTEN, :DTFAT, :CONP, :CIF, :OBS, :TABPRE, :TABPRZ, :PDESC)",
         {{"REP", vz::Value(p.codRep)},
          {"NUM", vz::Value(p.numero)},
          {"CLI", vz::Value(p.cliente)},
          {"CONF", vz::Value(p.config)},
          {"DTCA", vz::Value(p.cadastro)},
          {"DTEM", vz::Value(p.emissao)},
          {"DTEN", vz::Value(p.entrega)},
          {"DTFAT", vz::Value(p.faturamento)},
          {"CONP", vz::Value(p.condicao)},
          {"CIF", p.cif},
          {"OBS", p.obs.isEmpty() ? vz::Value() : vz::Value(p.obs)},
          {"TABPRE", vz::Value(p.tabPre)},
          {"TABPRZ", p.tabPrz.isNull() ? vz::Value() : vz::Value(p.tabPrz)},
          {"PDESC", vz::Value(p.pdesc)}});
    int n = 0;
    for (const ItemCfg& it : p.itens) {
        exec(cfg,
             "INSERT INTO PED_ITEN (PEDIT_CODREP, PEDIT_NUME, PEDIT_ITEM, PEDIT_CODI, PEDIT_COR, PEDIT_TAM, "
             "PEDIT_TIPO, "
             "PEDIT_QTDE, PEDIT_PREC, PEDIT_PREC_ORI, PEDIT_DT_ENTREGA) VALUES (:REP, :NUM, :ITEM, :COD, "
             ":COR, :TAM, :TIPO, "
             ":QTDE, :PREC, :ORI, :ENT)",
             {{"REP", vz::Value(p.codRep)},
              {"NUM", vz::Value(p.numero)},
              {"ITEM", vz::Value(++n)},
              {"COD", vz::Value(it.codigo)},
              {"COR", vz::Value(it.cor)},
              {"TAM", vz::Value(it.tam)},
              {"TIPO", vz::Value(it.tipo)},
              {"QTDE", vz::Value(it.qtde)},
              {"PREC", vz::Value(it.preco)},
              {"ORI", vz::Value(it.precoOri < 0 ? it.preco : it.precoOri)},
              {"ENT", it.entrega.isNull() ? vz::Value() : vz::Value(it.entrega)}});
    }
    return p.numero;
}

} // namespace transfer
