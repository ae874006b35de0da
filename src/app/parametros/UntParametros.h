#pragma once
// "Parâmetros": the single PARAMETROS row of the configuration database (server address and port
// for the representatives' application, default item type, the SMTP account and body text of the
// installation e-mail), and a test of the SMTP connection with the values typed.
#include "datamodule/ParametrosConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Form.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vz::app {

class TfmParametros : public ui::TForm {
    Q_OBJECT
public:
    explicit TfmParametros(QWidget* parent = nullptr);
    ~TfmParametros() override;

    static constexpr const char* Titulo = "Parâmetros";

    // ---- components ---------------------------------------------------------------------------
    QLineEdit* edtEndServ = nullptr;     // DSHOSTSERV
    QLineEdit* EdtPortaAcesso = nullptr; // NRPORTASERV
    QGroupBox* rgTipoItem = nullptr;     // IDTIPOITEM: "Produto" (P) / "Material" (M)
    QRadioButton* rbProduto = nullptr;
    QRadioButton* rbMaterial = nullptr;
    QGroupBox* gbEmail = nullptr;
    QLineEdit* edtNomeUsu = nullptr;    // NMEMAILUSUARIO
    QLineEdit* edtEmail = nullptr;      // DSEMAILENVIO
    QLineEdit* edtSenhaEmail = nullptr; // DSEMAILSENHA (masked)
    QLineEdit* edtProvedor = nullptr;   // DSEMAILHOST
    QLineEdit* edtPorta = nullptr;      // NREMAILPORTA
    QCheckBox* cbAut = nullptr;         // IDEMAILAUTENTICACAO
    QCheckBox* cbConSegura = nullptr;   // IDEMAILSEGURA
    QPushButton* btnConexao = nullptr;
    QGroupBox* gbCorpo = nullptr;
    QPlainTextEdit* mmCorpoEmail = nullptr; // DSEMAILCORPO
    QPushButton* btGravar = nullptr;
    QPushButton* btFechar = nullptr;
    TVZQuery QryParametros; // reads PARAMETROS on the configuration connection

    // Item index of rgTipoItem: -1 nothing chosen, 0 "Produto", 1 "Material".
    int TipoItemIndex() const;
    void setTipoItemIndex(int index);

    // ---- handlers (the buttons run them; an error escaping them goes to the default display) ----
    void FormShow(QObject* Sender);
    void btGravarClick();
    void btnConexaoClick();
    void btFecharClick();

    // ---- routines -------------------------------------------------------------------------------
    // Fills the controls from the PARAMETROS row; no row leaves them empty, no item type chosen.
    void LoadParameters();
    // Validates and rewrites the row (delete and insert, one unit of work). False when a field
    // was refused or the insert failed (message shown, the old row kept). An error of the delete
    // itself is rolled back and raised.
    bool SaveParameters();
    // The first of the seven required edits that is blank after trimming: its message followed by
    // "Impossível Continuar.", the focus on it, false. Then the first value the row cannot keep
    // or the e-mail account cannot use (CampoValido).
    bool ValidateParameters();
    // Message of required edit 0..6 (empty for any other index).
    static QString FieldErrorText(int index);

    // CA file that may sign the SMTP server's certificate (empty: the system's store). Starts as
    // SmtpCaFile(); tests and callers may set another.
    QString CaFile;

    // The program is ending (or, `encerrando` false, the screen is closing) with values typed and
    // not saved: asks whether to save them as "Gravar" does; false keeps the program (the screen)
    // open (cancelled, or the save refused).
    bool PodeEncerrarPrograma(bool encerrando = true);

private:
    // Every value of the screen, as last loaded or saved is compared with what it shows now.
    QStringList Valores() const;
    QStringList m_gravados;
    // The row as the controls hold it, in the form "Gravar" writes it.
    TParametrosConfig ParametrosDaTela();
    QLineEdit* requiredEdit(int index) const;
    // False, with the edit's message, the reason and the focus on it, when the value of required
    // edit `index` is refused by ConfereParametro (the one check of "Gravar" and "Testar Conexão").
    bool CampoValido(int index);
    // False, with the edit's message and "Impossível Continuar." and the focus on it, when required
    // edit `index` is blank after trimming.
    bool CampoPreenchido(int index);
    // The row as last read or saved: "Gravar" writes only the fields changed since.
    TParametrosConfig FLidos;
    bool FTemLidos = false;
};

// CA file for the SMTP connections of the program: VZ_SMTP_CAFILE when set, else the key "CAFile"
// of section "Email" of "Config.ini" in the program folder (relative paths from that folder),
// else empty.
QString SmtpCaFile();

// Registers TfmParametros with the screen registry.
void RegisterUntParametros();

} // namespace vz::app
