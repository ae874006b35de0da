#pragma once
// "Configuração do Representante": the representatives of the configuration database (REPRESEN):
// ERP code, user name and password of the ordering application, e-mail address, active flag. The
// first show on an empty table imports the ERP's active representatives. "Enviar E-Mail" sends a
// representative the installation e-mail (body from PARAMETROS, download link, server and login).
#include "components/grid/VZDBGrid.h"
#include "components/search/Pesquisa.h"
#include "dbaccess/VZQuery.h"
#include "platform/data/MemTable.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vz::app {

class TfmRepresentante : public ui::TForm {
    Q_OBJECT
public:
    explicit TfmRepresentante(QWidget* parent = nullptr);
    ~TfmRepresentante() override;

    static constexpr const char* Titulo = "Configuração do Representante";

    // ---- components -----------------------------------------------------------------------------
    QWidget* pnInf = nullptr;             // enabled only while a row is added or changed
    QLineEdit* edtCodRepresen = nullptr;  // filled only by PqRepresenERP
    TPesquisa* PqRepresenERP = nullptr;   // ERP representatives
    QLineEdit* edtDescRepresen = nullptr; // ERP name of the code (disabled)
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr; // masked
    QLineEdit* edtEmail = nullptr;
    QCheckBox* cbAtivo = nullptr;
    QPushButton* BtnEnvio = nullptr;
    TVZDBGrid* DBGrid2 = nullptr;
    QWidget* pnIncCliente = nullptr; // browse-mode buttons
    QPushButton* btnIncluir = nullptr;
    QPushButton* btAlterar = nullptr;
    QPushButton* btnConsultar = nullptr;
    QPushButton* btFechar = nullptr;
    TPesquisa* PqRepresenConfig = nullptr; // hidden; configuration representatives
    QWidget* pnConf = nullptr;             // edit-mode buttons
    QPushButton* btGravar = nullptr;       // "Confirmar"
    QPushButton* btCancelar = nullptr;     // "Desistir"
    data::MemTable CDSRepresen;            // copy of every REPRESEN row
    TVZQuery QryRepresen;                  // configuration connection
    TVZQuery QryRepresenERP;               // ERP connection

    // CA file that may sign the SMTP server's certificate (starts as SmtpCaFile()).
    QString CaFile;

    // ---- handlers (the widgets run them guarded; called directly they raise) ---------------------
    void FormCreate();
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, ui::TCloseAction& Action);
    void btnIncluirClick();
    void btAlterarClick();
    void btGravarClick();
    void btCancelarClick();
    void btnConsultarClick();
    void btFecharClick();
    void BtnEnvioClick();
    void edtCodRepresenChange();
    void edtCodRepresenExit();
    void edtUsuarioExit();
    void CDSRepresenAfterScroll(data::DataSet& DataSet);
    void PqRepresenConfigFechaPesquisa(QObject* Sender);
    void PqRepresenERPFechaPesquisa(QObject* Sender);

    // ---- routines ---------------------------------------------------------------------------------
    // Writes the row being added or changed (bound values, one unit of work). False after
    // "Problema na gravação do representante." (nothing written, the row stays in edit state).
    bool SaveRepresentative();
    // Address syntax (local part of atoms or a quoted text, domain of at least two labels that
    // start with a letter). An empty address counts as valid.
    static bool IsValidEMail(const QString& address);
    // The text up to the first blank, trimmed (the whole text trimmed when it has no blank).
    static QString FirstWord(const QString& text);
    void ClearFields();
    void SetBrowseMode(bool browse);
    void ShowRepresentative();

    // Password given to every representative imported from the ERP: key "SenhaPadrao" of section
    // "Representante" of "Config.ini" in the program folder, else "A".
    static QString DefaultPassword();
    // Download line of the installation e-mail: key "LinkDownload" of section "Email" of
    // "Config.ini", else the address of the update installer on the Tralvo site.
    static QString DownloadLink();
    // The SMTP account of the parameters row: authentication when authFlag is "S"; with secureFlag
    // "S" a host containing "365" upgrades with STARTTLS, a "gmail" host uses implicit TLS on 465
    // and STARTTLS on other ports, any other host TLS as its port asks (implicit on 465, else
    // STARTTLS); without it plain SMTP. Connect time-out 60 s.
    static mail::SmtpAccount MailAccount(const QString& host, int port, const QString& user,
                                         const QString& password, const QString& authFlag,
                                         const QString& secureFlag, const QString& sender);
    // Lines of the installation e-mail's body.
    static QStringList MailBody(const QString& corpo, const QString& hostServ, const QString& portaServ,
                                const QString& codRep, const QString& usuario, const QString& senha);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The program is ending (or, `encerrando` false, the screen is closing) with a representative
    // being included or changed: asks whether to save it as "Confirmar" does; false keeps the
    // program (the screen) open (cancelled, or the save refused).
    bool PodeEncerrarPrograma(bool encerrando = true);

private:
    void ImportFromErp();
    void LoadRows();
    bool FShowing = false;
};

// Registers TfmRepresentante with the screen registry.
void RegisterUntRepresentante();

} // namespace vz::app
