// The configuration tests' databases and helpers, shared with this suite.
#include "../configuracao/ConfiguracaoSupport.cpp"
